// FacialMask: sizes, the template choice, host masks and their hand-over to the frames, the
// skin and face mask accessors, and the per-frame skin mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

#include "core/log.h"
#include "image/color_convert.h"
#include "image/image.h"
#include "image/lut3d.h"
#include "image/resize.h"
#include "mask/facial_mask.h"
#include "mask/grey_picture.h"
#include "mask/mask_data.h"
#include "pool/worker_pool.h"
#include "support/log_capture.h"

using namespace zelto;
using namespace zelto::test;

namespace {

ParamData valueParam(int32_t v)
{
    ParamData d{};
    d.value = v;
    return d;
}

ParamData maskParam(const Grey &g)
{
    ParamData d{};
    d.mask = g.image;
    return d;
}

Grey gradient(int32_t w, int32_t h)
{
    Grey g(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            g.at(x, y) = uint8_t(x * 7 + y * 3);
        }
    }
    return g;
}

// What a host mask must become: resized over the whole working-size image.
std::vector<uint8_t> resizedTo(const Grey &host, int32_t w, int32_t h)
{
    Grey out(w, h);
    resizeGreyRef(&host.image, &out.image, 0, h);
    return out.pixels;
}

std::vector<uint8_t> pixelsOf(const Image *image)
{
    return std::vector<uint8_t>(image->data[0], image->data[0] + size_t(image->stride[0]) * image->height);
}

class FacialMaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLogLevel(3);
        clearLog();
        pool_.start();
    }
    void TearDown() override
    {
        pool_.stop();
        mask_.uninit();
        setLogLevel(0);
    }
    // Lets the worker finish what is queued, then starts a frame (which takes stored masks).
    void nextFrame()
    {
        pool_.submitAndWait([] {}, 0);
        FaceInfo none{};
        mask_.updateFaceRoi(&frame_, &none);
    }
    WorkerPool pool_{"mask-test"};
    FacialMask mask_;
    Image frame_{kZEImageFormat_NV21, 1920, 1080, 0, {}, {}};
};

TEST_F(FacialMaskTest, FullHdFrameGivesItsSmallSidesAndRoundedUpSlots)
{
    mask_.init(1920, 1080, nullptr, &pool_);
    EXPECT_EQ(mask_.smallWidth(), 240);
    EXPECT_EQ(mask_.smallHeight(), 135);
    for (int32_t s : {MASK_FACE_FROM_WARP, MASK_SKIN_FROM_SKINLUT}) {
        ASSERT_NE(mask_.slot(s), nullptr);
        EXPECT_EQ(mask_.slot(s)->width, 240);
        EXPECT_EQ(mask_.slot(s)->height, 144);
        EXPECT_EQ(mask_.slot(s)->stride[0], 240);
        EXPECT_EQ(mask_.slot(s)->format, kZEImageFormat_GRAY);
        // Before the first warp the masks say "no face, no skin", not what the allocator left.
        EXPECT_EQ(pixelsOf(mask_.slot(s)), std::vector<uint8_t>(240 * 144, 0));
    }
    EXPECT_EQ(mask_.getSkinMask(), mask_.slot(MASK_SKIN_FROM_SKINLUT));
    EXPECT_EQ(mask_.getBodyMask(), nullptr);
}

TEST_F(FacialMaskTest, BindiSwitchTakesEffectAtTheNextInit)
{
    mask_.init(640, 480, nullptr, &pool_);
    const ParamData on = valueParam(1);
    EXPECT_EQ(mask_.setParam(kZezglm_mask_bindi_protect, &on), 0);
    EXPECT_TRUE(mask_.bindiProtect());
    EXPECT_EQ(std::memcmp(mask_.warper().modelMask()->data[0], kNormalMask, sizeof(kNormalMask)), 0);
    mask_.uninit();
    mask_.init(640, 480, nullptr, &pool_);
    EXPECT_EQ(std::memcmp(mask_.warper().modelMask()->data[0], kBindiMask, sizeof(kBindiMask)), 0);
    for (int32_t v : {0, -3}) {
        const ParamData off = valueParam(v);
        mask_.setParam(kZezglm_mask_bindi_protect, &off);
        EXPECT_FALSE(mask_.bindiProtect()) << v;
    }
}

