#include "one_euro.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace glimra_tracking {
namespace {

TEST(OneEuro, SmoothingFactorHandValues)
{
    // 1 / (1 + 1 / (2 pi fc dt))
    struct Case { double cutoff, dt, alpha; };
    for (const Case &c : {Case{1.0, 1.0 / 30, 0.173170720}, Case{0.3, 0.04, 0.070111910}, Case{1.0, 0.1, 0.385869545}}) {
        EXPECT_NEAR(smoothingFactor(c.cutoff, c.dt), c.alpha, 1e-8) << c.cutoff << " Hz, " << c.dt << " s";
    }
}

TEST(OneEuro, FilterHandValues)
{
    // minCutoff 1 Hz, beta 0.5, derivative cut-off 1 Hz, 0.1 s steps. Second sample by hand:
    // speed 0.385870 * 20 = 7.7174, cut-off 1 + 3.8587 Hz, factor 0.753260, value 1.506520.
    OneEuroFilter filter({1.0, 0.5, 1.0});
    const double in[] = {0, 2, 2, 5}, out[] = {0, 1.506515036, 1.867181950, 4.532963163};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(filter.filter(in[i], 0.1), out[i], 1e-8) << "sample " << i;
}

TEST(OneEuro, ConstantSignalPassesUnchanged)
{
    for (const OneEuroParams &p : {OneEuroParams{0.3, 0.01, 1.0}, OneEuroParams{5.0, 2.0, 0.5}}) {
        OneEuroFilter filter(p);
        for (int i = 0; i < 50; ++i) ASSERT_DOUBLE_EQ(filter.filter(123.25, 1.0 / 30), 123.25) << i;
    }
}

TEST(OneEuro, StillNoisySignalIsSteadied)
{
    // White noise of 1 through a first-order low-pass of factor a keeps sqrt(a / (2 - a))
    // of its deviation; the speed term may only raise that a little.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 1);
    OneEuroFilter filter({0.3, 0.01, 1.0});
    double sum = 0, sumSquares = 0;
    const int frames = 3000;
    for (int i = 0; i < frames + 100; ++i) {
        const double y = filter.filter(50 + noise(random), 1.0 / 30);
        if (i < 100) continue;
        sum += y;
        sumSquares += y * y;
    }
    const double mean = sum / frames, deviation = std::sqrt(sumSquares / frames - mean * mean);
    const double a = smoothingFactor(0.3, 1.0 / 30);
    EXPECT_NEAR(mean, 50, 0.1);
    EXPECT_LT(deviation, 1.5 * std::sqrt(a / (2 - a)));
    EXPECT_GT(deviation, 0.8 * std::sqrt(a / (2 - a)));
}

// Frames until the output of a step from 0 to 100 stays within 1 of it.
int framesToFollowStep(const OneEuroParams &params)
{
    OneEuroFilter filter(params);
    filter.filter(0, 1.0 / 30);
    for (int i = 1; i < 1000; ++i) {
        if (filter.filter(100, 1.0 / 30) > 99) return i;
    }
    return 1000;
}

TEST(OneEuro, FollowsAStepFasterWithSpeed)
{
    // Without the speed term the 0.3 Hz low-pass needs log(0.01) / log(1 - a) = 75.6, so 76 frames.
    EXPECT_EQ(framesToFollowStep({0.3, 0.0, 1.0}), 76);
    // With it the cut-off rises while the value moves: a few frames.
    EXPECT_LE(framesToFollowStep({0.3, 0.01, 1.0}), 12);
    EXPECT_LE(framesToFollowStep({0.3, 0.1, 1.0}), 5);
}

TEST(OneEuro, PointFilterIsTheScalarFilterAlongOneAxis)
{
    // Moving along x only, the plane speed is |dx/dt|: the same as the scalar filter of x.
    const OneEuroParams p{0.5, 0.05, 1.0};
    PointFilter point(p);
    OneEuroFilter scalar(p);
    for (int i = 0; i < 40; ++i) {
        double x = (i < 20 ? 0.0 : 30.0) + (i % 3), y = 7.0;
        point.filter(&x, &y, 1.0 / 25);
        EXPECT_DOUBLE_EQ(x, scalar.filter((i < 20 ? 0.0 : 30.0) + (i % 3), 1.0 / 25)) << i;
        EXPECT_DOUBLE_EQ(y, 7.0);
    }
}

TEST(OneEuro, PointFilterSharesOneCutoffForBothAxes)
{
    // A diagonal move of (3, 4) per step has the speed of a move of 5 along x.
    const OneEuroParams p{0.5, 0.05, 1.0};
    PointFilter diagonal(p);
    OneEuroFilter along(p);
    for (int i = 0; i < 20; ++i) {
        double x = 3.0 * i, y = 4.0 * i;
        diagonal.filter(&x, &y, 0.04);
        const double s = along.filter(5.0 * i, 0.04);
        EXPECT_NEAR(x, 0.6 * s, 1e-9) << i;
        EXPECT_NEAR(y, 0.8 * s, 1e-9) << i;
    }
}

}  // namespace
}  // namespace glimra_tracking
