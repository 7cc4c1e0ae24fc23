/*
 * Measures how much frame-to-frame noise each retouch passes on, by running them on the same noisy
 * frames and dividing the output's deviation by the input's. Each round makes one noisy frame from
 * the unchanged clean one, and every output's luma goes into its own accumulator before the next
 * filter overwrites the shared output frame. The ratios are taken after the last frame: 1 means
 * the noise passes unchanged, less means it is damped.
 */
#include "temporal_noise.h"

#include <cmath>
#include <limits>
#include <random>

#include <opencv2/imgproc.hpp>

#include "measures.h"
#include "our_retouch.h"
#include "temporal_deviation.h"

namespace quality {

namespace {

void addNoise(const glimra_demo::YuvFrame &clean, std::mt19937 *random, glimra_demo::YuvFrame *noisy)
{
    noisy->copyFrom(clean);
    std::normal_distribution<double> noise(0.0, kNoiseSigma);
    uint8_t *luma = noisy->image()->data[0];
    const size_t pixels = static_cast<size_t>(clean.width()) * clean.height();
    // saturate_cast rounds and holds the sum within 0 to 255: 254 + 3.2 gives 255.
    for (size_t i = 0; i < pixels; ++i) luma[i] = cv::saturate_cast<uint8_t>(luma[i] + noise(*random));
}

}  // namespace

NoiseRow temporalNoise(const Portrait &p, const FaceGeometry &g, int level, double guidedStrength, double bilateralStrength)
{
    const int width = p.bgr.cols, height = p.bgr.rows;
    glimra_demo::YuvFrame clean(width, height, kZEImageFormat_NV21), noisy(width, height, kZEImageFormat_NV21),
        out(width, height, kZEImageFormat_NV21);
    clean.fromBgr(p.bgr);
    OurRetouch ours(width, height, level, facesOf(p));
    const ClassicalRetouch guided(Filter::Guided, g), bilateral(Filter::Bilateral, g);
    TemporalDeviation input(g.skin), ourOutput(g.skin), guidedOutput(g.skin), bilateralOutput(g.skin);
    // The seed depends on the level alone, so a rerun draws the same noise.
    std::mt19937 random(20261221u + static_cast<unsigned>(level));
    for (int frame = 0; frame < kNoiseFrames; ++frame) {
        addNoise(clean, &random, &noisy);
        input.add(lumaOf(noisy));
        ours.run(noisy, &out);
        ourOutput.add(lumaOf(out));
        // A skipped filter leaves its accumulator without frames, and the NaN of meanOn and swing
        // then carries through the divisions below into the row.
        if (guidedStrength > 0) {
            guided.run(noisy, guidedStrength, &out);
            guidedOutput.add(lumaOf(out));
        }
        if (bilateralStrength > 0) {
            bilateral.run(noisy, bilateralStrength, &out);
            bilateralOutput.add(lumaOf(out));
        }
    }
    const double in = input.meanOn(g.skin);
    const double swing = input.swing();
    return {p.name,
            level,
            ourOutput.meanOn(g.skin) / in,
            guidedOutput.meanOn(g.skin) / in,
            bilateralOutput.meanOn(g.skin) / in,
            ourOutput.swing() / swing,
            bilateralOutput.swing() / swing};
}

}  // namespace quality
