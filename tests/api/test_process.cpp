// Process: argument and frame checks, the roll write-back and the frame counter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "api/beauty_handle.h"
#include "core/log.h"
#include "support/api_fixture.h"
#include "support/log_capture.h"

using namespace zelto;
using namespace zelto::test;

namespace {

// Runs zeltoGlimraProcess on small NV21 frames and checks the return code, the log lines, the face
// rolls, the frame counter and the plane bytes. ProcessTest gives its tests a fresh initialised
// handle and two random images, with param_ pointing at the image headers. A test changes param_,
// a copy of it or those headers and then calls Process. ProcessLifecycle has no fixture, because
// it needs handles in states that come before Init or after Uninit, or no handle at all.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
// Larger than the width, so each luma row ends in 16 bytes of padding and code that mixes up
// stride and width shows.
constexpr int32_t kStride = 80;

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        handle_ = zeltoGlimraCreate();
        const InitParam init = makeInitParam(3, kWidth, kHeight, kStride, kZEImageFormat_NV21);
        ASSERT_EQ(zeltoGlimraInit(handle_, &init), 0);
        // The fixed seed gives the same bytes on each run. Source and destination take successive
        // values from one generator, so they differ and a missing copy cannot pass unnoticed.
        std::mt19937 rng(7);
        src_.plane0.fillRandom(rng);
        src_.plane1.fillRandom(rng);
        dst_.plane0.fillRandom(rng);
        dst_.plane1.fillRandom(rng);
        param_.srcImage = &src_.image;
        param_.dstImage = &dst_.image;
        // Drops what Create and Init logged, so a test finds only its own lines.
        clearLog();
    }
    void TearDown() override
    {
        // Also runs when a fatal assertion ends a test early, so the handle is released and the
        // level reset in that case too.
        zeltoGlimraUninit(handle_);
        zeltoGlimraDestroy(handle_);
        setLogLevel(0);
    }

    static std::vector<uint8_t> bytesOf(const GuardedBuffer &buffer)
    {
        // Returns a copy, which stays as it was while Process writes to the buffer.
        return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
    }

    BeautyHandle *handle_ = nullptr;
    GuardedImage src_{kWidth, kHeight, kStride, kZEImageFormat_NV21};
    GuardedImage dst_{kWidth, kHeight, kStride, kZEImageFormat_NV21};
    ProcParam param_{};
};

// The roll of face i is read at poses[i * posesPerFace], so with four values per face the rolls
// are values 0, 4 and 8.
struct RollCase {
    const char *what;
    int32_t faceNum;
    int32_t outlineFaces;
    int32_t posesPerFace;
    std::vector<float> poses;
    std::vector<int32_t> expected;  // rolls after Process, from {7, 8, 9, 10, 11}
};

