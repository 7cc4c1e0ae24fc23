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
    double faceWidth = 0;  // pixels between the jaw's ends
    FaceMeasures ours;
    MatchedFilter guided, bilateral;
};

struct NoiseRow {
    std::string portrait;
    int level = 0;
    double ours = 0, guided = 0, bilateral = 0;  // temporal deviation on the skin, output / input;
                                                 // NaN where the filter did not match our texture
    double oursSwing = 0, bilateralSwing = 0;    // swing of the skin's mean luma, output / input
};

// The same face retouched alone in the frame (the one-face network) and as one of two.
struct NetworkRow {
    std::string portrait;
    int level = 0;
    double meanDelta = 0;                   // mean |luma alone - luma of two| on the face skin
    double textureAlone = 0, textureTwo = 0;  // texture kept
};

std::string levelTable(const std::vector<LevelRow> &rows);
std::string noiseTable(const std::vector<NoiseRow> &rows, int frames, double sigma);
std::string networkTable(const std::vector<NetworkRow> &rows);

// Each quality target with the rows that meet it and those that miss it.
std::string targetsTable(const std::vector<LevelRow> &rows, const std::vector<NoiseRow> &noise,
                         const std::vector<NetworkRow> &networks);

}  // namespace quality
