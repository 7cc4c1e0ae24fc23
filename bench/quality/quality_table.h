// The benchmark's table: one row per portrait and soften level (our measures, then each
// classical filter at the texture we keep), then the temporal-noise rows and the quality
// targets; as text for the terminal and the table file.
#pragma once

#include <string>
#include <vector>

#include "measures.h"

namespace quality {

// A classical filter at the strength where its texture kept equals ours.
struct MatchedFilter {
    bool matched = false;   // false: no strength of the filter keeps as little texture
    double strength = 0;    // guided: sqrt(eps) in luma levels; bilateral: sigmaColor
    FaceMeasures measures;
};

struct LevelRow {
    std::string portrait;
    int level = 0;
    FaceMeasures ours;
    MatchedFilter guided, bilateral;
};

struct NoiseRow {
    std::string portrait;
    int level = 0;
    double ours = 0, guided = 0, bilateral = 0;  // temporal deviation on the skin, output / input;
                                                 // NaN where the filter did not match our texture
};

std::string levelTable(const std::vector<LevelRow> &rows);
std::string noiseTable(const std::vector<NoiseRow> &rows, int frames, double sigma);

// Each quality target with the rows that meet it and those that miss it.
std::string targetsTable(const std::vector<LevelRow> &rows);

}  // namespace quality
