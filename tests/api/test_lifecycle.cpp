// Create, Init, Uninit and Destroy: threads, parameters and the null-handle errors.
#include <gtest/gtest.h>

#include <string>

#include "api/beauty_handle.h"
#include "core/log.h"
#include "support/api_fixture.h"
#include "support/log_capture.h"

using namespace zelto;
using namespace zelto::test;

namespace {

// Drives handles through the C functions and then looks inside them, at the worker pool, the
// stages' levels and the geometry, to see what each call left behind. Threads are checked by
// counting those of the process against a baseline taken before the handle exists. The log level
// and the captured log are shared by the tests, so those that read the log clear it first, and
// those that raise the level end with it back at 0.
const InitParam kInit = makeInitParam(0, 64, 48, 64, kZEImageFormat_NV21);

// The ASSERT inside ends only this helper, not the test that called it; the failure is still
// recorded.
void setValue(BeautyHandle *handle, int32_t key, int32_t value)
{
    ParamData data{};
    data.value = value;
    ASSERT_EQ(zeltoGlimraSetParam(handle, key, &data), 0);
}

TEST(Lifecycle, CreateThenDestroyStartsNoThread)
{
    // The baseline is taken before Create, so a thread started by Create itself would show up in
    // the counts below.
    const int before = baselineThreadCount();
    BeautyHandle *handle = zeltoGlimraCreate();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(threadCountSettledAt(before), before);
    EXPECT_FALSE(handle->workerPool->isRunning());
    EXPECT_EQ(handle->frameCount, 0);
    EXPECT_EQ(zeltoGlimraDestroy(handle), 0);
    EXPECT_EQ(threadCountSettledAt(before), before);
}

TEST(Lifecycle, InitAndUninitAlternateAndParametersSurvive)
{
    const int before = baselineThreadCount();
    BeautyHandle *handle = zeltoGlimraCreate();
    // Set before the first Init and never again: the levels read after each Uninit must have come
    // through every round, 70 and 61 still in place after the third.
    setValue(handle, 0x102, 70);
    setValue(handle, 0x202, 61);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(zeltoGlimraInit(handle, &kInit), 0);
        EXPECT_EQ(threadCountSettledAt(before + 1), before + 1) << "one worker per handle, round " << round;
        EXPECT_EQ(handle->frameCount, 0);
        EXPECT_EQ(zeltoGlimraUninit(handle), 0);
        EXPECT_EQ(threadCountSettledAt(before), before) << "the worker is joined, round " << round;
        EXPECT_EQ(handle->skinSoften->softenLevel(), 70);
        EXPECT_EQ(handle->colorAdjust->colorLevel(), 61);
    }
    EXPECT_EQ(zeltoGlimraDestroy(handle), 0);
}

TEST(Lifecycle, DestroyWithoutUninitStopsTheWorker)
{
    const int before = baselineThreadCount();
    BeautyHandle *handle = zeltoGlimraCreate();
    ASSERT_EQ(zeltoGlimraInit(handle, &kInit), 0);
    // Proves that the worker exists; without this the last count would also pass if Init had
    // started no thread.
    ASSERT_EQ(threadCountSettledAt(before + 1), before + 1);
    EXPECT_EQ(zeltoGlimraDestroy(handle), 0);
    EXPECT_EQ(threadCountSettledAt(before), before);
}

// Init twice with no Uninit between: a second worker left beside the first would make the count
// before + 2.
TEST(Lifecycle, SecondInitKeepsOneWorker)
{
    const int before = baselineThreadCount();
    BeautyHandle *handle = zeltoGlimraCreate();
    ASSERT_EQ(zeltoGlimraInit(handle, &kInit), 0);
    ASSERT_EQ(zeltoGlimraInit(handle, &kInit), 0);
    EXPECT_EQ(threadCountSettledAt(before + 1), before + 1);
    zeltoGlimraUninit(handle);
    zeltoGlimraDestroy(handle);
}

TEST(Lifecycle, NullArgumentsAreRejectedWithTheirMessages)
{
    // The counts below are exact, so messages from earlier tests have to be cleared first.
    setLogLevel(1);
    clearLog();
    ProcParam proc{};
    EXPECT_EQ(zeltoGlimraInit(nullptr, &kInit), 3);
    EXPECT_EQ(zeltoGlimraProcess(nullptr, &proc), 3);
    EXPECT_EQ(zeltoGlimraUninit(nullptr), 3);
    EXPECT_EQ(zeltoGlimraDestroy(nullptr), 3);
    // The four calls above leave four messages in two wordings, one of the first and three of the
    // second. The texts are compared as they stand, with their missing spaces.
    EXPECT_EQ(logCount("Invalid param, check(glmHandle != nullptr)failed"), 1);
    EXPECT_EQ(logCount("Invalid param, checkglmHandle != nullptrfailed"), 3);

    BeautyHandle *handle = zeltoGlimraCreate();
    EXPECT_EQ(zeltoGlimraInit(handle, nullptr), 3);
    EXPECT_TRUE(logContains(kLogError, "glimra", "Invalid param, check(initParam != nullptr)failed"));
    EXPECT_FALSE(handle->workerPool->isRunning());
    zeltoGlimraDestroy(handle);
    setLogLevel(0);
}

