// Skin colour and whitening on the sample portrait (tools/demo/astronaut.png, 512 x 512):
// colour level 90 (rosier) and white level 60 make the skin redder and brighter; in the body
// region with a host body mask over the face only, the rest of the picture changes no more than
// with a mask that covers nothing. Before and after pictures go to test_output/ in the build
// tree.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "image/image.h"
#include "support/api_fixture.h"
#include "zelto_glimra.h"

#if defined(__SANITIZE_THREAD__)
// OpenCV's picture reading takes two GDAL locks in both orders on this one thread; that is
// GDAL's business, not a fault of the library under test.
extern "C" const char *__tsan_default_suppressions() { return "deadlock:libgdal.so\n"; }
#endif

namespace zelto::test {
namespace {

constexpr int kSide = 512;
// Cheeks and nose, in frame pixels.
const cv::Rect kSkin(184, 124, 80, 16);
// The face and hair, in frame pixels (a box of whole 1/8-scale pixels: 21..34 x 8..23).
const cv::Rect kFace(168, 64, 112, 128);
// How far the change may spread past the mask: the 8x bilinear upscale of the working image.
constexpr int kSpread = 16;

struct Frame {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kSide * kSide * 3 / 2);
    // An NV21 record over this frame's bytes.
    Image view()
    {
        Image image{};
        image.format = kZEImageFormat_NV21;
        image.width = image.height = kSide;
        image.stride[0] = image.stride[1] = kSide;
        image.data[0] = bytes.data();
        image.data[1] = bytes.data() + kSide * kSide;
        return image;
    }
    int luma(int x, int y) const { return bytes[y * kSide + x]; }
    int v(int x, int y) const { return bytes[kSide * kSide + (y / 2) * kSide + (x / 2) * 2]; }
    int u(int x, int y) const { return bytes[kSide * kSide + (y / 2) * kSide + (x / 2) * 2 + 1]; }
};

Frame loadPortrait()
{
    // OpenCV's conversions run on this thread: its thread pool is not built for the sanitizers.
    cv::setNumThreads(0);
    const cv::Mat bgr = cv::imread(std::string(ZELTO_SOURCE_DIR) + "/tools/demo/astronaut.png", cv::IMREAD_COLOR);
    EXPECT_EQ(bgr.cols, kSide);
    EXPECT_EQ(bgr.rows, kSide);
    Frame frame;
    if (bgr.cols != kSide || bgr.rows != kSide) {
        return frame;
    }
    cv::Mat i420;
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
    std::copy(i420.data, i420.data + kSide * kSide, frame.bytes.begin());
    const uint8_t *u = i420.data + kSide * kSide, *v = u + kSide * kSide / 4;
    for (int i = 0; i < kSide * kSide / 4; ++i) {
        frame.bytes[kSide * kSide + 2 * i] = v[i];
        frame.bytes[kSide * kSide + 2 * i + 1] = u[i];
    }
    return frame;
}

void savePicture(const Frame &frame, const std::string &name)
{
    mkdir(ZELTO_TEST_OUTPUT_DIR, 0755);
    cv::Mat nv21(kSide * 3 / 2, kSide, CV_8UC1, const_cast<uint8_t *>(frame.bytes.data()));
    cv::Mat bgr;
    cv::cvtColor(nv21, bgr, cv::COLOR_YUV2BGR_NV21);
    EXPECT_TRUE(cv::imwrite(std::string(ZELTO_TEST_OUTPUT_DIR) + "/" + name, bgr)) << name;
}

struct ImageDeleter {
    void operator()(Image *image) const { releaseImage(image); }
};
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

struct Means {
    double y = 0, u = 0, v = 0;
};

Means meansIn(const Frame &frame, const cv::Rect &r)
{
    Means m;
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            m.y += frame.luma(x, y);
            m.u += frame.u(x, y);
            m.v += frame.v(x, y);
        }
    }
    const double n = static_cast<double>(r.area());
    return {m.y / n, m.u / n, m.v / n};
}

struct Change {
    int largest = 0;        // largest difference of luma or chroma
    double withinOne = 0;   // share of pixels whose luma and chroma moved by at most one level
};

// The change at the pixels farther than kSpread from `inside`.
Change changeOutside(const Frame &before, const Frame &after, const cv::Rect &inside)
{
    const cv::Rect near(inside.x - kSpread, inside.y - kSpread, inside.width + 2 * kSpread,
                        inside.height + 2 * kSpread);
    Change change;
    int pixels = 0, small = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            if (near.contains({x, y})) {
                continue;
            }
            const int d = std::max({std::abs(after.luma(x, y) - before.luma(x, y)),
                                    std::abs(after.u(x, y) - before.u(x, y)), std::abs(after.v(x, y) - before.v(x, y))});
            change.largest = std::max(change.largest, d);
            ++pixels;
            small += d <= 1;
        }
    }
    change.withinOne = static_cast<double>(small) / pixels;
    return change;
}

