// A synthetic face for the local corrections: flat skin (optionally with a fine texture) in an
// NV21 frame, the 103 outline landmarks of the mask template scaled onto it, and helpers that
// draw spots, lashes and under-eye shadows at template positions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "mask/mask_data.h"
#include "zelto_glimra.h"

namespace zelto::test {

constexpr int32_t kFrameW = 640, kFrameH = 720;
constexpr float kScale = 3.0f;  // frame pixels per template pixel: a face 330 pixels wide
constexpr float kOriginX = 20.0f, kOriginY = -60.0f;
constexpr uint8_t kSkinY = 160, kSkinV = 150, kSkinU = 112;

struct Pt {
    float x, y;
};

inline Pt toFrame(float tx, float ty) { return {kOriginX + kScale * tx, kOriginY + kScale * ty}; }
inline Pt landmark(int i) { return toFrame(kTemplateLandmarks[i][0], kTemplateLandmarks[i][1]); }
inline float faceWidth()
{
    const Pt a = landmark(0), b = landmark(18);
    return std::hypot(b.x - a.x, b.y - a.y);
}

struct SyntheticFace {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kFrameW * kFrameH * 3 / 2);
    std::vector<int32_t> points;
    FaceRect rect{};
    int32_t roll = 0;
    float pose[3] = {0, 0, 0};
    Image image{};

    // texture: amplitude of a fixed pseudo-random pattern added to the luma (0: flat).
    explicit SyntheticFace(int texture = 0)
    {
        uint32_t seed = 12345;
        for (int y = 0; y < kFrameH; ++y) {
            for (int x = 0; x < kFrameW; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int t = texture == 0 ? 0 : static_cast<int>((seed >> 24) % (2 * texture + 1)) - texture;
                pixels[y * kFrameW + x] = static_cast<uint8_t>(kSkinY + t);
            }
        }
        uint8_t *chroma = pixels.data() + kFrameW * kFrameH;
        for (int i = 0; i < kFrameW * kFrameH / 2; i += 2) {
            chroma[i] = kSkinV;
            chroma[i + 1] = kSkinU;
        }
        int minX = kFrameW, minY = kFrameH, maxX = 0, maxY = 0;
        for (int i = 0; i < kLandmarkCount; ++i) {
            const Pt p = landmark(i);
            points.push_back(static_cast<int32_t>(std::lround(p.x)));
            points.push_back(static_cast<int32_t>(std::lround(p.y)));
            minX = std::min(minX, points[2 * i]);
            maxX = std::max(maxX, points[2 * i]);
            minY = std::min(minY, points[2 * i + 1]);
            maxY = std::max(maxY, points[2 * i + 1]);
        }
        rect = FaceRect{minX, minY, maxX, maxY};
        image.format = kZEImageFormat_NV21;
        image.width = kFrameW;
        image.height = kFrameH;
        image.stride[0] = image.stride[1] = kFrameW;
        image.data[0] = pixels.data();
        image.data[1] = pixels.data() + kFrameW * kFrameH;
    }
    SyntheticFace(const SyntheticFace &other) : SyntheticFace() { copyFrom(other); }
    SyntheticFace &operator=(const SyntheticFace &other)
    {
        copyFrom(other);
        return *this;
    }
    void copyFrom(const SyntheticFace &other)
    {
        pixels = other.pixels;
        image.data[0] = pixels.data();
        image.data[1] = pixels.data() + kFrameW * kFrameH;
    }

    // The face turned a quarter about the frame's centre (landmarks and rectangle; the skin is
    // flat, so the pixels stay): a point (x, y) goes to turned(x, y).
    static Pt turned(Pt p) { return {kFrameW / 2.0f - (p.y - kFrameH / 2.0f), kFrameH / 2.0f + (p.x - kFrameW / 2.0f)}; }
    void turnQuarter()
    {
        int minX = kFrameW, minY = kFrameH, maxX = 0, maxY = 0;
        for (size_t i = 0; i < points.size(); i += 2) {
            const Pt t = turned({static_cast<float>(points[i]), static_cast<float>(points[i + 1])});
            points[i] = static_cast<int32_t>(std::lround(t.x));
            points[i + 1] = static_cast<int32_t>(std::lround(t.y));
            minX = std::min(minX, points[i]);
            maxX = std::max(maxX, points[i]);
            minY = std::min(minY, points[i + 1]);
            maxY = std::max(maxY, points[i + 1]);
        }
        rect = FaceRect{minX, minY, maxX, maxY};
        roll = 90;
        pose[0] = 90;
    }

