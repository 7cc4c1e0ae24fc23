// The Arm-side count of a whole frame: runs a frame that bench_frame_process --write-frame
// made through benchFrameWindow, with the identity runtime, so that qemu-aarch64 with the
// counting plugin of tools/armbench counts the instructions of Process on all threads
// (scripts/bench-frame.sh builds and runs it).
//
//   frame_counts FILE SOFTEN COLOUR N
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/frame_file.h"
#include "frame/frame_window.h"

using namespace zelto::bench;

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FILE SOFTEN COLOUR(on|off) FRAMES\n", argv[0]);
        return 2;
    }
    PortraitFrame frame;
    if (!loadFrame(argv[1], &frame)) {
        std::fprintf(stderr, "cannot read the frame %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> luma(frame.luma.size()), chroma(frame.chroma.size());
    Image src = frame.imageOver(frame.luma.data(), frame.chroma.data());
    Image dst = frame.imageOver(luma.data(), chroma.data());
    ProcParam param = frame.procParam(&src, &dst);
    const FrameSettings settings{std::atoi(argv[2]), std::strcmp(argv[3], "on") == 0, Runtime::kIdentity};
    BeautyHandle *handle = openHandle(frame.width, frame.height, settings, ZELTO_SOURCE_DIR "/models/default");
    zeltoGlimraProcess(handle, &param);  // the first frame allocates the buffers
    const int frames = std::max(1, std::atoi(argv[4]));
    benchFrameWindow(handle, &param, frames);
    closeHandle(handle);
    std::printf("frames %d\n", frames);
    return 0;
}
