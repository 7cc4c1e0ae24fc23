/*
 * Runs a video or camera through the library with one thread reading and the calling thread
 * processing. readFrames stamps the frames and puts them into FrameQueue, which drops old ones
 * under load; the loop in runLive takes them out, has the faces tracked and the frame retouched,
 * writes it when an output is open and records the latency. The reader closes the queue at the end
 * of the source, which ends the loop once the queue is empty. The reader is joined before the
 * totals are printed.
 */
#include "live_mode.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <opencv2/videoio.hpp>

#include "glimra_session.h"
#include "live_faces.h"
#include "timings.h"
#include "yuv_frame.h"

namespace glimra_demo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kQueueFrames = 2;

// `at` is taken just before the frame enters the queue, so a latency measured from it includes the
// wait there.
struct Arrival {
    cv::Mat bgr;
    Clock::time_point at;
};

// The frames between the reader and the processing thread.
class FrameQueue {
public:
    // Adds a frame; when the queue is full the oldest one is dropped.
    void push(Arrival frame)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // push does not wait for room: with frames 4 and 5 queued, the arrival of frame 6 removes
        // 4 and leaves 5 and 6.
        if (frames_.size() == kQueueFrames) {
            frames_.pop_front();
            ++dropped_;
        }
        frames_.push_back(std::move(frame));
        ready_.notify_one();
    }
    void close()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        // Wakes a pop that is waiting on an empty queue; without it that thread would sleep on
        // after the last frame.
        ready_.notify_one();
    }
    // The oldest frame; false once the reader has closed the queue and it is empty.
    bool pop(Arrival *frame)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is tested before sleeping and after each wake-up, so a notify sent before
        // the wait began is not lost and a spurious wake-up does no harm.
        ready_.wait(lock, [this] { return closed_ || !frames_.empty(); });
        // An empty queue at this point means that it was closed. Frames left over at closing are
        // still handed out first.
        if (frames_.empty()) return false;
        *frame = std::move(frames_.front());
        frames_.pop_front();
        return true;
    }
    long dropped()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return dropped_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Arrival> frames_;
    bool closed_ = false;
    long dropped_ = 0;
};

// rfind with position 0 can match at the start alone, which makes it a prefix test.
bool isCamera(const std::string &input) { return input.rfind("/dev/video", 0) == 0; }

bool openSource(const std::string &input, cv::VideoCapture *capture)
{
    // The prefix "/dev/video" is 10 characters long, so "/dev/video2" opens camera 2. Without
    // digits after it std::stoi throws, and main reports the exception.
    if (isCamera(input)) return capture->open(std::stoi(input.substr(10)), cv::CAP_V4L2);
    return capture->open(input);
}

// Reads frames into the queue: a file at its frame rate, a camera as it delivers them.
void readFrames(cv::VideoCapture &capture, bool paced, double fps, long maxFrames, FrameQueue &queue, long *read)
{
    const Clock::time_point start = Clock::now();
    const auto period = std::chrono::duration<double>(1.0 / fps);
    cv::Mat bgr;
    for (long i = 0; (maxFrames == 0 || i < maxFrames) && capture.read(bgr); ++i) {
        // Deadlines count from the start and not from the previous frame, so small delays don't
        // add up: at 25 frames/s frame 50 is due 2 s after the start. A frame that is already late
        // goes on without a sleep.
        if (paced) std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * i));
        // A cv::Mat copy shares its pixels, and the next read may reuse the buffer of `bgr`; the
        // clone keeps queued frames independent.
        queue.push({bgr.clone(), Clock::now()});
        *read = i + 1;
    }
    queue.close();
}

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

std::string percentiles(std::vector<double> ms)
{
    if (ms.empty()) return "none";
    std::sort(ms.begin(), ms.end());
    // Nearest rank on the sorted values: with 11 of them p90 gives 0.9 * 10 + 0.5 = 9.5, cut to
    // index 9, the tenth smallest.
    const auto at = [&](double p) { return ms[std::min(ms.size() - 1, static_cast<size_t>(p * (ms.size() - 1) + 0.5))]; };
    return cv::format("p50 %.1f ms, p90 %.1f ms, p99 %.1f ms, max %.1f ms", at(0.5), at(0.9), at(0.99), ms.back());
}

}  // namespace