    uint8_t &luma(int x, int y) { return pixels[y * kFrameW + x]; }
    uint8_t luma(int x, int y) const { return pixels[y * kFrameW + x]; }
    uint8_t &v(int x, int y) { return pixels[kFrameW * kFrameH + (y / 2) * kFrameW + (x / 2) * 2]; }

    FaceInfo info()
    {
        return FaceInfo{&rect, 1, 0, &roll};
    }
    FaceOutline outline()
    {
        FaceOutline o{};
        o.i32FacesNum = 1;
        o.ppOutlines = points.data();
        o.i32OutlineNumOneFace = kLandmarkCount;
        o.iConfidenceNumOneFace = 1;
        o.pPoses = pose;
        o.iPoseNumOneFace = 3;
        return o;
    }

    // A dark disc of radius r with a soft edge one pixel wide (a raised cosine over r +- 1),
    // `depth` levels deep in the luma and `red` levels up in V.
    void plantSpot(Pt c, float r, int depth, int red)
    {
        for (int y = static_cast<int>(c.y - r - 2); y <= static_cast<int>(c.y + r + 2); ++y) {
            for (int x = static_cast<int>(c.x - r - 2); x <= static_cast<int>(c.x + r + 2); ++x) {
                const float w = discWeight(c, r, x, y);
                if (w <= 0) continue;
                luma(x, y) = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(luma(x, y) - depth * w)), 0, 255));
                if (x % 2 == 0 && y % 2 == 0) {
                    v(x, y) = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v(x, y) + red * w)), 0, 255));
                }
            }
        }
    }
    static float discWeight(Pt c, float r, int x, int y)
    {
        const float d = std::hypot(x + 0.5f - c.x, y + 0.5f - c.y);
        if (d <= r - 1) return 1.0f;
        if (d >= r + 1) return 0.0f;
        return 0.5f + 0.5f * std::cos((d - (r - 1)) * 3.14159265f / 2.0f);
    }
    // Where an eye's under-eye region lies: the eye's centre and width, the lower lid below the
    // centre and a third of the way from the lid to the nose tip.
    struct UnderEyeRegion {
        Pt centre;
        float width, lid, third;
    };
    static UnderEyeRegion underEyeRegion(int eye)
    {
        const int corners[2][3] = {{39, 45, 48}, {51, 57, 60}};  // and a lower-lid point
        const Pt a = landmark(corners[eye][0]), b = landmark(corners[eye][1]);
        UnderEyeRegion r;
        r.centre = {(a.x + b.x) / 2, (a.y + b.y) / 2};
        r.width = b.x - a.x;
        r.lid = landmark(corners[eye][2]).y - r.centre.y;
        r.third = (landmark(102).y - r.centre.y - r.lid) / 3;
        return r;
    }
    // A shadow `depth` levels deep at its deepest, a little below the lid, rising smoothly
    // from the lid and fading over the region.
    void darkenUnderEyes(int depth)
    {
        for (int e = 0; e < 2; ++e) {
            const UnderEyeRegion r = underEyeRegion(e);
            for (int y = int(r.centre.y + r.lid); y < int(r.centre.y + r.lid + 3 * r.third); ++y) {
                for (int x = int(r.centre.x - r.width); x < int(r.centre.x + r.width); ++x) {
                    const float u = (x - r.centre.x) / (0.55f * r.width);
                    const float below = y - r.centre.y - r.lid;
                    const float d = (below - 0.4f * r.third) / (0.7f * r.third);
                    const float rise = std::min(1.0f, below / (0.4f * r.third));
                    const float w = std::exp(-(u * u + d * d)) * rise * rise * (3 - 2 * rise);
                    luma(x, y) = static_cast<uint8_t>(luma(x, y) - std::lround(depth * w));
                }
            }
        }
    }

    // A dark line of the given width from a to b (lash strokes, the lip line).
    void drawLine(Pt a, Pt b, float width, int depth)
    {
        const float len = std::hypot(b.x - a.x, b.y - a.y);
        for (float t = 0; t <= len; t += 0.25f) {
            const float px = a.x + (b.x - a.x) * t / len, py = a.y + (b.y - a.y) * t / len;
            for (int y = static_cast<int>(py - width); y <= static_cast<int>(py + width); ++y) {
                for (int x = static_cast<int>(px - width); x <= static_cast<int>(px + width); ++x) {
                    if (std::hypot(x + 0.5f - px, y + 0.5f - py) <= width / 2) {
                        luma(x, y) = static_cast<uint8_t>(std::max(0, kSkinY - depth));
                    }
                }
            }
        }
    }
};

}  // namespace zelto::test
