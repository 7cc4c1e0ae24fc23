/*
 * Runs the detector in a loop on a second thread, with one picture in hand at a time. start() sets
 * started_, the thread sets done_, and take() clears both, which frees the slot for the next
 * picture. The mutex guards these flags, but is released during detection so that the frame thread
 * is not held up.
 */
#include "detector_thread.h"

namespace glimra_tracking {

DetectorThread::DetectorThread(FaceSource &source) : source_(source) {}

DetectorThread::~DetectorThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // A detection already running is finished first, so destruction can take that long.
    if (thread_.joinable()) thread_.join();
}

void DetectorThread::start(const cv::Mat &grey)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (started_) return;
        grey.copyTo(picture_);
        started_ = true;
        done_ = false;
    }
    if (!thread_.joinable()) thread_ = std::thread(&DetectorThread::run, this);
    wake_.notify_one();
}

bool DetectorThread::take(std::vector<cv::Rect2f> *boxes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_ || !done_) return false;
    boxes->swap(boxes_);
    started_ = done_ = false;
    return true;
}

void DetectorThread::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // The condition also covers a wake-up sent before the thread began to wait.
        wake_.wait(lock, [this] { return stopping_ || (started_ && !done_); });
        if (stopping_) return;
        // The picture and the boxes are the thread's until done_ is set.
        lock.unlock();
        std::vector<cv::Rect2f> found = source_.detect(picture_);
        lock.lock();
        boxes_ = std::move(found);
        done_ = true;
    }
}

}  // namespace glimra_tracking
