// Debug dump of pictures to raw files, switched on by a system property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>

#include "core/picture_dump.h"
#include "zelto_glimra.h"

namespace zelto {

class FrameDumper : public PictureDump {
public:
    static constexpr size_t kTextSize = 128;  // path and time texts, terminator included

    // Wall clock: seconds since the epoch and the millisecond within that second.
    struct WallTime {
        std::time_t seconds;
        int milliseconds;
    };
    using Clock = std::function<WallTime()>;

    FrameDumper();
    // Directory of the dump files (at most 127 characters are kept); reads the two switches.
    void init(const char *dumpPath);
    // Number and time of the current frame.
    void onFrame(int32_t frameNum);
    // Writes one picture (formats 2, 9, 17, 18) when dumping is on: a file per call, or, in
    // video mode, appended to the file named after the first picture of that name.
    void dump(const char *name, const uint8_t *pixels, int32_t width, int32_t height, int32_t stride,
              int32_t format) override;
    // Forgets the append files, so the next dump of a name starts a new file.
    void uninit();

    // Tests replace the wall clock.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    std::string timeStamp() const { return timeStamp_; }
    uint64_t frameNum() const { return frameNum_; }
    bool dumpEnabled() const { return dumpEnable_; }
    bool dumpIsVideo() const { return dumpIsVideo_; }

private:
    // Path of the file for this picture under the current frame number and time; empty
    // (and logged) for a format without a file type.
    std::string fileName(const char *name, const Image &picture) const;

    std::string dumpPath_;
    // A fixed buffer rather than a string: onFrame runs on every frame and must not allocate,
    // whatever the length of the text (a string would allocate once the text outgrows the
    // inline buffer it had on the first frame).
    char timeStamp_[kTextSize] = {};
    uint64_t frameNum_ = 0;
    bool dumpEnable_ = false;
    bool dumpIsVideo_ = false;
    std::map<std::string, std::string> fileNames_;
    Clock clock_;
};

}  // namespace zelto
