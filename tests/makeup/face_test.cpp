// The make-up module on painted faces of known landmarks: where each effect acts, how much,
// and that the edges are soft; upright, tilted and turned faces, three faces, a face cut by
// the frame's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "makeup/make_up.h"
#include "makeup/synthetic_face.h"
#include "pool/worker_pool.h"
#include "support/guarded_buffer.h"

namespace zelto::test {
// Found by argument lookup, so the test names read as the pose.
void PrintTo(const FacePose &p, std::ostream *out)
{
    *out << "face at (" << p.cx << ", " << p.cy << "), scale " << p.scale << ", " << p.degrees << " degrees";
}
}  // namespace zelto::test

namespace zelto {
namespace {

using test::FacePart;
using test::FacePose;
using test::GuardedImage;
using test::SyntheticFace;

constexpr int32_t kTarget = 0x9C2A6E;  // plum: 30 degrees of hue from the painted lips

struct Levels {
    int32_t lip = 0, blush = 0, teeth = 0;
};

// A painted frame, a copy of it before the make-up, and the make-up run on it.
struct PaintedRun {
    GuardedImage frame;
    std::vector<uint8_t> lumaBefore, chromaBefore;
    std::vector<SyntheticFace> faces;
    int result = -1;

    PaintedRun(int32_t width, int32_t height, std::vector<SyntheticFace> f, int32_t format = kZEImageFormat_NV21)
        : frame(width, height, width, format), faces(std::move(f))
    {
        test::paintFaces(frame.image, faces, 5);
        lumaBefore.assign(frame.image.data[0], frame.image.data[0] + static_cast<size_t>(width) * height);
        chromaBefore.assign(frame.image.data[1], frame.image.data[1] + static_cast<size_t>(width) * height / 2);
    }
    void paint(Levels levels, WorkerPool *pool = nullptr)
    {
        MakeUp makeUp;
        makeUp.init(frame.image.width, pool);
        set(makeUp, kZEzglm_lipColor, kTarget);
        set(makeUp, kZEzglm_lip_level, levels.lip);
        set(makeUp, kZEzglm_blush_level, levels.blush);
        set(makeUp, kZEzglm_teethWhite_level, levels.teeth);
        test::HostFaces host = test::hostFaces(faces);
        const FaceOutline outline = host.outline();
        result = makeUp.process(&frame.image, &outline);
        makeUp.uninit();
    }
    static void set(MakeUp &makeUp, int32_t key, int32_t value)
    {
        ParamData data{};
        data.value = value;
        makeUp.setParam(key, &data);
    }
    int32_t width() const { return frame.image.width; }
    int32_t height() const { return frame.image.height; }
    int32_t luma(int32_t x, int32_t y) const { return frame.image.data[0][y * width() + x]; }
    int32_t lumaWas(int32_t x, int32_t y) const { return lumaBefore[y * width() + x]; }
    // Chroma bytes of the block holding (x, y): now and before, in plane order.
    int32_t chroma(int32_t x, int32_t y, int32_t k) const { return frame.image.data[1][y / 2 * width() + (x & ~1) + k]; }
    int32_t chromaWas(int32_t x, int32_t y, int32_t k) const { return chromaBefore[y / 2 * width() + (x & ~1) + k]; }
    bool blockChanged(int32_t x, int32_t y) const
    {
        return chroma(x, y, 0) != chromaWas(x, y, 0) || chroma(x, y, 1) != chromaWas(x, y, 1);
    }
    // (U, V) of the block, now or before.
    void uv(int32_t x, int32_t y, bool before, float *u, float *v) const
    {
        const bool vFirst = frame.image.format == kZEImageFormat_NV21;
        const int32_t c0 = before ? chromaWas(x, y, 0) : chroma(x, y, 0);
        const int32_t c1 = before ? chromaWas(x, y, 1) : chroma(x, y, 1);
        *u = static_cast<float>(vFirst ? c1 : c0);
        *v = static_cast<float>(vFirst ? c0 : c1);
    }
};

// Runs f(x, y) over the frame pixels within `reach` frame pixels of the face's mouth centre.
template <class F>
void aroundMouth(const PaintedRun &run, const SyntheticFace &face, float reach, F f)
{
    const int32_t x0 = std::max(0, static_cast<int32_t>(face.pose().cx - reach));
    const int32_t x1 = std::min(run.width(), static_cast<int32_t>(face.pose().cx + reach));
    const int32_t y0 = std::max(0, static_cast<int32_t>(face.pose().cy - reach));
    const int32_t y1 = std::min(run.height(), static_cast<int32_t>(face.pose().cy + reach));
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) f(x, y);
    }
}

