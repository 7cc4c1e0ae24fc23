#include "frame/portrait_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace zelto::bench {

namespace {

const char *const kPortrait = ZELTO_SOURCE_DIR "/tools/demo/astronaut.png";
const char *const kOutline = ZELTO_SOURCE_DIR "/tests/data/astronaut_outline_103.txt";

[[noreturn]] void missing(const char *path)
{
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(1);
}

std::vector<cv::Point2f> portraitOutline()
{
    std::ifstream in(kOutline);
    std::vector<cv::Point2f> points;
    float x = 0, y = 0;
    while (in >> x >> y) {
        points.emplace_back(x, y);
    }
    if (points.size() != kOutlinePoints) {
        missing(kOutline);
    }
    return points;
}

// BGR to NV21: OpenCV gives I420 (Y, then the U plane, then the V plane).
void toNv21(const cv::Mat &bgr, PortraitFrame *frame)
{
    cv::Mat i420;
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
    const size_t lumaBytes = size_t(frame->width) * frame->height;
    const size_t quarter = lumaBytes / 4;
    frame->luma.assign(i420.data, i420.data + lumaBytes);
    frame->chroma.resize(lumaBytes / 2);
    const uint8_t *u = i420.data + lumaBytes;
    const uint8_t *v = u + quarter;
    for (size_t i = 0; i < quarter; ++i) {
        frame->chroma[2 * i] = v[i];
        frame->chroma[2 * i + 1] = u[i];
    }
}

void addFace(const std::vector<cv::Point2f> &outline, float scale, float left, float top, PortraitFrame *frame)
{
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = 0, maxY = 0;
    for (const cv::Point2f &p : outline) {
        const auto x = static_cast<int32_t>(left + p.x * scale);
        const auto y = static_cast<int32_t>(top + p.y * scale);
        frame->outline.push_back(x);
        frame->outline.push_back(y);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    const int32_t forehead = (maxY - minY) * 3 / 10;
    frame->rects.push_back({minX, std::max(0, minY - forehead), maxX, maxY});
    frame->rolls.push_back(0);
    frame->poses.insert(frame->poses.end(), {0.0f, 0.0f, 0.0f});
    frame->confidences.insert(frame->confidences.end(), kOutlinePoints, 1.0f);
}

std::unique_ptr<PortraitFrame> makeFrame(int32_t width, int32_t height, int faces)
{
    const cv::Mat portrait = cv::imread(kPortrait, cv::IMREAD_COLOR);
    if (portrait.empty()) {
        missing(kPortrait);
    }
    const std::vector<cv::Point2f> outline = portraitOutline();
    auto frame = std::make_unique<PortraitFrame>();
    frame->width = width;
    frame->height = height;
    frame->faces = faces;
    const int side = std::min(height, width / faces);
    cv::Mat tile;
    cv::resize(portrait, tile, cv::Size(side, side), 0, 0, side < portrait.cols ? cv::INTER_AREA : cv::INTER_CUBIC);
    cv::Mat bgr(height, width, CV_8UC3, cv::Scalar(128, 128, 128));
    const int top = (height - side) / 2;
    const int margin = (width - faces * side) / 2;
    const float scale = float(side) / float(portrait.cols);
    for (int f = 0; f < faces; ++f) {
        const int left = margin + f * side;
        tile.copyTo(bgr(cv::Rect(left, top, side, side)));
        addFace(outline, scale, float(left), float(top), frame.get());
    }
    toNv21(bgr, frame.get());
    return frame;
}

}  // namespace

PortraitFrame &portraitFrame(int32_t width, int32_t height, int faces)
{
    static std::map<std::tuple<int32_t, int32_t, int>, std::unique_ptr<PortraitFrame>> frames;
    std::unique_ptr<PortraitFrame> &slot = frames[{width, height, faces}];
    if (!slot) {
        slot = makeFrame(width, height, faces);
    }
    return *slot;
}

}  // namespace zelto::bench
