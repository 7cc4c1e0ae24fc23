// The skin-soften module: settings, what process does at each level, the copy between the
// frame's images, and the guided soften's results on flat pictures.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "aiskin/skin_soften.h"
#include "engine_fixture.h"
#include "image/image.h"

namespace zelto::test {
namespace {

ParamData value(int32_t v)
{
    ParamData d{};
    d.value = v;
    return d;
}

TEST(SkinSoftenParams, KeysAndEnabled)
{
    SkinSoften soften;
    EXPECT_TRUE(soften.softenOn());
    EXPECT_FALSE(soften.isEnabled());
    struct Case {
        int32_t key, v;
        bool enabled;
    } steps[] = {{0x102, 60, true},  {0x101, 0, false}, {0x101, 1, true},   {0x102, 0, false},
                 {0x103, -4, true},  {0x103, 0, false}, {0x104, 9, true},   {0x101, -1, false}};
    for (const Case &s : steps) {
        const ParamData d = value(s.v);
        EXPECT_EQ(soften.setParam(s.key, &d), 0);
        EXPECT_EQ(soften.isEnabled(), s.enabled) << "after key " << s.key << " = " << s.v;
    }
    EXPECT_EQ(soften.despotLevel(), 0);
    EXPECT_EQ(soften.fourthLevel(), 9);
    setLogLevel(1);
    clearLog();
    const ParamData d = value(5);
    EXPECT_EQ(soften.setParam(0x106, &d), 3);
    EXPECT_TRUE(logContains(kLogError, GLM_TAG, "Invalid param, key = 262"));
    EXPECT_EQ(soften.setParam(0x303, &d), 3);
    // Values are kept without a range check.
    const ParamData big = value(150);
    soften.setParam(0x102, &big);
    EXPECT_EQ(soften.softenLevel(), 150);
}

// A module on a frame with its 1/8-scale working images, as the handle sets them up.
class SkinSoftenTest : public ::testing::Test {
protected:
    static constexpr int kW = 256, kH = 256, kSmall = 32;

    void SetUp() override
    {
        resetDoubleForEngine();
        setLogLevel(3);
        pool.start();
        skin.assign(kSmall * kSmall, 255);
        skinImage.format = kZEImageFormat_GRAY;
        skinImage.width = skinImage.height = kSmall;
        skinImage.stride[0] = kSmall;
        skinImage.data[0] = skin.data();
        masks.skin = &skinImage;
        ctx.smallInput = createImage(kSmall, kSmall, kSmall, kZEImageFormat_NV21);
        ctx.smallWork = createImage(kSmall, kSmall, kSmall, kZEImageFormat_NV21);
    }
    void TearDown() override
    {
        soften.uninit();
        pool.stop();
        releaseImage(ctx.smallInput);
        releaseImage(ctx.smallWork);
        if (ctx.detailWeight != nullptr) releaseImage(ctx.detailWeight);
    }
    void init(MaskSource *source) { soften.init(kW, kH, kW, kZEImageFormat_NV21, kModelDir, source, nullptr, &pool); }
    void setLevel(int32_t level)
    {
        const ParamData d = value(level);
        soften.setParam(0x102, &d);
    }
    // Runs one frame with src and dst; returns ctx.src afterwards.
    Image *run(Image *src, Image *dst)
    {
        ctx.src = src;
        ctx.dst = dst;
        ctx.processed = false;
        clearLog();
        soften.process(&ctx);
        return ctx.src;
    }