float hueGap(float a, float b)
{
    const float d = std::fabs(a - b);
    return std::min(d, 360.0f - d);
}

struct LipMeasures {
    float hue = 0;            // circular mean hue of the lips' inner part
    float texture = 0;        // high-pass energy after / before there
    int32_t outsideChanges = 0;  // changed pixels and blocks farther than the feather + 2 outside
    int32_t mouthChanges = 0;    // changed pixels and blocks inside the mouth opening
    int32_t corePixels = 0;
};

// The lips: a core at least one feather inside both contours for hue and texture; what lies
// more than the feather + 2 pixels outside, or inside the opening, must be untouched.
LipMeasures measureLips(const PaintedRun &run, const SyntheticFace &face)
{
    const float feather = face.lipHeight() / 10.0f;
    LipMeasures m;
    double sx = 0, sy = 0, before = 0, after = 0;
    auto highPass = [&](int32_t x, int32_t y, bool was) {
        int32_t sum = 0;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) sum += was ? run.lumaWas(x + dx, y + dy) : run.luma(x + dx, y + dy);
        const int32_t centre = was ? run.lumaWas(x, y) : run.luma(x, y);
        return centre - sum / 9.0;
    };
    aroundMouth(run, face, 45.0f * face.pose().scale, [&](int32_t x, int32_t y) {
        const float px = x + 0.5f, py = y + 0.5f;
        const bool lumaChanged = run.luma(x, y) != run.lumaWas(x, y);
        const bool outer = face.insideOuterLip(px, py), mouth = face.insideMouth(px, py);
        const float dOuter = face.distanceToOuterLip(px, py), dMouth = face.distanceToMouth(px, py);
        if (!outer && dOuter > feather + 2.0f) m.outsideChanges += lumaChanged;
        if (mouth && dMouth >= 1.5f) m.mouthChanges += lumaChanged;
        if ((x & 1) == 0 && (y & 1) == 0 && x + 1 < run.width() && y + 1 < run.height()) {
            bool allOutside = true, allInMouth = true;
            for (int32_t k = 0; k < 4; ++k) {
                const float qx = x + (k & 1) + 0.5f, qy = y + (k >> 1) + 0.5f;
                allOutside &= !face.insideOuterLip(qx, qy) && face.distanceToOuterLip(qx, qy) > feather + 2.0f;
                allInMouth &= face.insideMouth(qx, qy) && face.distanceToMouth(qx, qy) >= 1.5f;
            }
            m.outsideChanges += allOutside && run.blockChanged(x, y);
            m.mouthChanges += allInMouth && run.blockChanged(x, y);
        }
        if (outer && !mouth && dOuter >= feather + 1.5f && dMouth >= feather + 1.5f) {
            float u, v;
            run.uv(x, y, false, &u, &v);
            const float h = test::hueOf(static_cast<float>(run.luma(x, y)), u, v) * 3.14159265f / 180.0f;
            sx += std::cos(h);
            sy += std::sin(h);
            before += std::pow(highPass(x, y, true), 2);
            after += std::pow(highPass(x, y, false), 2);
            ++m.corePixels;
        }
    });
    float hue = static_cast<float>(std::atan2(sy, sx) * 180.0 / 3.14159265);
    m.hue = hue < 0 ? hue + 360.0f : hue;
    m.texture = before > 0 ? static_cast<float>(after / before) : 0.0f;
    return m;
}

void expectLipsDone(const PaintedRun &run, const SyntheticFace &face)
{
    const LipMeasures m = measureLips(run, face);
    ASSERT_GT(m.corePixels, 100);
    EXPECT_LE(hueGap(m.hue, test::hueOfRgb(kTarget)), 10.0f) << "lip hue " << m.hue;
    EXPECT_GE(m.texture, 0.9f);
    EXPECT_EQ(m.outsideChanges, 0);
    EXPECT_EQ(m.mouthChanges, 0);
}

struct TeethMeasures {
    float lumaRise = 0;       // mean over the teeth pixels
    float chromaRatio = 0;    // mean chroma distance from neutral of the teeth blocks, after / before
    int32_t otherChanges = 0; // lip and gum pixels or blocks moved by more than one level
    int32_t teethPixels = 0;
};

