#include "detector_thread.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace glimra_tracking {
namespace {

// A detector that waits for the test's word, then finds one box whose left edge is the
// picture's first pixel.
class GatedSource : public FaceSource {
public:
    std::vector<cv::Rect2f> detect(const cv::Mat &grey) override
    {
        ++calls;
        gate.get_future().wait();
        gate = std::promise<void>();
        return {cv::Rect2f(grey.at<uint8_t>(0, 0), 0, 10, 10)};
    }
    Landmarks68 fit(const cv::Mat &, const cv::Rect2f &) override { return {}; }

    std::promise<void> gate;
    std::atomic<int> calls{0};
};

bool takeWithin(DetectorThread &thread, std::vector<cv::Rect2f> *boxes)
{
    for (int i = 0; i < 2000; ++i) {
        if (thread.take(boxes)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(DetectorThread, BoxesComeOnALaterTakeFromACopyOfTheFrame)
{
    GatedSource source;
    DetectorThread thread(source);
    std::vector<cv::Rect2f> boxes;
    EXPECT_FALSE(thread.take(&boxes)) << "nothing started";

    cv::Mat frame(4, 4, CV_8UC1, cv::Scalar(7));
    thread.start(frame);
    frame.setTo(99);          // the host reuses its frame at once
    thread.start(frame);      // ignored: the detector is busy
    EXPECT_FALSE(thread.take(&boxes)) << "the detector has not finished";
    source.gate.set_value();
    ASSERT_TRUE(takeWithin(thread, &boxes));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].x, 7.0f) << "the detector saw the frame as it was at start()";
    EXPECT_EQ(source.calls.load(), 1);
    EXPECT_FALSE(thread.take(&boxes)) << "the boxes are given once";

    thread.start(frame);
    source.gate.set_value();
    ASSERT_TRUE(takeWithin(thread, &boxes));
    EXPECT_EQ(boxes[0].x, 99.0f);
}

TEST(DetectorThread, StopsWhileTheDetectorIsIdleOrBusy)
{
    GatedSource idle;
    { DetectorThread thread(idle); }
    EXPECT_EQ(idle.calls.load(), 0);

    GatedSource busy;
    std::thread release;
    {
        DetectorThread thread(busy);
        thread.start(cv::Mat(2, 2, CV_8UC1, cv::Scalar(1)));
        while (busy.calls.load() == 0) std::this_thread::yield();  // the detector is at work
        release = std::thread([&busy] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            busy.gate.set_value();
        });
    }  // the destructor waits for the detector to finish
    release.join();
    EXPECT_EQ(busy.calls.load(), 1);
}

}  // namespace
}  // namespace glimra_tracking
