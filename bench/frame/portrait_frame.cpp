/*
 * Builds synthetic NV21 test frames from one portrait and keeps them for the life of the program.
 * portraitFrame looks a frame up by width, height and face count, and makeFrame builds it on the
 * first request: it tiles the scaled picture over grey, lets addFace append matching face records
 * for each tile, and converts the result last. The detected face stays in portrait pixels and is
 * shared by all frames, so detection runs once however many sizes are asked for.
 */
#include "frame/portrait_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <string>
#include <map>
#include <memory>
#include <tuple>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "face_finder.h"
#include "outline_mapping.h"

namespace zelto::bench {

namespace {

const char *const kPortrait = ZELTO_SOURCE_DIR "/tools/glimra-demo/astronaut.png";

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

// The portrait's face as the host tool finds it: dlib's detector and 68 landmarks, turned
// into the 103-point outline, the rectangle around the landmarks and the roll.
struct PortraitFace {
    glimra_demo::Outline103 outline;
    FaceRect rect;
    float roll;
};

PortraitFace findFace(const cv::Mat &portrait)
{
    glimra_demo::FaceFinder finder;
    std::string error;
    if (!finder.load(glimra_demo::kDefaultLandmarkModel, &error)) {
        fail("face landmarks: " + error);
    }
    const std::vector<glimra_demo::Landmarks68> faces = finder.find(portrait, 0, 1);
    if (faces.empty()) {
        fail(std::string("no face found in ") + kPortrait);
    }
    // Only the first face found is used. The rectangle also takes the portrait's size, while
    // outline and roll come from the landmarks alone.
    return {glimra_demo::outlineFromLandmarks(faces[0]),
            glimra_demo::faceRectFromLandmarks(faces[0], portrait.cols, portrait.rows),
            glimra_demo::rollDegrees(faces[0])};
}

// BGR to NV21: OpenCV gives I420 (Y, then the U plane, then the V plane).
void toNv21(const cv::Mat &bgr, PortraitFrame *frame)
{
    cv::Mat i420;
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
    // A new I420 image is one continuous block, so the planes are found by offset alone; width and
    // height must be even. At 1920 × 1080, luma takes 2073600 bytes, U and V 518400 each, and
    // chroma 1036800.
    const size_t lumaBytes = size_t(frame->width) * frame->height;
    const size_t quarter = lumaBytes / 4;
    frame->luma.assign(i420.data, i420.data + lumaBytes);
    frame->chroma.resize(lumaBytes / 2);
    const uint8_t *u = i420.data + lumaBytes;
    const uint8_t *v = u + quarter;
    for (size_t i = 0; i < quarter; ++i) {
        // NV21 stores V before U; swapping these two lines would give NV12 and exchange the colour
        // differences.
        frame->chroma[2 * i] = v[i];
        frame->chroma[2 * i + 1] = u[i];
    }
}

// The portrait's face, scaled and moved with the tile the portrait went into.
void addFace(const PortraitFace &face, float scale, int left, int top, PortraitFrame *frame)
{
    for (const cv::Point2f &p : face.outline) {
        frame->outline.push_back(static_cast<int32_t>(std::lround(left + p.x * scale)));
        frame->outline.push_back(static_cast<int32_t>(std::lround(top + p.y * scale)));
    }
    const auto at = [scale](int32_t v, int offset) { return static_cast<int32_t>(std::lround(offset + v * scale)); };
    frame->rects.push_back({at(face.rect.left, left), at(face.rect.top, top), at(face.rect.right, left),
                            at(face.rect.bottom, top)});
    frame->rolls.push_back(static_cast<int32_t>(std::lround(face.roll)));
    // Three values per face, the count that procParam announces. The roll keeps its fraction here
    // but is rounded in rolls.
    frame->poses.insert(frame->poses.end(), {face.roll, 0.0f, 0.0f});
    frame->confidences.insert(frame->confidences.end(), kOutlinePoints, 1.0f);
}

std::unique_ptr<PortraitFrame> makeFrame(int32_t width, int32_t height, int faces)
{
    const cv::Mat portrait = cv::imread(kPortrait, cv::IMREAD_COLOR);
    if (portrait.empty()) {
        fail(std::string("cannot read ") + kPortrait);
    }
    static const PortraitFace face = findFace(portrait);
    auto frame = std::make_unique<PortraitFrame>();
    frame->width = width;
    frame->height = height;
    frame->faces = faces;
    // The largest square tile that fits, with faces at least 1. For 1920 × 1080, three faces give
    // side 640, top 220 and margin 0; one face gives side 1080, top 0 and margin 420.
    const int side = std::min(height, width / faces);
    cv::Mat tile;
    cv::resize(portrait, tile, cv::Size(side, side), 0, 0, side < portrait.cols ? cv::INTER_AREA : cv::INTER_CUBIC);
    cv::Mat bgr(height, width, CV_8UC3, cv::Scalar(128, 128, 128));
    const int top = (height - side) / 2;
    const int margin = (width - faces * side) / 2;
    // One factor, taken from the width, serves both axes, so the landmarks follow the picture only
    // if the portrait is square.
    const float scale = float(side) / float(portrait.cols);
    for (int f = 0; f < faces; ++f) {
        const int left = margin + f * side;
        // The target is a view into bgr of the tile's size and type, so copyTo writes the pixels
        // in place instead of allocating.
        tile.copyTo(bgr(cv::Rect(left, top, side, side)));
        addFace(face, scale, left, top, frame.get());
    }
    toNv21(bgr, frame.get());
    return frame;
}

}  // namespace

PortraitFrame &portraitFrame(int32_t width, int32_t height, int faces)
{
    static std::map<std::tuple<int32_t, int32_t, int>, std::unique_ptr<PortraitFrame>> frames;
    // The reference stays valid when later frames are added, as map nodes do not move. Callers
    // with the same key share one frame, so a change to it is seen by all of them.
    std::unique_ptr<PortraitFrame> &slot = frames[{width, height, faces}];
    if (!slot) {
        slot = makeFrame(width, height, faces);
    }
    return *slot;
}

}  // namespace zelto::bench