TeethMeasures measureTeeth(const PaintedRun &run, const SyntheticFace &face)
{
    TeethMeasures m;
    double rise = 0, distBefore = 0, distAfter = 0;
    aroundMouth(run, face, 45.0f * face.pose().scale, [&](int32_t x, int32_t y) {
        const FacePart part = face.partAt(x + 0.5f, y + 0.5f);
        const int32_t dy = run.luma(x, y) - run.lumaWas(x, y);
        if (part == FacePart::kTeeth) {
            rise += dy;
            ++m.teethPixels;
        }
        if ((x & 1) != 0 || (y & 1) != 0) return;
        const FacePart block = face.partAt(x + 1.0f, y + 1.0f);
        float u0, v0, u1, v1;
        run.uv(x, y, true, &u0, &v0);
        run.uv(x, y, false, &u1, &v1);
        if (block == FacePart::kTeeth) {
            distBefore += std::hypot(u0 - 128, v0 - 128);
            distAfter += std::hypot(u1 - 128, v1 - 128);
        }
        if (block == FacePart::kLips || block == FacePart::kGums) {
            int32_t worst = std::max(std::fabs(u1 - u0), std::fabs(v1 - v0)) > 1 ? 2 : 0;
            for (int32_t k = 0; k < 4 && x + (k & 1) < run.width() && y + (k >> 1) < run.height(); ++k) {
                const int32_t qx = x + (k & 1), qy = y + (k >> 1);
                if (face.partAt(qx + 0.5f, qy + 0.5f) == block) {
                    worst = std::max(worst, std::abs(run.luma(qx, qy) - run.lumaWas(qx, qy)));
                }
            }
            m.otherChanges += worst > 1;
        }
    });
    m.lumaRise = m.teethPixels > 0 ? static_cast<float>(rise / m.teethPixels) : 0.0f;
    m.chromaRatio = distBefore > 0 ? static_cast<float>(distAfter / distBefore) : 1.0f;
    return m;
}

void expectTeethDone(const PaintedRun &run, const SyntheticFace &face)
{
    const TeethMeasures m = measureTeeth(run, face);
    ASSERT_GT(m.teethPixels, 100);
    EXPECT_GE(m.lumaRise, 5.0f);
    EXPECT_LE(m.lumaRise, 15.0f);
    EXPECT_LE(m.chromaRatio, 0.5f);
    EXPECT_EQ(m.otherChanges, 0);
}

struct BlushMeasures {
    int32_t strayChanges = 0;   // changes outside the face, on the lips or in the eyes
    int32_t leftChanges = 0, rightChanges = 0;
    int32_t largestStep = 0;    // of the change, between neighbouring pixels or chroma samples
    int32_t largestChroma = 0;
};

BlushMeasures measureBlush(const PaintedRun &run, const SyntheticFace &face)
{
    BlushMeasures m;
    const int32_t w = run.width(), h = run.height();
    auto lumaDelta = [&](int32_t x, int32_t y) { return run.luma(x, y) - run.lumaWas(x, y); };
    auto chromaDelta = [&](int32_t x, int32_t y, int32_t k) { return run.chroma(x, y, k) - run.chromaWas(x, y, k); };
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const bool changed = lumaDelta(x, y) != 0 || run.blockChanged(x, y);
            if (changed) {
                const bool nearLips = face.insideOuterLip(px, py) || face.distanceToOuterLip(px, py) <= 2.0f;
                m.strayChanges += !face.insideFace(px, py) || nearLips || face.insideEye(px, py);
                (face.toTemplate(px, py).x < 100.0f ? m.leftChanges : m.rightChanges) += 1;
            }
            if (x + 1 < w) m.largestStep = std::max(m.largestStep, std::abs(lumaDelta(x + 1, y) - lumaDelta(x, y)));
            if (y + 1 < h) m.largestStep = std::max(m.largestStep, std::abs(lumaDelta(x, y + 1) - lumaDelta(x, y)));
            if ((x & 1) == 0 && (y & 1) == 0) {
                for (int32_t k = 0; k < 2; ++k) {
                    m.largestChroma = std::max(m.largestChroma, std::abs(chromaDelta(x, y, k)));
                    if (x + 2 < w)
                        m.largestStep = std::max(m.largestStep, std::abs(chromaDelta(x + 2, y, k) - chromaDelta(x, y, k)));
                    if (y + 2 < h)
                        m.largestStep = std::max(m.largestStep, std::abs(chromaDelta(x, y + 2, k) - chromaDelta(x, y, k)));
                }
            }
        }
    }
    return m;
}

// Upright, tilted both ways, the two quarter turns and upside down.
const FacePose kPoses[] = {
    {320, 320, 4.0f, 0.0f}, {320, 320, 4.0f, 14.0f}, {320, 320, 4.0f, -23.0f},
    {320, 320, 4.0f, 90.0f}, {320, 320, 4.0f, 180.0f}, {320, 320, 4.0f, 270.0f},
};

