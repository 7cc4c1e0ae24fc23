// A portrait frame stored in a file, so that a program without OpenCV (the Arm-side counter)
// runs the very frame that bench_frame_process makes.
#pragma once

#include "frame/portrait_frame.h"

namespace zelto::bench {

bool saveFrame(const PortraitFrame &frame, const char *path);
bool loadFrame(const char *path, PortraitFrame *frame);

}  // namespace zelto::bench
