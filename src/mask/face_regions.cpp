/*
 * Grows a face rectangle into a region clamped to the frame, and sorts a roll angle into one of
 * four orientation codes. The growth is measured from the rectangle's shorter side, and the roll
 * decides which factor goes to which axis.
 */
#include "mask/face_regions.h"

#include <algorithm>

#include "core/log.h"

namespace zelto {
namespace {

int64_t clampTo(int64_t v, int32_t size) { return std::min<int64_t>(std::max<int64_t>(v, 0), size - 1); }

// Right and bottom: inside the frame, down to even.
int32_t farEdge(int64_t v, int32_t size) { return static_cast<int32_t>(clampTo(clampTo(v, size) & ~int64_t{1}, size)); }

// Left and top: inside the frame, up to even.
int32_t nearEdge(int64_t v, int32_t size)
{
    const int64_t c = clampTo(v, size);
    // Rounding up can reach size itself, so the second clamp wins over evenness: 639 in a frame of
    // 640 stays 639.
    return static_cast<int32_t>(clampTo(c + (c & 1), size));
}

bool upright(float a) { return (a >= 0.0f && a <= 45.0f) || a >= 315.0f || (a >= 135.0f && a <= 225.0f); }

}  // namespace

void expandFaceRect(int32_t width, int32_t height, const FaceRect *rect, FaceRect *out, float factorA,
                    float factorB, float roll)
{
    if (width == 0 || height == 0 || rect == nullptr || out == nullptr) {
        GLM_LOGE("invalid param, fd addr = %p, width = %d, height = %d", static_cast<const void *>(rect), width,
                 height);
        return;
    }
    // 64-bit sums: rectangles from a detector may hold any int32.
    const int64_t size = std::min(int64_t{rect->right} + 1 - rect->left, int64_t{rect->bottom} + 1 - rect->top);
    float a = roll;
    if (roll > 360.0f) {
        a = roll - 360.0f;
    }
    if (roll < 0.0f) {
        a = roll + 360.0f;
    }
    const float along = static_cast<float>(size) * factorB;
    const float across = static_cast<float>(size) * factorA;
    const float gv = upright(a) ? along : across;
    const float gh = upright(a) ? across : along;
    const int64_t hv = static_cast<int64_t>(gv) / 2;
    const int64_t hh = static_cast<int64_t>(gh) / 2;
    // With left 100, right 199, a shorter side of 100, factorA 0.5 and roll 0, hh is 25: the edges
    // 75 and 225 become 76 and 224. Each field is read before its counterpart is written, so out
    // may be rect itself.
    out->right = farEdge(int64_t{rect->right} + 1 + hh, width);
    out->bottom = farEdge(int64_t{rect->bottom} + 1 + hv, height);
    out->left = nearEdge(int64_t{rect->left} - hh, width);
    out->top = nearEdge(int64_t{rect->top} - hv, height);
}

int32_t orientationOfRoll(int32_t roll)
{
    // Negative rolls wrap once: -90 becomes 270 and returns 1.
    const int64_t r = roll < 0 ? int64_t{roll} + 360 : roll;
    if (r >= 46 && r <= 135) {
        return 2;
    }
    if (r >= 136 && r <= 225) {
        return 3;
    }
    if (r >= 226 && r <= 315) {
        return 1;
    }
    return 0;
}

}  // namespace zelto
