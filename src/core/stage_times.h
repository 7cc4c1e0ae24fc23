// Where the time of one Process call goes, stage by stage. Builds with ZELTO_STAGE_TIMES put
// marks between the stages of a frame: each mark gives the time since the previous mark (or
// since the frame began) to its stage. Without the option the marks compile to nothing, so
// the frame path and its output are the same as in a build that has no marks at all.
#pragma once

#include <atomic>
#include <cstdint>

namespace zelto {

enum class Stage : int {
    kSetup,         // rolls, staging of the frame, the dumper's frame number
    kMasks,         // face regions, skin mask and face mask
    kRetouch,       // network retouch of the faces, when the soften stage marks it
    kGuidedSoften,  // guided soften filter, when the soften stage marks it
    kSoften,        // what the soften stage spends beyond its own marks (all of it without them)
    kColor,         // colour and white tables
    kFinish,        // detail add-back into the output frame
};
constexpr int kStageCount = 7;

const char *stageName(Stage stage);

struct FrameTimes {
    int64_t stageNs[kStageCount] = {};
    int64_t wallNs = 0;        // the whole frame, monotonic clock of the calling thread
    int64_t callerCpuNs = 0;   // CPU time the calling thread used during the frame
    int64_t workerTaskNs = 0;  // time the worker thread spent running tasks during the frame

    int64_t stage(Stage s) const { return stageNs[static_cast<int>(s)]; }
};

// Turns clock readings into one FrameTimes; the readings are arguments, so any sequence of
// them can be fed in. Marks outside an open frame are ignored.
class StageRecorder {
public:
    void begin(int64_t nowNs, int64_t cpuNs, int64_t workerNs);
    void mark(Stage stage, int64_t nowNs);
    // Closes the frame; from then on last() returns it.
    void end(int64_t nowNs, int64_t cpuNs, int64_t workerNs);
    const FrameTimes &last() const { return last_; }
    bool frameOpen() const { return open_; }

private:
    FrameTimes current_;
    FrameTimes last_;
    int64_t frameStart_ = 0;
    int64_t previousMark_ = 0;
    int64_t cpuStart_ = 0;
    int64_t workerStart_ = 0;
    bool open_ = false;
};

int64_t monotonicNs();
int64_t threadCpuNs();

// The recorder of the calling thread: a frame is timed on the thread that calls Process.
StageRecorder &threadStageRecorder();

// Times one frame on the calling thread from construction to destruction; workerTaskNs is
// the worker pool's running total of task time.
class FrameTimesScope {
public:
    explicit FrameTimesScope(const std::atomic<int64_t> &workerTaskNs);
    ~FrameTimesScope();
    FrameTimesScope(const FrameTimesScope &) = delete;
    FrameTimesScope &operator=(const FrameTimesScope &) = delete;

private:
    const std::atomic<int64_t> &workerTaskNs_;
};

void markStage(Stage stage);

}  // namespace zelto

#ifdef ZELTO_STAGE_TIMES
#define ZELTO_FRAME_TIMES(workerTaskNs) ::zelto::FrameTimesScope zeltoFrameTimesScope_(workerTaskNs)
#define ZELTO_STAGE_DONE(stage) ::zelto::markStage(::zelto::Stage::stage)
#else
#define ZELTO_FRAME_TIMES(workerTaskNs)
#define ZELTO_STAGE_DONE(stage) ((void)0)
#endif
