/*
 * Makes a classical filter comparable with ours by bisecting its strength until it keeps the
 * target share of texture, then measuring the face at that strength. Every trial filters the whole
 * frame into the caller's output.
 */
#include "matched_texture.h"

#include <cmath>

#include "measures.h"

namespace quality {

namespace {

constexpr double kWeakest = 0.25, kStrongest = 1024;
constexpr int kSteps = 16;
constexpr double kTolerance = 0.01;

}  // namespace

MatchedFilter matchTexture(const ClassicalRetouch &retouch, const glimra_demo::YuvFrame &in, const FaceGeometry &g,
                           double targetTexture, glimra_demo::YuvFrame *out)
{
    const double before = texture(lumaOf(in), g.patchMask);
    const auto kept = [&](double strength) {
        retouch.run(in, strength, out);
        return texture(lumaOf(*out), g.patchMask) / before;
    };
    // Texture kept falls as the strength grows.
    double low = std::log(kWeakest), high = std::log(kStrongest);
    // The first trial is sqrt(0.25 * 1024) = 16. Sixteen halvings narrow the range to a ratio of
    // about 1.00013.
    for (int step = 0; step < kSteps; ++step) {
        const double middle = 0.5 * (low + high);
        (kept(std::exp(middle)) > targetTexture ? low : high) = middle;
    }
    MatchedFilter result;
    result.strength = std::exp(0.5 * (low + high));
    // The output still holds the last trial, so the final strength needs a run of its own.
    retouch.run(in, result.strength, out);
    result.measures = measureFace(lumaOf(in), lumaOf(*out), g);
    result.matched = std::abs(result.measures.textureKept - targetTexture) <= kTolerance;
    return result;
}

}  // namespace quality