TEST_F(FacialMaskTest, HostMasksAreRefusedWhenEmptyOrTheirRowsOverlap)
{
    mask_.init(1920, 1080, nullptr, &pool_);
    Grey host = gradient(240, 135);
    ParamData good = maskParam(host);
    mask_.setParam(kZEzglm_host_skin_mask, &good);
    nextFrame();
    const Image *before = mask_.getSkinMask();
    const std::vector<uint8_t> pixels = pixelsOf(before);

    Grey empty(0, 10);
    Grey narrow = gradient(20, 10);
    narrow.image.stride[0] = 19;
    Grey noPlane = gradient(20, 10);
    noPlane.image.data[0] = nullptr;
    for (const Grey *bad : {&empty, &narrow, &noPlane}) {
        clearLog();
        const ParamData d = maskParam(*bad);
        EXPECT_EQ(mask_.setParam(kZEzglm_host_skin_mask, &d), 3);
        EXPECT_TRUE(logContains(kLogError, "glimra",
                                "Invalid param, checkmask->width > 0 && mask->height > 0 && mask->data[0]failed"));
    }
    nextFrame();
    EXPECT_EQ(mask_.getSkinMask(), before);
    EXPECT_EQ(pixelsOf(mask_.getSkinMask()), pixels);
    clearLog();
    EXPECT_EQ(mask_.setParam(kZEzglm_host_body_mask, nullptr), 3);
    EXPECT_TRUE(logContains(kLogError, "glimra", "Invalid param, checkdata != nullptrfailed"));
}

TEST_F(FacialMaskTest, HostMasksReachTheFramesAtWorkingSizeFromOurOwnCopy)
{
    mask_.init(1920, 1080, nullptr, &pool_);
    // Hold the worker so that the store task runs only after the host has reused its buffer.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    pool_.submit([gate] { gate.wait(); });
    auto skin = std::make_unique<Grey>(gradient(240, 135));
    const std::vector<uint8_t> expected = resizedTo(*skin, 240, 144);
    ParamData d = maskParam(*skin);
    EXPECT_EQ(mask_.setParam(kZEzglm_host_skin_mask, &d), 0);
    std::memset(skin->pixels.data(), 0, skin->pixels.size());
    skin.reset();
    release.set_value();

    EXPECT_EQ(mask_.getSkinMask(), mask_.slot(MASK_SKIN_FROM_SKINLUT));  // not before the next frame
    nextFrame();
    const Image *stored = mask_.getSkinMask();
    ASSERT_EQ(stored, mask_.slot(MASK_SKIN_FROM_HOST));
    EXPECT_EQ(stored->width, 240);
    EXPECT_EQ(stored->height, 144);
    EXPECT_EQ(pixelsOf(stored), expected);

    // A body mask of another size is spread over the whole working size too.
    Grey body = gradient(61, 23);
    d = maskParam(body);
    mask_.setParam(kZEzglm_host_body_mask, &d);
    nextFrame();
    ASSERT_NE(mask_.getBodyMask(), nullptr);
    EXPECT_EQ(pixelsOf(mask_.getBodyMask()), resizedTo(body, 240, 144));
}

TEST_F(FacialMaskTest, HostMaskSetBeforeInitIsStoredByInitAndReleasedByUninit)
{
    Grey body = gradient(80, 60);
    const ParamData d = maskParam(body);
    EXPECT_EQ(mask_.setParam(kZEzglm_host_body_mask, &d), 0);
    EXPECT_EQ(mask_.getBodyMask(), nullptr);
    mask_.init(640, 480, nullptr, &pool_);
    ASSERT_NE(mask_.getBodyMask(), nullptr);
    EXPECT_EQ(pixelsOf(mask_.getBodyMask()), resizedTo(body, 80, 64));
    mask_.uninit();
    mask_.init(640, 480, nullptr, &pool_);
    EXPECT_EQ(mask_.getBodyMask(), nullptr);
}

TEST_F(FacialMaskTest, StoreQueuedBeforeAnUninitIsDropped)
{
    mask_.init(640, 480, nullptr, &pool_);
    pool_.stop();  // as Uninit does: the task stays queued
    Grey body = gradient(80, 60);
    const ParamData d = maskParam(body);
    mask_.setParam(kZEzglm_host_body_mask, &d);
    mask_.uninit();
    pool_.start();  // as the next Init does: the old task runs first
    mask_.init(1280, 720, nullptr, &pool_);
    nextFrame();
    EXPECT_EQ(mask_.getBodyMask(), nullptr);
}

