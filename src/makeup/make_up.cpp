#include "makeup/make_up.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/log.h"

namespace zelto {
namespace {

constexpr int32_t kMaxLevel = 100;
constexpr int32_t kMaskRows = 10;  // per thread: two rows each of A, B, inside, lip mask, teeth mask
// Blush at level 100: the cheek's chroma moves by 30 % of its gap to the target's at the
// centre, its luma by a quarter of that share. On a small face the share shrinks so that the
// change grows by at most 0.9 level per chroma sample: the mask 255 (1 - q)^2 rises at most
// 8 / (3 sqrt 3) times 255 per semi-axis, so by 3.08 / b times 255 per chroma sample (two
// pixels) along the short semi-axis b.
constexpr int32_t kBlushGain = 77;
constexpr int32_t kBlushLumaShare = 4;
constexpr float kBlushSteepest = 3.08f;
constexpr float kBlushStepLimit = 0.9f;
// Lips: the luma moves by half the gap between the target's luma and the lips' mean.
constexpr int32_t kLipLumaDivisor = 2;
// Teeth are at least this much brighter than the lips' mean.
constexpr int32_t kTeethAboveLips = 12;

struct Yuv {
    int32_t y, u, v;
};

int32_t roundedByte(float v) { return std::clamp(static_cast<int32_t>(v + 0.5f), 0, 255); }

// The BT.601 full-range conversion the library's colour code uses.
Yuv yuvOf(int32_t rgb)
{
    const float r = static_cast<float>((rgb >> 16) & 255);
    const float g = static_cast<float>((rgb >> 8) & 255);
    const float b = static_cast<float>(rgb & 255);
    return {roundedByte(0.299f * r + 0.587f * g + 0.114f * b),
            roundedByte(0.5f * b - 0.16875f * r - 0.33126f * g + 128.0f),
            roundedByte(0.5f * r - 0.41869f * g - 0.08131f * b + 128.0f)};
}

int32_t levelGain(int32_t level, int32_t full) { return (level * full + kMaxLevel / 2) / kMaxLevel; }

// The part 1 / divisor of the gap from a mean to a target byte, as a kernel shift.
int32_t shiftToward(int32_t target, float mean, int32_t divisor)
{
    return std::clamp(static_cast<int32_t>(std::lround((static_cast<float>(target) - mean) / divisor)), -127, 127);
}

ShiftParams blushFor(int32_t rgb, int32_t level, const float mean[3], float shortAxis, bool vFirst)
{
    const Yuv c = yuvOf(rgb);
    const int32_t first = vFirst ? c.v : c.u, second = vFirst ? c.u : c.v;
    ShiftParams p{levelGain(level, kBlushGain), shiftToward(c.y, mean[0], kBlushLumaShare),
                  shiftToward(first, mean[1], 1), shiftToward(second, mean[2], 1)};
    const int32_t widest = std::max({std::abs(p.shift0), std::abs(p.shift1), std::abs(p.lumaShift), 1});
    const float limit = kBlushStepLimit * 256.0f * shortAxis / (kBlushSteepest * static_cast<float>(widest));
    p.gain = std::min(p.gain, static_cast<int32_t>(limit));
    return p;
}

TintParams tintFor(int32_t rgb, int32_t gain, int32_t shift, bool vFirst)
{
    const Yuv c = yuvOf(rgb);
    const uint8_t u = static_cast<uint8_t>(c.u), v = static_cast<uint8_t>(c.v);
    return {gain, shift, vFirst ? v : u, vFirst ? u : v};
}

uint8_t *lumaAt(Image &frame, int32_t x, int32_t y) { return frame.data[0] + static_cast<ptrdiff_t>(y) * frame.stride[0] + x; }

uint8_t *chromaAt(Image &frame, int32_t x, int32_t y)
{
    return frame.data[1] + static_cast<ptrdiff_t>(y / 2) * frame.stride[1] + x;
}

// The lip mask: the outer fill's blur, faded out over the r + 1 pixels outside the mouth
// opening (twice the opening's blur reaches 255 at its edge) and 0 inside the opening. The
// teeth mask: inside the opening only, rising from 0 at its edge to 255 r + 1 pixels in.
// 16-bit lanes, so the loop vectorises.
void composeMouthMasks(const uint8_t *outer, const uint8_t *mouth, const uint8_t *inside, int32_t width, uint8_t *lip,
                       uint8_t *teeth)
{
    for (int32_t x = 0; x < width; ++x) {
        const uint16_t twice = static_cast<uint16_t>(2 * mouth[x]);
        const uint16_t hole = std::min<uint16_t>(255, twice);
        const uint16_t keep = static_cast<uint16_t>(255 - hole);
        const uint8_t l = static_cast<uint8_t>(static_cast<uint16_t>(outer[x] * keep + 128) >> 8);
        const uint8_t t = static_cast<uint8_t>(twice > 255 ? twice - 255 : 0);
        lip[x] = inside[x] != 0 ? 0 : l;
        teeth[x] = inside[x] != 0 ? t : 0;
    }
}

}  // namespace

int MakeUp::init(int32_t width, WorkerPool *pool)
{
    mWidth = width;
    mPool = pool;
    for (Scratch &s : mScratch) {
        s.outer.reserve(width, kMaxFeatherRadius);
        s.inner.reserve(width, kMaxFeatherRadius);
        s.rows.assign(static_cast<size_t>(kMaskRows) * static_cast<size_t>(width), 0);
    }
    return 0;
}

int MakeUp::setParam(int32_t key, const ParamData *data)
{
    if (data == nullptr) {
        GLM_LOGE("Invalid param, checkdata != nullptrfailed");
        return 3;
    }
    int32_t *level = nullptr;
    switch (key) {
    case kZEzglm_lipColor: mLipColor = data->value & 0xFFFFFF; return 0;
    case kZEzglm_blushColor: mBlushColor = data->value & 0xFFFFFF; return 0;
    case kZEzglm_lip_level: level = &mLipLevel; break;
    case kZEzglm_blush_level: level = &mBlushLevel; break;
    case kZEzglm_teethWhite_level: level = &mTeethLevel; break;
    default: GLM_LOGE("Invalid param, key = %d", key); return 3;
    }
    *level = std::clamp(data->value, 0, kMaxLevel);
    if (*level != data->value) {
        GLM_LOGE("make-up level %d of key %d outside 0 to 100, %d used", data->value, key, *level);
    }
    return 0;
}

int MakeUp::process(Image *frame, const FaceOutline *outline)
{
    if (!isEnabled()) {
        return 0;
    }
    if (mWidth == 0) {
        return 6;
    }
    if (frame == nullptr || outline == nullptr || outline->ppOutlines == nullptr || frame->width > mWidth ||
        (frame->format != kZEImageFormat_NV21 && frame->format != kZEImageFormat_NV12)) {
        GLM_LOGE("Invalid param, check(make-up frame and outline)failed");
        return 3;
    }
    if (outline->i32OutlineNumOneFace != kOutlinePoints) {
        GLM_LOGE("make-up needs %d outline points per face, got %d", kOutlinePoints, outline->i32OutlineNumOneFace);
        return 3;
    }
    const int32_t faces = std::clamp(outline->i32FacesNum, 0, kMaxFaces);
    const bool twoThreads = mPool != nullptr && mPool->isRunning();
    for (int32_t f = 0; f < faces; ++f) {
        FacePaint &paint = mPaints[f];
        const int32_t *points = outline->ppOutlines + static_cast<ptrdiff_t>(f) * 2 * kOutlinePoints;
        if (!planFace(points, frame->width, frame->height, &paint.plan)) {
            GLM_LOGE("make-up of face %d skipped: its lip points are degenerate", f);
            continue;
        }
        prepareFace(*frame, f);
        const FacePaint *shared = &paint;
        int32_t split = twoThreads ? splitRow(paint) : frame->height;
        bool queued = false;
        if (split < frame->height) {
            try {
                mPool->submit([this, shared, frame, split] {
                    paintRows(*shared, *frame, split, frame->height, mScratch[1]);
                });
                queued = true;
            } catch (const std::bad_alloc &) {
                GLM_LOGE("make-up on one thread, the worker's queue is out of memory");
                split = frame->height;
            }
        }
        paintRows(paint, *frame, 0, split, mScratch[0]);
        if (queued) {
            // Faces may overlap: the next face starts once this one is painted everywhere.
            mPool->submitAndWait([] {}, 0);
        }
    }
    return 0;
}

void MakeUp::prepareFace(const Image &frame, int32_t face)
{
    FacePaint &paint = mPaints[face];
    const bool vFirst = frame.format == kZEImageFormat_NV21;
    const float lipMean = mLipLevel > 0 || mTeethLevel > 0 ? lipMeanLuma(frame, paint.plan) : 128.0f;
    paint.lips = tintFor(mLipColor, levelGain(mLipLevel, 256), shiftToward(yuvOf(mLipColor).y, lipMean, kLipLumaDivisor),
                         vFirst);
    paint.teeth = {levelGain(mTeethLevel, 256), std::clamp(static_cast<int32_t>(lipMean) + kTeethAboveLips, 0, 255),
                   vFirst};
    for (int32_t side = 0; side < 2; ++side) {
        float mean[3] = {128.0f, 128.0f, 128.0f};
        if (mBlushLevel > 0) {
            cheekMean(frame, paint.plan.cheeks[side], paint.plan.cheekBoxes[side], mean);
        }
        paint.cheeks[side] = blushFor(mBlushColor, mBlushLevel, mean, paint.plan.cheeks[side].b, vFirst);
    }
}

// The lips' mean luma, on every other row and column of the lip pixels.
float MakeUp::lipMeanLuma(const Image &frame, const FacePlan &plan)
{
    const Box &box = plan.lips;
    const int32_t width = box.right - box.left;
    uint8_t *inside = mScratch[0].row(0, mWidth);
    int64_t sum = 0, count = 0;
    for (int32_t y = box.top; y < box.bottom; y += 2) {
        std::memset(inside, 0, static_cast<size_t>(width));
        fillPolygonRow(plan.outerLip, y, box.left, width, 1, inside);
        fillPolygonRow(plan.innerLip, y, box.left, width, 0, inside);
        const uint8_t *luma = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.stride[0] + box.left;
        for (int32_t x = 0; x < width; x += 2) {
            sum += inside[x] * luma[x];
            count += inside[x];
        }
    }
    return count > 0 ? static_cast<float>(sum) / static_cast<float>(count) : 128.0f;
}

// On every other row and column of the ellipse's inner half (q below 1/4).
void MakeUp::cheekMean(const Image &frame, const Ellipse &e, const Box &box, float mean[3])
{
    const int32_t width = box.right - box.left;
    uint8_t *mask = mScratch[0].row(0, mWidth);
    int64_t sum[3] = {0, 0, 0}, count = 0;
    for (int32_t y = box.top; y < box.bottom; y += 2) {
        ellipseMaskRow(e, y, box.left, width, mask);
        const uint8_t *luma = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.stride[0] + box.left;
        const uint8_t *chroma = frame.data[1] + static_cast<ptrdiff_t>(y / 2) * frame.stride[1] + box.left;
        for (int32_t x = 0; x < width; x += 2) {
            if (mask[x] > 143) {  // (1 - q)^2 > 0.5625
                sum[0] += luma[x];
                sum[1] += chroma[x];
                sum[2] += chroma[x + 1];
                ++count;
            }
        }
    }
    for (int32_t k = 0; k < 3 && count > 0; ++k) {
        mean[k] = static_cast<float>(sum[k]) / static_cast<float>(count);
    }
}

int32_t MakeUp::splitRow(const FacePaint &paint) const
{
    // The cost of a row: the columns each effect runs its kernels on there.
    const FacePlan &plan = paint.plan;
    const bool lips = mLipLevel > 0 || mTeethLevel > 0;
    auto cost = [&](int32_t y) {
        int64_t c = 0;
        if (lips && y >= plan.lips.top && y < plan.lips.bottom) c += 2 * (plan.lips.right - plan.lips.left);
        for (const Box &b : plan.cheekBoxes) {
            if (mBlushLevel > 0 && y >= b.top && y < b.bottom) c += b.right - b.left;
        }
        return c;
    };
    int32_t top = plan.lips.top, bottom = plan.lips.bottom;
    for (const Box &b : plan.cheekBoxes) {
        top = std::min(top, b.top);
        bottom = std::max(bottom, b.bottom);
    }
    int64_t total = 0;
    for (int32_t y = top; y < bottom; y += 2) total += cost(y);
    int64_t run = 0;
    for (int32_t y = top; y < bottom; y += 2) {
        run += cost(y);
        if (2 * run >= total) return y + 2;
    }
    return bottom;
}

void MakeUp::paintRows(const FacePaint &paint, Image &frame, int32_t first, int32_t end, Scratch &scratch) const
{
    if (mLipLevel > 0 || mTeethLevel > 0) {
        paintLips(paint, frame, first, end, scratch);
    }
    if (mBlushLevel > 0) {
        for (int32_t side = 0; side < 2; ++side) {
            paintCheek(paint, side, frame, first, end, scratch);
        }
    }
}

void MakeUp::paintLips(const FacePaint &paint, Image &frame, int32_t first, int32_t end, Scratch &scratch) const
{
    const FacePlan &plan = paint.plan;
    const int32_t top = std::max(first, plan.lips.top), bottom = std::min(end, plan.lips.bottom);
    const int32_t x0 = plan.lips.left, width = plan.lips.right - plan.lips.left;
    if (bottom <= top || width <= 0) {
        return;
    }
    // The teeth's columns inside the lip box.
    const int32_t tx0 = std::max(plan.mouth.left, x0), tx1 = std::min(plan.mouth.right, plan.lips.right);
    scratch.outer.start(plan.outerLip, x0, width, plan.radius, top);
    scratch.inner.start(plan.innerLip, x0, width, plan.radius, top);
    uint8_t *lip[2] = {scratch.row(6, mWidth), scratch.row(7, mWidth)};
    uint8_t *teeth[2] = {scratch.row(8, mWidth), scratch.row(9, mWidth)};
    for (int32_t y = top; y < bottom; y += 2) {
        for (int32_t k = 0; k < 2; ++k) {
            uint8_t *a = scratch.row(k, mWidth), *b = scratch.row(2 + k, mWidth), *in = scratch.row(4 + k, mWidth);
            scratch.outer.next(a, lip[k]);  // the plain outer fill is not needed
            scratch.inner.next(b, in);
            composeMouthMasks(a, b, in, width, lip[k], teeth[k]);
        }
        uint8_t *y0 = lumaAt(frame, x0, y), *y1 = lumaAt(frame, x0, y + 1), *uv = chromaAt(frame, x0, y);
        if (mLipLevel > 0) {
            tintRowPair(y0, y1, uv, lip[0], lip[1], width, paint.lips);
        }
        if (mTeethLevel > 0 && tx1 > tx0 && y + 1 >= plan.mouth.top && y < plan.mouth.bottom) {
            const int32_t o = tx0 - x0;
            whitenRowPair(y0 + o, y1 + o, uv + o, teeth[0] + o, teeth[1] + o, tx1 - tx0, paint.teeth);
        }
    }
}

void MakeUp::paintCheek(const FacePaint &paint, int32_t side, Image &frame, int32_t first, int32_t end,
                        Scratch &scratch) const
{
    const Box &box = paint.plan.cheekBoxes[side];
    const int32_t top = std::max(first, box.top), bottom = std::min(end, box.bottom);
    if (bottom <= top || box.right <= box.left) {
        return;
    }
    const Ellipse &e = paint.plan.cheeks[side];
    uint8_t *m0 = scratch.row(0, mWidth), *m1 = scratch.row(1, mWidth);
    for (int32_t y = top; y < bottom; y += 2) {
        // Only the columns the ellipse covers on either row; the others keep their bytes.
        int32_t a0, e0, a1, e1;
        ellipseRowSpan(e, y, &a0, &e0);
        ellipseRowSpan(e, y + 1, &a1, &e1);
        const int32_t x0 = std::max(box.left, std::min(a0, a1) & ~1);
        const int32_t x1 = std::min(box.right, (std::max(e0, e1) + 1) & ~1);
        if (x1 <= x0) {
            continue;
        }
        ellipseMaskRow(e, y, x0, x1 - x0, m0);
        ellipseMaskRow(e, y + 1, x0, x1 - x0, m1);
        shiftRowPair(lumaAt(frame, x0, y), lumaAt(frame, x0, y + 1), chromaAt(frame, x0, y), m0, m1, x1 - x0,
                     paint.cheeks[side]);
    }
}

int MakeUp::uninit()
{
    for (Scratch &s : mScratch) {
        s = Scratch{};
    }
    mWidth = 0;
    mPool = nullptr;
    return 0;
}

}  // namespace zelto
