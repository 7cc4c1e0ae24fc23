// Resizes, turns, integral image and box mean beside libyuv and OpenCV on the same buffers,
// at the sizes the library works with. After the run a table gives ours / peer per pair.
//
// OpenCV runs on one thread (cv::setNumThreads(1)) like our operations.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/integral.h"
#include "image/resize.h"

namespace {

// An NV12 picture with random bytes, its rows tightly packed.
struct Picture {
    // Luma takes w * h bytes and the interleaved chroma half as many: 256x256 gives 65536 + 32768
    // = 98304.
    std::vector<uint8_t> pixels;
    // Points into pixels, so a copied Picture would still refer to the original's bytes; the cases
    // share theirs through shared_ptr instead.
    Image image{};

    Picture(int w, int h) : pixels(static_cast<size_t>(w) * h * 3 / 2)
    {
        // The seed depends on the size alone, so every run times the same bytes.
        std::mt19937 rng(static_cast<unsigned>(w * 7919 + h));
        for (uint8_t &b : pixels) {
            b = static_cast<uint8_t>(rng());
        }
        image.format = kZEImageFormat_NV12;
        image.width = w;
        image.height = h;
        image.data[0] = pixels.data();
        image.data[1] = pixels.data() + static_cast<size_t>(w) * h;
        image.stride[0] = image.stride[1] = w;
    }
    uint8_t *y() { return image.data[0]; }
    uint8_t *uv() { return image.data[1]; }
    int w() const { return image.width; }
    int h() const { return image.height; }
    cv::Mat lumaMat() { return cv::Mat(h(), w(), CV_8UC1, y()); }
    // One two-channel element is a U, V pair, so w / 2 elements still fill a row of w bytes.
    cv::Mat chromaMat() { return cv::Mat(h() / 2, w() / 2, CV_8UC2, uv()); }
};

// Registers "<case>/ours" and "<case>/<peer>"; the table after the run pairs them.
struct Pair {
    std::string name, peer;
};
// Filled by addPair before the run and read by main after it, in the order of registration.
std::vector<Pair> gPairs;

// Both closures are copied into the registered benchmarks, which keeps their shared buffers alive
// until main runs them. A case with two peers calls this twice with one name, so its "/ours"
// benchmark is registered and timed twice.
void addPair(const std::string &name, const std::string &peer, std::function<void()> ours,
             std::function<void()> theirs)
{
    gPairs.push_back({name, peer});
    benchmark::RegisterBenchmark((name + "/ours").c_str(), [ours](benchmark::State &state) {
        for (auto _ : state) {
            ours();
            // Makes the compiler assume the written pixels are read, so it can't drop the work.
            benchmark::ClobberMemory();
        }
    });
    benchmark::RegisterBenchmark((name + "/" + peer).c_str(), [theirs](benchmark::State &state) {
        for (auto _ : state) {
            theirs();
            benchmark::ClobberMemory();
        }
    });
}

struct Size {
    int w, h;
};
std::string sizeText(Size a, Size b)
{
    return std::to_string(a.w) + "x" + std::to_string(a.h) + "->" + std::to_string(b.w) + "x" + std::to_string(b.h);
}

// At 1/8 scale 1080 becomes 135 and goes up to 144, 4000 becomes 500 and goes up to 512, and 3000
// becomes 375 and goes up to 384.
void addResizes()
{
    // Frames to 1/8 scale (sides rounded up to 16) and back, and a frame to a face input.
    const std::pair<Size, Size> sizes[] = {
        {{1920, 1080}, {240, 144}}, {{240, 144}, {1920, 1080}}, {{4000, 3000}, {512, 384}},
        {{512, 384}, {4000, 3000}}, {{1920, 1080}, {256, 256}},
    };
    for (const auto &[from, to] : sizes) {
        auto src = std::make_shared<Picture>(from.w, from.h);
        auto dst = std::make_shared<Picture>(to.w, to.h);
        const std::string text = sizeText(from, to);
        auto grey = [src, dst] { zelto::resizeGrey(&src->image, &dst->image, 0, dst->h()); };
        addPair("resizeGrey " + text, "libyuv ScalePlane", grey, [src, dst] {
            libyuv::ScalePlane(src->y(), src->w(), src->w(), src->h(), dst->y(), dst->w(), dst->w(), dst->h(),
                               libyuv::kFilterBilinear);
        });
        addPair("resizeGrey " + text, "cv::resize", grey, [src, dst] {
            // A header over dst's own bytes. Its size and type already match the result, so
            // cv::resize writes there and allocates nothing inside the timed loop.
            cv::Mat out = dst->lumaMat();
            cv::resize(src->lumaMat(), out, out.size(), 0, 0, cv::INTER_LINEAR);
        });
        auto yuv = [src, dst] { zelto::resizeYuv420(&src->image, &dst->image); };
        addPair("resizeYuv420 " + text, "libyuv NV12Scale", yuv, [src, dst] {
            libyuv::NV12Scale(src->y(), src->w(), src->uv(), src->w(), src->w(), src->h(), dst->y(), dst->w(),
                              dst->uv(), dst->w(), dst->w(), dst->h(), libyuv::kFilterBilinear);
        });
        addPair("resizeYuv420 " + text, "cv::resize Y+UV", yuv, [src, dst] {
            cv::Mat luma = dst->lumaMat(), chroma = dst->chromaMat();
            cv::resize(src->lumaMat(), luma, luma.size(), 0, 0, cv::INTER_LINEAR);
            cv::resize(src->chromaMat(), chroma, chroma.size(), 0, 0, cv::INTER_LINEAR);
        });
    }
}

// The picture is square, so a quarter turn keeps its shape and n can serve as width, height and
// stride alike. The lambdas read n without capturing it, which works only while it is a
// compile-time constant.
void addTurns()
{
    auto src = std::make_shared<Picture>(256, 256);
    auto dst = std::make_shared<Picture>(256, 256);
    const int n = 256;
    addPair("rotatePlaneQuarter 90 256x256", "libyuv RotatePlane90",
            [src, dst] { zelto::rotatePlaneQuarter(&dst->image, &src->image, 90); },
            [src, dst] { libyuv::RotatePlane90(src->y(), n, dst->y(), n, n, n); });
    // A turn by -90 degrees equals one by 270, hence this peer.
    addPair("rotatePlaneQuarter -90 256x256", "libyuv RotatePlane270",
            [src, dst] { zelto::rotatePlaneQuarter(&dst->image, &src->image, -90); },
            [src, dst] { libyuv::RotatePlane270(src->y(), n, dst->y(), n, n, n); });
    addPair("rotateYuv420 90 256x256", "libyuv RotatePlane90+RotatePlane_16",
            [src, dst] { zelto::rotateYuv420(&dst->image, &src->image, 90); },
            [src, dst] {
                libyuv::RotatePlane90(src->y(), n, dst->y(), n, n, n);
                // Each U, V pair moves as one 16-bit element, which keeps U before V after the
                // turn. Strides here count elements, not bytes: n / 2 = 128 elements are the 256
                // bytes of a chroma row.
                libyuv::RotatePlane_16(reinterpret_cast<const uint16_t *>(src->uv()), n / 2,
                                       reinterpret_cast<uint16_t *>(dst->uv()), n / 2, n / 2, n / 2,
                                       libyuv::kRotate90);
            });
    addPair("rotatePlaneHalf 256x256", "libyuv RotatePlane180",
            [src, dst] { zelto::rotatePlaneHalf(&dst->image, &src->image); },
            [src, dst] { libyuv::RotatePlane180(src->y(), n, dst->y(), n, n, n); });
}

void addBoxMeans()
{
    const int n = 256;
    auto src = std::make_shared<Picture>(n, n);
    // One row and one column more than the picture, 257 * 257 entries, the same shape as
    // cv::integral's result. The largest possible sum, 256 * 256 * 255 = 16711680, fits an
    // int32_t.
    auto integral = std::make_shared<std::vector<int32_t>>((n + 1) * (n + 1));
    auto integralMat = std::make_shared<cv::Mat>(n + 1, n + 1, CV_32S);
    auto out = std::make_shared<std::vector<uint8_t>>(n * n);
    auto outMat = std::make_shared<cv::Mat>(n, n, CV_8UC1);
    addPair("buildIntegral 256x256", "cv::integral",
            [=] { zelto::buildIntegral(src->y(), n, n, integral->data(), n + 1); },
            [=] { cv::integral(src->lumaMat(), *integralMat, CV_32S); });
    // The boxMean cases below only read this table, so it has to be filled before the run; if a
    // filter left out the buildIntegral cases, they would otherwise work on zeros.
    zelto::buildIntegral(src->y(), n, n, integral->data(), n + 1);
    for (int r = 1; r <= 4; ++r) {
        const std::string radius = " r" + std::to_string(r);
        // Captures r by value, since the closure runs long after the loop has ended. Radius r
        // means a window of 2r + 1 pixels, 3 to 9 here. cv::blur starts from the pixels each time,
        // so the case that also rebuilds the integral is the like-for-like one.
        auto blur = [=] { cv::blur(src->lumaMat(), *outMat, cv::Size(2 * r + 1, 2 * r + 1)); };
        addPair("boxMean 256x256" + radius, "cv::blur",
                [=] { zelto::boxMean(out->data(), n, n, r, integral->data()); }, blur);
        addPair("buildIntegral+boxMean 256x256" + radius, "cv::blur",
                [=] {
                    zelto::buildIntegral(src->y(), n, n, integral->data(), n + 1);
                    zelto::boxMean(out->data(), n, n, r, integral->data());
                },
                blur);
    }
}

// Keeps the console output and remembers the real time of every benchmark: the median
// when the run has repetitions, else the single measurement.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by the run name without the aggregate suffix, so a median lands under the name main
    // looks up. The values are in the benchmark's time unit, nanoseconds by default.
    std::map<std::string, double> nanoseconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // A median replaces whatever is stored, while a single measurement only fills an empty
            // entry. For an "/ours" name registered twice, the first time therefore stays without
            // repetitions, and the later median wins with them.
            if (median || (run.run_type == Run::RT_Iteration && nanoseconds.count(run.run_name.str()) == 0)) {
                nanoseconds[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        // The base class prints the usual console lines; without this call only the final table
        // would appear.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    // Applies to the whole process, so it must come before the timed OpenCV calls.
    cv::setNumThreads(1);
    addResizes();
    addTurns();
    addBoxMeans();
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-48s %-38s %12s %12s %7s\n", "operation", "peer", "ours ns", "peer ns", "ratio");
    for (const Pair &pair : gPairs) {
        const auto ours = reporter.nanoseconds.find(pair.name + "/ours");
        const auto theirs = reporter.nanoseconds.find(pair.name + "/" + pair.peer);
        // A benchmark filter can leave one side of a pair without a time; that pair then gets no
        // row.
        if (ours != reporter.nanoseconds.end() && theirs != reporter.nanoseconds.end()) {
            std::printf("%-48s %-38s %12.0f %12.0f %7.2f\n", pair.name.c_str(), pair.peer.c_str(), ours->second,
                        theirs->second, ours->second / theirs->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
