// Faces followed from frame to frame: a face detector runs on the first frame, then every
// few frames (and on every frame while a face is new or lost), the landmarks are fitted on every frame inside a box
// that follows the previous frame's points, and every point is smoothed by a one-euro
// filter. A new face is shown only after it has been detected on several frames in a row,
// so a false face that the detector finds now and then never appears; a face that is no
// longer found fades out over a few frames instead of vanishing at once.
#pragma once

#include <array>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "one_euro.h"
#include "outline_mapping.h"

namespace glimra_tracking {

using glimra_demo::Landmarks68;

// What finds faces and their landmarks on a grey picture.
class FaceSource {
public:
    virtual ~FaceSource() = default;
    // The boxes of the faces found, in the picture's pixels.
    virtual std::vector<cv::Rect2f> detect(const cv::Mat &grey) = 0;
    // The 68 landmarks of the face inside `box`.
    virtual Landmarks68 fit(const cv::Mat &grey, const cv::Rect2f &box) = 0;
};

struct TrackerConfig {
    int detectEvery = 8;        // frames from one detection to the next while no face is new or lost
    int searchEvery = 8;        // the same while no face is followed
    int confirmDetections = 3;  // detections on consecutive frames before a new face is shown
    int missesToLose = 2;       // detections in a row that miss a shown face before it fades out
    int fadeFrames = 6;         // frames of the fade in of a new face and of the fade out of a lost one
    int maxFaces = 3;
    double frameSeconds = 1.0 / 30;  // the time step when update() is given none
    // Tuned on a still portrait with sensor noise (glimra-track-bench): 0.3 Hz keeps the
    // whole-pixel outline within about 0.2 px RMS; beta lets a moving face through.
    OneEuroParams filter{0.3, 0.01, 1.0};
};

enum class TrackState { kNew, kShown, kLost };

struct Track {
    int id = 0;
    TrackState state = TrackState::kNew;
    int detections = 0;   // consecutive frames detected while new
    int misses = 0;       // consecutive detections that missed it while shown
    double weight = 0;    // how much of the retouch it gets: 0 while new, fades to 1 and back to 0
    Landmarks68 points{}; // smoothed landmarks
    cv::Rect2f box;       // the box the landmarks are fitted in, in the detector's framing
    // The box relative to the landmarks' bounds (x, y offsets and width, height factors),
    // taken when the face was first detected.
    cv::Vec4f framing;
    std::array<PointFilter, glimra_demo::kDlibPoints> filters;
};

class FaceTracker {
public:
    FaceTracker(FaceSource &source, const TrackerConfig &config);

    // Follows the faces into the next frame, `seconds` after the previous one (0: the
    // configured frame time), with the detector run on this frame when it is due. Returns
    // true when it ran. The same as follow(), detect() when detectionDue(), finishFrame().
    bool update(const cv::Mat &grey, double seconds = 0);

    // The steps of update() for a host whose detector runs on a thread of its own: fit the
    // faces into the frame; take the detector's boxes (found on this or an earlier frame)
    // when they are ready; end the frame.
    void follow(const cv::Mat &grey, double seconds = 0);
    void detected(const cv::Mat &grey, const std::vector<cv::Rect2f> &boxes);
    void finishFrame();
    // True when the detector should look at the next frame it can: a face is new or lost,
    // or detectEvery frames passed since its last boxes (searchEvery while no face is followed).
    bool detectionDue() const;
    // Forgets every face, as at the start: the next frame is searched (after a seek or a
    // flush, when the next frame need not follow the last one).
    void reset();

    const std::vector<Track> &tracks() const { return tracks_; }
    // The faces with a weight above 0, largest first, at most maxFaces.
    std::vector<const Track *> shown() const;

private:
    void startTrack(const cv::Mat &grey, const cv::Rect2f &box);

    FaceSource &source_;
    TrackerConfig config_;
    std::vector<Track> tracks_;
    int sinceDetection_ = 1 << 20;  // the first frame is searched
    int nextId_ = 1;
    bool lostSinceDetection_ = false;
    bool detectedThisFrame_ = false;
};

// The bounds of a set of landmarks.
cv::Rect2f landmarkBounds(const Landmarks68 &points);

// Intersection over union of two boxes.
float overlap(const cv::Rect2f &a, const cv::Rect2f &b);

}  // namespace glimra_tracking
