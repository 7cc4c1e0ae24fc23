// Placeholder bodies, completed by the frame dump work.
#include "dump/frame_dumper.h"

#include "api/switches.h"

namespace zelto {

FrameDumper::FrameDumper() = default;

void FrameDumper::init(const char *dumpPath)
{
    dumpPath_ = dumpPath ? dumpPath : "";
    dumpEnable_ = readSwitch(kSwitchDumpEnable);
    dumpIsVideo_ = readSwitch(kSwitchDumpIsVideo);
}

void FrameDumper::onFrame(int32_t frameNum) { frameNum_ = static_cast<uint64_t>(frameNum); }

void FrameDumper::dump(const char *, const uint8_t *, int32_t, int32_t, int32_t, int32_t) {}

void FrameDumper::uninit() { fileNames_.clear(); }

}  // namespace zelto
