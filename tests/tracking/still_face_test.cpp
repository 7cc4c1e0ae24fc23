// The tracker with dlib on the sample portrait held still under fresh sensor-like noise in
// every frame, with the detector in line and on its own thread: the face is shown from its
// third detection on without a break, and the outline
// handed to the library holds still where the detector and landmarks run afresh on every
// frame make it jitter.
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "mat_image.h"
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "live_faces.h"

namespace glimra_tracking {
namespace {

using Outline = std::vector<cv::Point2d>;

// Root mean square distance of each point from its mean position over the frames.
double jitter(const std::vector<Outline> &frames)
{
    const size_t n = frames.at(0).size();
    std::vector<cv::Point2d> mean(n);
    for (const Outline &f : frames) {
        for (size_t i = 0; i < n; ++i) mean[i] += f[i] / static_cast<double>(frames.size());
    }
    double sum = 0;
    for (const Outline &f : frames) {
        for (size_t i = 0; i < n; ++i) sum += (f[i] - mean[i]).dot(f[i] - mean[i]);
    }
    return std::sqrt(sum / static_cast<double>(frames.size() * n));
}

class StillFace : public ::testing::TestWithParam<bool> {};

TEST_P(StillFace, TrackedOutlineHoldsStillUnderSensorNoise)
{
    const bool background = GetParam();
    cv::Mat still = cv::imread(GLIMRA_SAMPLE, cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(still.empty());
    LiveConfig config;
    config.detectInBackground = background;
    LiveFaces live(config);
    glimra_demo::FaceFinder finder;
    std::string error;
    ASSERT_TRUE(live.load(glimra_demo::kDefaultLandmarkModel, &error)) << error;
    ASSERT_TRUE(finder.load(glimra_demo::kDefaultLandmarkModel, &error)) << error;

    cv::RNG random(2024);
    cv::Mat noise(still.size(), CV_32F), noisy;
    std::vector<Outline> tracked, afresh;
    // 60 frames measured from the 28th after the face is first shown, which must be by frame
    // 150 (a busy machine may keep the detector's thread waiting).
    constexpr int kMeasured = 60, kSettle = 28, kLatestShown = 150;
    int shownFrom = -1;
    // A camera's pace, 25 frames a second, for the detector on its own thread.
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; static_cast<int>(tracked.size()) < kMeasured; ++f) {
        if (background) std::this_thread::sleep_until(start + std::chrono::milliseconds(40 * f));
        random.fill(noise, cv::RNG::NORMAL, 0, 6);
        cv::Mat sum;
        still.convertTo(sum, CV_32F);
        sum += noise;
        sum.convertTo(noisy, CV_8U);
        live.track(glimra_demo::imageOnMat(noisy, kZEImageFormat_NV21));  // the tracker reads the luma only
        // Shown from the third detection on: frame 2 when the detector runs in line, a few
        // frames later from its own thread; then without a break.
        if (!background || f < 2 || shownFrom >= 0) {
            ASSERT_EQ(live.faces().count(), f < 2 ? 0 : 1) << "frame " << f;
        }
        if (shownFrom < 0 && live.faces().count() > 0) shownFrom = f;
        ASSERT_TRUE(shownFrom >= 0 || f < kLatestShown) << "no face by frame " << f;
        if (shownFrom < 0 || f < shownFrom + kSettle) continue;

        Outline given;
        for (size_t i = 0; i + 1 < live.faces().points.size(); i += 2) {
            given.emplace_back(live.faces().points[i], live.faces().points[i + 1]);
        }
        tracked.push_back(given);
        const std::vector<cv::Rect> boxes = glimra_demo::chooseFaces(finder.detect(noisy, 0), 1);
        ASSERT_EQ(boxes.size(), 1u);
        Outline fresh;
        for (const cv::Point2f &q : glimra_demo::outlineFromLandmarks(finder.fit(noisy, boxes[0]))) {
            fresh.emplace_back(std::lround(q.x), std::lround(q.y));
        }
        afresh.push_back(fresh);
    }
    const double steady = jitter(tracked), raw = jitter(afresh);
    EXPECT_LT(steady, 0.25) << "detector on every frame: " << raw;
    EXPECT_LT(steady, 0.5 * raw);
}

INSTANTIATE_TEST_SUITE_P(Detector, StillFace, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "OwnThread" : "InLine"; });

}  // namespace
}  // namespace glimra_tracking
