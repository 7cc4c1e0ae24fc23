// Parameter keys: the names that the SetParam info line prints, and routing by key bits.
#pragma once

#include <cstdint>

namespace zelto {

enum class KeyRoute { SkinSoften, ColorAdjust, FacialMask, FaceShape, MakeUp, None };

// Name of a named key or fuse-region value; "unknow key" for any other number.
const char *keyName(int32_t key);

// Bit 0x100 to SkinSoften, else 0x200 to ColorAdjust, else 0x800 to FacialMask, else 0x1000
// to FaceShape, else 0x2000 to MakeUp.
KeyRoute routeKey(int32_t key);

}  // namespace zelto