TEST_F(ProcessTest, OutlineRollsReplaceUpToThreeFaceRolls)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<RollCase> cases = {
        {"five faces, three written", 5, 5, 3,
         {-12.7f, 0, 0, 89.9f, 0, 0, 45.5f, 0, 0, 30, 0, 0, 31, 0, 0}, {-12, 89, 45, 10, 11}},
        {"two faces", 2, 2, 3, {-0.9f, 1, 1, 179.99f, 1, 1}, {0, 179, 9, 10, 11}},
        {"no pose values", 5, 5, 0, {1, 2, 3}, {7, 8, 9, 10, 11}},
        {"no outline faces", 5, 0, 3, {1, 2, 3}, {7, 8, 9, 10, 11}},
        {"no faces", 0, 5, 3, {1, 2, 3}, {7, 8, 9, 10, 11}},
        {"unrepresentable poses", 3, 3, 3, {nan, 0, 0, 1e20f, 0, 0, -1e20f, 0, 0}, {0, 0, 0, 10, 11}},
        // The pose array holds i32FacesNum x iPoseNumOneFace values and nothing more: each
        // vector below is exactly that long, so a read past it fails under ASan.
        {"fewer outline faces than faces", 2, 1, 1, {33.3f}, {33, 8, 9, 10, 11}},
        {"one pose value per face", 3, 3, 1, {1.5f, 2.5f, 3.5f}, {1, 2, 3, 10, 11}},
        {"two pose values per face", 4, 2, 2, {-4.2f, 0, 5.8f, 0}, {-4, 5, 9, 10, 11}},
        {"four pose values per face", 3, 3, 4, {6, 0, 0, 0, 7.9f, 0, 0, 0, -8.1f, 0, 0, 0}, {6, 7, -8, 10, 11}},
    };
    for (const RollCase &c : cases) {
        // Process writes into this array, so each case starts from new values; an entry still at
        // its start value was not written.
        std::vector<int32_t> rolls = {7, 8, 9, 10, 11};
        std::vector<float> poses = c.poses;
        param_.faceInfo.faceNum = c.faceNum;
        param_.faceInfo.pRolls = rolls.data();
        param_.faceOutline.i32FacesNum = c.outlineFaces;
        param_.faceOutline.iPoseNumOneFace = c.posesPerFace;
        param_.faceOutline.pPoses = poses.data();
        EXPECT_EQ(zeltoGlimraProcess(handle_, &param_), 0) << c.what;
        EXPECT_EQ(rolls, c.expected) << c.what;
    }
}

TEST_F(ProcessTest, RollLineShowsTheValuesBeforeTheChange)
{
    std::vector<int32_t> rolls = {7};
    std::vector<float> poses = {-12.7f, 0, 0};
    param_.faceInfo = {nullptr, 1, 0, rolls.data()};
    param_.faceOutline.i32FacesNum = 1;
    param_.faceOutline.iPoseNumOneFace = 3;
    param_.faceOutline.pPoses = poses.data();
    // The line is an info message and needs level 3, which no call in this test sets; it comes
    // from the 3 given to Init in SetUp.
    ASSERT_EQ(zeltoGlimraProcess(handle_, &param_), 0);
    EXPECT_TRUE(logContains(kLogInfo, "glimra", "faceInfo roll = 7, outline roll = -12.700000.2"));
}

TEST_F(ProcessTest, MissingRollArraySkipsTheWriteBack)
{
    // pRolls is still null from the empty param_, so the pose of 20 has nowhere to go; the frame
    // must succeed and count all the same.
    std::vector<float> poses = {20, 0, 0};
    param_.faceInfo.faceNum = 1;
    param_.faceOutline.i32FacesNum = 1;
    param_.faceOutline.iPoseNumOneFace = 3;
    param_.faceOutline.pPoses = poses.data();
    EXPECT_EQ(zeltoGlimraProcess(handle_, &param_), 0);
    EXPECT_EQ(handle_->frameCount, 1);
}

TEST_F(ProcessTest, FramesAreCountedSinceInit)
{
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(zeltoGlimraProcess(handle_, &param_), 0);
    }
    EXPECT_EQ(handle_->frameCount, 3);
    zeltoGlimraUninit(handle_);
    EXPECT_EQ(handle_->frameCount, 3);  // Uninit keeps the count
    const InitParam init = makeInitParam(0, kWidth, kHeight, kStride, kZEImageFormat_NV21);
    // Init is what sets the counter back to 0. It also pairs with the Uninit in TearDown, since
    // the first one was already undone above.
    zeltoGlimraInit(handle_, &init);
    EXPECT_EQ(handle_->frameCount, 0);
}

TEST_F(ProcessTest, FrameCounterWrapsWithoutOverflow)
{
    // Adding 1 to the largest int32_t is undefined for signed integers, so the counter has to step
    // from 2147483647 to -2147483648 by some other way than a plain signed increment.
    handle_->frameCount = std::numeric_limits<int32_t>::max();
    ASSERT_EQ(zeltoGlimraProcess(handle_, &param_), 0);
    EXPECT_EQ(handle_->frameCount, std::numeric_limits<int32_t>::min());
}

