#include "live_faces.h"

namespace glimra_tracking {

LiveFaces::LiveFaces(const LiveConfig &config)
    : source_(finder_, config.detectWidth, config.minScore), tracker_(source_, config.tracker)
{
}

bool LiveFaces::load(const std::string &landmarkModel, std::string *error) { return finder_.load(landmarkModel, error); }

bool LiveFaces::track(const Image &frame, double seconds)
{
    const cv::Mat luma(frame.height, frame.width, CV_8UC1, frame.data[0], static_cast<size_t>(frame.stride[0]));
    const bool detected = tracker_.update(luma, seconds);
    records_.build(tracker_.shown(), frame.width, frame.height, &faces_, &weights_);
    return detected;
}

}  // namespace glimra_tracking
