// Where the pixels of the 1/8-scale masks lie on the frame. The masks share their pixels with
// the working images, which are the whole frame resized over their whole size (sides of the
// frame / 8, rounded up to 16); that resize maps pixel centres onto pixel centres, so mask
// pixel c stands for frame position (c + 0.5) * frame side / mask side - 0.5 on each axis
// (8 c + 3.5 when the sides go exactly 8 to 1).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zelto {

// Outline points at mask scale are kept in fixed point with this many fraction bits.
constexpr int32_t kPointFractionBits = 8;
constexpr int32_t kPointOne = 1 << kPointFractionBits;

struct MaskGrid {
    float scaleX = 0.125f;  // mask pixels per frame pixel
    float scaleY = 0.125f;

    static MaskGrid between(int32_t frameWidth, int32_t frameHeight, int32_t maskWidth, int32_t maskHeight)
    {
        MaskGrid g;
        if (frameWidth > 0 && frameHeight > 0) {
            g.scaleX = static_cast<float>(maskWidth) / static_cast<float>(frameWidth);
            g.scaleY = static_cast<float>(maskHeight) / static_cast<float>(frameHeight);
        }
        return g;
    }
    // Mask position of a frame position.
    float maskX(float frameX) const { return (frameX + 0.5f) * scaleX - 0.5f; }
    float maskY(float frameY) const { return (frameY + 0.5f) * scaleY - 0.5f; }
};

// A mask position in fixed point, kept within 2^20 pixels so that landmarks far outside the
// frame cannot overflow the 32-bit points.
inline int32_t toPointFixed(float v)
{
    constexpr float kLimit = 1048576.0f;
    return static_cast<int32_t>(std::lround(std::min(std::max(v, -kLimit), kLimit) * kPointOne));
}

}  // namespace zelto
