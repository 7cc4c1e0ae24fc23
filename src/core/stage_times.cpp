/*
 * Splits the wall time of a frame into stages and also takes the CPU time of the calling thread
 * and the worker's task time. A FrameTimesScope opens the calling thread's recorder and closes it
 * on leaving its scope; in between, markStage charges the time since the previous mark to a stage.
 * The figures reach last() only at the close.
 */
#include "core/stage_times.h"

#include <ctime>

namespace zelto {

namespace {

int64_t clockNs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

}  // namespace

const char *stageName(Stage stage)
{
    static const char *const kNames[kStageCount] = {"setup",  "masks", "retouch", "guided",
                                                    "soften", "color", "finish"};
    const int index = static_cast<int>(stage);
    return index >= 0 && index < kStageCount ? kNames[index] : "unknown";
}

void StageRecorder::begin(int64_t nowNs, int64_t cpuNs, int64_t workerNs)
{
    current_ = FrameTimes();
    frameStart_ = previousMark_ = nowNs;
    cpuStart_ = cpuNs;
    workerStart_ = workerNs;
    open_ = true;
}

void StageRecorder::mark(Stage stage, int64_t nowNs)
{
    const int index = static_cast<int>(stage);
    if (!open_ || index < 0 || index >= kStageCount) {
        return;
    }
    // Adds rather than assigns, so a stage marked twice in a frame sums both spans. A frame begun
    // at 100 with setup marked at 130 and masks at 180 gives them 30 and 50; time after the last
    // mark counts only in wallNs.
    current_.stageNs[index] += nowNs - previousMark_;
    previousMark_ = nowNs;
}

void StageRecorder::end(int64_t nowNs, int64_t cpuNs, int64_t workerNs)
{
    if (!open_) {
        return;
    }
    current_.wallNs = nowNs - frameStart_;
    current_.callerCpuNs = cpuNs - cpuStart_;
    current_.workerTaskNs = workerNs - workerStart_;
    last_ = current_;
    open_ = false;
}

int64_t monotonicNs() { return clockNs(CLOCK_MONOTONIC); }

int64_t threadCpuNs() { return clockNs(CLOCK_THREAD_CPUTIME_ID); }

StageRecorder &threadStageRecorder()
{
    // Each thread has its own recorder, so marking needs no lock.
    thread_local StageRecorder recorder;
    return recorder;
}

FrameTimesScope::FrameTimesScope(const std::atomic<int64_t> &workerTaskNs) : workerTaskNs_(workerTaskNs)
{
    threadStageRecorder().begin(monotonicNs(), threadCpuNs(), workerTaskNs_.load(std::memory_order_relaxed));
}

FrameTimesScope::~FrameTimesScope()
{
    threadStageRecorder().end(monotonicNs(), threadCpuNs(), workerTaskNs_.load(std::memory_order_relaxed));
}

void markStage(Stage stage) { threadStageRecorder().mark(stage, monotonicNs()); }

}  // namespace zelto