TEST_F(ProcessTest, SeparateFramesLeaveTheSourceUntouched)
{
    // A fresh handle applies the lower skin-colour table; with it switched off no stage works.
    ParamData off{};
    off.value = 0;
    ASSERT_EQ(zeltoGlimraSetParam(handle_, kZEzglm_skinColor_switch, &off), 0);
    // Both copies are taken before Process, as they serve twice: to show the source unchanged and
    // as the expected output.
    const auto srcLuma = bytesOf(src_.plane0);
    const auto srcChroma = bytesOf(src_.plane1);
    ASSERT_EQ(zeltoGlimraProcess(handle_, &param_), 0);
    EXPECT_EQ(bytesOf(src_.plane0), srcLuma);
    EXPECT_EQ(bytesOf(src_.plane1), srcChroma);
    // Without any stage at work the output is the input.
    EXPECT_EQ(bytesOf(dst_.plane0), srcLuma);
    EXPECT_EQ(bytesOf(dst_.plane1), srcChroma);
    // The byte comparisons cover only the planes themselves; the guards show writes that land
    // outside them.
    EXPECT_TRUE(src_.guardsIntact() && dst_.guardsIntact());
}

// spoil changes the ProcParam or, through its pointers, an image header; message is the error text
// this must produce.
struct BadFrame {
    const char *what;
    std::function<void(ProcParam &)> spoil;
    const char *message;
};

// Several cases break more than one rule, so the expected text also fixes the order of the checks.
// A width of 63 differs from Init's 64 but must be reported as odd, a height of 0 passes as even
// and fails the check above zero, and a source chroma stride of 16386 meets the cap before the
// comparison with the destination. A width of 66 is even and fits the stride of 80, so only the
// comparison with Init's size can refuse it.
TEST_F(ProcessTest, BadInputIsRejectedAndNothingIsTouched)
{
    const std::vector<BadFrame> cases = {
        {"null source", [](ProcParam &p) { p.srcImage = nullptr; },
         "Invalid param, check(procParam.srcImage != nullptr && procParam.dstImage != nullptr)failed"},
        {"null destination", [](ProcParam &p) { p.dstImage = nullptr; },
         "Invalid param, check(procParam.srcImage != nullptr && procParam.dstImage != nullptr)failed"},
        {"grey format", [](ProcParam &p) { p.srcImage->format = kZEImageFormat_GRAY; },
         "Invalid param, check(srcImage format == 17 || format == 18)failed"},
        {"format other than Init's", [](ProcParam &p) { p.dstImage->format = kZEImageFormat_NV12; },
         "Invalid param, check(dstImage format == init format)failed"},
        {"null luma", [](ProcParam &p) { p.srcImage->data[0] = nullptr; },
         "Invalid param, check(srcImage data[0] != nullptr && data[1] != nullptr)failed"},
        {"null chroma", [](ProcParam &p) { p.dstImage->data[1] = nullptr; },
         "Invalid param, check(dstImage data[0] != nullptr && data[1] != nullptr)failed"},
        {"odd width", [](ProcParam &p) { p.srcImage->width = kWidth - 1; },
         "Invalid param, check(srcImage width and height are even)failed"},
        {"odd height", [](ProcParam &p) { p.dstImage->height = kHeight - 1; },
         "Invalid param, check(dstImage width and height are even)failed"},
        {"zero height", [](ProcParam &p) { p.srcImage->height = 0; },
         "Invalid param, check(srcImage width > 0 && height > 0)failed"},
        {"larger than Init's", [](ProcParam &p) { p.srcImage->width = kWidth + 2; },
         "Invalid param, check(srcImage width, height == init width, height)failed"},
        {"stride below width", [](ProcParam &p) { p.srcImage->stride[1] = kWidth - 2; },
         "Invalid param, check(srcImage stride[0] >= width && stride[1] >= width)failed"},
        {"stride other than Init's", [](ProcParam &p) { p.dstImage->stride[0] = kStride + 16; },
         "Invalid param, check(dstImage stride[0] == init stride)failed"},
        {"chroma stride above the cap", [](ProcParam &p) { p.srcImage->stride[1] = 16386; },
         "Invalid param, check(srcImage stride[1] <= 16384)failed"},
        {"chroma strides differ", [](ProcParam &p) { p.dstImage->stride[1] = kStride + 16; },
         "Invalid param, check(srcImage->stride[1] == dstImage->stride[1])failed"},
    };
    const auto srcLuma = bytesOf(src_.plane0);
    const auto dstLuma = bytesOf(dst_.plane0);
    const auto dstChroma = bytesOf(dst_.plane1);
    for (const BadFrame &c : cases) {
        // The copy of param_ below still points at the fixture's headers, so most cases alter
        // those and not the copy. They are saved here for the end of the round.
        Image srcHeader = src_.image;
        Image dstHeader = dst_.image;
        ProcParam param = param_;
        c.spoil(param);
        clearLog();
        EXPECT_EQ(zeltoGlimraProcess(handle_, &param), 3) << c.what;
        EXPECT_TRUE(logContains(kLogError, "glimra", c.message)) << c.what << ": expected " << c.message;
        // The handle is shared by all cases, so 0 here also means that no earlier rejected frame
        // was counted.
        EXPECT_EQ(handle_->frameCount, 0) << c.what;
        EXPECT_EQ(bytesOf(src_.plane0), srcLuma) << c.what;
        EXPECT_EQ(bytesOf(dst_.plane0), dstLuma) << c.what;
        EXPECT_EQ(bytesOf(dst_.plane1), dstChroma) << c.what;
        // Without this the next case would start with the previous fault still in place and could
        // stop at the wrong check.
        src_.image = srcHeader;
        dst_.image = dstHeader;
    }
}

