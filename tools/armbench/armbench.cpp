// Runs one picture operation once between two marker functions, for the instruction-counting
// plugin (count_plugin.c) under qemu-aarch64. Usage: armbench CASE IMPL, where IMPL is "ours"
// or "peer". Prints "pixels N" (output pixels of one call) on stdout. Every case runs once
// before the counted call, so first-use allocations and lazy symbol binding are not counted.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/scale.h>
#include <libyuv/scale_uv.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "image/color_convert.h"
#include "image/image.h"
#include "image/integral.h"
#include "image/lut3d.h"
#include "image/resize.h"
#include "makeup/make_up.h"
#include "mask/mask_data.h"
#include "output/image_bundle.h"
#include "pool/worker_pool.h"
#include "shape/face_shape.h"
#include "shape/shape_field.h"

extern "C" {
// The plugin counts from the entry of armbenchBegin to the entry of armbenchEnd.
__attribute__((noinline, used)) void armbenchBegin() { asm volatile("" ::: "memory"); }
// The empty asm with a memory clobber stops the compiler from moving the measured operation's
// memory work across the call. noinline keeps a real entry address, which the plugin needs because
// it compares the start of a translation block with the marker's address.
__attribute__((noinline, used)) void armbenchEnd() { asm volatile("" ::: "memory"); }
}

namespace {

using namespace zelto;

// Takes the low byte of one generator draw per output byte. The sequence of mt19937 is fixed by
// the C++ standard, so a seed gives the same input on each run and two instruction counts can be
// compared.
void fillRandom(uint8_t *p, size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (size_t i = 0; i < n; ++i) {
        p[i] = static_cast<uint8_t>(rng());
    }
}

// A YUV 4:2:0 picture (luma stride = width) filled at random.
struct Picture {
    Picture(int w, int h, uint32_t seed) : image(createImage(w, h, w, kZEImageFormat_NV21))
    {
        // One fill from data[0] covers both planes, w * h bytes of luma and half as many of
        // chroma, so it relies on the chroma plane following the luma without a gap. For 1920 x
        // 1080 that is 2073600 + 1036800 bytes.
        fillRandom(image->data[0], static_cast<size_t>(w) * h * 3 / 2, seed);
    }
    // The struct owns the image through a plain pointer. The cases therefore share a Picture, or
    // the scene holding it, through a shared_ptr instead of copying it, and the image is released
    // once, with the last closure that uses it.
    ~Picture() { releaseImage(image); }
    uint8_t *y() { return image->data[0]; }
    uint8_t *uv() { return image->data[1]; }
    int w() const { return image->width; }
    int h() const { return image->height; }
    Image *image;
};

// One benchmark ready to run. The closures hold shared_ptr copies of their buffers, which keeps
// these alive after the function that built the case has returned. An empty peer means there is
// nothing to compare with, and main tests for that before calling.
struct Case {
    long pixels;
    std::function<void()> ours, peer;
};

using Maker = std::function<Case()>;

// Both directions share the same two buffers: one side is the random input and the other is
// overwritten. Rows are packed, so the BGR stride is 3 * n bytes, 768 for n = 256.
Case colourCase(bool toBgr, int n)
{
    auto yuv = std::make_shared<Picture>(n, n, 1);
    auto bgr = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(3) * n * n);
    fillRandom(bgr->data(), bgr->size(), 2);
    if (toBgr) {
        return {long(n) * n, [=] { nv21ToBgr(yuv->y(), yuv->uv(), n, n, bgr->data(), 3 * n, n, n); },
                [=] { libyuv::NV21ToRGB24(yuv->y(), n, yuv->uv(), n, bgr->data(), 3 * n, n, n); }};
    }
    return {long(n) * n, [=] { bgrToNv21(bgr->data(), 3 * n, yuv->y(), yuv->uv(), n, n, n, n); },
            [=] { libyuv::RAWToJNV21(bgr->data(), 3 * n, yuv->y(), n, yuv->uv(), n, n, n); }};
}

