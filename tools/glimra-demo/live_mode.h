// glimra-demo --live: a video file or a V4L2 camera (/dev/videoN) processed as it comes, at
// its frame rate, with the faces tracked from frame to frame (tools/tracking). A reader
// thread takes the frames in at the source's pace (a file is paced at its frame rate) into
// a queue of two; when the queue is full the oldest frame is dropped, so the host never
// falls behind the source by more than two frames. Prints the frames processed and
// dropped, the latency from a frame's arrival to the end of its processing, and the times
// of the tracking and of zeltoGlimraProcess.
#pragma once

#include "options.h"

namespace glimra_demo {

// Exit status as runTool's: 0 done, 1 failure.
int runLive(const Options &options);

}  // namespace glimra_demo
