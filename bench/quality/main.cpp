// bench_quality OUTPUT_DIR [--ours]: the retouch judged on real portraits as a camera engineer would,
// through the public API, beside classical filters a host could write instead. Prints the
// table and writes it to OUTPUT_DIR/quality.txt; per portrait writes the grid picture
// (OUTPUT_DIR/<portrait>_grid.png) and where the measures look (<portrait>_regions.png).
// --ours: our measures alone, without the classical filters, the grids and the temporal noise
// (a quick look while tuning).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "classical_filters.h"
#include "face_geometry.h"
#include "grid_picture.h"
#include "matched_texture.h"
#include "measures.h"
#include "our_retouch.h"
#include "portraits.h"
#include "quality_table.h"
#include "temporal_noise.h"
#include "yuv_frame.h"

namespace {

using namespace quality;

// The targets read 0, 60, 80, 81 and 95 by number. 80 and 81 stand side by side because
// targetsTable pairs them to check that the edges do not fall sharply between the two, so neither
// can go without emptying that check.
const int kLevels[] = {0, 30, 60, 80, 81, 90, 95, 100};
// Each of these has to be in kLevels too: judgePortrait looks up the filters' strengths in the row
// of the same level, and a level without a row gives no noise row.
const int kNoiseLevels[] = {0, 60, 95};

struct PortraitResult {
    std::vector<LevelRow> rows;
    std::vector<NoiseRow> noise;
    // One picture per entry of rows and in the same order, since compareNetworks pairs them by
    // index.
    std::vector<cv::Mat> outputs;  // our luma per level
    cv::Mat grid;
};

// Ours at every level; beside it the classical filters at our texture and the grid when
// `classical`, and the temporal noise.
PortraitResult judgePortrait(const Portrait &p, const FaceGeometry &g, bool classical)
{
    const int width = p.bgr.cols, height = p.bgr.rows;
    glimra_demo::YuvFrame input(width, height, kZEImageFormat_NV21), output(width, height, kZEImageFormat_NV21);
    input.fromBgr(p.bgr);
    const ClassicalRetouch guided(Filter::Guided, g), bilateral(Filter::Bilateral, g);
    GridPicture grid(g);
    // The input row of the grid goes through the same NV21 conversion as the outputs, so that the
    // cells differ by the retouch and not by the chroma subsampling.
    const cv::Mat inputBgr = input.toBgr();
    grid.addRow("input", {inputBgr, inputBgr, inputBgr});

    PortraitResult result;
    for (int level : kLevels) {
        LevelRow row;
        row.portrait = p.name;
        row.level = level;
        row.faceWidth = g.faceWidth;
        // Fresh for every level: a filter without a match leaves its cell empty, and the grid then
        // says so instead of showing the frame of the level before.
        cv::Mat cells[kGridColumns];
        OurRetouch ours(width, height, level, facesOf(p));
        ours.run(input, &output);
        // Measured before matchTexture runs, because the searches below write their own frames
        // into the same output.
        row.ours = measureFace(lumaOf(input), lumaOf(output), g);
        // lumaOf only points into output, which the next retouch overwrites; without the clone
        // every entry would end up showing the last frame.
        result.outputs.push_back(lumaOf(output).clone());
        if (classical) {
            cells[0] = output.toBgr();
            // The target is our own result at this level: if ours keeps 0.55 of the texture, the
            // filter is tuned to 0.55 as well, and the edges can then be compared at equal
            // smoothing.
            row.guided = matchTexture(guided, input, g, row.ours.textureKept, &output);
            if (row.guided.matched) cells[1] = output.toBgr();
            row.bilateral = matchTexture(bilateral, input, g, row.ours.textureKept, &output);
            if (row.bilateral.matched) cells[2] = output.toBgr();
            grid.addRow(std::to_string(level), cells);
        }
        result.rows.push_back(row);
    }
    // Noise and grid stay empty on this path, so a caller must not write the grid.
    if (!classical) return result;
    for (int level : kNoiseLevels) {
        for (const LevelRow &row : result.rows) {
            if (row.level != level) continue;
            // Strength 0 stands for a filter without a match; the search itself starts at 0.25, so
            // the two cannot be confused.
            result.noise.push_back(temporalNoise(p, g, level, row.guided.matched ? row.guided.strength : 0,
                                                 row.bilateral.matched ? row.bilateral.strength : 0));
        }
    }
    result.grid = grid.picture();
    return result;
}

// The first face of `two` against the same face retouched alone, level by level.
std::vector<NetworkRow> compareNetworks(const PortraitResult &alone, const PortraitResult &two, const FaceGeometry &g)
{
    std::vector<NetworkRow> rows;
    // The two-face picture is twice as wide with the original on its left. For a portrait 640
    // pixels wide this keeps columns 0 to 639 of 1280, which line up with the skin mask of the
    // portrait alone.
    const cv::Rect left(0, 0, g.skin.cols, g.skin.rows);
    for (size_t i = 0; i < alone.rows.size(); ++i) {
        rows.push_back({alone.rows[i].portrait, alone.rows[i].level,
                        meanAbsoluteDifference(alone.outputs[i], two.outputs[i](left), g.skin),
                        alone.rows[i].ours.textureKept, two.rows[i].ours.textureKept});
    }
    return rows;
}

}  // namespace