// A picture whose every 2 x 2 block is one colour with its luma and its U or V within 0.003
// of a rounding boundary: every value goes through the fixed-point path's float recompute.
Case boundaryColourCase(int n)
{
    // True when the fractional part lies within 0.003 of one half: 100.498 gives |0.498 - 0.5| =
    // 0.002 and passes, 100.51 gives 0.01 and does not.
    auto nearHalf = [](double v) { return std::fabs(v - std::floor(v) - 0.5) < 0.003; };
    std::vector<uint8_t> colours;
    // Tries all 256 * 256 * 256 colours. This is slow but happens while the case is built, before
    // the counted window opens. A grey never qualifies, because its luma weights add up to 1 and
    // the result is a whole number.
    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; ++g) {
            for (int b = 0; b < 256; ++b) {
                const double u = 0.5 * b - 0.16875 * r - 0.33126 * g + 128;
                const double v = 0.5 * r - 0.41869 * g - 0.08131 * b + 128;
                if (nearHalf(0.299 * r + 0.587 * g + 0.114 * b) && (nearHalf(u) || nearHalf(v))) {
                    colours.insert(colours.end(), {uint8_t(b), uint8_t(g), uint8_t(r)});
                }
            }
        }
    }
    auto yuv = std::make_shared<Picture>(n, n, 1);
    auto bgr = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(3) * n * n);
    const size_t count = colours.size() / 3;
    for (int row = 0; row < n; ++row) {
        for (int x = 0; x < n; ++x) {
            // Numbers the 2 x 2 blocks row by row and wraps round the colour list. With n = 256,
            // row 3 and x 5 fall in block 1 * 128 + 2 = 130. Since the four pixels of a block are
            // equal, its chroma comes from that one colour whether the pixels are averaged or
            // sampled, and stays near the boundary.
            const size_t c = (static_cast<size_t>(row / 2) * (n / 2) + x / 2) % count;
            std::memcpy(bgr->data() + 3 * (static_cast<size_t>(row) * n + x), &colours[3 * c], 3);
        }
    }
    return {long(n) * n, [=] { bgrToNv21(bgr->data(), 3 * n, yuv->y(), yuv->uv(), n, n, n, n); },
            [=] { libyuv::RAWToJNV21(bgr->data(), 3 * n, yuv->y(), n, yuv->uv(), n, n, n); }};
}

// The pixel count is the luma size of the output in both variants, so the 4:2:0 figure per pixel
// includes the chroma work: 1920 x 1080 counts as 2073600 either way.
Case resizeCase(bool yuv, int sw, int sh, int dw, int dh)
{
    auto src = std::make_shared<Picture>(sw, sh, 3);
    auto dst = std::make_shared<Picture>(dw, dh, 4);
    if (!yuv) {
        return {long(dw) * dh, [=] { resizeGrey(src->image, dst->image, 0, dh); },
                [=] {
                    libyuv::ScalePlane(src->y(), sw, sw, sh, dst->y(), dw, dw, dh, libyuv::kFilterBilinear);
                }};
    }
    // The peer is named for NV12 while the pictures are NV21, which makes no difference here:
    // scaling treats the two interleaved channels alike, whichever comes first.
    return {long(dw) * dh, [=] { resizeYuv420(src->image, dst->image); },
            [=] {
                libyuv::NV12Scale(src->y(), sw, src->uv(), sw, sw, sh, dst->y(), dw, dst->uv(), dw, dw, dh,
                                  libyuv::kFilterBilinear);
            }};
}

Case integralCase(int n)
{
    // The table has one more row and column than the picture, the layout cv::integral produces,
    // and its stride of n + 1 counts int32 elements, not bytes. The largest possible sum for n =
    // 256 is 256 * 256 * 255 = 16711680, well inside 32 bits.
    auto src = std::make_shared<Picture>(n, n, 5);
    auto sums = std::make_shared<cv::Mat>(n + 1, n + 1, CV_32S);
    return {long(n) * n, [=] { buildIntegral(src->y(), n, n, sums->ptr<int32_t>(), n + 1); },
            [=] { cv::integral(cv::Mat(n, n, CV_8UC1, src->y()), *sums, CV_32S); }};
}