class MakeUpPose : public ::testing::TestWithParam<FacePose> {
protected:
};

TEST_P(MakeUpPose, LipColourTakesTheHueKeepsTheTextureAndStaysOnTheLips)
{
    PaintedRun run(640, 640, {SyntheticFace(GetParam())});
    run.paint({100, 0, 0});
    EXPECT_EQ(run.result, 0);
    expectLipsDone(run, run.faces[0]);
}

TEST_P(MakeUpPose, TeethWhitenWithoutTouchingLipsOrGums)
{
    PaintedRun run(640, 640, {SyntheticFace(GetParam())});
    run.paint({0, 0, 100});
    expectTeethDone(run, run.faces[0]);
}

TEST_P(MakeUpPose, BlushIsSoftLightAndOnBothCheeks)
{
    PaintedRun run(640, 640, {SyntheticFace(GetParam())});
    run.paint({0, 100, 0});
    const BlushMeasures m = measureBlush(run, run.faces[0]);
    EXPECT_EQ(m.strayChanges, 0);
    EXPECT_GT(m.leftChanges, 2000);
    EXPECT_GT(m.rightChanges, 2000);
    EXPECT_LE(m.largestStep, 1);
    EXPECT_GE(m.largestChroma, 4);
    EXPECT_LE(m.largestChroma, 20);
}

std::string poseName(const ::testing::TestParamInfo<FacePose> &info)
{
    const int degrees = static_cast<int>(info.param.degrees);
    return degrees < 0 ? "minus" + std::to_string(-degrees) : "turn" + std::to_string(degrees);
}

INSTANTIATE_TEST_SUITE_P(Turns, MakeUpPose, ::testing::ValuesIn(kPoses), poseName);

TEST(MakeUp, LevelZeroLeavesEveryByteAndIsOffByDefault)
{
    PaintedRun run(320, 320, {SyntheticFace({160, 160, 2.0f, 5.0f})});
    MakeUp makeUp;
    EXPECT_FALSE(makeUp.isEnabled());
    run.paint({0, 0, 0});
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(std::equal(run.lumaBefore.begin(), run.lumaBefore.end(), run.frame.image.data[0]));
    EXPECT_TRUE(std::equal(run.chromaBefore.begin(), run.chromaBefore.end(), run.frame.image.data[1]));
}

// Levels out of range act as the nearer end; a colour's bits above the 24 are ignored.
TEST(MakeUp, OutOfRangeLevelsAndHighColourBits)
{
    const std::vector<SyntheticFace> faces = {SyntheticFace({160, 160, 2.0f, 0.0f})};
    auto output = [&](int32_t lipLevel, int32_t colour) {
        PaintedRun run(320, 320, faces);
        MakeUp makeUp;
        makeUp.init(320, nullptr);
        PaintedRun::set(makeUp, kZEzglm_lipColor, colour);
        PaintedRun::set(makeUp, kZEzglm_lip_level, lipLevel);
        test::HostFaces host = test::hostFaces(faces);
        const FaceOutline outline = host.outline();
        makeUp.process(&run.frame.image, &outline);
        std::vector<uint8_t> bytes(320 * 480);
        std::copy_n(run.frame.image.data[0], 320 * 320, bytes.begin());
        std::copy_n(run.frame.image.data[1], 320 * 160, bytes.begin() + 320 * 320);
        return bytes;
    };
    const std::vector<uint8_t> full = output(100, kTarget);
    EXPECT_EQ(output(250, kTarget), full);
    EXPECT_EQ(output(100, static_cast<int32_t>(0x7F000000u | kTarget)), full);
    EXPECT_EQ(output(-5, kTarget), output(0, kTarget));
    EXPECT_NE(output(50, kTarget), full);
}

TEST(MakeUp, OutlineOfAnotherPointCountIsLeftAlone)
{
    PaintedRun run(320, 320, {SyntheticFace({160, 160, 2.0f, 0.0f})});
    MakeUp makeUp;
    makeUp.init(320, nullptr);
    PaintedRun::set(makeUp, kZEzglm_lip_level, 100);
    test::HostFaces host = test::hostFaces(run.faces);
    FaceOutline outline = host.outline();
    outline.i32OutlineNumOneFace = 68;
    EXPECT_EQ(makeUp.process(&run.frame.image, &outline), 3);
    EXPECT_TRUE(std::equal(run.lumaBefore.begin(), run.lumaBefore.end(), run.frame.image.data[0]));
}

