// Built-in data of the face and skin masks: the two face templates, their landmarks, the
// triangle list of the warp and the skin likelihood table. tools/make_mask_data.py draws the
// templates and the table; the landmarks and triangles are fixed by the host's outline layout.
#pragma once

#include <cstdint>

namespace zelto {

constexpr int32_t kTemplateWidth = 200;
constexpr int32_t kTemplateHeight = 280;
constexpr int32_t kLandmarkCount = 103;
constexpr int32_t kOutlinePointCount = kLandmarkCount + 4;  // landmarks and the face box corners
constexpr int32_t kTriangleCount = 206;
constexpr int32_t kSkinTableSize = 17 * 17 * 17;

// 200 x 280 grey templates, rows of 200 bytes, 255 = full effect. The bindi template keeps a
// spot between the brows and lowers the area below the chin.
extern const uint8_t kNormalMask[kTemplateWidth * kTemplateHeight];
extern const uint8_t kBindiMask[kTemplateWidth * kTemplateHeight];

// (x, y) of the 103 landmarks in template pixels.
extern const uint8_t kTemplateLandmarks[kLandmarkCount][2];

// Three point indices (0 to 106) per triangle, in drawing order.
extern const uint32_t kMaskTriangles[kTriangleCount][3];

// Skin likelihood of each colour node, grey-table layout: entry 289 B + 17 G + R by node.
extern const uint8_t kSkinTable[kSkinTableSize];

}  // namespace zelto
