// The built-in weight maps of the two retouch networks: 255 in the middle of the crop,
// fading toward its border, one byte per pixel, rows packed.
#pragma once

#include <cstdint>

namespace zelto {

extern const uint8_t kWeightMap256[256 * 256];
extern const uint8_t kWeightMap192[192 * 192];

}  // namespace zelto
