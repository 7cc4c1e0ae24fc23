/*
 * Lays out the luma and chroma column tables of a resize in one shared 16-bit buffer, which is
 * kept between calls and only grows.
 */
#include <cstddef>

#include "image/resize.h"
#include "image/resize_taps.h"

namespace zelto {

void ResizeColumns::reserve(int maxWidth)
{
    // x0, x1 and w, the group bases and the table indices of the luma columns, then of the
    // chroma pairs.
    const int pairs = maxWidth / 2;
    auto count = [](int n) {
        return static_cast<size_t>(3 * n + resize_taps::groupBaseCount(n) + resize_taps::tableIndexBytes(n) / 2);
    };
    if (store_.size() < count(maxWidth) + count(pairs)) {
        store_.resize(count(maxWidth) + count(pairs));
        // Growing may move the buffer and leave the old table pointers dangling, so clearing the
        // widths makes the next prepare rebuild them.
        srcWidth_ = dstWidth_ = 0;
    }
}

void ResizeColumns::prepare(int srcWidth, int dstWidth)
{
    if (srcWidth == srcWidth_ && dstWidth == dstWidth_) {
        return;
    }
    reserve(dstWidth);
    uint16_t *next = store_.data();
    // Each call takes the next slice, so its advance must match count in reserve; for n = 640, x1
    // starts at unit 640, w at 1280 and the group bases at 1920.
    auto tapsOf = [&next](int n) {
        uint16_t *t = next;
        const int bases = resize_taps::groupBaseCount(n);
        next += 3 * n + bases + resize_taps::tableIndexBytes(n) / 2;
        return resize_rows::ColumnTaps{t, t + n, t + 2 * n, 0, t + 3 * n, reinterpret_cast<uint8_t *>(t + 3 * n + bases), 0};
    };
    luma_ = tapsOf(dstWidth);
    chroma_ = tapsOf(dstWidth / 2);
    resize_taps::buildLumaColumns(luma_, srcWidth, dstWidth);
    resize_taps::buildChromaColumns(chroma_, srcWidth, dstWidth / 2);
    srcWidth_ = srcWidth;
    dstWidth_ = dstWidth;
}

}  // namespace zelto