int runLive(const Options &options)
{
    cv::VideoCapture capture;
    if (!openSource(options.input, &capture)) {
        std::fprintf(stderr, "glimra-demo: error: cannot open %s as a video or a camera\n", options.input.c_str());
        return 1;
    }
    // Clearing the lowest bit makes the side even, 641 becoming 640, since NV12 and NV21 share one
    // chroma pair among 2x2 pixels.
    const int width = static_cast<int>(capture.get(cv::CAP_PROP_FRAME_WIDTH)) & ~1;
    const int height = static_cast<int>(capture.get(cv::CAP_PROP_FRAME_HEIGHT)) & ~1;
    const double fps = capture.get(cv::CAP_PROP_FPS) > 0 ? capture.get(cv::CAP_PROP_FPS) : 30.0;
    std::string error;
    glimra_tracking::LiveConfig config;
    config.tracker.frameSeconds = 1.0 / fps;
    config.minScore = options.minScore;
    config.detectInBackground = true;
    glimra_tracking::LiveFaces faces(config);
    GlimraSession session;
    if (width < 2 || height < 2) return std::fprintf(stderr, "glimra-demo: error: %s gives no frame size\n", options.input.c_str()), 1;
    if (!faces.load(options.landmarkModel, &error) || !session.open(options.settings, width, height, &error)) {
        std::fprintf(stderr, "glimra-demo: error: %s\n", error.c_str());
        return 1;
    }
    cv::VideoWriter writer;
    if (!options.output.empty() && !writer.open(options.output, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps, cv::Size(width, height))) {
        std::fprintf(stderr, "glimra-demo: error: cannot write the video %s\n", options.output.c_str());
        return 1;
    }

    FrameQueue queue;
    // Written by the reader thread without a lock, so it may be read here only after the join.
    long read = 0;
    std::thread reader(readFrames, std::ref(capture), !isCamera(options.input), fps, static_cast<long>(options.maxFrames),
                       std::ref(queue), &read);
    YuvFrame frame(width, height, options.settings.format);
    std::vector<double> latency;
    Timings tracking, process;
    long processed = 0, detections = 0, withFaces = 0;
    Arrival arrival;
    while (queue.pop(&arrival)) {
        // A frame smaller than the announced size is skipped and counts as neither processed nor
        // dropped.
        if (arrival.bgr.cols < width || arrival.bgr.rows < height) continue;
        frame.fromBgr(arrival.bgr(cv::Rect(0, 0, width, height)));
        const Clock::time_point trackStart = Clock::now();
        detections += faces.track(*frame.image()) ? 1 : 0;
        tracking.add(msSince(trackStart));
        // The order matters because process works in place: keep gets the frame before the library
        // changes it, mix gets the result.
        faces.keep(*frame.image());
        double ms = 0;
        if (session.process(frame.image(), &faces.faces(), &ms) != 0) {
            std::fprintf(stderr, "glimra-demo: error: zeltoGlimraProcess failed\n");
            break;
        }
        faces.mix(frame.image());
        process.add(ms);
        if (writer.isOpened()) writer.write(frame.toBgr());
        // Taken after the writer, so the latency includes the encoding when an output is named.
        latency.push_back(msSince(arrival.at));
        withFaces += faces.faces().count() > 0 ? 1 : 0;
        ++processed;
    }
    reader.join();
    std::printf("live: %s %dx%d at %.2f frames/s: %ld frames read, %ld processed, %ld dropped, %ld with faces; "
                "detector on %ld frames\n",
                options.input.c_str(), width, height, fps, read, processed, queue.dropped(), withFaces, detections);
    std::printf("live: latency %s; tracking %s; zeltoGlimraProcess %s\n", percentiles(latency).c_str(),
                tracking.text().c_str(), process.text().c_str());
    if (writer.isOpened()) std::printf("wrote %s\n", options.output.c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace glimra_demo
