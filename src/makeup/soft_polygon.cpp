#include "makeup/soft_polygon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace zelto {

void fillPolygonRow(const Polygon &polygon, int32_t row, int32_t x0, int32_t width, uint8_t value, uint8_t *out)
{
    const float yc = static_cast<float>(row) + 0.5f;
    float crossings[Polygon::kMaxCorners];
    int32_t n = 0;
    for (int32_t i = 0, j = polygon.count - 1; i < polygon.count; j = i++) {
        const float ya = polygon.y[j], yb = polygon.y[i];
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
    for (int32_t k = 0; k + 1 < n; k += 2) {
        // Pixel i is inside when crossing a <= i + 0.5 < crossing b.
        const float first = std::ceil(crossings[k] - 0.5f) - static_cast<float>(x0);
        const float end = std::ceil(crossings[k + 1] - 0.5f) - static_cast<float>(x0);
        const int32_t a = static_cast<int32_t>(std::clamp(first, 0.0f, static_cast<float>(width)));
        const int32_t b = static_cast<int32_t>(std::clamp(end, 0.0f, static_cast<float>(width)));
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
    mFill.resize(width + 2 * static_cast<size_t>(maxRadius) + 1);
}

void SoftPolygon::start(const Polygon &polygon, int32_t x0, int32_t width, int32_t radius, int32_t first)
{
    mPolygon = &polygon;
    mX0 = x0;
    mWidth = width;
    mRadius = radius;
    mSlots = 2 * radius + 1;
    mRow = first;
    mRingBase = first - radius;
    mScale = static_cast<uint32_t>((255u * 65536u + static_cast<uint32_t>(mSlots * mSlots) / 2) /
                                   static_cast<uint32_t>(mSlots * mSlots));
    std::fill(mColumns.begin(), mColumns.begin() + width, uint16_t{0});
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
    const int32_t r = mRadius;
    const int32_t span = mWidth + 2 * r;
    std::memset(mFill.data(), 0, static_cast<size_t>(span) + 1);
    fillPolygonRow(*mPolygon, row, mX0 - r, span, 1, mFill.data());
    int32_t count = 0;
    for (int32_t i = 0; i < 2 * r; ++i) {
        count += mFill[i];
    }
    for (int32_t x = 0; x < mWidth; ++x) {
        count += mFill[x + 2 * r];
        out[x] = static_cast<uint8_t>(count);
        count -= mFill[x];
    }
}

void SoftPolygon::next(uint8_t *blurred, uint8_t *inside)
{
    const int32_t row = mRow++;
    uint8_t *incoming = slot(row + mRadius);
    boxRow(row + mRadius, incoming);
    const uint8_t *outgoing = slot(row - mRadius);
    for (int32_t x = 0; x < mWidth; ++x) {
        const uint32_t sum = static_cast<uint32_t>(mColumns[x] + incoming[x]);
        blurred[x] = static_cast<uint8_t>(std::min(255u, (sum * mScale + 32768u) >> 16));
        mColumns[x] = static_cast<uint16_t>(sum - outgoing[x]);
    }
    std::memset(inside, 0, static_cast<size_t>(mWidth));
    fillPolygonRow(*mPolygon, row, mX0, mWidth, 255, inside);
}

}  // namespace zelto
