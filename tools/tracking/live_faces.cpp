/*
 * Joins detector, tracker and record builder into one call per frame. Without a detector thread,
 * update() does the whole step; with one, track() runs the tracker's steps itself and feeds in
 * boxes found on an earlier frame. Either way the records are rebuilt from the faces then shown.
 */
#include "live_faces.h"

namespace glimra_tracking {

namespace {

TrackerConfig trackerConfig(const LiveConfig &config)
{
    TrackerConfig c = config.tracker;
    // With 1, detectionDue() holds on every frame without a face.
    if (config.detectInBackground) c.searchEvery = 1;
    return c;
}

}  // namespace

LiveFaces::LiveFaces(const LiveConfig &config)
    : source_(finder_, config.detectWidth, config.minScore), tracker_(source_, trackerConfig(config))
{
    if (config.detectInBackground) detector_ = std::make_unique<DetectorThread>(source_);
}

bool LiveFaces::load(const std::string &landmarkModel, std::string *error) { return finder_.load(landmarkModel, error); }

bool LiveFaces::track(const Image &frame, double seconds)
{
    // Wraps the frame's luma without copying it.
    const cv::Mat luma(frame.height, frame.width, CV_8UC1, frame.data[0], static_cast<size_t>(frame.stride[0]));
    bool detected = false;
    if (detector_ == nullptr) {
        detected = tracker_.update(luma, seconds);
    } else {
        tracker_.follow(luma, seconds);
        detected = detector_->take(&boxes_);
        if (detected) tracker_.detected(luma, boxes_);
        // Asked after detected() has reset the counter and take() has freed the detector, so a new
        // run can start on this same frame.
        if (tracker_.detectionDue()) detector_->start(luma);
        tracker_.finishFrame();
    }
    records_.build(tracker_.shown(), frame.width, frame.height, &faces_, &weights_);
    return detected;
}

void LiveFaces::reset()
{
    tracker_.reset();
    records_ = HostRecords();
    // Replacing the detector discards boxes of the old scene, which would otherwise start tracks
    // in the new one.
    if (detector_ != nullptr) detector_ = std::make_unique<DetectorThread>(source_);
}

}  // namespace glimra_tracking
