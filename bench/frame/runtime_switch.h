// The inference runtime under the library, chosen per handle: the hnx* functions of this
// program take the place of libhnx's and pass each call on to one of two runtimes.
//  - identity: the network's output is its input, copied; what a frame then costs is the
//    library's own CPU work, as on a phone whose network runs on the NPU. It reads each
//    model's input shape from the ONNX file and loads nothing else, so it holds no weights.
//  - stand-in: the build's libhnx.so (OpenCV DNN) running the default models on this CPU.
#pragma once

namespace zelto::bench {

enum class Runtime { kIdentity, kStandIn };

// Takes effect for the nets created after the call: switch only between handles' lifetimes.
void useRuntime(Runtime runtime);
const char *runtimeName(Runtime runtime);

}  // namespace zelto::bench