// A frame of 320 x 240 (1/8: 40 x 30, working size 48 x 32) with a warm-toned face.
class SkinFrameTest : public FacialMaskTest {
protected:
    void SetUp() override
    {
        FacialMaskTest::SetUp();
        mask_.init(320, 240, nullptr, &pool_);
        src_ = createImage(320, 240, 320, kZEImageFormat_NV21);
        ctx_.src = src_;
        ctx_.smallInput = createImage(48, 32, 48, kZEImageFormat_NV21);
        ctx_.smallBgr = createImage(48, 32, 48, kZEImageFormat_BGR24);
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                src_->data[0][y * 320 + x] = uint8_t(60 + (x + y) % 120);
            }
        }
        for (int i = 0; i < 320 * 120; i += 2) {
            src_->data[1][i] = uint8_t(150 + i % 30);  // V
            src_->data[1][i + 1] = 112;                // U
        }
        rect_ = {100, 60, 199, 159};
        info_ = {&rect_, 1, 0, &roll_};
        outline_.addFace(10, 2);
    }
    void TearDown() override
    {
        for (Image *i : {src_, ctx_.smallInput, ctx_.smallBgr}) {
            releaseImage(i);
        }
        FacialMaskTest::TearDown();
    }
    // The skin lookup of the frame from the scalar references.
    std::vector<uint8_t> lookupSkin()
    {
        Image *small = createImage(48, 32, 48, kZEImageFormat_NV21);
        resizeYuv420Ref(src_, small);
        std::vector<uint8_t> bgr(48 * 32 * 3), skin(48 * 32);
        nv21ToBgrRef(small->data[0], small->data[1], 48, 48, bgr.data(), 144, 48, 32);
        applyLut3dGreyRef(bgr.data(), skin.data(), kSkinTable, 48, 32);
        releaseImage(small);
        return skin;
    }
    Image *src_ = nullptr;
    FrameContext ctx_;
    FaceRect rect_{};
    int32_t roll_ = 0;
    FaceInfo info_{};
    HostOutline outline_;
};

TEST_F(SkinFrameTest, SkinMaskIsTheLookupLimitedToTheFaceInsideItsBox)
{
    ASSERT_EQ(mask_.updateFaceRoi(src_, &info_), 0);
    ASSERT_EQ(mask_.calcSkinMask(&ctx_, &outline_.outline, true), 0);
    const std::vector<uint8_t> skin = lookupSkin();
    const Image *face = mask_.slot(MASK_FACE_FROM_WARP);
    const Image *lut = mask_.getSkinMask();
    ASSERT_EQ(lut, mask_.slot(MASK_SKIN_FROM_SKINLUT));
    Grey faceCopy(48, 32);
    std::memcpy(faceCopy.pixels.data(), face->data[0], faceCopy.pixels.size());
    const Box box = nonZeroBox(faceCopy);
    int limited = 0, high = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; ++x) {
            const int i = y * 48 + x;
            const uint8_t f = face->data[0][i];
            ASSERT_EQ(lut->data[0][i], box.contains(x, y) ? std::min(skin[i], f) : skin[i]) << x << "," << y;
            limited += lut->data[0][i] < skin[i];
            high += skin[i] >= 128;
        }
    }
    EXPECT_GT(limited, 50);
    EXPECT_GT(high, 100);  // the warm frame is mostly skin
}

TEST_F(SkinFrameTest, WithoutNeedTheSkinMaskStaysButTheFaceMaskIsBuilt)
{
    mask_.updateFaceRoi(src_, &info_);
    mask_.calcSkinMask(&ctx_, &outline_.outline, true);
    const std::vector<uint8_t> skin = pixelsOf(mask_.slot(MASK_SKIN_FROM_SKINLUT));
    HostOutline moved;
    moved.addFace(14, 1);
    clearLog();
    mask_.calcSkinMask(&ctx_, &moved.outline, false);
    EXPECT_TRUE(logContains(kLogInfo, "glimra", "skinMask by lookup table is inaviable"));
    EXPECT_EQ(pixelsOf(mask_.slot(MASK_SKIN_FROM_SKINLUT)), skin);
    Grey expected(48, 32);
    MaskWarper w;
    w.init(nullptr, false, 320, 240);
    w.reserveWarpBuffer(48 * 32);
    w.warpFaceMasks(&moved.outline, nullptr, &expected.image);
    w.release();
    EXPECT_EQ(pixelsOf(mask_.slot(MASK_FACE_FROM_WARP)), expected.pixels);
}

TEST_F(SkinFrameTest, NoFaceRegionOrAFrameOfAnotherSize)
{
    const std::vector<uint8_t> face = pixelsOf(mask_.slot(MASK_FACE_FROM_WARP));
    EXPECT_EQ(mask_.calcSkinMask(&ctx_, &outline_.outline, true), 3);
    EXPECT_TRUE(logContains(kLogError, "glimra", "Invalid param, checkmFaceRoi.faceNum > 0failed"));
    EXPECT_EQ(pixelsOf(mask_.slot(MASK_FACE_FROM_WARP)), face);

    // Small images of another size than init's: no lookup writes past the mask.
    mask_.updateFaceRoi(src_, &info_);
    releaseImage(ctx_.smallInput);
    releaseImage(ctx_.smallBgr);
    ctx_.smallInput = createImage(64, 48, 64, kZEImageFormat_NV21);
    ctx_.smallBgr = createImage(64, 48, 64, kZEImageFormat_BGR24);
    const std::vector<uint8_t> skin = pixelsOf(mask_.slot(MASK_SKIN_FROM_SKINLUT));
    EXPECT_EQ(mask_.calcSkinMask(&ctx_, &outline_.outline, true), 0);
    EXPECT_EQ(pixelsOf(mask_.slot(MASK_SKIN_FROM_SKINLUT)), skin);
}