TEST_F(ProcessTest, NullProcParamIsRejected)
{
    // The handle is valid and initialised, so the null ProcParam is the only thing to refuse.
    EXPECT_EQ(zeltoGlimraProcess(handle_, nullptr), 3);
    EXPECT_TRUE(logContains(kLogError, "glimra", "Invalid param, check(procParam != nullptr)failed"));
}

TEST(ProcessLifecycle, HandleWithoutInitRejectsFrames)
{
    GuardedImage frame(kWidth, kHeight, kStride, kZEImageFormat_NV21);
    frame.plane0.fill(33);
    ProcParam param{};
    // One image serves as source and destination, so the successful call below also covers
    // processing in place.
    param.srcImage = param.dstImage = &frame.image;
    BeautyHandle *handle = zeltoGlimraCreate();
    // The first rejection comes before any Init of this handle, so the level has to be set by hand
    // for its error line to appear.
    setLogLevel(1);
    clearLog();
    EXPECT_EQ(zeltoGlimraProcess(handle, &param), 3);  // created, never initialised
    const InitParam init = makeInitParam(1, kWidth, kHeight, kStride, kZEImageFormat_NV21);
    zeltoGlimraInit(handle, &init);
    EXPECT_EQ(zeltoGlimraProcess(handle, &param), 0);
    zeltoGlimraUninit(handle);
    EXPECT_EQ(zeltoGlimraProcess(handle, &param), 3);  // uninitialised
    EXPECT_EQ(logCount("Invalid param, check(handle is initialised)failed"), 2);
    // Of the three calls only the middle one was accepted, and only that one counts.
    EXPECT_EQ(handle->frameCount, 1);
    EXPECT_TRUE(frame.guardsIntact());
    zeltoGlimraDestroy(handle);
    setLogLevel(0);
}

TEST(ProcessLifecycle, NothingIsPrintedBeforeAnyInit)
{
    // Set here because the level belongs to the process and another test may have changed it. At 0
    // even the error for null arguments stays silent, while the return code is still 3.
    setLogLevel(0);
    clearLog();
    EXPECT_EQ(zeltoGlimraProcess(nullptr, nullptr), 3);
    EXPECT_TRUE(capturedLog().empty());
}

}  // namespace
