#include "face_tracker.h"

#include <gtest/gtest.h>

#include "scripted_source.h"

namespace glimra_tracking {
namespace {

using test::ScriptedSource;

const cv::Rect2f kFace(200, 100, 160, 160);

TrackerConfig config()
{
    TrackerConfig c;
    c.detectEvery = 8;
    c.confirmDetections = 3;
    c.missesToLose = 2;
    c.fadeFrames = 4;
    return c;
}

// Runs the tracker over the script; returns each frame's weight of the face (0 without one)
// and whether the detector ran.
struct Frames {
    std::vector<double> weight;
    std::vector<bool> detected;
    std::vector<int> id;
};

Frames play(ScriptedSource &source, FaceTracker &tracker, int frames)
{
    const cv::Mat grey(480, 640, CV_8UC1, cv::Scalar(0));
    Frames out;
    for (source.frame = 0; source.frame < frames; ++source.frame) {
        out.detected.push_back(tracker.update(grey));
        const auto shown = tracker.shown();
        out.weight.push_back(shown.empty() ? 0.0 : shown[0]->weight);
        out.id.push_back(shown.empty() ? 0 : shown[0]->id);
    }
    return out;
}

std::vector<std::vector<cv::Rect2f>> faceOn(const std::vector<int> &found)
{
    std::vector<std::vector<cv::Rect2f>> script;
    for (int f : found) script.push_back(f ? std::vector<cv::Rect2f>{kFace} : std::vector<cv::Rect2f>{});
    return script;
}

TEST(FaceTracker, NewFaceShownAfterConsecutiveDetectionsThenFadesIn)
{
    ScriptedSource source;
    source.script = faceOn(std::vector<int>(12, 1));
    FaceTracker tracker(source, config());
    const Frames f = play(source, tracker, 12);
    // Frames 0 and 1: detected, not yet shown; frame 2: the third detection, shown at 1/4.
    const std::vector<double> want = {0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1, 1, 1, 1};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(f.weight[i], want[i]) << "frame " << i;
    // The detector runs on every frame while the face is new, then every 8th frame.
    const std::vector<bool> ran = {true, true, true, false, false, false, false, false, false, false, true, false};
    EXPECT_EQ(f.detected, ran);
}

TEST(FaceTracker, ResetForgetsTheFacesAndSearchesTheNextFrame)
{
    // Shown from frame 2; after the reset (a seek) the same face is new again: searched at
    // once, shown only after three detections, under a new id.
    ScriptedSource source;
    source.script = faceOn(std::vector<int>(16, 1));
    FaceTracker tracker(source, config());
    const Frames before = play(source, tracker, 8);
    ASSERT_EQ(before.weight.back(), 1.0);
    tracker.reset();
    EXPECT_TRUE(tracker.tracks().empty());
    EXPECT_TRUE(tracker.detectionDue());
    const cv::Mat grey(480, 640, CV_8UC1, cv::Scalar(0));
    std::vector<double> weights;
    std::vector<bool> ran;
    for (source.frame = 8; source.frame < 12; ++source.frame) {
        ran.push_back(tracker.update(grey));
        const auto shown = tracker.shown();
        weights.push_back(shown.empty() ? 0.0 : shown[0]->weight);
        if (!shown.empty()) {
            EXPECT_NE(shown[0]->id, before.id.back());
        }
    }
    EXPECT_EQ(weights, (std::vector<double>{0, 0, 0.25, 0.5}));
    EXPECT_EQ(ran, (std::vector<bool>{true, true, true, false}));
}

TEST(FaceTracker, FaceFoundNowAndThenIsNeverShown)
{
    // A false face on clothing: found on some frames, never on three in a row.
    ScriptedSource source;
    source.script = faceOn({1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1});
    FaceTracker tracker(source, config());
    const Frames f = play(source, tracker, 16);
    for (size_t i = 0; i < f.weight.size(); ++i) EXPECT_EQ(f.weight[i], 0.0) << "frame " << i;
    // Frames 0-2 (new, then missed), 10 and 11: a dropped new face leaves the detector to its
    // usual 8 frames.
    EXPECT_EQ(source.detections, 5);
}

TEST(FaceTracker, LostFaceFadesOutAndIsDropped)
{
    // Found on frames 0-2 and at the detection of frame 10, then missed at frames 18 and 26.
    std::vector<int> found(40, 0);
    found[0] = found[1] = found[2] = found[10] = 1;
    ScriptedSource source;
    source.script = faceOn(found);
    FaceTracker tracker(source, config());
    const Frames f = play(source, tracker, 34);
    EXPECT_DOUBLE_EQ(f.weight[25], 1.0) << "one missed detection (frame 18) keeps the face";
    // The second miss, at frame 26, starts the fade; the detector looks on every frame of it.
    const std::vector<double> fade = {0.75, 0.5, 0.25, 0, 0};
    for (size_t i = 0; i < fade.size(); ++i) EXPECT_NEAR(f.weight[26 + i], fade[i], 1e-12) << "frame " << 26 + i;
    for (int i = 26; i < 30; ++i) EXPECT_TRUE(f.detected[static_cast<size_t>(i)]) << "frame " << i;
    EXPECT_TRUE(tracker.tracks().empty());
}

TEST(FaceTracker, LostFaceFoundAgainDuringItsFadeComesBack)
{
    std::vector<int> found(30, 0);
    found[0] = found[1] = found[2] = 1;   // shown from frame 2, full from frame 5
    found[12] = 1;                        // lost at the second miss (frame 10); found again at frame 12
    ScriptedSource source;
    source.script = faceOn(found);
    TrackerConfig c = config();
    c.missesToLose = 1;
    FaceTracker tracker(source, c);
    const Frames f = play(source, tracker, 16);
    EXPECT_DOUBLE_EQ(f.weight[10], 0.75);
    EXPECT_DOUBLE_EQ(f.weight[11], 0.5);
    EXPECT_DOUBLE_EQ(f.weight[12], 0.75) << "found again: it fades back in";
    EXPECT_DOUBLE_EQ(f.weight[13], 1.0);
    EXPECT_EQ(f.id[13], f.id[5]) << "the same face, not a new one";
}

TEST(FaceTracker, FitThatSlipsOffTheFaceLosesItAtOnce)
{
    ScriptedSource source;
    source.script = faceOn(std::vector<int>(8, 1));
    FaceTracker tracker(source, config());
    play(source, tracker, 8);
    ASSERT_EQ(tracker.shown().size(), 1u);
    // The landmarks jump by most of the face's size between two frames.
    source.shift = cv::Point2f(120, 0);
    source.script.assign(20, {});
    const cv::Mat grey(480, 640, CV_8UC1, cv::Scalar(0));
    const int before = source.detections;
    tracker.update(grey);
    ASSERT_EQ(tracker.tracks().size(), 1u);
    EXPECT_EQ(tracker.tracks()[0].state, TrackState::kLost);
    EXPECT_EQ(source.detections, before + 1) << "a lost face makes the detector look at once";
}

TEST(FaceTracker, LandmarksFollowAMovingFace)
{
    ScriptedSource source;
    source.script = faceOn(std::vector<int>(60, 1));
    TrackerConfig c = config();
    c.detectEvery = 1000;  // only the fit follows the face
    FaceTracker tracker(source, c);
    const cv::Mat grey(480, 640, CV_8UC1, cv::Scalar(0));
    for (source.frame = 0; source.frame < 5; ++source.frame) tracker.update(grey);
    // The face moves 3 px a frame to the right; the fitted box follows the smoothed points.
    const float start = tracker.tracks()[0].points[0].x;
    for (int i = 1; i <= 40; ++i) {
        source.shift = cv::Point2f(3.0f * i, 0);
        tracker.update(grey);
    }
    const Track &t = tracker.tracks()[0];
    EXPECT_EQ(t.state, TrackState::kShown);
    // 120 px moved; the one-euro filter lags a moving point by a few pixels at most.
    EXPECT_NEAR(t.points[0].x - start, 120.0f, 8.0f);
    EXPECT_NEAR(t.box.x, kFace.x + 120.0f, 10.0f);
}

TEST(FaceTracker, AtMostMaxFacesLargestFirst)
{
    ScriptedSource source;
    std::vector<cv::Rect2f> boxes;
    for (int i = 0; i < 5; ++i) boxes.emplace_back(10.0f + 120.0f * i, 50.0f, 60.0f + 10.0f * i, 60.0f + 10.0f * i);
    source.script.assign(6, boxes);
    FaceTracker tracker(source, config());
    const cv::Mat grey(480, 640, CV_8UC1, cv::Scalar(0));
    for (source.frame = 0; source.frame < 6; ++source.frame) tracker.update(grey);
    const auto shown = tracker.shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(tracker.tracks().size(), 3u);
    // The three largest boxes (the last three), largest first.
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(shown[i]->box.width, boxes[4 - i].width, 1.0f) << i;
}

}  // namespace
}  // namespace glimra_tracking
