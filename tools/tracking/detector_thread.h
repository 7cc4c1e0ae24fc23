// A face detector on a thread of its own, so that a frame never waits for it: start() hands
// it a copy of a frame when it is idle, and take() gives its boxes on a later frame. The
// thread is made by the first start(), so it takes the scheduling of the host's frame
// thread (a camera host may run that at real-time priority, which would otherwise starve
// the detector whenever the machine is busy).
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "face_tracker.h"

namespace glimra_tracking {

class DetectorThread {
public:
    // `source`'s detect() runs on the thread only, from the first start() on. start() and
    // take() are called from one thread.
    explicit DetectorThread(FaceSource &source);
    ~DetectorThread();
    DetectorThread(const DetectorThread &) = delete;
    DetectorThread &operator=(const DetectorThread &) = delete;

    // Starts the detector on a copy of `grey`; does nothing from one start() until take()
    // has given its boxes.
    void start(const cv::Mat &grey);
    // The boxes of the last start() once the detector is done with it.
    bool take(std::vector<cv::Rect2f> *boxes);

private:
    void run();

    FaceSource &source_;
    std::mutex mutex_;
    std::condition_variable wake_;
    cv::Mat picture_;
    std::vector<cv::Rect2f> boxes_;
    bool started_ = false, done_ = false, stopping_ = false;
    std::thread thread_;
};

}  // namespace glimra_tracking
