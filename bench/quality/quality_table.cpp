/*
 * Formats the benchmark's results as plain text. One table lists the measures per portrait and
 * level, one the temporal noise, and the last counts how many rows meet each target. The functions
 * only read the rows and return strings, so printing and saving are left to the caller. Target
 * lines share one helper that takes two predicates: which rows count, and whether a row passes.
 */
#include "quality_table.h"

#include <cmath>
#include <functional>

#include <opencv2/core/utility.hpp>

namespace quality {

namespace {

// The verdict is about our edges against the filter's at equal texture, so without a match there
// is nothing to compare and dashes are printed. Equal edges read as "behind".
std::string matchedColumns(const MatchedFilter &filter, double ourEdges)
{
    if (!filter.matched) return cv::format(" | %8s %6s %-6s", "-", "-", "no match");
    const char *verdict = ourEdges > filter.measures.edgesKept ? "ahead" : "behind";
    return cv::format(" | %8.2f %6.3f %-6s", filter.strength, filter.measures.edgesKept, verdict);
}

// A ratio that is NaN prints as a dash, so the table shows no number where there is none.
std::string ratio(double value) { return std::isnan(value) ? "-" : cv::format("%.3f", value); }

// One target line: how many of the rows that it applies to meet it, and which do not.
std::string targetLine(const std::string &target, const std::vector<LevelRow> &rows,
                       const std::function<bool(const LevelRow &)> &applies,
                       const std::function<bool(const LevelRow &, std::string *)> &met)
{
    int count = 0, good = 0;
    std::string misses;
    // A row that the target does not apply to counts neither as met nor as missed. If no row
    // applies, the line reads "MET" with 0 of 0.
    for (const LevelRow &r : rows) {
        if (!applies(r)) continue;
        ++count;
        std::string why;
        if (met(r, &why)) {
            ++good;
        } else {
            // A miss names portrait, level and the values that failed, for example "
            // astronaut/95(0.512/0.930)".
            misses += cv::format(" %s/%d(%s)", r.portrait.c_str(), r.level, why.c_str());
        }
    }
    std::string line = cv::format("  %-58s %s %d of %d", target.c_str(), good == count ? "MET    " : "NOT MET", good, count);
    return line + (misses.empty() ? "" : "; misses:" + misses) + "\n";
}

}  // namespace

std::string levelTable(const std::vector<LevelRow> &rows)
{
    std::string text = cv::format("%-12s %5s %8s %7s %7s %8s %8s | %-24s | %-24s\n", "portrait", "level", "texture", "edges",
                                  "skin", "outside", "outside", "guided at our texture", "bilateral at our texture");
    text += cv::format("%-12s %5s %8s %7s %7s %8s %8s | %8s %6s %-8s | %8s %6s %-8s\n", "", "", "kept", "kept", "shift",
                       "changed", "mean|d|", "sqrt-eps", "edges", "ours", "sigma", "edges", "ours");
    for (const LevelRow &r : rows) {
        // The share is a fraction and is printed as a percentage: 0.0125 becomes 1.250%. The skin
        // shift always shows its sign, as its direction matters.
        text += cv::format("%-12s %5d %8.3f %7.3f %+7.2f %7.3f%% %8.4f", r.portrait.c_str(), r.level, r.ours.textureKept,
                           r.ours.edgesKept, r.ours.skinShift, 100 * r.ours.outsideShare, r.ours.outsideMean);
        text += matchedColumns(r.guided, r.ours.edgesKept) + matchedColumns(r.bilateral, r.ours.edgesKept) + "\n";
    }
    return text;
}

// The frame count and sigma only fill in the heading; the ratios in the rows are already computed.
std::string noiseTable(const std::vector<NoiseRow> &rows, int frames, double sigma)
{
    std::string text = cv::format("temporal noise: each portrait held still, %d frames with fresh Gaussian noise (sigma %.1f) on the "
                                  "luma, one handle;\nper-pixel deviation over time on the face skin, output / input "
                                  "(classical filters at our texture of that level)\n",
                                  frames, sigma);
    text += cv::format("%-12s %5s %8s %8s %9s\n", "portrait", "level", "ours", "guided", "bilateral");
    for (const NoiseRow &r : rows) {
        text += cv::format("%-12s %5d %8s %8s %9s\n", r.portrait.c_str(), r.level, ratio(r.ours).c_str(),
                           ratio(r.guided).c_str(), ratio(r.bilateral).c_str());
    }
    return text;
}

std::string targetsTable(const std::vector<LevelRow> &rows)
{
    // The returned test captures the level by value, because it is called after this lambda has
    // returned.
    const auto at = [](int level) { return [level](const LevelRow &r) { return r.level == level; }; };
    const auto softens = [](double texture, double edges) {
        return [=](const LevelRow &r, std::string *why) {
            *why = cv::format("%.3f/%.3f", r.ours.textureKept, r.ours.edgesKept);
            // Both limits are inclusive and must hold together, since blurring everything would
            // reach the texture limit alone. The text for a miss gives texture, then edges.
            return r.ours.textureKept <= texture && r.ours.edgesKept >= edges;
        };
    };
    std::string text = "targets:\n";
    text += targetLine("soften 95: texture kept <= 0.50 with edges kept >= 0.90", rows, at(95), softens(0.50, 0.90));
    text += targetLine("soften 60: texture kept <= 0.75 with edges kept >= 0.95", rows, at(60), softens(0.75, 0.95));
    text += targetLine(
        "skin luma shift within +/-1 at every level", rows, [](const LevelRow &) { return true; },
        [](const LevelRow &r, std::string *why) {
            *why = cv::format("%+.2f", r.ours.skinShift);
            // The shift is signed, so brightening and darkening by more than one luma level both
            // miss.
            return std::abs(r.ours.skinShift) <= 1.0;
        });
    // The same target is written once for each classical filter. Only matched rows above level 0
    // count, so the total can differ between the two lines.
    for (const bool guided : {true, false}) {
        text += targetLine(
            std::string("edges ahead of the ") + (guided ? "guided" : "bilateral") + " filter at our texture (30-100)", rows,
            [guided](const LevelRow &r) { return r.level > 0 && (guided ? r.guided : r.bilateral).matched; },
            [guided](const LevelRow &r, std::string *why) {
                const double theirs = (guided ? r.guided : r.bilateral).measures.edgesKept;
                *why = cv::format("%.3f<=%.3f", r.ours.edgesKept, theirs);
                // A tie is a miss, in line with the "behind" verdict of the level table.
                return r.ours.edgesKept > theirs;
            });
    }
    text += targetLine(
        "nothing changed outside the enlarged face box at 81-100", rows, [](const LevelRow &r) { return r.level >= 81; },
        [](const LevelRow &r, std::string *why) {
            *why = cv::format("%.1f%%", 100 * r.ours.outsideShare);
            // The test is for exactly zero, so a single changed pixel misses. The printed share is
            // rounded: 0.0004 misses and yet shows as 0.0%.
            return r.ours.outsideShare == 0;
        });
    return text;
}

}  // namespace quality
