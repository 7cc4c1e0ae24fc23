// Small helpers of the mask tests: a grey picture with its own pixels and the host outline of
// the template's landmarks moved onto a 1/8-scale place.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "mask/mask_data.h"
#include "zelto_glimra.h"

namespace zelto::test {

struct Grey {
    std::vector<uint8_t> pixels;
    Image image{};
    Grey(int32_t w, int32_t h, uint8_t fill = 0) : pixels(size_t(w) * h, fill)
    {
        image.format = kZEImageFormat_GRAY;
        image.width = w;
        image.height = h;
        image.stride[0] = w;
        image.data[0] = pixels.data();
    }
    uint8_t &at(int x, int y) { return pixels[size_t(y) * image.width + x]; }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * image.width + x]; }
};

// Bounding box of the pixels that are not 0 (the face box: its pixels that are 0 lie inside).
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

inline Box nonZeroBox(const Grey &m)
{
    Box b;
    for (int y = 0; y < m.image.height; ++y) {
        for (int x = 0; x < m.image.width; ++x) {
            if (m.at(x, y) != 0) {
                b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
            }
        }
    }
    return b;
}

// Frame-pixel landmarks of faces: the template's landmarks, halved, with their 1/8-scale
// place at (x, y), times 8 plus a frame offset. On a frame of 8 times the mask's sides mask
// pixel t stands for frame position 8 t + 3.5, so the default offset of 3 puts the landmarks
// a sixteenth of a mask pixel left of and above the pixel centres.
struct HostOutline {
    std::vector<int32_t> points;
    FaceOutline outline{};

    void addFace(int32_t x, int32_t y, int32_t frameOffset = 3)
    {
        for (int i = 0; i < kLandmarkCount; ++i) {
            points.push_back(8 * (x + kTemplateLandmarks[i][0] / 2) + frameOffset);
            points.push_back(8 * (y + kTemplateLandmarks[i][1] / 2) + frameOffset);
        }
        refresh();
    }
    void addPoints(const std::vector<int32_t> &face)
    {
        points.insert(points.end(), face.begin(), face.end());
        refresh();
    }
    void refresh()
    {
        outline.ppOutlines = points.data();
        outline.i32OutlineNumOneFace = kLandmarkCount;
        outline.i32FacesNum = int32_t(points.size() / (2 * kLandmarkCount));
        outline.iConfidenceNumOneFace = 1;
        outline.iPoseNumOneFace = 3;
    }
};

}  // namespace zelto::test
