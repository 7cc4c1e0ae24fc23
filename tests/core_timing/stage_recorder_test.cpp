// The stage recorder: which stage each stretch of time goes to, frames kept apart, and (in
// builds with ZELTO_STAGE_TIMES) the marks that Process itself leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/stage_times.h"
#include "support/api_fixture.h"

using namespace zelto;

namespace {

struct Mark {
    Stage stage;
    int64_t at;
};

struct RecorderCase {
    const char *what;
    std::vector<Mark> marks;            // after begin(100, 1000, 50)
    std::vector<int64_t> expectedNs;    // per stage, in enum order
};

TEST(StageRecorder, EachMarkTakesTheTimeSinceThePreviousOne)
{
    const std::vector<RecorderCase> cases = {
        {"every stage once",
         {{Stage::kSetup, 110}, {Stage::kMasks, 150}, {Stage::kRetouch, 300}, {Stage::kGuidedSoften, 380},
          {Stage::kSoften, 400}, {Stage::kColor, 420}, {Stage::kFinish, 450}},
         {10, 40, 150, 80, 20, 20, 30}},
        {"a stage marked per face adds up",
         {{Stage::kMasks, 120}, {Stage::kRetouch, 170}, {Stage::kRetouch, 230}, {Stage::kSoften, 235},
          {Stage::kFinish, 260}},
         {0, 20, 110, 0, 5, 0, 25}},
        {"no marks", {}, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const RecorderCase &c : cases) {
        SCOPED_TRACE(c.what);
        StageRecorder recorder;
        recorder.begin(100, 1000, 50);
        for (const Mark &m : c.marks) {
            recorder.mark(m.stage, m.at);
        }
        recorder.end(460, 1300, 250);
        const FrameTimes &t = recorder.last();
        EXPECT_EQ(std::vector<int64_t>(t.stageNs, t.stageNs + kStageCount), c.expectedNs);
        EXPECT_EQ(t.wallNs, 360);
        EXPECT_EQ(t.callerCpuNs, 300);
        EXPECT_EQ(t.workerTaskNs, 200);
    }
}

TEST(StageRecorder, FramesAreKeptApart)
{
    StageRecorder recorder;
    recorder.begin(0, 0, 0);
    recorder.mark(Stage::kMasks, 40);
    recorder.end(50, 30, 10);

    // A mark between frames belongs to none; the open frame leaves the closed one readable.
    recorder.mark(Stage::kColor, 70);
    recorder.begin(100, 40, 10);
    EXPECT_TRUE(recorder.frameOpen());
    EXPECT_EQ(recorder.last().stage(Stage::kMasks), 40);
    EXPECT_EQ(recorder.last().wallNs, 50);

    recorder.mark(Stage::kFinish, 130);
    recorder.end(140, 60, 10);
    const FrameTimes &t = recorder.last();
    EXPECT_FALSE(recorder.frameOpen());
    EXPECT_EQ(t.stage(Stage::kMasks), 0);
    EXPECT_EQ(t.stage(Stage::kColor), 0);
    EXPECT_EQ(t.stage(Stage::kFinish), 30);
    EXPECT_EQ(t.wallNs, 40);
    EXPECT_EQ(t.callerCpuNs, 20);
    EXPECT_EQ(t.workerTaskNs, 0);

    // Closing twice, or marking an unknown stage, changes nothing.
    recorder.end(999, 999, 999);
    recorder.mark(static_cast<Stage>(kStageCount), 1000);
    EXPECT_EQ(recorder.last().wallNs, 40);
}

TEST(StageRecorder, StageNamesAreDistinct)
{
    for (int i = 0; i < kStageCount; ++i) {
        for (int j = i + 1; j < kStageCount; ++j) {
            EXPECT_STRNE(stageName(static_cast<Stage>(i)), stageName(static_cast<Stage>(j)));
        }
    }
    EXPECT_STREQ(stageName(static_cast<Stage>(-1)), "unknown");
}

// A frame through the public functions: in a build with the option the calling thread's
// recorder holds the frame's stages, whose sum cannot exceed the frame's wall time.
TEST(StageRecorder, ProcessLeavesTheFrameStagesOnTheCallingThread)
{
#ifndef ZELTO_STAGE_TIMES
    GTEST_SKIP() << "built without ZELTO_STAGE_TIMES";
#else
    constexpr int32_t kWidth = 64, kHeight = 48;
    BeautyHandle *handle = zeltoGlimraCreate();
    const InitParam init = test::makeInitParam(0, kWidth, kHeight, kWidth, kZEImageFormat_NV21);
    ASSERT_EQ(zeltoGlimraInit(handle, &init), 0);
    std::vector<uint8_t> luma(kWidth * kHeight), chroma(kWidth * kHeight / 2);
    std::mt19937 rng(3);
    for (uint8_t &v : luma) v = static_cast<uint8_t>(rng());
    for (uint8_t &v : chroma) v = static_cast<uint8_t>(rng());
    Image frame{};
    frame.format = kZEImageFormat_NV21;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.data[0] = luma.data();
    frame.data[1] = chroma.data();
    frame.stride[0] = frame.stride[1] = kWidth;
    ProcParam param{};
    param.srcImage = param.dstImage = &frame;
    const StageRecorder &recorder = threadStageRecorder();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(zeltoGlimraProcess(handle, &param), 0);
        EXPECT_FALSE(recorder.frameOpen());
        const FrameTimes &t = recorder.last();
        int64_t sum = 0;
        for (int64_t ns : t.stageNs) {
            EXPECT_GE(ns, 0);
            sum += ns;
        }
        EXPECT_GT(t.wallNs, 0);
        EXPECT_LE(sum, t.wallNs);
        EXPECT_GE(t.callerCpuNs, 0);
        EXPECT_GE(t.workerTaskNs, 0);
    }
    zeltoGlimraUninit(handle);
    zeltoGlimraDestroy(handle);
#endif
}

}  // namespace
