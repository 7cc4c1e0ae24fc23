#include "aiskin/face_grid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "aiskin/spot_kernels.h"

namespace zelto {
namespace {

// The face mask's skin: the template holds 250 to 255 on skin, about 220 on the nose and
// less on every feature and beyond the face's edge.
constexpr int32_t kSkinFrom = 120, kSkinFull = 155;
// A feature's ellipse keeps the skin weight at 0 inside and lets it return over this share of
// the face's width beyond it.
constexpr float kFeatureFade = 0.03f;
// The face mask stops at the brows. Above them, up to this share of the face's width and
// between the brows' outer ends, the skin is taken where its colour is that of the face's
// skin below: chroma bytes within kChromaNear levels of its mean (in sum, fading out by
// kChromaFar) and the luma no more than kDarkerBy below it (hair, the hairline's shadow
// and the background are not).
constexpr float kForeheadHeight = 0.3f, kForeheadFade = 0.05f;
constexpr int32_t kChromaNear = 12, kChromaFar = 20, kDarkerBy = 50;

float smoothStep(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

int32_t gridStepFor(float faceWidth)
{
    if (faceWidth < 400.0f) return 2;
    if (faceWidth < 1600.0f) return 4;
    return 8;
}

GridBounds gridBoundsFor(int32_t frameWidth, int32_t frameHeight)
{
    GridBounds b;
    b.width = std::max(0, frameWidth / 2);
    b.height = std::max(0, frameHeight / 2);
    b.area = std::min(kMaxGridArea, static_cast<size_t>(b.width) * static_cast<size_t>(b.height));
    return b;
}

int32_t fittingStep(float faceWidth, int32_t w, int32_t h, const GridBounds &bounds)
{
    for (int32_t step = gridStepFor(faceWidth); step <= 8; step *= 2) {
        if (static_cast<size_t>(w / step) * static_cast<size_t>(h / step) <= bounds.area) return step;
    }
    return 0;
}

void FaceGrid::reserve(int32_t frameWidth, int32_t frameHeight, const GridBounds &bounds)
{
    for (std::vector<uint8_t> *p : {&mLuma, &mDarkest, &mChroma0, &mChroma1, &mSkin}) {
        p->assign(bounds.area, 0);
    }
    // The first halving of a region as large as the frame and, for steps of 8, the second
    // one after it.
    const size_t half = static_cast<size_t>(frameWidth / 2) * static_cast<size_t>(frameHeight / 2);
    mHalf.assign(half + half / 4, 0);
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
            splitChromaRow(row, c0, c1, mWidth);
        }
        return;
    }
    if (f == 2) {
        for (int32_t y = 0; y < mHeight; ++y) {
            const uint8_t *a = face.data[1] + static_cast<ptrdiff_t>(2 * y) * face.stride[1];
            const uint8_t *b = a + face.stride[1];
            uint8_t *c0 = mChroma0.data() + static_cast<ptrdiff_t>(y) * mWidth;
            uint8_t *c1 = mChroma1.data() + static_cast<ptrdiff_t>(y) * mWidth;
            halveChromaRow(a, b, c0, c1, mWidth);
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

// The skin's mean luma and chroma where the mask holds it in full; false when nowhere.
bool FaceGrid::skinColour(int32_t mean[3]) const
{
    uint64_t sum[3] = {0, 0, 0}, n = 0;
    const size_t count = static_cast<size_t>(mWidth) * mHeight;
    for (size_t i = 0; i < count; ++i) {
        if (mSkin[i] != 255) continue;
        sum[0] += mLuma[i];
        sum[1] += mChroma0[i];
        sum[2] += mChroma1[i];
        ++n;
    }
    for (int k = 0; k < 3; ++k) mean[k] = n == 0 ? 0 : static_cast<int32_t>((sum[k] + n / 2) / n);
    return n > 0;
}

void FaceGrid::addForehead(const FaceLayout &shape)
{
    int32_t mean[3];
    if (!skinColour(mean)) return;
    // The brows' extent along the face's axes (the brows are features 2 and 3).
    const auto along = [&](Point2 p, Point2 axis) { return p.x * axis.x + p.y * axis.y; };
    float a0 = 1e30f, a1 = -1e30f, top = 1e30f;
    for (int f : {2, 3}) {
        const FeatureEllipse &e = shape.features[f];
        a0 = std::min(a0, along(e.centre, shape.across) - e.across);
        a1 = std::max(a1, along(e.centre, shape.across) + e.across);
        top = std::min(top, along(e.centre, shape.down));
    }
    const float height = kForeheadHeight * shape.width, fade = kForeheadFade * shape.width;
    const float g = static_cast<float>(mStep);
    // The grid pixels of the region's box: its corners, from the face's axes.
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (float a : {a0, a1}) {
        for (float d : {top, top - height}) {
            const float c[2] = {a * shape.across.x + d * shape.down.x, a * shape.across.y + d * shape.down.y};
            for (int k = 0; k < 2; ++k) {
                lo[k] = std::min(lo[k], c[k] / g);
                hi[k] = std::max(hi[k], c[k] / g);
            }
        }
    }
    const int32_t x0 = std::max(0, static_cast<int32_t>(lo[0])), x1 = std::min(mWidth, static_cast<int32_t>(hi[0]) + 1);
    const int32_t y0 = std::max(0, static_cast<int32_t>(lo[1])), y1 = std::min(mHeight, static_cast<int32_t>(hi[1]) + 1);
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            const size_t at = static_cast<size_t>(y) * mWidth + x;
            const Point2 p{(static_cast<float>(x) + 0.5f) * g, (static_cast<float>(y) + 0.5f) * g};
            const float a = along(p, shape.across), up = top - along(p, shape.down);
            if (up <= 0 || up >= height || a <= a0 || a >= a1) continue;
            const int32_t chroma = std::abs(mChroma0[at] - mean[1]) + std::abs(mChroma1[at] - mean[2]);
            if (chroma >= kChromaFar || mLuma[at] + kDarkerBy < mean[0]) continue;
            const float colour = chroma <= kChromaNear ? 1.0f : static_cast<float>(kChromaFar - chroma) / (kChromaFar - kChromaNear);
            const float place = smoothStep((height - up) / fade) * smoothStep((a - a0) / fade) * smoothStep((a1 - a) / fade);
            mSkin[at] = std::max(mSkin[at], static_cast<uint8_t>(255.0f * colour * place));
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
        // (1 + fade / shorter)^2 with a margin: no pixel at or beyond it is faded.
        const float outside = (1.0f + fade / shorter) * (1.0f + fade / shorter) * 1.001f;
        // The box of the faded ellipse (its axes grown by that factor), a grid pixel wider.
        const float grow = 1.0f + fade / shorter, a = e.across * grow, d = e.down * grow;
        const float rx = std::min(r, std::hypot(a * shape.across.x, d * shape.down.x) + g);
        const float ry = std::min(r, std::hypot(a * shape.across.y, d * shape.down.y) + g);
        const int32_t x0 = std::max(0, static_cast<int32_t>((e.centre.x - rx) / g));
        const int32_t x1 = std::min(mWidth - 1, static_cast<int32_t>((e.centre.x + rx) / g) + 1);
        const int32_t y0 = std::max(0, static_cast<int32_t>((e.centre.y - ry) / g));
        const int32_t y1 = std::min(mHeight - 1, static_cast<int32_t>((e.centre.y + ry) / g) + 1);
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                uint8_t &s = mSkin[static_cast<size_t>(y) * mWidth + x];
                if (s == 0) continue;
                const float dx = (static_cast<float>(x) + 0.5f) * g - e.centre.x;
                const float dy = (static_cast<float>(y) + 0.5f) * g - e.centre.y;
                const float a = (dx * shape.across.x + dy * shape.across.y) / e.across;
                const float d = (dx * shape.down.x + dy * shape.down.y) / e.down;
                // Beyond the fade or inside the ellipse the root is not needed.
                const float r2 = a * a + d * d;
                if (r2 >= outside) continue;
                const float t = r2 <= 1.0f ? 0.0f : (std::sqrt(r2) - 1.0f) * shorter / fade;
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
    if (mWidth < 1 || mHeight < 1 || masks == nullptr ||
        static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) > mLuma.size()) {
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
    buildLuma(face);
    buildChroma(face);
    addForehead(shape);
    cutFeatures(shape);
    return true;
}

}  // namespace zelto
