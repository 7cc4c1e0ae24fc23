#include "output/change_marks.h"

#include <algorithm>
#include <cstring>

#include "image/resize_taps.h"

namespace zelto {
namespace {

// Small bytes by which a changed block grows on each side. A full-size column reads the two
// small columns (chroma: pairs) around its sample position, so the columns that read small
// bytes [a, b) lie within [(a - 0.5) r - 0.5, (b + 0.5) r) for luma and [(a - 1) r - 1,
// (b + 1) r + 1) for chroma, r the upscale's ratio; with r >= 1, 2 bytes cover both, with
// room for the rounding of the sample positions. (r < 1 only for frames under 16 columns,
// whose spans, rounded out to 16, are whole rows.)
constexpr int32_t kReach = 2;

int32_t roundDown16(int32_t v) { return v / 16 * 16; }
int32_t roundUp16(int32_t v) { return (v + 15) / 16 * 16; }

}  // namespace

void ChangeMarks::mark(const Image &before, const Image &after, const Image *weight, int32_t frameRows,
                       bool everything)
{
    tableRows(before.height, frameRows);
    smallWidth_ = before.width;
    blocks_ = (before.width + kMarkBlock - 1) / kMarkBlock;
    anyChanged_ = false;
    const int32_t rows[2] = {before.height, before.height / 2};
    for (int plane : {kLuma, kChroma}) {
        const size_t count = static_cast<size_t>(rows[plane]);
        if (marks_[plane].size() < count * static_cast<size_t>(blocks_)) {
            marks_[plane].resize(count * static_cast<size_t>(blocks_));
        }
        if (any_[plane].size() < count) {
            any_[plane].resize(count);
        }
        for (int32_t y = 0; y < rows[plane]; ++y) {
            uint8_t *m = marks_[plane].data() + static_cast<size_t>(y) * blocks_;
            bool changed = true;
            if (everything) {
                std::memset(m, 0xFF, static_cast<size_t>(blocks_));
            } else {
                const uint8_t *w = plane == kLuma && weight != nullptr
                                       ? weight->data[0] + static_cast<ptrdiff_t>(y) * weight->stride[0]
                                       : nullptr;
                changed = markChangedBlocks(before.data[plane] + static_cast<ptrdiff_t>(y) * before.stride[plane],
                                            after.data[plane] + static_cast<ptrdiff_t>(y) * after.stride[plane], w,
                                            m, before.width);
            }
            any_[plane][static_cast<size_t>(y)] = changed ? 1 : 0;
            anyChanged_ = anyChanged_ || changed;
        }
    }
}

// The row taps of the luma and chroma upscales of a smallRows-row picture to frameRows rows.
void ChangeMarks::tableRows(int32_t smallRows, int32_t frameRows)
{
    if (smallRows == tabledSmallRows_ && frameRows == tabledFrameRows_) {
        return;
    }
    for (int plane : {kLuma, kChroma}) {
        const int32_t rows = plane == kLuma ? frameRows : frameRows / 2;
        if (rowPairs_[plane].size() < 2 * static_cast<size_t>(rows)) {
            rowPairs_[plane].resize(2 * static_cast<size_t>(rows));
        }
        for (int32_t y = 0; y < rows; ++y) {
            const resize_taps::RowTap t = plane == kLuma ? resize_taps::lumaRowTap(smallRows, frameRows, y)
                                                         : resize_taps::chromaRowTap(smallRows / 2, rows, y);
            rowPairs_[plane][2 * static_cast<size_t>(y)] = t.y0;
            rowPairs_[plane][2 * static_cast<size_t>(y) + 1] = t.y1;
        }
    }
    tabledSmallRows_ = smallRows;
    tabledFrameRows_ = frameRows;
}

size_t ChangeMarks::storageBytes() const
{
    return marks_[0].capacity() + marks_[1].capacity() + any_[0].capacity() + any_[1].capacity() +
           (rowPairs_[0].capacity() + rowPairs_[1].capacity()) * sizeof(int32_t);
}

int32_t ChangeMarks::spans(Plane plane, int32_t y, int32_t width, Span *out) const
{
    const int32_t y0 = rowPairs_[plane][2 * static_cast<size_t>(y)];
    const int32_t y1 = rowPairs_[plane][2 * static_cast<size_t>(y) + 1];
    if ((any_[plane][static_cast<size_t>(y0)] | any_[plane][static_cast<size_t>(y1)]) == 0) {
        return 0;
    }
    const uint8_t *m0 = marks_[plane].data() + static_cast<size_t>(y0) * blocks_;
    const uint8_t *m1 = marks_[plane].data() + static_cast<size_t>(y1) * blocks_;
    const int64_t scale = width, small = smallWidth_;
    int32_t count = 0;
    for (int32_t b = 0; b < blocks_;) {
        if ((m0[b] | m1[b]) == 0) {
            ++b;
            continue;
        }
        int32_t e = b + 1;
        while (e < blocks_ && (m0[e] | m1[e]) != 0) {
            ++e;
        }
        // Small bytes [lo, hi) and the full-size columns that read them, rounded out.
        const int64_t lo = std::max(0, b * kMarkBlock - kReach);
        const int64_t hi = std::min(smallWidth_, e * kMarkBlock + kReach);
        const Span s{roundDown16(static_cast<int32_t>(lo * scale / small)),
                     std::min(width, roundUp16(static_cast<int32_t>((hi * scale + small - 1) / small)))};
        if (count > 0 && s.from <= out[count - 1].to) {
            out[count - 1].to = s.to;
        } else {
            out[count++] = s;
        }
        b = e;
    }
    return count;
}

}  // namespace zelto
