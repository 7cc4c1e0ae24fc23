// The crop's texture before the retouch, a task of its own: the worker makes it while the
// calling thread runs the network, and the detail weight reads it once both threads are past
// the blend.
#include "aiskin/ai_skin.h"
#include "aiskin/detail_restore.h"
#include "aiskin/soften_mask.h"

namespace zelto {

// Past the two planes that the detail weight works in.
uint8_t *AISkin::textureBefore() const
{
    return mAlphaProcBuff + 2 * planeBytes(mSmlImgYuv[0]->width);
}

void AISkin::textureBeforeBand(uint32_t ticket)
{
    if (mTextureBand.claim(ticket) == 0) {
        cropTexture(mSmlImgYuv[0], textureBefore(), mAlphaProcBuff, mIntergral);
        mTextureBand.finished();
    }
}

}  // namespace zelto
