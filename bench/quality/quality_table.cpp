/*
 * Turns the benchmark's rows into the text of the report, each function returning a string and
 * printing nothing. Three functions lay the rows out as tables; targetsTable judges the same rows
 * by handing targetLine a filter, which picks the rows a target applies to, and a check, which
 * decides and writes down the figure behind a miss. The functions share no state and can be called
 * in any order. Widths are repeated in the header and row formats, so they have to be changed
 * together.
 */
#include "quality_table.h"

#include <cmath>
#include <functional>

#include <opencv2/core/utility.hpp>

namespace quality {

namespace {

std::string matchedColumns(const MatchedFilter &filter, double ourEdges)
{
    // The dashes take the widths of the figures below, 8, 6 and 6 with two spaces, which fills the
    // 22 characters of the filter's heading.
    if (!filter.matched) return cv::format(" | %8s %6s %-6s", "-", "-", "no match");
    // A tie reads as behind, in line with the strict comparison of the edge target in
    // targetsTable.
    const char *verdict = ourEdges > filter.measures.edgesKept ? "ahead" : "behind";
    return cv::format(" | %8.2f %6.3f %-6s", filter.strength, filter.measures.edgesKept, verdict);
}

// NaN marks a ratio that has no value and prints as a dash; the result is text, so the table
// formats it with %s.
std::string ratio(double value) { return std::isnan(value) ? "-" : cv::format("%.3f", value); }

// One target line: how many of the rows that it applies to meet it, and which do not.
template <typename Row>
std::string targetLine(const std::string &target, const std::vector<Row> &rows,
                       const std::function<bool(const Row &)> &applies,
                       const std::function<bool(const Row &, std::string *)> &met)
{
    // Works for any row type with a portrait name and an integer level, which label the misses.
    // The check has to fill in `why` for a miss, as it is printed in brackets: "
    // astronaut/95(0.520/0.910)".
    int count = 0, good = 0;
    std::string misses;
    for (const Row &r : rows) {
        if (!applies(r)) continue;
        ++count;
        std::string why;
        if (met(r, &why)) {
            ++good;
        } else {
            misses += cv::format(" %s/%d(%s)", r.portrait.c_str(), r.level, why.c_str());
        }
    }
    // The verdict compares the two counts, so a target that applies to no row reads MET with 0 of
    // 0, as the filter and noise targets do in a run with --ours. The numbers belong with the
    // verdict when reading the line.
    std::string line = cv::format("  %-62s %s %d of %d", target.c_str(), good == count ? "MET    " : "NOT MET", good, count);
    return line + (misses.empty() ? "" : "; misses:" + misses) + "\n";
}

// Faces up to about 200 pixels wide have the stricter texture target at 95.
constexpr double kSmallFace = 210;

}  // namespace

std::string levelTable(const std::vector<LevelRow> &rows)
{
    std::string text = cv::format("%-16s %5s %7s %6s %6s %6s %5s %7s %7s | %-22s | %-22s\n", "portrait", "level", "texture", "edges",
                                  "skin", "patch", "rim", "outside", "outside", "guided at our texture", "bilateral at our texture");
    text += cv::format("%-16s %5s %7s %6s %6s %6s %5s %7s %7s | %7s %6s %-7s | %7s %6s %-7s\n", "", "", "kept", "kept", "shift",
                       "shift", "|d|", "changed", ">=2", "sqrt-eps", "edges", "ours", "sigma", "edges", "ours");
    for (const LevelRow &r : rows) {
        text += cv::format("%-16s %5d %7.3f %6.3f %+6.2f %+6.2f %5.2f %6.2f%% %6.2f%%", r.portrait.c_str(), r.level,
                           r.ours.textureKept, r.ours.edgesKept, r.ours.skinShift, r.ours.patchShift, r.ours.rim,
                           100 * r.ours.outsideShare, 100 * r.ours.outsideMoved);
        // Both filters are judged against our edges of the same row, which is fair because a
        // matched filter keeps nearly the same texture.
        text += matchedColumns(r.guided, r.ours.edgesKept) + matchedColumns(r.bilateral, r.ours.edgesKept) + "\n";
    }
    return text;
}

std::string noiseTable(const std::vector<NoiseRow> &rows, int frames, double sigma)
{
    std::string text = cv::format("temporal noise: each portrait held still, %d frames with fresh Gaussian noise (sigma %.1f) on the "
                                  "luma, one handle;\nper-pixel deviation over time on the face skin, output / input "
                                  "(classical filters at our texture of that level);\nswing: deviation of the skin's "
                                  "mean luma over the frames, output / input\n",
                                  frames, sigma);
    text += cv::format("%-16s %5s %7s %7s %9s %7s %9s\n", "portrait", "level", "ours", "guided", "bilateral", "swing",
                       "bil.swing");
    for (const NoiseRow &r : rows) {
        text += cv::format("%-16s %5d %7s %7s %9s %7s %9s\n", r.portrait.c_str(), r.level, ratio(r.ours).c_str(),
                           ratio(r.guided).c_str(), ratio(r.bilateral).c_str(), ratio(r.oursSwing).c_str(),
                           ratio(r.bilateralSwing).c_str());
    }
    return text;
}

std::string networkTable(const std::vector<NetworkRow> &rows)
{
    std::string text = "the same face alone (256 network) and beside a copy of itself (192 network):\n";
    text += cv::format("%-16s %5s %9s %9s %9s\n", "portrait", "level", "mean|dY|", "tex.alone", "tex.two");
    for (const NetworkRow &r : rows) {
        text += cv::format("%-16s %5d %9.3f %9.3f %9.3f\n", r.portrait.c_str(), r.level, r.meanDelta, r.textureAlone,
                           r.textureTwo);
    }
    return text;
}

std::string targetsTable(const std::vector<LevelRow> &rows, const std::vector<NoiseRow> &noise,
                         const std::vector<NetworkRow> &networks)
{
    using Check = std::function<bool(const LevelRow &, std::string *)>;
    // Of the levels the benchmark runs, this picks 81, 90, 95 and 100; 80 is left out.
    const std::function<bool(const LevelRow &)> strong = [](const LevelRow &r) { return r.level >= 81; };
    // The level is captured by value, because the returned function outlives this call; a
    // reference would dangle. The same holds for the two helpers below.
    const auto at = [](int level) { return std::function<bool(const LevelRow &)>([level](const LevelRow &r) { return r.level == level; }); };
    const auto softens = [](double texture, double edges) {
        return Check([=](const LevelRow &r, std::string *why) {
            *why = cv::format("%.3f/%.3f", r.ours.textureKept, r.ours.edgesKept);
            // Both limits must hold, as either is easy to reach alone: blurring everything lowers
            // the texture and doing nothing keeps the edges. With limits 0.50 and 0.90, a row at
            // 0.480/0.930 meets the target and one at 0.480/0.880 misses it.
            return r.ours.textureKept <= texture && r.ours.edgesKept >= edges;
        });
    };
    // The two calls with small true and false split the rows of a level without overlap. A
    // portrait enlarged to a 200-pixel face falls on the small side of the 210 limit, one of 300
    // on the other.
    const auto sized = [](int level, bool small) {
        return std::function<bool(const LevelRow &)>(
            [=](const LevelRow &r) { return r.level == level && (r.faceWidth <= kSmallFace) == small; });
    };
    std::string text = "targets:\n";
    text += targetLine("soften 95, faces to 200 px: texture <= 0.50, edges >= 0.90", rows, sized(95, true), softens(0.50, 0.90));
    text += targetLine("soften 95, larger faces: texture <= 0.60, edges >= 0.90", rows, sized(95, false), softens(0.60, 0.90));
    text += targetLine("soften 60: texture kept <= 0.75 with edges kept >= 0.95", rows, at(60), softens(0.75, 0.95));
    text += targetLine("soften 0: texture kept 0.98 to 1.02", rows, at(0), Check([](const LevelRow &r, std::string *why) {
                           *why = cv::format("%.3f", r.ours.textureKept);
                           return r.ours.textureKept >= 0.98 && r.ours.textureKept <= 1.02;
                       }));
    text += targetLine("skin luma shift within +/-1 at every level", rows,
                       std::function<bool(const LevelRow &)>([](const LevelRow &) { return true; }),
                       Check([](const LevelRow &r, std::string *why) {
                           *why = cv::format("%+.2f", r.ours.skinShift);
                           // The shift is signed, so the absolute value catches brightening and
                           // darkening alike.
                           return std::abs(r.ours.skinShift) <= 1.0;
                       }));
    // Stricter than the mean over the whole skin, where a brighter forehead and darker cheeks
    // could cancel out; patchShift holds the worst single patch.
    text += targetLine("81-100: cheek and forehead luma within +/-1", rows, strong, Check([](const LevelRow &r, std::string *why) {
                           *why = cv::format("%+.2f", r.ours.patchShift);
                           return std::abs(r.ours.patchShift) <= 1.0;
                       }));
    text += targetLine("81-100: rim at most 1 level", rows, strong, Check([](const LevelRow &r, std::string *why) {
                           *why = cv::format("%.2f", r.ours.rim);
                           return r.ours.rim <= 1.0;
                       }));
    text += targetLine("81-100: at most 2% outside the faces move by 2 or more", rows, strong,
                       Check([](const LevelRow &r, std::string *why) {
                           *why = cv::format("%.1f%%", 100 * r.ours.outsideMoved);
                           // The limit is a fraction while the miss is printed in percent: 0.035
                           // fails and shows as 3.5%.
                           return r.ours.outsideMoved <= 0.02;
                       }));
    std::vector<std::pair<LevelRow, LevelRow>> steps;  // (80, 81) of each portrait
    for (const LevelRow &a : rows) {
        for (const LevelRow &b : rows) {
            // Paired by name, so a portrait and its two-face version, whose name ends in +1, are
            // each compared with themselves.
            if (a.portrait == b.portrait && a.level == 80 && b.level == 81) steps.emplace_back(a, b);
        }
    }
    std::vector<LevelRow> jumps;
    for (const auto &[a, b] : steps) {
        LevelRow r = b;
        // The row of level 81 is reused with the fall in place of the edges kept, so that
        // targetLine can take it unchanged. Edges of 0.960 at 80 and 0.945 at 81 give 0.015, which
        // meets the target; edges that rise give a negative fall and meet it too.
        r.ours.edgesKept = a.ours.edgesKept - b.ours.edgesKept;
        jumps.push_back(r);
    }
    text += targetLine("80 to 81: edges fall by at most 0.02", jumps, at(81), Check([](const LevelRow &r, std::string *why) {
                           *why = cv::format("%.3f", r.ours.edgesKept);
                           return r.ours.edgesKept <= 0.02;
                       }));
    for (const bool guided : {true, false}) {
        text += targetLine(std::string("edges ahead of the ") + (guided ? "guided" : "bilateral") + " filter at our texture (30-100)",
                           rows,
                           std::function<bool(const LevelRow &)>([guided](const LevelRow &r) {
                               // Rows without a match have no figures to compare with, and level 0
                               // is left out of this comparison.
                               return r.level > 0 && (guided ? r.guided : r.bilateral).matched;
                           }),
                           Check([guided](const LevelRow &r, std::string *why) {
                               const double theirs = (guided ? r.guided : r.bilateral).measures.edgesKept;
                               *why = cv::format("%.3f<=%.3f", r.ours.edgesKept, theirs);
                               // Strictly greater, so equal edges are a miss, which is why the
                               // text of a miss reads <=.
                               return r.ours.edgesKept > theirs;
                           }));
    }
    using NoiseCheck = std::function<bool(const NoiseRow &, std::string *)>;
    const auto noiseAt = [](int level) { return std::function<bool(const NoiseRow &)>([level](const NoiseRow &r) { return r.level == level; }); };
    text += targetLine("soften 0: temporal noise at most 1.02 x the input's", noise, noiseAt(0),
                       NoiseCheck([](const NoiseRow &r, std::string *why) {
                           *why = cv::format("%.3f", r.ours);
                           return r.ours <= 1.02;
                       }));
    text += targetLine("soften 95: temporal noise at most the bilateral's", noise, noiseAt(95),
                       NoiseCheck([](const NoiseRow &r, std::string *why) {
                           *why = cv::format("%.3f>%s", r.ours, ratio(r.bilateral).c_str());
                           // Written as a negation for the sake of NaN: any comparison with NaN is
                           // false, so a bilateral figure that is missing does not count as a
                           // miss, whereas ours <= bilateral would make it one.
                           return !(r.ours > r.bilateral);
                       }));
    text += targetLine("soften 95: brightness swing at most 1.2 x the input's", noise, noiseAt(95),
                       NoiseCheck([](const NoiseRow &r, std::string *why) {
                           *why = cv::format("%.2f", r.oursSwing);
                           // The swing is about the skin's mean luma from frame to frame, seen as
                           // flicker, which the per-pixel noise above does not single out.
                           return r.oursSwing <= 1.2;
                       }));
    using NetworkCheck = std::function<bool(const NetworkRow &, std::string *)>;
    // Each network row already holds both runs of one portrait at one level, so no row needs to be
    // filtered out.
    const std::function<bool(const NetworkRow &)> everyNetworkRow = [](const NetworkRow &) { return true; };
    text += targetLine("one face or two: mean |dY| at most 0.5", networks, everyNetworkRow,
                       NetworkCheck([](const NetworkRow &r, std::string *why) {
                           *why = cv::format("%.2f", r.meanDelta);
                           return r.meanDelta <= 0.5;
                       }));
    text += targetLine("one face or two: texture kept within +/-0.03", networks, everyNetworkRow,
                       NetworkCheck([](const NetworkRow &r, std::string *why) {
                           *why = cv::format("%+.3f", r.textureTwo - r.textureAlone);
                           // Either direction counts: 0.550 alone and 0.575 with two faces differ
                           // by +0.025 and pass, while 0.510 with two would give -0.040 and miss.
                           return std::abs(r.textureTwo - r.textureAlone) <= 0.03;
                       }));
    return text;
}

}  // namespace quality
