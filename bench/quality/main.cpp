// bench_quality OUTPUT_DIR: the retouch judged on real portraits as a camera engineer would,
// through the public API, beside classical filters a host could write instead. Prints the
// table, writes it to OUTPUT_DIR/quality.txt, and writes per portrait a picture of where the
// measures look (OUTPUT_DIR/<portrait>_regions.png).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "face_geometry.h"
#include "measures.h"
#include "our_retouch.h"
#include "portraits.h"
#include "quality_table.h"
#include "yuv_frame.h"

namespace {

using namespace quality;

const int kLevels[] = {0, 30, 60, 80, 81, 95, 100};

cv::Mat lumaOf(const glimra_demo::YuvFrame &frame)
{
    return cv::Mat(frame.height(), frame.width(), CV_8U, const_cast<uint8_t *>(frame.luma()));
}

std::vector<LevelRow> judgePortrait(const Portrait &p, const FaceGeometry &geometry)
{
    glimra_demo::YuvFrame input(p.bgr.cols, p.bgr.rows, kZEImageFormat_NV21);
    glimra_demo::YuvFrame output(p.bgr.cols, p.bgr.rows, kZEImageFormat_NV21);
    input.fromBgr(p.bgr);
    std::vector<LevelRow> rows;
    for (int level : kLevels) {
        OurRetouch ours(p.bgr.cols, p.bgr.rows, level, p.landmarks);
        ours.run(input, &output);
        LevelRow row;
        row.portrait = p.name;
        row.level = level;
        row.ours = measureFace(lumaOf(input), lumaOf(output), geometry);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

int main(int argc, char **argv)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string outDir = argc > 1 ? argv[1] : "build/quality";
    glimra_demo::FaceFinder finder;
    std::string error;
    if (!finder.load(glimra_demo::kDefaultLandmarkModel, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::vector<Portrait> portraits = loadPortraits(finder);
    if (portraits.empty()) return std::fprintf(stderr, "no portrait\n"), 1;

    std::string text = "soften levels with the colour neutral (skin colour 50, white 0), models/default;\n"
                       "measures on the luma from dlib's 68 landmarks (see <portrait>_regions.png)\nportraits:\n";
    std::vector<LevelRow> rows;
    for (const Portrait &p : portraits) {
        const FaceGeometry geometry = faceGeometry(p.landmarks, p.bgr.size());
        text += cv::format("  %-12s %s, eye distance %.0f px\n", p.name.c_str(), p.source.c_str(), geometry.eyeDistance);
        cv::imwrite(outDir + "/" + p.name + "_regions.png", drawGeometry(p.bgr, geometry));
        const std::vector<LevelRow> portraitRows = judgePortrait(p, geometry);
        rows.insert(rows.end(), portraitRows.begin(), portraitRows.end());
    }
    text += "\n" + levelTable(rows, false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    text += cv::format("\nbench_quality ran %.1f s\n", seconds);
    std::fputs(text.c_str(), stdout);
    std::ofstream(outDir + "/quality.txt") << text;
    return 0;
}
