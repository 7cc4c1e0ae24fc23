// The built-in colour tables: identity, skin white, and the lower (paler, cooler) and upper
// (rosier) skin colour tables. 4913 entries of B, G, R and 255; entry (i, j, k) at byte
// 4 * (289 i + 17 j + k) for the input colour (16 i, 16 j, 16 k). Black maps to black in all.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelto {

constexpr size_t kColorTableBytes = 17 * 17 * 17 * 4;  // 19652

extern const uint8_t kIdentityTable[kColorTableBytes];
extern const uint8_t kSkinWhiteTable[kColorTableBytes];
extern const uint8_t kSkinColorLowerTable[kColorTableBytes];
extern const uint8_t kSkinColorUpperTable[kColorTableBytes];

}  // namespace zelto