int main(int argc, char **argv)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string outDir = argc > 1 ? argv[1] : "build/quality";
    // The flag is read as the second argument only, so the output directory has to be given before
    // it.
    const bool classical = !(argc > 2 && std::string(argv[2]) == "--ours");
    glimra_demo::FaceFinder finder;
    std::string error;
    if (!finder.load(glimra_demo::kDefaultLandmarkModel, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::vector<Portrait> portraits = loadPortraits(finder);
    // The comma operator prints the message and then makes 1 the value returned.
    if (portraits.empty()) return std::fprintf(stderr, "no portrait\n"), 1;

    std::string text = "soften levels with the colour neutral (skin colour 50, white 0), models/default;\n"
                       "measures on the luma from dlib's 68 landmarks (see <portrait>_regions.png); <portrait>+1: the\n"
                       "portrait beside a copy of itself (two faces, the 192 network), measured on the left face\nportraits:\n";
    std::vector<LevelRow> rows;
    std::vector<NoiseRow> noise;
    std::vector<NetworkRow> networks;
    for (const Portrait &p : portraits) {
        const FaceGeometry geometry = faceGeometry(p.landmarks, p.bgr.size());
        // The filter built in this call serves only to report the window radius that it derives
        // from the geometry.
        text += cv::format("  %-16s %s, face %.0f px wide, eye distance %.0f px, classical window radius %d px\n",
                           p.name.c_str(), p.source.c_str(), geometry.faceWidth, geometry.eyeDistance,
                           ClassicalRetouch(Filter::Guided, geometry).radius());
        cv::imwrite(outDir + "/" + p.name + "_regions.png", drawGeometry(p.bgr, geometry));
        const PortraitResult result = judgePortrait(p, geometry, classical);
        rows.insert(rows.end(), result.rows.begin(), result.rows.end());
        noise.insert(noise.end(), result.noise.begin(), result.noise.end());
        // PNG is lossless, so the highest compression costs time but leaves the enlarged texture
        // exact.
        if (classical) cv::imwrite(outDir + "/" + p.name + "_grid.png", result.grid, {cv::IMWRITE_PNG_COMPRESSION, 9});

        const Portrait two = withSecondFace(p);
        FaceGeometry twoGeometry = faceGeometry(two.landmarks, two.bgr.size());
        // The copy is retouched too. With its face box still counted as outside, the wanted
        // changes there would be taken for changes that spilled over.
        excludeFace(&twoGeometry, faceGeometry(two.others[0], two.bgr.size()));
        // Without the classical filters these rows stay unmatched: the table shows dashes for
        // them, and the targets on the filters pass over them.
        const PortraitResult twoResult = judgePortrait(two, twoGeometry, false);
        rows.insert(rows.end(), twoResult.rows.begin(), twoResult.rows.end());
        // The geometry of the portrait alone is the right one here, as its skin mask has the size
        // of the left half.
        const std::vector<NetworkRow> compared = compareNetworks(result, twoResult, geometry);
        networks.insert(networks.end(), compared.begin(), compared.end());
    }
    text += "\n" + levelTable(rows) + "\n" + noiseTable(noise, kNoiseFrames, kNoiseSigma) + "\n" + networkTable(networks) +
            "\n" + targetsTable(rows, noise, networks);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    text += cv::format("\nbench_quality ran %.1f s\n", seconds);
    std::fputs(text.c_str(), stdout);
    std::ofstream(outDir + "/quality.txt") << text;
    return 0;
}
