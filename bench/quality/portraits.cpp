#include "portraits.h"

#include <algorithm>
#include <cstdio>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "yuv_frame.h"

namespace quality {

namespace {

const std::string kExamples = "/usr/share/doc/opencv-doc/examples/data/";

struct PortraitSource {
    const char *name;
    std::string file;
    int frame;       // frame of a video, -1 for a picture
    double scale;    // the picture is enlarged by this factor before use
    int faceWidth;   // or, when not 0, enlarged until the jaw is this many pixels wide
    bool detectBeforeEnlarging;  // find the face on the picture as it ships, scale the points
};

// Frames larger than this on a side are cut to it around the face, as a 1080p to 4K preview.
constexpr int kLargestSide = 1920;

const std::string kAstronaut = ZELTO_SOURCE_DIR "/tools/glimra-demo/astronaut.png";
const std::string kMegamind = kExamples + "Megamind.avi";

// Faces from about 50 to 450 pixels wide; the enlarged ones are found on the picture as it
// ships (on an enlarged astronaut dlib takes the mission patch for the largest face). The
// texture of a bicubic enlargement is faint, so that the fine structure of the 1/8-scale
// stages' upscale counts in it.
const PortraitSource kSources[] = {
    {"astronaut", kAstronaut, -1, 1.0, 0, false},
    // The face is only about 37 pixels wide; twice the picture gives the patches some pixels.
    {"messi5", kExamples + "messi5.jpg", -1, 2.0, 0, false},
    {"megamind90", kMegamind, 90, 1.0, 0, false},
    {"megamind215", kMegamind, 215, 1.0, 0, false},
    {"astronaut200", kAstronaut, -1, 0, 200, true},
    // A 300-pixel face, as in a close preview frame: its crop is larger than the network's
    // side, so the detail add-back of the retouch acts.
    {"astronaut3x", kAstronaut, -1, 3.0, 0, true},
    {"megamind90@300", kMegamind, 90, 0, 300, true},
    {"astronaut450", kAstronaut, -1, 0, 450, true},
    {"megamind215@450", kMegamind, 215, 0, 450, true},
};

cv::Mat readPicture(const PortraitSource &s)
{
    if (s.frame < 0) return cv::imread(s.file, cv::IMREAD_COLOR);
    cv::VideoCapture video(s.file);
    cv::Mat frame;
    for (int i = 0; i <= s.frame; ++i) {
        if (!video.read(frame)) return cv::Mat();
    }
    return frame;
}

std::string describe(const PortraitSource &s, const cv::Mat &bgr)
{
    std::string text = s.file;
    if (s.frame >= 0) text += " frame " + std::to_string(s.frame);
    if (s.scale != 1.0) text += cv::format(" enlarged %.2fx (bicubic)", s.scale);
    return text + cv::format(", %dx%d", bgr.cols, bgr.rows);
}

// The enlargement that gives the face its width, and the cut of a frame larger than
// kLargestSide around the face (even corners); the points follow.
cv::Mat enlarge(const PortraitSource &source, cv::Mat bgr, glimra_demo::Landmarks68 *face, PortraitSource *used)
{
    *used = source;
    if (source.faceWidth > 0) used->scale = source.faceWidth / cv::norm((*face)[16] - (*face)[0]);
    const double scale = used->scale;
    if (scale != 1.0) cv::resize(bgr, bgr, cv::Size(), scale, scale, cv::INTER_CUBIC);
    // Pixel centres: x in the enlarged picture is (x + 0.5) * scale - 0.5.
    for (cv::Point2f &p : *face) p = (p + cv::Point2f(0.5f, 0.5f)) * static_cast<float>(scale) - cv::Point2f(0.5f, 0.5f);
    const cv::Rect jaw = cv::boundingRect(std::vector<cv::Point2f>(face->begin(), face->end()));
    const auto cut = [](int side, int centre) { return side <= kLargestSide ? 0 : std::clamp(centre - kLargestSide / 2, 0, side - kLargestSide) & ~1; };
    const cv::Rect frame(cut(bgr.cols, jaw.x + jaw.width / 2), cut(bgr.rows, jaw.y + jaw.height / 2),
                         std::min(bgr.cols, kLargestSide), std::min(bgr.rows, kLargestSide));
    for (cv::Point2f &p : *face) p -= cv::Point2f(static_cast<float>(frame.x), static_cast<float>(frame.y));
    return glimra_demo::evenSides(bgr(frame)).clone();
}

}  // namespace

std::vector<Portrait> loadPortraits(const glimra_demo::FaceFinder &finder)
{
    std::vector<Portrait> portraits;
    for (const PortraitSource &s : kSources) {
        cv::Mat bgr = readPicture(s);
        if (bgr.empty()) {
            std::fprintf(stderr, "skipped %s: cannot read %s\n", s.name, s.file.c_str());
            continue;
        }
        PortraitSource used = s;
        std::vector<glimra_demo::Landmarks68> faces;
        if (s.detectBeforeEnlarging) {
            faces = finder.find(bgr, 0, 1);
            if (!faces.empty()) bgr = enlarge(s, bgr, &faces[0], &used);
        } else {
            if (s.scale != 1.0) cv::resize(bgr, bgr, cv::Size(), s.scale, s.scale, cv::INTER_CUBIC);
            bgr = glimra_demo::evenSides(bgr).clone();
            faces = finder.find(bgr, 0, 1);
        }
        if (faces.empty()) {
            std::fprintf(stderr, "skipped %s: dlib finds no face\n", s.name);
            continue;
        }
        portraits.push_back({s.name, describe(used, bgr), bgr, faces[0], {}});
    }
    return portraits;
}

std::vector<glimra_demo::Landmarks68> facesOf(const Portrait &p)
{
    std::vector<glimra_demo::Landmarks68> faces{p.landmarks};
    faces.insert(faces.end(), p.others.begin(), p.others.end());
    return faces;
}

Portrait withSecondFace(const Portrait &p)
{
    Portrait two = p;
    two.name += "+1";
    two.source = cv::format("%s beside a copy of itself, %dx%d", p.name.c_str(), 2 * p.bgr.cols, p.bgr.rows);
    cv::hconcat(p.bgr, p.bgr, two.bgr);
    glimra_demo::Landmarks68 copy = p.landmarks;
    for (cv::Point2f &q : copy) q.x += static_cast<float>(p.bgr.cols);
    two.others.push_back(copy);
    return two;
}

}  // namespace quality