Case boxMeanCase(int n, int r)
{
    auto src = std::make_shared<Picture>(n, n, 6);
    auto out = std::make_shared<Picture>(n, n, 7);
    auto sums = std::make_shared<std::vector<int32_t>>(static_cast<size_t>(n + 1) * (n + 1));
    // The summed table is made here, outside the closure, so the count for boxMean leaves out the
    // cost of building it, while cv::blur starts from the pixels. Add the buildIntegral case when
    // comparing the full cost. A radius of 2 means a 5 x 5 window.
    buildIntegral(src->y(), n, n, sums->data(), n + 1);
    return {long(n) * n, [=] { boxMean(out->y(), n, n, r, sums->data()); },
            [=] {
                cv::Mat dst(n, n, CV_8UC1, out->y());
                cv::blur(cv::Mat(n, n, CV_8UC1, src->y()), dst, cv::Size(2 * r + 1, 2 * r + 1));
            }};
}

Case lutCase(int n)
{
    auto bgr = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(3) * n * n);
    auto out = std::make_shared<std::vector<uint8_t>>(bgr->size());
    auto table = std::make_shared<std::vector<uint8_t>>(19660);
    fillRandom(bgr->data(), bgr->size(), 8);
    fillRandom(table->data(), table->size(), 9);
    return {long(n) * n, [=] { applyLut3d(bgr->data(), out->data(), table->data(), n, n); }, nullptr};
}

// How the small-scale stages changed the small picture: not at all, every byte at random, or
// every byte by a small step (1 to 20 either way), as a retouch does.
enum class Change { none, random, small };

// The frame finish on an in-place frame after the small-scale stages, with the handle's
// worker pool; the peer is a copy of the frame's two planes. Changed (random or small): random
// weights; unchanged: smallWork a copy of smallInput and weights of 255, so the finish has
// nothing to compute.

struct FinishScene {
    FinishScene(int w, int h, bool weighted, Change change, bool twoThreads)
        : frame(w, h, 10), copy(w, h, 11)
    {
        // The pool must be running and attached before stage and finish are called. In the
        // one-thread variants it is neither started nor given to the bundle.
        if (twoThreads) {
            pool.start();
            bundle.setPool(&pool);
        }
        // The same image is passed twice, which makes the frame in-place. This call has to come
        // first, because the code below fills the small pictures that it leaves in ctx.
        bundle.stage(frame.image, frame.image, &ctx);
        const Image &small = *ctx.smallInput;
        const size_t smallBytes = static_cast<size_t>(small.width) * small.height;
        fillRandom(ctx.smallInput->data[0], smallBytes * 3 / 2, 12);
        if (change == Change::random) {
            fillRandom(ctx.smallWork->data[0], smallBytes * 3 / 2, 13);
        } else if (change == Change::small) {
            std::mt19937 rng(13);
            for (size_t i = 0; i < smallBytes * 3 / 2; ++i) {
                // Stepping towards the middle keeps the result inside a byte: values below 128
                // reach at most 127 + 20 = 147, the others fall to 128 - 20 = 108 at the lowest.
                // As the step is at least 1, no byte stays unchanged.
                const int b = ctx.smallInput->data[0][i], step = 1 + static_cast<int>(rng() % 20);
                ctx.smallWork->data[0][i] = static_cast<uint8_t>(b < 128 ? b + step : b - step);
            }
        } else {
            copyImage(ctx.smallWork, ctx.smallInput);
        }
        if (weighted) {
            // One weight byte per pixel of the small picture, hence smallBytes without the chroma
            // half.
            ctx.detailWeight = createImage(small.width, small.height, small.width, kZEImageFormat_GRAY);
            if (change != Change::none) {
                fillRandom(ctx.detailWeight->data[0], smallBytes, 14);
            } else {
                std::memset(ctx.detailWeight->data[0], 255, smallBytes);
            }
        }
        // No small-scale stage runs in this scene, so the flag is set by hand, like the contents
        // of the small pictures.
        ctx.processed = true;
    }
    // The bundle holds a pointer to the pool, so its frame is released before the pool stops. The
    // member order below supports this: the bundle is declared after the pool and is therefore
    // destroyed before it.
    ~FinishScene()
    {
        bundle.release(&ctx);
        pool.stop();
    }
    Picture frame, copy;
    WorkerPool pool{"armbench"};
    ImageBundle bundle{8};
    FrameContext ctx;
};

