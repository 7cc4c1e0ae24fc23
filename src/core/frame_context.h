// The per-frame record that Process hands to every stage in turn.
#pragma once

#include "zelto_glimra.h"

namespace zelto {

struct FrameContext {
    Image *src = nullptr;          // source of the next stage; after the retouch, the retouched frame
    Image *dst = nullptr;          // destination of the next stage
    Image *smallInput = nullptr;   // owned: 1/8-scale copy of the source, same format
    Image *smallWork = nullptr;    // owned: 1/8-scale working image changed by the small-scale stages
    Image *smallBgr = nullptr;     // owned: packed BGR of smallInput
    bool processed = false;        // smallWork holds a change that must reach the output
    Image *detailWeight = nullptr; // owned: weight of the full-size detail in the add-back
};

}  // namespace zelto
