// Pictures of the face-shape controls through the public API, as a camera host drives them:
// the sample portrait with each control at 0, 50 and 100 (the chin also at -100), and the
// portrait under a grid of straight lines before and after all four at 100, which shows
// where the warp bends what lies around the face. The skin retouch and the colour tables are
// off, so only the shape changes. Usage: bench_shape_grid [OUTPUT_DIR], by default
// build/shape-grid, made if missing.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "face_finder.h"
#include "glimra_session.h"
#include "host_faces.h"
#include "yuv_frame.h"

namespace {

using glimra_demo::LibrarySettings;

struct Control {
    const char *name;
    int32_t LibrarySettings::*level;
    std::vector<int32_t> values;
};

[[noreturn]] void fail(const std::string &why)
{
    std::fprintf(stderr, "bench_shape_grid: %s\n", why.c_str());
    std::exit(1);
}

// The portrait after the library ran with these settings.
cv::Mat shaped(const cv::Mat &bgr, const glimra_demo::Landmarks68 &face, LibrarySettings settings)
{
    settings.modelDir = ZELTO_SOURCE_DIR "/models/default";
    settings.softenLevel = 0;
    settings.colorSwitch = false;
    glimra_demo::GlimraSession session;
    std::string error;
    if (!session.open(settings, bgr.cols, bgr.rows, &error)) fail(error);
    glimra_demo::HostFaces faces = glimra_demo::hostFacesFrom({face}, bgr.cols, bgr.rows);
    glimra_demo::YuvFrame frame(bgr.cols, bgr.rows, kZEImageFormat_NV21);
    frame.fromBgr(bgr);
    double ms = 0;
    if (session.process(frame.image(), &faces, &ms) != 0) fail("zeltoGlimraProcess refused the frame");
    return frame.toBgr();
}

// The face's box widened by half its size, inside the picture.
cv::Rect faceArea(const glimra_demo::Landmarks68 &face, const cv::Size &size)
{
    cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(face.begin(), face.end()));
    box -= cv::Point(box.width / 2, box.height / 2);
    box += cv::Size(box.width, box.height);
    return box & cv::Rect(cv::Point(0, 0), size);
}

cv::Mat labelled(const cv::Mat &cell, const std::string &label)
{
    cv::Mat out = cell.clone();
    cv::putText(out, label, {6, 18}, cv::FONT_HERSHEY_SIMPLEX, 0.5, {255, 255, 255}, 3);
    cv::putText(out, label, {6, 18}, cv::FONT_HERSHEY_SIMPLEX, 0.5, {0, 0, 0}, 1);
    return out;
}

void write(const std::string &path, const cv::Mat &picture)
{
    if (!cv::imwrite(path, picture)) fail("cannot write " + path);
    std::printf("wrote %s\n", path.c_str());
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string out = argc > 1 ? argv[1] : "build/shape-grid";
    std::error_code made;
    std::filesystem::create_directories(out, made);
    const cv::Mat portrait = glimra_demo::evenSides(cv::imread(ZELTO_SOURCE_DIR "/tools/glimra-demo/astronaut.png"));
    if (portrait.empty()) fail("cannot read the sample portrait");
    glimra_demo::FaceFinder finder;
    std::string error;
    if (!finder.load(glimra_demo::kDefaultLandmarkModel, &error)) fail(error);
    const std::vector<glimra_demo::Landmarks68> faces = finder.find(portrait, 0, 1);
    if (faces.empty()) fail("no face in the sample portrait");
    const glimra_demo::Landmarks68 &face = faces[0];
    const cv::Rect area = faceArea(face, portrait.size());

    const std::vector<Control> controls = {
        {"face-slim", &LibrarySettings::faceSlim, {0, 50, 100}},
        {"eye-enlarge", &LibrarySettings::eyeEnlarge, {0, 50, 100}},
        {"nose-slim", &LibrarySettings::noseSlim, {0, 50, 100}},
        {"chin", &LibrarySettings::chin, {-100, 0, 50, 100}},
    };
    std::vector<cv::Mat> rows;
    for (const Control &c : controls) {
        std::vector<cv::Mat> cells;
        for (int32_t v : c.values) {
            LibrarySettings s;
            s.*c.level = v;
            cells.push_back(labelled(shaped(portrait, face, s)(area), std::string(c.name) + " " + std::to_string(v)));
        }
        while (cells.size() < 4) cells.push_back(cv::Mat(area.size(), portrait.type(), cv::Scalar(255, 255, 255)));
        cv::Mat row;
        cv::hconcat(cells, row);
        rows.push_back(row);
    }
    cv::Mat grid;
    cv::vconcat(rows, grid);
    write(out + "/face_shape_grid.jpg", grid);

    cv::Mat lined = portrait.clone();
    for (int x = 0; x < lined.cols; x += 16) cv::line(lined, {x, 0}, {x, lined.rows - 1}, {0, 0, 0}, 1);
    for (int y = 0; y < lined.rows; y += 16) cv::line(lined, {0, y}, {lined.cols - 1, y}, {0, 0, 0}, 1);
    LibrarySettings all;
    all.faceSlim = all.eyeEnlarge = all.noseSlim = all.chin = 100;
    cv::Mat pair;
    cv::hconcat(std::vector<cv::Mat>{labelled(lined(area), "before"), labelled(shaped(lined, face, all)(area), "all four 100")},
                pair);
    write(out + "/face_shape_lines.png", pair);
    return 0;
}