void setValue(BeautyHandle *handle, int32_t key, int32_t value)
{
    ParamData data{};
    data.value = value;
    ASSERT_EQ(zeltoGlimraSetParam(handle, key, &data), 0);
}

// One frame through the public functions with colour 90 and white 60 in `region`. A body
// mask (grey, 1/8 of the frame's sides) is set before Init, which stores it at once.
Frame retouch(const Frame &input, int32_t region, const Image *bodyMask = nullptr)
{
    BeautyHandle *handle = zeltoGlimraCreate();
    if (bodyMask != nullptr) {
        ParamData mask{};
        mask.mask = *bodyMask;
        EXPECT_EQ(zeltoGlimraSetParam(handle, kZEzglm_host_body_mask, &mask), 0);
    }
    const InitParam init = makeInitParam(0, kSide, kSide, kSide, kZEImageFormat_NV21);
    EXPECT_EQ(zeltoGlimraInit(handle, &init), 0);
    setValue(handle, kZEzglm_color_level, 90);
    setValue(handle, kZEzglm_white_level, 60);
    setValue(handle, kZEzglm_colorlut_fuse_region, region);
    setValue(handle, kZEzglm_whitelut_fuse_region, region);
    Frame src = input, out;
    Image srcImage = src.view(), outImage = out.view();
    ProcParam param{};
    param.srcImage = &srcImage;
    param.dstImage = &outImage;
    EXPECT_EQ(zeltoGlimraProcess(handle, &param), 0);
    EXPECT_EQ(zeltoGlimraDestroy(handle), 0);
    return out;
}

TEST(ColorPicture, WholeImageGetsRedderAndBrighterSkin)
{
    const Frame before = loadPortrait();
    const Frame after = retouch(before, kZElutFuseRegion_fullscale);
    savePicture(before, "color_portrait_before.png");
    savePicture(after, "color_portrait_region0_after.png");
    const Means b = meansIn(before, kSkin), a = meansIn(after, kSkin);
    EXPECT_GT(a.v - b.v, 0.5) << "V " << b.v << " -> " << a.v;
    EXPECT_GT(a.y - b.y, 3.0) << "Y " << b.y << " -> " << a.y;
    EXPECT_LT(a.u - b.u, 0.5) << "U " << b.u << " -> " << a.u;
}

ImagePtr bodyMask(const cv::Rect &box)
{
    ImagePtr mask(createImage(kSide / 8, kSide / 8, kSide / 8, kZEImageFormat_GRAY));
    for (int y = 0; y < kSide / 8; ++y) {
        for (int x = 0; x < kSide / 8; ++x) {
            mask->data[0][y * (kSide / 8) + x] = box.contains({8 * x, 8 * y}) ? 255 : 0;
        }
    }
    return mask;
}

// Outside the mask the picture only makes the round trip through the working image's BGR
// (where a colour of the frame lies outside the BGR cube, that trip moves it by a few levels),
// exactly as with a mask that covers nothing.
TEST(ColorPicture, BodyRegionChangesOnlyInsideTheHostBodyMask)
{
    const Frame before = loadPortrait();
    const Frame after = retouch(before, kZElutFuseRegion_body, bodyMask(kFace).get());
    const Frame nowhere = retouch(before, kZElutFuseRegion_body, bodyMask(cv::Rect()).get());
    savePicture(after, "color_portrait_region3_after.png");
    const Means b = meansIn(before, kSkin), a = meansIn(after, kSkin);
    EXPECT_GT(a.v - b.v, 0.5) << "V " << b.v << " -> " << a.v;
    EXPECT_GT(a.y - b.y, 3.0) << "Y " << b.y << " -> " << a.y;
    EXPECT_LT(a.u - b.u, 0.5) << "U " << b.u << " -> " << a.u;
    // With a mask that covers nothing the skin keeps its colour (less the blend's one level).
    const Means n = meansIn(nowhere, kSkin);
    EXPECT_LT(std::abs(n.y - b.y), 1.5) << "Y " << b.y << " -> " << n.y;
    EXPECT_LT(std::abs(n.v - b.v), 0.5) << "V " << b.v << " -> " << n.v;
    EXPECT_EQ(changeOutside(nowhere, after, kFace).largest, 0);
    const Change change = changeOutside(before, after, kFace);
    EXPECT_GE(change.withinOne, 0.99) << "largest change " << change.largest;
}

}  // namespace
}  // namespace zelto::test
