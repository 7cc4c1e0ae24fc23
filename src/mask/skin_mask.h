// The lookup skin mask: the 1/8-scale frame's colours looked up in the built-in skin table.
#pragma once

#include "core/frame_context.h"
#include "zelto_glimra.h"

namespace zelto {

// Resizes the frame into ctx->smallInput, converts it to BGR in ctx->smallBgr and looks every
// pixel up into skinMask. False (nothing written) when the small images or the mask are
// missing or do not share one size.
bool calcLutSkinMask(FrameContext *ctx, Image *skinMask);

}  // namespace zelto