    WorkerPool pool{"soften-test"};
    SkinSoften soften;
    FakeMasks masks;
    std::vector<uint8_t> skin;
    Image skinImage{};
    FrameContext ctx;
};

// Flat frames without faces: the AI level shows in the log; the guided soften's strength in
// the detail weight it leaves (255 - strength on full skin).
TEST_F(SkinSoftenTest, LevelsOfTheRetouchAndOfTheGuidedSoften)
{
    init(&masks);
    struct Case {
        int32_t level;
        int aiLevel;
        int detailWeight;  // -1: guided soften not run
    } cases[] = {
        // Strength 5 per level above 80. Level 81, strength 5: L = 6, (255 * 6) >> 7 = 11. Level
        // 90, strength 50: L = 64, 127. Level 100, strength 100: L = 128, 255; levels 150 and
        // INT32_MAX the same (the strength of INT32_MAX once overflowed), INT32_MIN as 0.
        {80, 80, -1}, {81, 81, 255 - 11}, {100, 100, 0}, {150, 100, 0}, {-5, 0, -1}, {INT32_MAX, 100, 0},
        {INT32_MIN, 0, -1}, {90, 90, 255 - 127}};
    for (const Case &c : cases) {
        setLevel(c.level);
        Frame frame(kW, kH);
        std::memset(frame.image()->data[0], 100, kW * kH);
        run(frame.image(), frame.image());
        EXPECT_TRUE(logContains(kLogInfo, GLM_TAG, "softenLevel = " + std::to_string(c.aiLevel) + ", despotLevel = 0"))
            << "level " << c.level;
        const bool guided = c.detailWeight >= 0;
        EXPECT_EQ(ctx.processed, guided) << "level " << c.level;
        EXPECT_EQ(logCount("cvsoften in small size, width = 32, height = 32, stride = 32"), guided ? 1 : 0);
        if (guided) {
            ASSERT_NE(ctx.detailWeight, nullptr);
            EXPECT_EQ(ctx.detailWeight->width, kSmall);
            EXPECT_EQ(ctx.detailWeight->data[0][0], c.detailWeight) << "level " << c.level;
            EXPECT_EQ(ctx.detailWeight->data[0][kSmall * kSmall - 1], c.detailWeight) << "level " << c.level;
            // Flat luma: the blur equals the luma, so the blend keeps it.
            EXPECT_EQ(ctx.smallWork->data[0][kSmall * 5 + 7], 100);
            EXPECT_EQ(ctx.smallWork->data[1][11], ctx.smallInput->data[1][11]);
        } else {
            EXPECT_EQ(ctx.detailWeight, nullptr) << "released below level 81";
        }
    }
    // With nothing left to free below level 81 the release says so.
    setLevel(10);
    Frame frame(kW, kH);
    run(frame.image(), frame.image());
    EXPECT_FALSE(logContains(kLogError, GLM_TAG, "image is nullptr"));
    run(frame.image(), frame.image());
    EXPECT_TRUE(logContains(kLogError, GLM_TAG, "image is nullptr"));
}

TEST_F(SkinSoftenTest, ZeroSkinMaskKeepsTheLumaAndFullDetail)
{
    init(&masks);
    skin.assign(skin.size(), 0);
    setLevel(100);
    Frame frame(kW, kH);
    run(frame.image(), frame.image());
    ASSERT_TRUE(ctx.processed);
    for (int i = 0; i < kSmall * kSmall; i += 37) {
        EXPECT_EQ(ctx.detailWeight->data[0][i], 255);
        EXPECT_EQ(ctx.smallWork->data[0][i], ctx.smallInput->data[0][i]);
    }
}

TEST_F(SkinSoftenTest, RetouchRunsWhateverTheSwitchSays)
{
    init(&masks);
    masks.roi.faceNum = 1;
    masks.roi.rects[0] = rect(40, 40, 128, 128);
    struct Case {
        int32_t switchValue, level;
    } cases[] = {{0, 60}, {1, 0}};
    for (const Case &c : cases) {
        const ParamData s = value(c.switchValue);
        soften.setParam(0x101, &s);
        setLevel(c.level);
        EXPECT_FALSE(soften.isEnabled());
        const int before = hnxDouble().runs;
        Frame frame(kW, kH);
        run(frame.image(), frame.image());
        EXPECT_EQ(hnxDouble().runs, before + 1) << "switch " << c.switchValue << " level " << c.level;
        EXPECT_TRUE(logContains(kLogInfo, GLM_TAG, "softenLevel = " + std::to_string(c.level) + ", despotLevel = 0"));
    }
}

// A plane in memory that nothing may write: the source planes of the copy test live there,
// so a plane copied onto itself (when the destination shares it) faults at once.
class ReadOnlyPlane {
public:
    ReadOnlyPlane(size_t bytes, uint8_t seed) : bytes_(bytes)
    {
        data_ = static_cast<uint8_t *>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        for (size_t i = 0; i < bytes; ++i) data_[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
        mprotect(data_, bytes, PROT_READ);
    }
    ~ReadOnlyPlane() { munmap(data_, bytes_); }
    uint8_t *data() const { return data_; }
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(data_, data_ + bytes_); }

private:
    size_t bytes_;
    uint8_t *data_;
};

// The copy from source to destination takes only the planes they do not share: a shared
// plane is never copied onto itself.
TEST_F(SkinSoftenTest, CopiesOnlyThePlanesThatDiffer)
{
    init(nullptr);
    struct Case {
        const char *name;
        bool shareLuma, shareChroma;
        const char *log;
    } cases[] = {{"same", true, true, "input buffers are same width each other"},
                 {"different", false, false, "input buffers are diffrent with each other"},
                 {"luma shared", true, false, "input buffers are diffrent with each other"},
                 {"chroma shared", false, true, "input buffers are diffrent with each other"}};
    for (const Case &c : cases) {
        ReadOnlyPlane luma(kW * kH, 3), chroma(kW * kH / 2, 50);
        Frame other(kW, kH);
        Image src = *other.image();
        src.data[0] = luma.data();
        src.data[1] = chroma.data();
        std::memset(other.image()->data[0], 7, kW * kH);
        std::memset(other.image()->data[1], 9, kW * kH / 2);
        Image dst = *other.image();
        if (c.shareLuma) dst.data[0] = luma.data();
        if (c.shareChroma) dst.data[1] = chroma.data();
        Image *after = run(&src, &dst);
        EXPECT_EQ(after, &dst) << c.name << ": the destination becomes the source";
        EXPECT_EQ(ctx.dst, &src) << c.name;
        EXPECT_TRUE(logContains(kLogInfo, GLM_TAG, c.log)) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(dst.data[0], dst.data[0] + kW * kH), luma.bytes()) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(dst.data[1], dst.data[1] + kW * kH / 2), chroma.bytes()) << c.name;
        EXPECT_TRUE(other.g.guardsIntact()) << c.name;
    }
}