// Three faces, NV12, each painted as alone; with the worker the bytes are those of one thread.
TEST(MakeUp, ThreeFacesOnTwoThreads)
{
    const std::vector<SyntheticFace> faces = {SyntheticFace({200, 300, 2.6f, 0.0f}),
                                              SyntheticFace({520, 260, 2.6f, 12.0f}),
                                              SyntheticFace({800, 330, 2.6f, -8.0f})};
    PaintedRun alone(960, 540, faces, kZEImageFormat_NV12);
    alone.paint({100, 100, 100});
    for (const SyntheticFace &face : faces) {
        const LipMeasures lips = measureLips(alone, face);
        EXPECT_LE(hueGap(lips.hue, test::hueOfRgb(kTarget)), 10.0f);
        EXPECT_GT(measureTeeth(alone, face).lumaRise, 5.0f);
    }
    WorkerPool pool("makeup-test");
    pool.start();
    PaintedRun shared(960, 540, faces, kZEImageFormat_NV12);
    shared.paint({100, 100, 100}, &pool);
    pool.stop();
    EXPECT_TRUE(std::equal(alone.frame.image.data[0], alone.frame.image.data[0] + 960 * 540, shared.frame.image.data[0]));
    EXPECT_TRUE(std::equal(alone.frame.image.data[1], alone.frame.image.data[1] + 960 * 270, shared.frame.image.data[1]));
}

// Faces reaching past the right edge and the top-left corner: what lies inside the frame is
// painted, nothing is written outside the planes, and the rest of the frame stays.
TEST(MakeUp, FacesCutByTheFrameEdge)
{
    const std::vector<SyntheticFace> faces = {SyntheticFace({620, 300, 4.0f, 0.0f}),
                                              SyntheticFace({20, 10, 3.0f, 30.0f})};
    WorkerPool pool("makeup-test");
    pool.start();
    PaintedRun run(640, 480, faces);
    run.paint({100, 100, 100}, &pool);
    pool.stop();
    EXPECT_TRUE(run.frame.guardsIntact());
    const LipMeasures lips = measureLips(run, faces[0]);
    EXPECT_GT(lips.corePixels, 100);
    EXPECT_LE(hueGap(lips.hue, test::hueOfRgb(kTarget)), 10.0f);
    // Far from both faces' make-up, nothing moved.
    int32_t changed = 0;
    for (int32_t y = 200; y < 480; ++y)
        for (int32_t x = 150; x < 350; ++x) changed += run.luma(x, y) != run.lumaWas(x, y) || run.blockChanged(x, y);
    EXPECT_EQ(changed, 0);
}

// Outlines a detector could send on a bad frame: points scattered far outside the frame,
// all on one spot, or huge. The make-up writes inside the planes only (the guard zones, and
// AddressSanitizer in that build) and never fails the frame.
TEST(MakeUp, ScatteredOutlinesWriteOnlyInsideTheFrame)
{
    std::mt19937 rng(21);
    WorkerPool pool("makeup-test");
    pool.start();
    MakeUp makeUp;
    makeUp.init(200, &pool);
    for (int32_t key : {kZEzglm_lip_level, kZEzglm_blush_level, kZEzglm_teethWhite_level}) PaintedRun::set(makeUp, key, 100);
    GuardedImage frame(200, 120, 200, kZEImageFormat_NV21);
    frame.plane0.fill(160);
    frame.plane1.fill(128);
    std::vector<int32_t> points(2 * test::kFacePoints * 3);
    const int32_t spans[] = {300, 5000, 1 << 20, 1 << 22};
    for (int round = 0; round < 200; ++round) {
        const int32_t span = spans[round % 4];
        for (int32_t &v : points) v = static_cast<int32_t>(rng() % (2u * span + 1)) - span + 100;
        if (round % 5 == 0) std::fill(points.begin(), points.end(), 60);  // one spot
        FaceOutline outline{};
        outline.i32FacesNum = 1 + round % 3;
        outline.ppOutlines = points.data();
        outline.i32OutlineNumOneFace = test::kFacePoints;
        EXPECT_EQ(makeUp.process(&frame.image, &outline), 0);
    }
    pool.stop();
    EXPECT_TRUE(frame.guardsIntact());
    // Some of the outlines gave faces that were painted.
    EXPECT_NE(std::count(frame.plane1.data(), frame.plane1.data() + frame.plane1.size(), 128),
              static_cast<long>(frame.plane1.size()));
}

}  // namespace
}  // namespace zelto