Case finishCase(int w, int h, bool weighted, Change change = Change::random, bool twoThreads = true)
{
    auto scene = std::make_shared<FinishScene>(w, h, weighted, change, twoThreads);
    const size_t luma = static_cast<size_t>(w) * h;
    // The scene is built once and finish is called twice on it, so the counted call starts from
    // the frame as the first call left it.
    return {long(w) * h, [=] { scene->bundle.finish(&scene->ctx); },
            [=] {
                std::memcpy(scene->copy.y(), scene->frame.y(), luma);
                std::memcpy(scene->copy.uv(), scene->frame.uv(), luma / 2);
            }};
}

// The face-shape warp of one face about 600 pixels wide (the template's jaw, 110 pixels at
// the eyes, scaled) in a 1080p frame, all four controls at 100, on one thread; the peer is
// OpenCV's remap of the same region from maps of the same field made beforehand. Pixels: the
// region's luma pixels and chroma pairs.
struct ShapeScene {
    ShapeScene() : frame(1920, 1080, 7)
    {
        for (int i = 0; i < kLandmarkCount; ++i) {
            // Template x = 100 lands on column 960 and 110 template units become 600 pixels: x =
            // 155 gives 960 + 55 * 600 / 110 = 1260. The vector holds x and y alternately.
            points.push_back(static_cast<int32_t>(std::lround(960 + (kTemplateLandmarks[i][0] - 100) * 600.0 / 110)));
            points.push_back(static_cast<int32_t>(std::lround(520 + (kTemplateLandmarks[i][1] - 135) * 600.0 / 110)));
        }
        outline.i32FacesNum = 1;
        // The outline points into the vector, so points must not grow or be reassigned from here
        // on.
        outline.ppOutlines = points.data();
        outline.i32OutlineNumOneFace = kLandmarkCount;
        outline.iConfidenceNumOneFace = outline.iPoseNumOneFace = 1;
        shape.init(1920, 1080, nullptr);
        for (int32_t key : {kZEzglm_faceSlim_level, kZEzglm_eyeEnlarge_level, kZEzglm_noseSlim_level, kZEzglm_chin_level}) {
            ParamData d{};
            d.value = 100;
            shape.setParam(key, &d);
        }
        // Uses the levels just set on shape, so the peer's maps describe the same field that
        // process applies.
        buildFaceWarps(points.data(), shape.levels(), 1920, 1080, &warps);
        // Widens the bounds to multiples of 8 and clips them to the frame: a minX of 635.2 becomes
        // 632, a maxX of 1290.1 becomes 1296. Since 1920 and 1080 are multiples of 8 themselves,
        // the region stays even after clipping and halves exactly for the chroma.
        const int x0 = std::max(0, int(std::floor(warps.minX / 8)) * 8), y0 = std::max(0, int(std::floor(warps.minY / 8)) * 8);
        region = cv::Rect(x0, y0, std::min(1920, int(std::ceil(warps.maxX / 8)) * 8) - x0,
                          std::min(1080, int(std::ceil(warps.maxY / 8)) * 8) - y0);
        mapX.create(region.size(), CV_32F);
        mapY.create(region.size(), CV_32F);
        for (int y = 0; y < region.height; ++y) {
            for (int x = 0; x < region.width; ++x) {
                float sx, sy;
                backwardMap(warps, float(region.x + x), float(region.y + y), &sx, &sy);
                // backwardMap works in frame coordinates, but remap reads from a copy cut out at
                // the region, so the region's origin is subtracted.
                mapX.at<float>(y, x) = sx - float(region.x);
                mapY.at<float>(y, x) = sy - float(region.y);
            }
        }
        // Takes one luma map entry for each chroma pair, then halves the values, because a source
        // position of 300 in luma pixels is 150 in chroma pairs.
        cv::resize(mapX, halfX, region.size() / 2, 0, 0, cv::INTER_NEAREST);
        cv::resize(mapY, halfY, region.size() / 2, 0, 0, cv::INTER_NEAREST);
        halfX *= 0.5;
        halfY *= 0.5;
    }
    void remap()
    {
        cv::Mat luma(1080, 1920, CV_8UC1, frame.y()), chroma(540, 960, CV_8UC2, frame.uv());
        const cv::Rect half(region.x / 2, region.y / 2, region.width / 2, region.height / 2);
        // cv::remap cannot work in place, so the source is copied out first and that copy is part
        // of the peer's count. The outputs are views into the frame with the right size and type,
        // so remap writes straight into it.
        luma(region).copyTo(lumaCopy);
        chroma(half).copyTo(chromaCopy);
        cv::Mat lumaOut = luma(region), chromaOut = chroma(half);
        cv::remap(lumaCopy, lumaOut, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        cv::remap(chromaCopy, chromaOut, halfX, halfY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    }
    Picture frame;
    std::vector<int32_t> points;
    FaceOutline outline{};
    FaceShape shape;
    FaceWarps warps;
    cv::Rect region;
    cv::Mat mapX, mapY, halfX, halfY, lumaCopy, chromaCopy;
};

Case shapeCase()
{
    auto scene = std::make_shared<ShapeScene>();
    // Area plus a quarter of it for the chroma pairs: a region of 664 x 800 counts 531200 + 132800
    // = 664000.
    return {long(scene->region.area()) * 5 / 4, [=] { scene->shape.process(scene->frame.image, &scene->outline); },
            [=] { scene->remap(); }};
}

// Lips, blush and teeth at 100 on one face of a 1080p frame: the outline template's landmarks
// scaled 5.2 times (a face rectangle of about 600 pixels; the template's mouth is nearly
// closed, so the teeth have little to do), on skin-coloured pixels with noise, on the calling
// thread and the handle's worker. Counted per face (pixels 1).
struct MakeUpScene {
    MakeUpScene() : frame(1920, 1080, 15)
    {
        uint8_t *y = frame.y(), *uv = frame.uv();
        // Folds the random bytes into narrow bands: luma 140 to 163, and below V 146 to 151 and U
        // 114 to 119.
        for (size_t i = 0; i < 1920u * 1080u; ++i) y[i] = static_cast<uint8_t>(140 + y[i] % 24);
        for (size_t i = 0; i < 1920u * 540u; i += 2) {
            uv[i] = static_cast<uint8_t>(146 + uv[i] % 6);  // V
            uv[i + 1] = static_cast<uint8_t>(114 + uv[i + 1] % 6);  // U
        }
        for (int32_t i = 0; i < kLandmarkCount; ++i) {
            // Maps template point (100, 160) to (960, 700); a template x of 110 gives 960 + 52 =
            // 1012.
            points.push_back(static_cast<int32_t>(960 + 5.2f * (kTemplateLandmarks[i][0] - 100)));
            points.push_back(static_cast<int32_t>(700 + 5.2f * (kTemplateLandmarks[i][1] - 160)));
        }
        outline.i32FacesNum = 1;
        outline.ppOutlines = points.data();
        outline.i32OutlineNumOneFace = kLandmarkCount;
        pool.start();
        makeUp.init(1920, &pool);
        for (int32_t key : {kZEzglm_lip_level, kZEzglm_blush_level, kZEzglm_teethWhite_level}) {
            ParamData data{};
            data.value = 100;
            makeUp.setParam(key, &data);
        }
    }
    // makeUp was given the pool in init, so it is shut down while the pool still runs.
    ~MakeUpScene()
    {
        makeUp.uninit();
        pool.stop();
    }
    Picture frame;
    std::vector<int32_t> points;
    FaceOutline outline{};
    WorkerPool pool{"armbench"};
    MakeUp makeUp;
};

Case makeUpCase()
{
    auto scene = std::make_shared<MakeUpScene>();
    return {1, [=] { scene->makeUp.process(scene->frame.image, &scene->outline); }, nullptr};
}

// Holds makers instead of finished cases, so that only the chosen one allocates its pictures. The
// map is built on the first call and is sorted by name, which is also the order of the list
// command.
const std::map<std::string, Maker> &cases()
{
    static const std::map<std::string, Maker> all = {
        {"nv21ToBgr_256", [] { return colourCase(true, 256); }},
        {"bgrToNv21_256", [] { return colourCase(false, 256); }},
        {"bgrToNv21_256_boundary", [] { return boundaryColourCase(256); }},
        {"resizeGrey_up", [] { return resizeCase(false, 240, 144, 1920, 1080); }},
        {"resizeYuv420_up", [] { return resizeCase(true, 240, 144, 1920, 1080); }},
        {"resizeGrey_down", [] { return resizeCase(false, 1920, 1080, 240, 144); }},
        {"resizeYuv420_down", [] { return resizeCase(true, 1920, 1080, 240, 144); }},
        {"buildIntegral_256", [] { return integralCase(256); }},
        {"boxMean_256_r2", [] { return boxMeanCase(256, 2); }},
        {"applyLut3d_256", [] { return lutCase(256); }},
        {"finish_1080p", [] { return finishCase(1920, 1080, false); }},
        {"finish_1080p_weight", [] { return finishCase(1920, 1080, true); }},
        {"finish_3840x2160", [] { return finishCase(3840, 2160, false); }},
        {"finish_3840x2160_weight", [] { return finishCase(3840, 2160, true); }},
        {"finish_4000x3000", [] { return finishCase(4000, 3000, false); }},
        {"finish_4000x3000_weight", [] { return finishCase(4000, 3000, true); }},
        {"finish_1080p_one_thread", [] { return finishCase(1920, 1080, false, Change::random, false); }},
        {"finish_1080p_weight_one_thread", [] { return finishCase(1920, 1080, true, Change::random, false); }},
        {"finish_1080p_small", [] { return finishCase(1920, 1080, false, Change::small); }},
        {"finish_1080p_small_weight", [] { return finishCase(1920, 1080, true, Change::small); }},
        {"finish_4000x3000_small", [] { return finishCase(4000, 3000, false, Change::small); }},
        {"finish_4000x3000_small_weight", [] { return finishCase(4000, 3000, true, Change::small); }},
        {"finish_1080p_unchanged", [] { return finishCase(1920, 1080, false, Change::none); }},
        {"finish_1080p_unchanged_weight", [] { return finishCase(1920, 1080, true, Change::none); }},
        {"finish_4000x3000_unchanged_weight", [] { return finishCase(4000, 3000, true, Change::none); }},
        {"shape_1080p_face600", shapeCase},
        {"makeup_1080p_face600", [] { return makeUpCase(); }},
    };
    return all;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        for (const auto &entry : cases()) {
            std::printf("%s\n", entry.first.c_str());
        }
        return 0;
    }
    if (argc != 3 || cases().count(argv[1]) == 0) {
        std::fprintf(stderr, "usage: armbench list | armbench CASE ours|peer\n");
        return 2;
    }
    // The plugin adds up the instructions of all guest threads, so OpenCV is held to the calling
    // thread. This comes before the case is made, since building one can already call OpenCV.
    cv::setNumThreads(1);
    const Case c = cases().at(argv[1])();
    // Any word other than "peer" selects ours. op refers into c, which lives until main returns.
    const std::function<void()> &op = std::strcmp(argv[2], "peer") == 0 ? c.peer : c.ours;
    // Leaves before the markers are reached, so the plugin prints no total for a case without a
    // peer.
    if (!op) {
        std::printf("pixels %ld\nno peer\n", c.pixels);
        return 0;
    }
    op();
    // Keep anything else out of the span between the markers, since it would be counted too; the
    // result is printed after the window has closed.
    armbenchBegin();
    op();
    armbenchEnd();
    std::printf("pixels %ld\n", c.pixels);
    return 0;
}