TEST(Lifecycle, InitRefusesGeometryBeyondTheCap)
{
    struct Case {
        int32_t width, height, stride;
        const char *condition;
    };
    // Each row breaks one rule, so the expected condition is unambiguous. With {8194, 16, 8194}
    // the stride equals the width and is below 16384, which leaves only the width out of range;
    // with {64, 48, 62} the sides are fine and the stride is 2 short of the width.
    const Case refused[] = {
        {0, 48, 64, "width, height in 1..8192"},
        {64, -2, 64, "width, height in 1..8192"},
        {8194, 16, 8194, "width, height in 1..8192"},
        {16, 8194, 16, "width, height in 1..8192"},
        {64, 48, 62, "width <= stride <= 16384"},
        {64, 48, 16386, "width <= stride <= 16384"},
        {64, 48, -64, "width <= stride <= 16384"},
    };
    const int before = baselineThreadCount();
    BeautyHandle *handle = zeltoGlimraCreate();
    for (const Case &c : refused) {
        // Cleared for each row, so only this row's Init can supply the message.
        clearLog();
        const InitParam init = makeInitParam(1, c.width, c.height, c.stride, kZEImageFormat_NV21);
        EXPECT_EQ(zeltoGlimraInit(handle, &init), 3) << c.width << "x" << c.height << " stride " << c.stride;
        const std::string message = std::string("Invalid param, check(") + c.condition + ")failed, width = " +
                                    std::to_string(c.width) + ", height = " + std::to_string(c.height) +
                                    ", stride = " + std::to_string(c.stride);
        EXPECT_TRUE(logContains(kLogError, "glimra", message)) << message;
        // A refusal must come before the worker starts, and the thread count confirms it
        // independently of the pool's own flag.
        EXPECT_FALSE(handle->workerPool->isRunning());
        EXPECT_EQ(threadCountSettledAt(before), before);
    }
    // The largest accepted frames: sides of 8192, a stride of 16384.
    const InitParam largest = makeInitParam(1, 8192, 8192, 16384, kZEImageFormat_NV12);
    EXPECT_EQ(zeltoGlimraInit(handle, &largest), 0);
    EXPECT_TRUE(handle->workerPool->isRunning());
    // A refused Init leaves an initialised handle as it was.
    const InitParam tooWide = makeInitParam(1, 9000, 64, 9000, kZEImageFormat_NV12);
    EXPECT_EQ(zeltoGlimraInit(handle, &tooWide), 3);
    EXPECT_TRUE(handle->workerPool->isRunning());
    // Still the width of the accepted Init, not the 9000 of the refused one.
    EXPECT_EQ(handle->geometry.width, 8192);
    zeltoGlimraUninit(handle);
    zeltoGlimraDestroy(handle);
    setLogLevel(0);
}

TEST(Lifecycle, InitSetsTheProcessWideLevel)
{
    BeautyHandle *first = zeltoGlimraCreate();
    BeautyHandle *second = zeltoGlimraCreate();
    InitParam verbose = kInit;
    verbose.logLevel = 3;
    ASSERT_EQ(zeltoGlimraInit(first, &verbose), 0);
    // The order matters: the quiet Init has to come last, as the latest level replaces the 3 set
    // through the first handle.
    ASSERT_EQ(zeltoGlimraInit(second, &kInit), 0);  // level 0 now holds for both handles
    // Drops whatever the first Init logged at level 3, so that only the two calls below are
    // judged.
    clearLog();
    ParamData data{};
    // The first handle is the telling one: it asked for level 3, and would still hold it if levels
    // were kept per handle.
    zeltoGlimraSetParam(first, 0x401, &data);
    zeltoGlimraSetParam(second, 0x401, &data);
    EXPECT_TRUE(capturedLog().empty());
    // Both handles are destroyed without Uninit, which Destroy allows for by stopping the worker
    // itself.
    zeltoGlimraDestroy(first);
    zeltoGlimraDestroy(second);
}

}  // namespace
