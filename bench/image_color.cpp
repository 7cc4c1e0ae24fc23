// Colour operations beside their nearest peers on the same buffers: libyuv and OpenCV (run on
// one thread, like ours). After the runs, the ratio ours / peer of every pair is printed
// (below 1 means ours is faster).
//
// Peers: YUV to BGR: libyuv NV21ToRGB24 / NV12ToRGB24 (B, G, R in memory), OpenCV cvtColor.
// BGR to YUV: libyuv RAWToJNV21 (the only packed-24-bit to semi-planar conversion libyuv has;
// it reads R, G, B, which costs the same) and RGB24ToJ420 (planar 4:2:0), OpenCV cvtColor to
// I420 (planar). Table lookups: OpenCV LUT (a 256-entry table per channel, far less work than
// a trilinear 3D lookup) and cvtColor BGR to grey (three bytes in, one out). Blends: OpenCV
// blendLinear with float weight maps made from the mask before timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "image/blend.h"
#include "image/color_convert.h"
#include "image/lut3d.h"

namespace {

struct Size {
    int w, h;
};
// Face crops for the network (one face 256, two or three 192), and the conversions of a
// 1080p frame.
const Size kCropSizes[] = {{256, 256}, {192, 192}, {1920, 1080}};
// 1/8 scale of portrait 1920x1080 and 1440x1080-like frames, landscape 1080p, and 4000x3000.
const Size kSmallSizes[] = {{144, 240}, {192, 144}, {240, 136}, {500, 376}};

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (uint8_t &b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// All planes of one picture, filled at random.
struct Buffers {
    int w, h;
    std::vector<uint8_t> y, uv, bgr, bgr2, out, grey, mask, table, u, v;
    cv::Mat weightA, weightB, i420;

    explicit Buffers(Size s)
        : w(s.w), h(s.h), y(randomBytes(size_t(w) * h, 1)), uv(randomBytes(size_t(w) * h / 2, 2)),
          bgr(randomBytes(size_t(3) * w * h, 3)), bgr2(randomBytes(size_t(3) * w * h, 4)), out(bgr.size()),
          grey(size_t(w) * h), mask(randomBytes(size_t(w) * h, 5)), table(randomBytes(19660, 6)),
          u(size_t(w) * h / 4), v(size_t(w) * h / 4)
    {
        cv::Mat(h, w, CV_8UC1, mask.data()).convertTo(weightA, CV_32F, 1.0 / 255);
        weightB = 1.0 - weightA;
        i420.create(h * 3 / 2, w, CV_8UC1);
    }
    cv::Mat matBgr() { return cv::Mat(h, w, CV_8UC3, bgr.data()); }
    cv::Mat matBgr2() { return cv::Mat(h, w, CV_8UC3, bgr2.data()); }
    cv::Mat matOut() { return cv::Mat(h, w, CV_8UC3, out.data()); }
};

using Op = std::function<void(Buffers &)>;

// Each pair is registered as "<op>/<size>/ours" and "<op>/<size>/<peer>".
struct Pair {
    std::string op, peer;
    Op ours, theirs;
};

std::string sizeName(Size s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

void registerOne(const std::string &name, Size s, Op op)
{
    benchmark::RegisterBenchmark(name.c_str(), [s, op](benchmark::State &state) {
        Buffers b(s);
        for (auto _ : state) {
            op(b);
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * int64_t(s.w) * s.h);
    });
}

std::vector<std::pair<std::string, std::string>> gPairs;  // (ours, peer) benchmark names

void registerPair(const Pair &p, Size s)
{
    const std::string base = p.op + "/" + sizeName(s) + "/";
    registerOne(base + "ours", s, p.ours);
    registerOne(base + p.peer, s, p.theirs);
    gPairs.emplace_back(base + "ours", base + p.peer);
}

std::vector<Pair> conversionPairs()
{
    using namespace zelto;
    return {
        {"nv21ToBgr", "libyuv",
         [](Buffers &b) { nv21ToBgr(b.y.data(), b.uv.data(), b.w, b.w, b.bgr.data(), 3 * b.w, b.w, b.h); },
         [](Buffers &b) { libyuv::NV21ToRGB24(b.y.data(), b.w, b.uv.data(), b.w, b.bgr.data(), 3 * b.w, b.w, b.h); }},
        {"nv21ToBgr", "opencv",
         [](Buffers &b) { nv21ToBgr(b.y.data(), b.uv.data(), b.w, b.w, b.bgr.data(), 3 * b.w, b.w, b.h); },
         [](Buffers &b) {
             cv::Mat out = b.matBgr();
             cv::cvtColorTwoPlane(cv::Mat(b.h, b.w, CV_8UC1, b.y.data()), cv::Mat(b.h / 2, b.w / 2, CV_8UC2, b.uv.data()),
                                  out, cv::COLOR_YUV2BGR_NV21);
         }},
        {"nv12ToBgr", "libyuv",
         [](Buffers &b) { nv12ToBgr(b.y.data(), b.uv.data(), b.w, b.w, b.bgr.data(), 3 * b.w, b.w, b.h); },
         [](Buffers &b) { libyuv::NV12ToRGB24(b.y.data(), b.w, b.uv.data(), b.w, b.bgr.data(), 3 * b.w, b.w, b.h); }},
        {"nv12ToBgr", "opencv",
         [](Buffers &b) { nv12ToBgr(b.y.data(), b.uv.data(), b.w, b.w, b.bgr.data(), 3 * b.w, b.w, b.h); },
         [](Buffers &b) {
             cv::Mat out = b.matBgr();
             cv::cvtColorTwoPlane(cv::Mat(b.h, b.w, CV_8UC1, b.y.data()), cv::Mat(b.h / 2, b.w / 2, CV_8UC2, b.uv.data()),
                                  out, cv::COLOR_YUV2BGR_NV12);
         }},
        {"bgrToNv21", "libyuv_RAWToJNV21",
         [](Buffers &b) { bgrToNv21(b.bgr.data(), 3 * b.w, b.y.data(), b.uv.data(), b.w, b.w, b.w, b.h); },
         [](Buffers &b) { libyuv::RAWToJNV21(b.bgr.data(), 3 * b.w, b.y.data(), b.w, b.uv.data(), b.w, b.w, b.h); }},
        {"bgrToNv12", "libyuv_RGB24ToJ420",
         [](Buffers &b) { bgrToNv12(b.bgr.data(), 3 * b.w, b.y.data(), b.uv.data(), b.w, b.w, b.w, b.h); },
         [](Buffers &b) {
             libyuv::RGB24ToJ420(b.bgr.data(), 3 * b.w, b.y.data(), b.w, b.u.data(), b.w / 2, b.v.data(), b.w / 2, b.w, b.h);
         }},
        {"bgrToNv21", "opencv_I420",
         [](Buffers &b) { bgrToNv21(b.bgr.data(), 3 * b.w, b.y.data(), b.uv.data(), b.w, b.w, b.w, b.h); },
         [](Buffers &b) { cv::cvtColor(b.matBgr(), b.i420, cv::COLOR_BGR2YUV_I420); }},
        {"bgrToNv12", "opencv_I420",
         [](Buffers &b) { bgrToNv12(b.bgr.data(), 3 * b.w, b.y.data(), b.uv.data(), b.w, b.w, b.w, b.h); },
         [](Buffers &b) { cv::cvtColor(b.matBgr(), b.i420, cv::COLOR_BGR2YUV_I420); }},
    };
}

std::vector<Pair> smallImagePairs()
{
    using namespace zelto;
    return {
        {"applyLut3d", "opencv_LUT",
         [](Buffers &b) { applyLut3d(b.bgr.data(), b.out.data(), b.table.data(), b.w, b.h); },
         [](Buffers &b) {
             cv::Mat out = b.matOut();
             cv::LUT(b.matBgr(), cv::Mat(1, 256, CV_8UC3, b.table.data()), out);
         }},
        {"applyLut3dGrey", "opencv_BGR2GRAY",
         [](Buffers &b) { applyLut3dGrey(b.bgr.data(), b.grey.data(), b.table.data(), b.w, b.h); },
         [](Buffers &b) {
             cv::Mat out(b.h, b.w, CV_8UC1, b.grey.data());
             cv::cvtColor(b.matBgr(), out, cv::COLOR_BGR2GRAY);
         }},
        {"blendInsideMask", "opencv_blendLinear",
         [](Buffers &b) { blendInsideMask(b.bgr.data(), b.bgr2.data(), b.out.data(), b.mask.data(), b.w, b.h); },
         [](Buffers &b) {
             cv::Mat out = b.matOut();
             cv::blendLinear(b.matBgr(), b.matBgr2(), b.weightA, b.weightB, out);
         }},
        {"blendOutsideMask", "opencv_blendLinear",
         [](Buffers &b) { blendOutsideMask(b.bgr.data(), b.bgr2.data(), b.out.data(), b.mask.data(), b.w, b.h); },
         [](Buffers &b) {
             cv::Mat out = b.matOut();
             cv::blendLinear(b.matBgr(), b.matBgr2(), b.weightB, b.weightA, out);
         }},
    };
}

// Keeps every run's real time per iteration, by name, beside the usual console output; with
// repetitions, the median.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                times[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    cv::setNumThreads(1);
    for (const Pair &p : conversionPairs()) {
        for (Size s : kCropSizes) registerPair(p, s);
        for (Size s : kSmallSizes) registerPair(p, s);
    }
    for (const Pair &p : smallImagePairs()) {
        for (Size s : kSmallSizes) registerPair(p, s);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-52s %12s %12s %8s\n", "pair", "ours", "peer", "ratio");
    for (const auto &[ours, peer] : gPairs) {
        const auto o = reporter.times.find(ours), t = reporter.times.find(peer);
        if (o != reporter.times.end() && t != reporter.times.end()) {
            std::printf("%-52s %12.0f %12.0f %8.2f\n", peer.c_str(), o->second, t->second, o->second / t->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