// Without the mask module there are no faces and no skin mask: the frame is only copied and
// swapped, and the guided soften stops before touching the working image.
TEST_F(SkinSoftenTest, WithoutMaskModule)
{
    init(nullptr);
    masks.roi.faceNum = 1;  // not reachable without the module
    setLevel(95);
    Frame src(kW, kH), dst(kW, kH);
    std::memset(dst.image()->data[0], 0, kW * kH);
    std::memset(ctx.smallWork->data[0], 3, kSmall * kSmall);
    run(src.image(), dst.image());
    EXPECT_EQ(hnxDouble().runs, 0);
    EXPECT_EQ(dst.lumaCopy(), src.lumaCopy());
    EXPECT_TRUE(logContains(kLogError, GLM_TAG, "Invalid param, checkskinMask != nullptrfailed"));
    EXPECT_FALSE(ctx.processed);
    EXPECT_EQ(ctx.smallWork->data[0][100], 3);
}

// A skin mask of another size than the working images is refused rather than read past.
TEST_F(SkinSoftenTest, SkinMaskOfAnotherSizeIsRefused)
{
    init(&masks);
    skinImage.width = skinImage.height = skinImage.stride[0] = 16;
    setLevel(95);
    Frame frame(kW, kH);
    run(frame.image(), frame.image());
    EXPECT_FALSE(ctx.processed);
}

TEST_F(SkinSoftenTest, UninitKeepsTheSettingsAndStopsTheRetouch)
{
    init(&masks);
    setLevel(70);
    const ParamData despot = value(4);
    soften.setParam(0x103, &despot);
    soften.uninit();
    EXPECT_EQ(soften.softenLevel(), 70);
    EXPECT_EQ(soften.despotLevel(), 4);
    masks.roi.faceNum = 1;
    masks.roi.rects[0] = rect(40, 40, 128, 128);
    Frame frame(kW, kH);
    setLogLevel(1);
    run(frame.image(), frame.image());
    EXPECT_TRUE(logContains(kLogError, GLM_TAG, "Invalid param, checkmIsInited != falsefailed"));
    EXPECT_EQ(hnxDouble().runs, 0);
}

}  // namespace
}  // namespace zelto::test

namespace zelto::test {
namespace {

// The guided soften on a frame with a strong step and a fine stripe texture on both sides
// whose pixels at the 1/8-scale resize's sample columns (3 and 4 of every 8) are brighter than
// the stripes' mean: the small luma, input and result, is the frame's own mean rather than the
// bright samples, the step stays as steep, and the detail weight is lowest on the flat skin.
TEST(GuidedSoften, TakesTheFrameBrightnessOnFlatSkinAndKeepsAStrongEdge)
{
    const int w = 64, h = 48, fullW = 8 * w, fullH = 8 * h;
    Frame frame(fullW, fullH);
    Image *full = frame.image();
    for (int y = 0; y < fullH; ++y)
        for (int x = 0; x < fullW; ++x)
            full->data[0][y * fullW + x] = static_cast<uint8_t>((x < fullW / 2 ? 70 : 190) + (x % 8 == 3 || x % 8 == 4 ? 12 : -4));
    std::vector<uint8_t> skin(w * h, 255);
    Image skinImage{};
    skinImage.format = kZEImageFormat_GRAY;
    skinImage.width = skinImage.stride[0] = w;
    skinImage.height = h;
    skinImage.data[0] = skin.data();
    FakeMasks masks;
    masks.skin = &skinImage;
    FrameContext ctx;
    ctx.src = full;
    ctx.smallInput = createImage(w, h, w, kZEImageFormat_NV21);
    ctx.smallWork = createImage(w, h, w, kZEImageFormat_NV21);
    CvSoften soften;
    soften.setRefs(&masks, nullptr);
    ASSERT_EQ(soften.guidedSoften(&ctx, 50), 0);
    ASSERT_TRUE(ctx.processed);
    const uint8_t *in = ctx.smallInput->data[0], *out = ctx.smallWork->data[0];
    const int row = 20 * w;
    for (const auto &[x, mean] : {std::pair{8, 70}, std::pair{55, 190}}) {
        EXPECT_EQ(in[row + x], mean) << "column " << x;  // the resize alone reads 12 more
        EXPECT_EQ(out[row + x], mean) << "column " << x;
    }
    // The step between columns 31 and 32 keeps nearly all of its height.
    EXPECT_GT(out[row + 32] - out[row + 31], 0.9 * (in[row + 32] - in[row + 31]));
    // Full-size detail is taken away on flat skin more than at the step.
    const uint8_t *weight = ctx.detailWeight->data[0];
    EXPECT_LT(weight[row + 10], weight[row + 31]);
    releaseImage(ctx.smallInput);
    releaseImage(ctx.smallWork);
    releaseImage(ctx.detailWeight);
}

}  // namespace
}  // namespace zelto::test
