// glimra-track-bench: the host's tracking work per 1280 x 720 frame and the landmark jitter
// on a still face with fresh sensor-like noise in every frame, with the tracker and with the
// detector and landmarks run afresh on every frame.
//
//   glimra-track-bench [PICTURE] [--frames N] [--noise SIGMA]... [--min-cutoff HZ] [--beta B]
//
// The picture (default the demo's portrait) is enlarged to 720 rows and centred in a
// 1280 x 720 grey frame; every frame adds new Gaussian noise of SIGMA levels to its luma.
// Jitter: each point's distance from its own mean position over the frames after the
// first 30, as a root mean square over points and frames; for the tracker both of the
// smoothed points and of the whole-pixel outline handed to the library.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "live_faces.h"
#include "mat_image.h"

using namespace glimra_tracking;

namespace {

constexpr int kSettle = 30;

cv::Mat stillFrame(const std::string &path)
{
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (bgr.empty()) return {};
    cv::Mat grey, big;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::resize(grey, big, cv::Size(grey.cols * 720 / grey.rows, 720), 0, 0, cv::INTER_CUBIC);
    cv::Mat frame(720, 1280, CV_8UC1, cv::Scalar(128));
    big.copyTo(frame(cv::Rect((1280 - big.cols) / 2, 0, big.cols, 720)));
    return frame;
}

// Root mean square distance of each point from its mean over the frames.
double jitter(const std::vector<std::vector<cv::Point2d>> &frames)
{
    if (frames.size() < 2) return NAN;
    const size_t n = frames[0].size();
    std::vector<cv::Point2d> mean(n);
    for (const auto &f : frames) {
        for (size_t i = 0; i < n; ++i) mean[i] += f[i] / static_cast<double>(frames.size());
    }
    double sum = 0;
    for (const auto &f : frames) {
        for (size_t i = 0; i < n; ++i) sum += (f[i] - mean[i]).dot(f[i] - mean[i]);
    }
    return std::sqrt(sum / static_cast<double>(frames.size() * n));
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * v.size())) - 1)];
}

void run(const cv::Mat &still, double sigma, int frames, const LiveConfig &config)
{
    LiveFaces live(config);
    std::string error;
    if (!live.load(glimra_demo::kDefaultLandmarkModel, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return;
    }
    glimra_demo::FaceFinder finder;
    finder.load(glimra_demo::kDefaultLandmarkModel, &error);
    cv::RNG rng(12345);
    cv::Mat noisy(still.size(), CV_8UC1), noise(still.size(), CV_32F);
    std::vector<std::vector<cv::Point2d>> smoothed, given, raw;
    std::vector<double> ms;
    for (int f = 0; f < frames; ++f) {
        rng.fill(noise, cv::RNG::NORMAL, 0, sigma);
        cv::Mat sum;
        still.convertTo(sum, CV_32F);
        sum += noise;
        sum.convertTo(noisy, CV_8U);
        const Image image = glimra_demo::imageOnMat(noisy, kZEImageFormat_NV12);  // luma only: what track() reads
        const auto start = std::chrono::steady_clock::now();
        live.track(image);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());

        const std::vector<cv::Rect> boxes = glimra_demo::chooseFaces(finder.detect(noisy, 0), 1);
        if (f < kSettle) continue;
        if (!boxes.empty()) {
            std::vector<cv::Point2d> outline;
            for (const cv::Point2f &q : glimra_demo::outlineFromLandmarks(finder.fit(noisy, boxes[0]))) {
                outline.emplace_back(std::lround(q.x), std::lround(q.y));
            }
            raw.push_back(outline);
        }
        const auto shown = live.tracker().shown();
        if (!shown.empty()) {
            smoothed.emplace_back(shown[0]->points.begin(), shown[0]->points.end());
            std::vector<cv::Point2d> ints;
            const auto &p = live.faces().points;
            for (size_t i = 0; i < glimra_demo::kOutlinePoints; ++i) ints.emplace_back(p[2 * i], p[2 * i + 1]);
            given.push_back(ints);
        }
    }
    std::printf("noise %.1f: tracking median %.2f ms, p95 %.2f ms, max %.2f ms over %d frames; outline jitter RMS: "
                "tracked %.3f px (smoothed points %.3f px, %zu frames), detector on every frame %.3f px (%zu frames)\n",
                sigma, percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 1.0), frames, jitter(given),
                jitter(smoothed), given.size(), jitter(raw), raw.size());
}

}  // namespace

int main(int argc, char **argv)
{
    std::string picture = GLIMRA_TRACK_BENCH_SAMPLE;
    int frames = 60;
    std::vector<double> sigmas;
    LiveConfig config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) frames = std::atoi(argv[++i]);
        else if (arg == "--noise" && i + 1 < argc) sigmas.push_back(std::atof(argv[++i]));
        else if (arg == "--min-cutoff" && i + 1 < argc) config.tracker.filter.minCutoff = std::atof(argv[++i]);
        else if (arg == "--beta" && i + 1 < argc) config.tracker.filter.beta = std::atof(argv[++i]);
        else picture = arg;
    }
    if (sigmas.empty()) sigmas = {3, 6};
    const cv::Mat still = stillFrame(picture);
    if (still.empty()) return std::fprintf(stderr, "cannot read %s\n", picture.c_str()), 1;
    for (double sigma : sigmas) run(still, sigma, frames, config);
    return 0;
}
