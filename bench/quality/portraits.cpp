#include "portraits.h"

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
    int frame;      // frame of a video, -1 for a picture
    double scale;   // the picture is enlarged by this factor before use
    int upsample;   // doublings before detection
    bool detectBeforeEnlarging;  // find the face on the picture as it ships, scale the points
};

const PortraitSource kSources[] = {
    {"astronaut", ZELTO_SOURCE_DIR "/tools/glimra-demo/astronaut.png", -1, 1.0, 0, false},
    // The face is only about 37 pixels wide; twice the picture gives the patches some pixels.
    {"messi5", kExamples + "messi5.jpg", -1, 2.0, 0, false},
    // The same portrait enlarged to the face size of a close preview frame (a 300-pixel face):
    // its crop is larger than the network's side, so the detail add-back of the retouch acts.
    // On the enlarged picture dlib takes the mission patch for the largest face.
    {"astronaut3x", ZELTO_SOURCE_DIR "/tools/glimra-demo/astronaut.png", -1, 3.0, 0, true},
    {"megamind90", kExamples + "Megamind.avi", 90, 1.0, 0, false},
    {"megamind215", kExamples + "Megamind.avi", 215, 1.0, 0, false},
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
    if (s.scale != 1.0) text += cv::format(" enlarged %.0fx (bicubic)", s.scale);
    return text + cv::format(", %dx%d", bgr.cols, bgr.rows);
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
        std::vector<glimra_demo::Landmarks68> faces;
        if (s.detectBeforeEnlarging) faces = finder.find(bgr, s.upsample, 1);
        if (s.scale != 1.0) cv::resize(bgr, bgr, cv::Size(), s.scale, s.scale, cv::INTER_CUBIC);
        bgr = glimra_demo::evenSides(bgr).clone();
        if (s.detectBeforeEnlarging) {
            for (glimra_demo::Landmarks68 &face : faces) {
                // Pixel centres: x in the enlarged picture is (x + 0.5) * scale - 0.5.
                for (cv::Point2f &p : face) p = (p + cv::Point2f(0.5f, 0.5f)) * s.scale - cv::Point2f(0.5f, 0.5f);
            }
        } else {
            faces = finder.find(bgr, s.upsample, 1);
        }
        if (faces.empty()) {
            std::fprintf(stderr, "skipped %s: dlib finds no face\n", s.name);
            continue;
        }
        portraits.push_back({s.name, describe(s, bgr), bgr, faces[0]});
    }
    return portraits;
}

}  // namespace quality
