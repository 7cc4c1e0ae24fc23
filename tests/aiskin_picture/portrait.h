// The sample portrait and what the picture tests measure on it: where the cheeks, eyes,
// brows and lips are, the fine texture and the edge strength of a region.
#pragma once

#include <cmath>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>
#ifndef ZELTO_PORTRAIT_PPM
#include <opencv2/imgcodecs.hpp>
#endif

#include "image/color_convert.h"
#include "mask/mask_data.h"
#include "zelto_glimra.h"

namespace zelto::test {

inline constexpr int kSide = 512;
inline const cv::Rect kCheeks[] = {{186, 114, 18, 18}, {247, 114, 18, 18}};
inline const cv::Rect kEyes[] = {{191, 95, 23, 13}, {233, 95, 24, 13}};
inline const cv::Rect kBrows[] = {{189, 86, 25, 9}, {232, 86, 28, 9}};
inline const cv::Rect kLips = {201, 135, 50, 19};

// Where a face detector finds the face (inclusive right and bottom), and its roll.
inline const FaceRect kFace = {178, 60, 272, 180};
inline constexpr float kRoll = 4.0f;

// No landmark detector ships with the tests: the outline is the mask template's own 103
// landmarks moved onto the face by a similarity transform read off the portrait (eye
// midpoint at about (226, 101.5), scale 0.83, turn 0.074 rad).
inline std::vector<int32_t> templateOutlineOnThePortrait()
{
    const double s = 0.83, a = 0.074;
    std::vector<int32_t> points;
    for (const auto &lm : kTemplateLandmarks) {
        const double dx = lm[0] - 100.0, dy = lm[1] - 101.5;
        points.push_back(static_cast<int32_t>(std::lround(226.0 + s * (dx * std::cos(a) - dy * std::sin(a)))));
        points.push_back(static_cast<int32_t>(std::lround(101.5 + s * (dx * std::sin(a) + dy * std::cos(a)))));
    }
    return points;
}

#ifdef ZELTO_PORTRAIT_PPM
// Where OpenCV's codecs are not (the Arm cross build: Debian's arm64 codecs do not install
// beside the amd64 ones), the build turns the portrait into a binary PPM beforehand; its RGB
// rows come back as BGR, as cv::imread gives them.
inline cv::Mat loadPortrait()
{
    cv::Mat bgr;
    FILE *file = std::fopen(ZELTO_PORTRAIT_PPM, "rb");
    int width = 0, height = 0, top = 0;
    if (file != nullptr && std::fscanf(file, "P6 %d %d %d", &width, &height, &top) == 3 && top == 255 &&
        std::fgetc(file) != EOF) {
        cv::Mat rgb(height, width, CV_8UC3);
        if (std::fread(rgb.data, 3, rgb.total(), file) == rgb.total()) cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    }
    if (file != nullptr) std::fclose(file);
    return bgr;
}

// The before/after pictures are for a person to look at; without codecs there are none.
inline void writePicture(const std::string &, const cv::Mat &) {}
#else
inline cv::Mat loadPortrait()
{
    return cv::imread(ZELTO_SOURCE_DIR "/tools/glimra-demo/astronaut.png", cv::IMREAD_COLOR);
}

inline void writePicture(const std::string &path, const cv::Mat &picture) { cv::imwrite(path, picture); }
#endif

// Fine texture: mean distance of each pixel from its 3 x 3 mean.
inline double texture(const cv::Mat &grey, const cv::Rect &r)
{
    cv::Mat smooth;
    cv::blur(grey, smooth, cv::Size(3, 3));
    cv::Mat diff;
    cv::absdiff(grey(r), smooth(r), diff);
    return cv::mean(diff)[0];
}

// Edge strength: mean Sobel gradient magnitude.
inline double edges(const cv::Mat &grey, const cv::Rect &r)
{
    cv::Mat gx, gy;
    cv::Sobel(grey, gx, CV_32F, 1, 0);
    cv::Sobel(grey, gy, CV_32F, 0, 1);
    cv::Mat magnitude;
    cv::magnitude(gx, gy, magnitude);
    return cv::mean(magnitude(r))[0];
}

// The face oval at 255 with the eyes, brows and lips cut out at 0, edges softened: the skin
// of the face, drawn by hand on the portrait.
inline cv::Mat faceWithoutFeatures()
{
    cv::Mat face(kSide, kSide, CV_8U, cv::Scalar(0));
    cv::ellipse(face, cv::Point(226, 127), cv::Size(45, 60), 0, 0, 360, cv::Scalar(255), cv::FILLED);
    for (const cv::Rect &r : kEyes) cv::ellipse(face, (r.tl() + r.br()) / 2, cv::Size(r.width / 2 + 3, r.height / 2 + 2), 0, 0, 360, cv::Scalar(0), cv::FILLED);
    for (const cv::Rect &r : kBrows) cv::ellipse(face, (r.tl() + r.br()) / 2, cv::Size(r.width / 2 + 2, r.height / 2 + 2), 0, 0, 360, cv::Scalar(0), cv::FILLED);
    cv::ellipse(face, cv::Point(226, 144), cv::Size(27, 11), 0, 0, 360, cv::Scalar(0), cv::FILLED);
    cv::GaussianBlur(face, face, cv::Size(9, 9), 0);
    return face;
}

// Mean change of the luma on the face skin (where the hand-drawn skin is fully inside).
inline double skinLumaShift(const cv::Mat &before, const cv::Mat &after)
{
    const cv::Mat skin = faceWithoutFeatures() == 255;
    return cv::mean(after, skin)[0] - cv::mean(before, skin)[0];
}

inline cv::Mat grey(const cv::Mat &bgr)
{
    cv::Mat g;
    cv::cvtColor(bgr, g, cv::COLOR_BGR2GRAY);
    return g;
}

// A square NV21 frame, the portrait's size unless told otherwise.
struct Nv21 {
    explicit Nv21(int side = kSide) : luma(static_cast<size_t>(side) * side), chroma(luma.size() / 2)
    {
        image.format = kZEImageFormat_NV21;
        image.width = image.height = side;
        image.stride[0] = image.stride[1] = side;
        image.data[0] = luma.data();
        image.data[1] = chroma.data();
    }
    std::vector<uint8_t> luma, chroma;
    Image image{};
};

// A square picture of the frame's side as an NV21 frame.
inline void toNv21(const cv::Mat &bgr, Nv21 *frame)
{
    const int side = frame->image.width;
    bgrToNv21(bgr.data, side * 3, frame->luma.data(), frame->chroma.data(), side, side, side, side);
}

inline cv::Mat toBgr(const Nv21 &frame)
{
    const int side = frame.image.width;
    cv::Mat out(side, side, CV_8UC3);
    nv21ToBgr(frame.luma.data(), frame.chroma.data(), side, side, out.data, side * 3, side, side);
    return out;
}

}  // namespace zelto::test
