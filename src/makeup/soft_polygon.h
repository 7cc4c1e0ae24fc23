// A polygon's fill, box-blurred, produced row after row: the soft masks of the lips and the
// mouth opening come from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelto {

// Up to 12 corners in frame pixels; the fill holds the pixels whose centres lie inside
// (even-odd rule).
struct Polygon {
    static constexpr int32_t kMaxCorners = 12;
    float x[kMaxCorners] = {};
    float y[kMaxCorners] = {};
    int32_t count = 0;
};

// The runs of pixels of frame row `row` whose centres lie inside the polygon, as pairs
// [first, end) of frame columns, left to right; returns the number of runs (at most 6).
int32_t polygonRowRuns(const Polygon &polygon, int32_t row, int32_t runs[Polygon::kMaxCorners]);

// Sets the bytes of row[0, width) whose pixels (frame columns x0 + i, frame row `row`) lie
// inside the polygon to `value`; the others are left as they are.
void fillPolygonRow(const Polygon &polygon, int32_t row, int32_t x0, int32_t width, uint8_t value, uint8_t *out);

// The fill's mean over the (2r + 1) x (2r + 1) box around each pixel, as 0..255, rows in
// increasing order. The blurred value is 255 deep inside, about 128 on a straight edge and 0
// from r + 1 pixels outside on.
class SoftPolygon {
public:
    // Room for bands up to maxWidth columns and radii up to maxRadius; the only allocation.
    void reserve(int32_t maxWidth, int32_t maxRadius);
    // Starts over columns [x0, x0 + width) at frame row `first`; width and radius within the
    // reserved room.
    void start(const Polygon &polygon, int32_t x0, int32_t width, int32_t radius, int32_t first);
    // The blurred row of the next frame row (first, first + 1, ...), and its plain fill
    // (255 inside, 0 outside).
    void next(uint8_t *blurred, uint8_t *inside);

private:
    // Row `row`'s count of fill pixels in the 2r + 1 columns around each column.
    void boxRow(int32_t row, uint8_t *out);
    uint8_t *slot(int32_t row) { return mRing.data() + static_cast<size_t>((row - mRingBase) % mSlots) * mWidth; }

    const Polygon *mPolygon = nullptr;
    int32_t mX0 = 0, mWidth = 0, mRadius = 0, mSlots = 1, mRow = 0, mRingBase = 0;
    float mScale = 0;  // 255 / (2r + 1)^2
    std::vector<uint8_t> mRing;      // the 2r + 1 box rows around the current row
    std::vector<uint16_t> mColumns;  // their sum per column
};

}  // namespace zelto