TEST_F(SkinFrameTest, FaceMaskCutScaledAndTurned)
{
    mask_.updateFaceRoi(src_, &info_);
    mask_.calcSkinMask(&ctx_, &outline_.outline, false);
    // A ramp in the 48 x 32 face mask: bilinear sampling gives it back exactly (up to the
    // rounding), so every crop pixel shows the mask position it sampled.
    const Image *s = mask_.slot(MASK_FACE_FROM_WARP);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; ++x) {
            s->data[0][y * s->stride[0] + x] = uint8_t(3 * x + 3 * y);
        }
    }
    auto sAt = [s](int x, int y) { return s->data[0][y * s->stride[0] + x]; };
    // Crop pixel j of n covers frame position left + (j + 0.5) * side / n - 0.5, which is mask
    // position (that + 0.5) * 48 / 320 - 0.5 across and (that + 0.5) * 32 / 240 - 0.5 down,
    // held inside the mask.
    auto ramp = [](int left, int top, int side, int n, double j, double k) {
        const double c = std::clamp((left + (j + 0.5) * side / n) * 48 / 320 - 0.5, 0.0, 47.0);
        const double r = std::clamp((top + (k + 0.5) * side / n) * 32 / 240 - 0.5, 0.0, 31.0);
        return 3 * c + 3 * r;
    };
    struct TurnCase {
        int32_t code;
        int (*sx)(int x, int y);  // upright crop pixel shown at output pixel (x, y)
        int (*sy)(int x, int y);
    };
    const TurnCase cases[] = {
        {0, [](int x, int) { return x; }, [](int, int y) { return y; }},
        {7, [](int x, int) { return x; }, [](int, int y) { return y; }},
        {3, [](int x, int) { return 15 - x; }, [](int, int y) { return 15 - y; }},
        {2, [](int, int y) { return y; }, [](int x, int) { return 15 - x; }},
        {1, [](int, int y) { return 15 - y; }, [](int x, int) { return x; }},
    };
    // A crop of 128 x 128 frame pixels inside the frame, and one over its top left corner.
    const int crops[2][2] = {{96, 40}, {-40, -24}};
    Grey out(16, 16, 1);
    for (const auto &crop : crops) {
        for (const TurnCase &c : cases) {
            ASSERT_TRUE(mask_.getFaceMask(c.code, crop[0], crop[1], 128, 128, &out.image, 0));
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    ASSERT_NEAR(out.at(x, y), ramp(crop[0], crop[1], 128, 16, c.sx(x, y), c.sy(x, y)), 1.0)
                        << c.code << " " << x << "," << y;
                }
            }
        }
    }
    // By hand: upright pixel (0, 0) of the first crop is frame position (99.5, 43.5), mask
    // position (14.5, 5.37), value 3 (14.5 + 5.37) = 59.6; the corner of the second is the
    // mask's first pixel, value 0.
    ASSERT_TRUE(mask_.getFaceMask(0, 96, 40, 128, 128, &out.image, 0));
    EXPECT_EQ(out.at(0, 0), 60);
    ASSERT_TRUE(mask_.getFaceMask(0, -40, -24, 128, 128, &out.image, 0));
    EXPECT_EQ(out.at(0, 0), 0);

    // An output of the mask's own size takes the whole mask, turned.
    Grey whole(48, 32, 1);
    ASSERT_TRUE(mask_.getFaceMask(3, 0, 0, 0, 0, &whole.image, 0));
    EXPECT_EQ(whole.at(0, 0), sAt(47, 31));
    EXPECT_EQ(whole.at(20, 7), sAt(27, 24));
    // A crop outside the frame, an empty crop or no output: false, nothing written.
    Grey untouched(16, 16, 1);
    EXPECT_FALSE(mask_.getFaceMask(0, 4000, 40, 128, 128, &untouched.image, 0));
    EXPECT_FALSE(mask_.getFaceMask(0, -128, 40, 128, 128, &untouched.image, 0));
    EXPECT_FALSE(mask_.getFaceMask(0, 96, 40, 0, 128, &untouched.image, 0));
    EXPECT_FALSE(mask_.getFaceMask(0, 96, 40, 128, 128, nullptr, 0));
    EXPECT_EQ(untouched.pixels, Grey(16, 16, 1).pixels);
}

}  // namespace
