// A synthetic face for the face-shape tests: the mask template's 103 landmarks (about 110
// pixels across the jaw at the eyes) scaled, turned and placed in a frame, and a picture of it
// drawn from the landmarks: background 200, face 120, eyes 20.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "mask/mask_data.h"
#include "zelto_glimra.h"

namespace zelto::test {

constexpr float kTemplateCentreX = 100.0f;
constexpr float kTemplateCentreY = 140.0f;
constexpr uint8_t kBackground = 200, kSkin = 120, kEye = 20;

struct Pt {
    float x, y;
};

// Landmarks as float pairs: the template scaled by `scale`, turned by `degrees` about its centre
// and moved so that the centre lands on (cx, cy).
inline std::vector<Pt> faceLandmarks(float scale, float degrees, float cx, float cy)
{
    const float a = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    std::vector<Pt> p(kLandmarkCount);
    for (int i = 0; i < kLandmarkCount; ++i) {
        const float x = (kTemplateLandmarks[i][0] - kTemplateCentreX) * scale;
        const float y = (kTemplateLandmarks[i][1] - kTemplateCentreY) * scale;
        p[i] = {cx + x * c - y * s, cy + x * s + y * c};
    }
    return p;
}

inline std::vector<int32_t> toInts(const std::vector<Pt> &p)
{
    std::vector<int32_t> out;
    for (const Pt &q : p) {
        out.push_back(static_cast<int32_t>(std::lround(q.x)));
        out.push_back(static_cast<int32_t>(std::lround(q.y)));
    }
    return out;
}

inline bool insidePolygon(const std::vector<Pt> &poly, float x, float y)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        if ((poly[i].y > y) != (poly[j].y > y) &&
            x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x) {
            in = !in;
        }
    }
    return in;
}

inline std::vector<Pt> range(const std::vector<Pt> &p, int first, int last)
{
    return std::vector<Pt>(p.begin() + first, p.begin() + last + 1);
}

// An NV21 frame, each plane in a vector of its exact size, so that a read past a plane's
// first or last byte is caught by the sanitizers.
struct Frame {
    int32_t width, height;
    std::vector<uint8_t> y, uv;
    Image image{};

    Frame(int32_t w, int32_t h)
        : width(w), height(h), y(static_cast<size_t>(w) * h, kBackground), uv(static_cast<size_t>(w) * h / 2, 128)
    {
        image.format = kZEImageFormat_NV21;
        image.width = w;
        image.height = h;
        image.data[0] = y.data();
        image.data[1] = uv.data();
        image.stride[0] = image.stride[1] = w;
    }
    Frame(const Frame &o) : Frame(o.width, o.height)
    {
        y = o.y;
        uv = o.uv;
    }
    Frame &operator=(const Frame &) = delete;
    uint8_t &luma(int32_t x, int32_t row) { return y[static_cast<size_t>(row) * width + x]; }
    uint8_t luma(int32_t x, int32_t row) const { return y[static_cast<size_t>(row) * width + x]; }
};

// Draws each face (jaw 0 to 18 closed over the brows' upper edges, eyes 39 to 50 and 51 to 62), with a
// chroma of its own per region so that the chroma warp shows too.
inline void drawFaces(Frame &f, const std::vector<std::vector<Pt>> &faces)
{
    for (int32_t row = 0; row < f.height; ++row) {
        for (int32_t x = 0; x < f.width; ++x) {
            const float px = static_cast<float>(x), py = static_cast<float>(row);
            uint8_t v = kBackground;
            for (const auto &p : faces) {
                std::vector<Pt> head = range(p, 0, 18);
                for (int i : {34, 33, 32, 31, 30, 29, 24, 23, 22, 21, 20, 19}) {
                    head.push_back(p[static_cast<size_t>(i)]);
                }
                if (insidePolygon(range(p, 39, 50), px, py) || insidePolygon(range(p, 51, 62), px, py)) {
                    v = kEye;
                } else if (insidePolygon(head, px, py) && v != kEye) {
                    v = kSkin;
                }
            }
            f.luma(x, row) = v;
            if ((x | row) % 2 == 0) {
                uint8_t *uv = f.image.data[1] + static_cast<size_t>(row / 2) * f.width + x;
                uv[0] = static_cast<uint8_t>(v == kEye ? 60 : v == kSkin ? 150 : 128);
                uv[1] = static_cast<uint8_t>(v == kEye ? 90 : v == kSkin ? 110 : 128);
            }
        }
    }
}

}  // namespace zelto::test
