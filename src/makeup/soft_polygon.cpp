/*
 * Turns a polygon into pixel rows, plain or softened by a box mean. A row's edge crossings become
 * column runs, which give both the plain fill and the horizontal box counts. A ring of count rows
 * and a running sum per column then reduce the vertical mean to adding one row and removing
 * another. Call reserve, start, then next once per row; start keeps only the polygon's address, so
 * the polygon must outlive those calls.
 */
#include "makeup/soft_polygon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace zelto {

int32_t polygonRowRuns(const Polygon &polygon, int32_t row, int32_t runs[Polygon::kMaxCorners])
{
    const float yc = static_cast<float>(row) + 0.5f;
    float crossings[Polygon::kMaxCorners];
    int32_t n = 0;
    for (int32_t i = 0, j = polygon.count - 1; i < polygon.count; j = i++) {
        const float ya = polygon.y[j], yb = polygon.y[i];
        // The half-open test counts a corner lying on the centre line consistently and skips
        // horizontal edges, so yb - ya is never zero and the crossings come in pairs.
        if ((ya <= yc) != (yb <= yc)) {
            crossings[n++] = polygon.x[j] + (yc - ya) * (polygon.x[i] - polygon.x[j]) / (yb - ya);
        }
    }
    // At most 12 crossings: an insertion sort.
    for (int32_t i = 1; i < n; ++i) {
        for (int32_t j = i; j > 0 && crossings[j] < crossings[j - 1]; --j) {
            std::swap(crossings[j], crossings[j - 1]);
        }
    }
    // Pixel i is inside when crossing a <= i + 0.5 < crossing b. Points are within 2^20 of
    // the frame (planFace), so the columns fit.
    for (int32_t k = 0; k < n; ++k) {
        runs[k] = static_cast<int32_t>(std::ceil(crossings[k] - 0.5f));
    }
    return n / 2;
}

void fillPolygonRow(const Polygon &polygon, int32_t row, int32_t x0, int32_t width, uint8_t value, uint8_t *out)
{
    int32_t runs[Polygon::kMaxCorners];
    const int32_t count = polygonRowRuns(polygon, row, runs);
    for (int32_t k = 0; k < count; ++k) {
        // A run outside the band collapses to a == b and writes nothing; with x0 100 and width 50,
        // run [90, 120) fills [0, 20).
        const int32_t a = std::clamp(runs[2 * k] - x0, 0, width), b = std::clamp(runs[2 * k + 1] - x0, 0, width);
        if (b > a) {
            std::memset(out + a, value, static_cast<size_t>(b - a));
        }
    }
}

void SoftPolygon::reserve(int32_t maxWidth, int32_t maxRadius)
{
    const size_t width = static_cast<size_t>(maxWidth);
    mRing.resize(width * static_cast<size_t>(2 * maxRadius + 1));
    mColumns.resize(width);
}

void SoftPolygon::start(const Polygon &polygon, int32_t x0, int32_t width, int32_t radius, int32_t first)
{
    mPolygon = &polygon;
    mX0 = x0;
    mWidth = width;
    mRadius = radius;
    mSlots = 2 * radius + 1;
    mRow = first;
    // The oldest row needed, so slot never takes the remainder of a negative number.
    mRingBase = first - radius;
    mScale = 255.0f / static_cast<float>(mSlots * mSlots);
    std::fill(mColumns.begin(), mColumns.begin() + width, uint16_t{0});
    // Loads only 2r rows; the first call of next adds the last one, first + r.
    for (int32_t row = first - radius; row < first + radius; ++row) {
        uint8_t *box = slot(row);
        boxRow(row, box);
        for (int32_t x = 0; x < width; ++x) {
            mColumns[x] = static_cast<uint16_t>(mColumns[x] + box[x]);
        }
    }
}

void SoftPolygon::boxRow(int32_t row, uint8_t *out)
{
    // Column x counts the run pixels in [x - r, x + r]: per run, the overlap of the two ranges.
    int32_t runs[Polygon::kMaxCorners];
    const int32_t count = polygonRowRuns(*mPolygon, row, runs);
    std::memset(out, 0, static_cast<size_t>(mWidth));
    for (int32_t k = 0; k < count; ++k) {
        const int32_t a = runs[2 * k] - mX0, b = runs[2 * k + 1] - mX0;
        // Only columns within r of the run see it.
        const int32_t first = std::max(0, a - mRadius), end = std::min(mWidth, b + mRadius);
        for (int32_t x = first; x < end; ++x) {
            // With r = 2 and run [10, 20), column 9 gets min(20, 12) - max(10, 7) = 2. The total
            // reaches at most 2r + 1, so the byte holds it for radii up to 127.
            const int32_t overlap = std::min(b, x + mRadius + 1) - std::max(a, x - mRadius);
            out[x] = static_cast<uint8_t>(out[x] + std::max(0, overlap));
        }
    }
}

void SoftPolygon::next(uint8_t *blurred, uint8_t *inside)
{
    const int32_t row = mRow++;
    uint8_t *incoming = slot(row + mRadius);
    // Overwrites the slot of row - r - 1, which the previous call already took out of the sums.
    boxRow(row + mRadius, incoming);
    const uint8_t *outgoing = slot(row - mRadius);
    for (int32_t x = 0; x < mWidth; ++x) {
        const uint16_t sum = static_cast<uint16_t>(mColumns[x] + incoming[x]);
        // A full box gives 255.5 after the rounding term, hence the min before the cast.
        blurred[x] = static_cast<uint8_t>(std::min(255.0f, static_cast<float>(sum) * mScale + 0.5f));
        mColumns[x] = static_cast<uint16_t>(sum - outgoing[x]);
    }
    std::memset(inside, 0, static_cast<size_t>(mWidth));
    fillPolygonRow(*mPolygon, row, mX0, mWidth, 255, inside);
}

}  // namespace zelto
