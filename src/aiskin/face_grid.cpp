#include "aiskin/face_grid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "aiskin/spot_kernels.h"

namespace zelto {
namespace {

// The face mask's skin: the template holds 250 to 255 on skin, about 220 on the nose and
// less on every feature and beyond the face's edge.
constexpr int32_t kSkinFrom = 150, kSkinFull = 200;
// A feature's ellipse keeps the skin weight at 0 inside and lets it return over this share of
// the face's width beyond it.
constexpr float kFeatureFade = 0.03f;

}  // namespace

int32_t gridStepFor(float faceWidth)
{
    if (faceWidth < 400.0f) return 2;
    if (faceWidth < 1600.0f) return 4;
    return 8;
}

void FaceGrid::reserve(int32_t frameWidth, int32_t frameHeight)
{
    const size_t plane = static_cast<size_t>(frameWidth / 2) * static_cast<size_t>(frameHeight / 2);
    for (std::vector<uint8_t> *p : {&mLuma, &mDarkest, &mChroma0, &mChroma1, &mSkin}) {
        p->assign(plane, 0);
    }
    // The first halving and, for steps of 8, the second one after it.
    mHalf.assign(plane + plane / 4, 0);
}

// Halvings of the luma (means, then minima): the first into the scratch, the last into the grid.
void FaceGrid::buildLuma(const Image &face)
{
    for (bool darkest : {false, true}) {
        const uint8_t *src = face.data[0];
        int32_t stride = face.stride[0];
        int32_t w = face.width, h = face.height;
        for (int32_t s = 2; s <= mStep; s *= 2) {
            uint8_t *last = darkest ? mDarkest.data() : mLuma.data();
            uint8_t *dst = s == mStep ? last : mHalf.data() + (s == 2 ? 0 : mHalf.size() * 4 / 5);
            w /= 2;
            h /= 2;
            if (darkest) {
                minHalvePlane(src, stride, dst, w, w, h);
            } else {
                halvePlane(src, stride, dst, w, w, h);
            }
            src = dst;
            stride = w;
        }
    }
}

// The chroma pairs split into two planes, as means of (step / 2) x (step / 2) pairs.
void FaceGrid::buildChroma(const Image &face)
{
    const int32_t f = mStep / 2;
    if (f == 1) {
        for (int32_t y = 0; y < mHeight; ++y) {
            const uint8_t *row = face.data[1] + static_cast<ptrdiff_t>(y) * face.stride[1];
            uint8_t *c0 = mChroma0.data() + static_cast<ptrdiff_t>(y) * mWidth;
            uint8_t *c1 = mChroma1.data() + static_cast<ptrdiff_t>(y) * mWidth;
            for (int32_t x = 0; x < mWidth; ++x) {
                c0[x] = row[2 * x];
                c1[x] = row[2 * x + 1];
            }
        }
        return;
    }
    if (f == 2) {
        for (int32_t y = 0; y < mHeight; ++y) {
            const uint8_t *a = face.data[1] + static_cast<ptrdiff_t>(2 * y) * face.stride[1];
            const uint8_t *b = a + face.stride[1];
            uint8_t *c0 = mChroma0.data() + static_cast<ptrdiff_t>(y) * mWidth;
            uint8_t *c1 = mChroma1.data() + static_cast<ptrdiff_t>(y) * mWidth;
            for (int32_t x = 0; x < mWidth; ++x) {
                c0[x] = static_cast<uint8_t>((a[4 * x] + a[4 * x + 2] + b[4 * x] + b[4 * x + 2] + 2) >> 2);
                c1[x] = static_cast<uint8_t>((a[4 * x + 1] + a[4 * x + 3] + b[4 * x + 1] + b[4 * x + 3] + 2) >> 2);
            }
        }
        return;
    }
    const int32_t area = f * f;
    for (int32_t y = 0; y < mHeight; ++y) {
        for (int32_t x = 0; x < mWidth; ++x) {
            int32_t sum[2] = {0, 0};
            for (int32_t j = 0; j < f; ++j) {
                const uint8_t *row = face.data[1] + static_cast<ptrdiff_t>(y * f + j) * face.stride[1] + 2 * x * f;
                for (int32_t i = 0; i < f; ++i) {
                    sum[0] += row[2 * i];
                    sum[1] += row[2 * i + 1];
                }
            }
            const size_t at = static_cast<size_t>(y) * mWidth + x;
            mChroma0[at] = static_cast<uint8_t>((sum[0] + area / 2) / area);
            mChroma1[at] = static_cast<uint8_t>((sum[1] + area / 2) / area);
        }
    }
}

void FaceGrid::cutFeatures(const FaceLayout &shape)
{
    const float g = static_cast<float>(mStep);
    const float fade = kFeatureFade * shape.width;
    for (const FeatureEllipse &e : shape.features) {
        const float r = std::max(e.across, e.down) + fade;
        // Distance beyond the ellipse, taken along its shorter axis (never more than the true one).
        const float shorter = std::min(e.across, e.down);
        const int32_t x0 = std::max(0, static_cast<int32_t>((e.centre.x - r) / g));
        const int32_t x1 = std::min(mWidth - 1, static_cast<int32_t>((e.centre.x + r) / g) + 1);
        const int32_t y0 = std::max(0, static_cast<int32_t>((e.centre.y - r) / g));
        const int32_t y1 = std::min(mHeight - 1, static_cast<int32_t>((e.centre.y + r) / g) + 1);
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                uint8_t &s = mSkin[static_cast<size_t>(y) * mWidth + x];
                if (s == 0) continue;
                const float dx = (static_cast<float>(x) + 0.5f) * g - e.centre.x;
                const float dy = (static_cast<float>(y) + 0.5f) * g - e.centre.y;
                const float a = (dx * shape.across.x + dy * shape.across.y) / e.across;
                const float d = (dx * shape.down.x + dy * shape.down.y) / e.down;
                const float t = (std::sqrt(a * a + d * d) - 1.0f) * shorter / fade;
                if (t >= 1.0f) continue;
                const float keep = t <= 0.0f ? 0.0f : t * t * (3.0f - 2.0f * t);
                s = static_cast<uint8_t>(static_cast<float>(s) * keep);
            }
        }
    }
}

bool FaceGrid::build(const Image &face, int32_t step, MaskSource *masks, int32_t faceIndex, int32_t left,
                     int32_t top, const FaceLayout &shape)
{
    mStep = step;
    mWidth = face.width / step;
    mHeight = face.height / step;
    if (mWidth < 1 || mHeight < 1 || masks == nullptr) {
        return false;
    }
    Image mask{};
    mask.format = kZEImageFormat_GRAY;
    mask.width = mWidth;
    mask.height = mHeight;
    mask.stride[0] = mWidth;
    mask.data[0] = mSkin.data();
    if (!masks->getFaceMask(0, left, top, mWidth * step, mHeight * step, &mask, faceIndex)) {
        return false;
    }
    const size_t count = static_cast<size_t>(mWidth) * mHeight;
    for (size_t i = 0; i < count; ++i) {
        const int32_t m = mSkin[i];
        mSkin[i] = static_cast<uint8_t>(std::clamp((m - kSkinFrom) * 255 / (kSkinFull - kSkinFrom), 0, 255));
    }
    cutFeatures(shape);
    buildLuma(face);
    buildChroma(face);
    return true;
}

}  // namespace zelto
