#include "quality_table.h"

#include <opencv2/core/utility.hpp>

namespace quality {

namespace {

std::string matchedColumns(const MatchedFilter &filter, double ourEdges)
{
    if (!filter.matched) return cv::format(" | %7s %6s %6s", "-", "-", "-");
    const double lead = ourEdges - filter.measures.edgesKept;
    return cv::format(" | %7.2f %6.3f %+6.3f", filter.strength, filter.measures.edgesKept, lead);
}

}  // namespace

std::string levelTable(const std::vector<LevelRow> &rows, bool withClassical)
{
    std::string text = cv::format("%-12s %5s %8s %7s %7s %8s %8s", "portrait", "level", "texture", "edges", "skin", "outside",
                                  "outside");
    if (withClassical) {
        text += cv::format(" | %-22s | %-22s", "guided at our texture", "bilateral at our texture");
    }
    text += cv::format("\n%-12s %5s %8s %7s %7s %8s %8s", "", "", "kept", "kept", "shift", "changed", "mean|d|");
    if (withClassical) {
        text += cv::format(" | %7s %6s %6s | %7s %6s %6s", "sqrt-eps", "edges", "ours-", "sigma", "edges", "ours-");
    }
    text += "\n";
    for (const LevelRow &r : rows) {
        text += cv::format("%-12s %5d %8.3f %7.3f %+7.2f %7.3f%% %8.4f", r.portrait.c_str(), r.level, r.ours.textureKept,
                           r.ours.edgesKept, r.ours.skinShift, 100 * r.ours.outsideShare, r.ours.outsideMean);
        if (withClassical) {
            text += matchedColumns(r.guided, r.ours.edgesKept) + matchedColumns(r.bilateral, r.ours.edgesKept);
        }
        text += "\n";
    }
    return text;
}

std::string noiseTable(const std::vector<NoiseRow> &rows, int frames, double sigma)
{
    std::string text = cv::format("temporal noise: %d frames, Gaussian noise of sigma %.1f on the luma, one handle;\n"
                                  "per-pixel deviation over time on the face skin, output / input "
                                  "(classical filters at our texture of that level)\n",
                                  frames, sigma);
    text += cv::format("%-12s %5s %8s %8s %9s\n", "portrait", "level", "ours", "guided", "bilateral");
    for (const NoiseRow &r : rows) {
        text += cv::format("%-12s %5d %8.3f %8.3f %9.3f\n", r.portrait.c_str(), r.level, r.ours, r.guided, r.bilateral);
    }
    return text;
}

}  // namespace quality
