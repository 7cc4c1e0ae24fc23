// Face tracking for a live host: dlib's detector and landmarks, the tracker, the library's
// records with steady whole-pixel values, and the fade of faces that appear or are lost.
// Per frame: track(), then keep(), the library's Process on the frame, then mix().
#pragma once

#include <string>
#include <vector>

#include <memory>

#include "detector_thread.h"
#include "dlib_face_source.h"
#include "face_fade.h"
#include "face_finder.h"
#include "face_tracker.h"
#include "host_faces.h"
#include "host_records.h"
#include "zelto_glimra.h"

namespace glimra_tracking {

struct LiveConfig {
    TrackerConfig tracker;
    int detectWidth = 640;  // the detector sees frames shrunk to this width at most
    double minScore = 0;    // detections scored at or below this are dropped
    // The detector on a thread of its own (its boxes reach the tracker a few frames later,
    // and no frame waits for it), looking for faces on every frame it can while none is
    // followed. Off: it runs on the frames it is due, in track().
    bool detectInBackground = false;
};

class LiveFaces {
public:
    explicit LiveFaces(const LiveConfig &config);

    // Loads dlib's 68-point landmark model; false with the reason in `error`.
    bool load(const std::string &landmarkModel, std::string *error);

    // Follows the faces into `frame` (NV12 or NV21; only its luma is read), `seconds`
    // after the previous frame (0: the configured frame time), and builds the records.
    // Returns true when the detector's boxes reached the tracker on this frame.
    bool track(const Image &frame, double seconds = 0);

    glimra_demo::HostFaces &faces() { return faces_; }
    const std::vector<double> &weights() const { return weights_; }
    const FaceTracker &tracker() const { return tracker_; }

    // Forgets the faces followed, and the boxes of a detection still running, as at the start.
    void reset();

    void keep(const Image &frame) { fade_.keep(frame, faces_, weights_); }
    void mix(Image *frame) const { fade_.mix(frame); }

private:
    glimra_demo::FaceFinder finder_;
    DlibFaceSource source_;
    FaceTracker tracker_;
    std::unique_ptr<DetectorThread> detector_;  // when detecting in the background
    std::vector<cv::Rect2f> boxes_;
    HostRecords records_;
    FaceFade fade_;
    glimra_demo::HostFaces faces_;
    std::vector<double> weights_;
};

}  // namespace glimra_tracking
