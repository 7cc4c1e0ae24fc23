// The per-face pipeline on the runtime double: which faces and which network, what the
// network sees (cut, scaled, turned, converted), the way back into the frame, the masks'
// say over the network output, and the failure paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "aiskin/detail_restore.h"
#include "aiskin/soften_kernels.h"
#include "aiskin/soften_mask.h"
#include "aiskin/weight_maps.h"
#include "engine_fixture.h"
#include "image/color_convert.h"
#include "image/resize.h"

namespace zelto::test {
namespace {

struct Yuv {
    std::vector<uint8_t> bytes;
    Image image{};
    Yuv(int32_t w, int32_t h) : bytes(static_cast<size_t>(w) * h * 3 / 2)
    {
        image.format = kZEImageFormat_NV12;
        image.width = w;
        image.height = h;
        image.stride[0] = image.stride[1] = w;
        image.data[0] = bytes.data();
        image.data[1] = bytes.data() + static_cast<size_t>(w) * h;
    }
};

enum class Path { kOneStep, kTwoSteps };

// A W x H view of the frame at the face's corner (W, H: the face's sides rounded down to 8).
Image faceView(const Image *frame, const FaceRect &r)
{
    Image view = *frame;
    view.width = (r.right - r.left) / 8 * 8;
    view.height = (r.bottom - r.top) / 8 * 8;
    view.data[0] = frame->data[0] + r.top * frame->stride[0] + r.left;
    view.data[1] = frame->data[1] + r.top / 2 * frame->stride[1] + r.left;
    return view;
}

// The face scaled to n x n, in one step or through 512 x 512.
void scaleDown(const Image *view, Path path, Yuv *small)
{
    if (path == Path::kTwoSteps) {
        Yuv mid(512, 512);
        resizeYuv420(view, &mid.image);
        resizeYuv420(&mid.image, &small->image);
    } else {
        resizeYuv420(view, &small->image);
    }
}

// The crop turned by the code (back: the opposite way); returns the crop itself for codes
// that do not turn.
const Yuv *turnCrop(const Yuv &crop, int code, bool back, Yuv *turned)
{
    const int n = crop.image.width;
    if (code == 1 || code == 2) {
        rotateYuv420(&turned->image, &crop.image, (code == 1) != back ? -90 : 90);
    } else if (code == 3) {
        for (int y = 0; y < n; ++y)
            std::memcpy(turned->image.data[0] + (n - 1 - y) * n, crop.image.data[0] + y * n, n);
        for (int y = 0; y < n / 2; ++y)
            std::memcpy(turned->image.data[1] + (n / 2 - 1 - y) * n, crop.image.data[1] + y * n, n);
    } else {
        return &crop;
    }
    return turned;
}

std::vector<uint8_t> toBgr(const Image &yuv, int format)
{
    const int n = yuv.width;
    std::vector<uint8_t> bgr(static_cast<size_t>(n) * n * 3);
    (format == kZEImageFormat_NV21 ? nv21ToBgr : nv12ToBgr)(yuv.data[0], yuv.data[1], n, n, bgr.data(), 3 * n, n, n);
    return bgr;
}

// What the network should receive for a face: the W x H crop scaled to n x n (in one step,
// or through 512 x 512), turned upright by the code, as packed BGR.
std::vector<uint8_t> expectedNetInput(const Image *frame, const FaceRect &r, int n, int code, Path path)
{
    const Image view = faceView(frame, r);
    Yuv small(n, n), upright(n, n);
    scaleDown(&view, path, &small);
    return toBgr(turnCrop(small, code, false, &upright)->image, frame->format);
}

Path pathFor(const FaceRect &r)
{
    return (r.right - r.left > 519 || r.bottom - r.top > 519) ? Path::kTwoSteps : Path::kOneStep;
}

// One face retouched the way the pipeline's steps read one after another, on one thread and
// with whole pictures of their own: the identity network, face masks of 255, the soften
// mask, the blend, the turn back, the detail weight, and the retouched crop, the low-pass
// face and the weight scaled to the face before the detail goes back in.
void retouchStepByStep(Image *frame, const FaceRect &r, int n, int code, int level)
{
    Image view = faceView(frame, r);
    const int w = view.width, h = view.height;
    Yuv small(n, n), upright(n, n), result(n, n), turned(n, n), low(w, h);
    scaleDown(&view, pathFor(r), &small);
    const Yuv *crop = turnCrop(small, code, false, &upright);
    std::vector<uint8_t> bgr = toBgr(crop->image, frame->format);
    const std::vector<uint8_t> netOut = bgr, faceMask(n * n, 255);
    std::vector<uint8_t> planes(kSoftenPlanes * planeBytes(n)), weight(n * n), faceWeight(w * h);
    std::vector<int32_t> integral((n + 1) * (n + 1));
    const uint8_t *mask = buildSoftenMask(crop->image.data[0], n, level, planes.data(), integral.data());
    blendNetOutput(n == 256 ? kWeightMap256 : kWeightMap192, mask, faceMask.data(), netOut.data(), bgr.data(), n * n);
    (frame->format == kZEImageFormat_NV21 ? bgrToNv21 : bgrToNv12)(bgr.data(), 3 * n, result.image.data[0],
                                                                  result.image.data[1], n, n, n, n);
    const Yuv *back = turnCrop(result, code, true, &turned);
    buildDetailWeight(&small.image, &back->image, level, w, weight.data(), planes.data(), integral.data());
    Image weightImage{}, faceWeightImage{};
    weightImage.width = weightImage.height = weightImage.stride[0] = n;
    weightImage.data[0] = weight.data();
    faceWeightImage.width = faceWeightImage.stride[0] = w;
    faceWeightImage.height = h;
    faceWeightImage.data[0] = faceWeight.data();
    resizeGrey(&weightImage, &faceWeightImage, 0, h);
    resizeYuv420(&small.image, &low.image);
    Yuv unretouched(w, h);
    for (int y = 0; y < h; ++y) std::memcpy(unretouched.image.data[0] + y * w, view.data[0] + y * view.stride[0], w);
    for (int y = 0; y < h / 2; ++y)
        std::memcpy(unretouched.image.data[1] + y * w, view.data[1] + y * view.stride[1], w);
    resizeYuv420(&back->image, &view);
    addBackDetail(&unretouched.image, &view, &low.image, faceWeight.data());
}

// Mean absolute luma difference inside a rectangle, and whether the rest of the frame and
// the chroma outside it are byte-identical.
double meanLumaDiff(const Frame &a, const Frame &b, int x0, int y0, int w, int h)
{
    const Image &ia = a.g.image, &ib = b.g.image;
    long sum = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            sum += std::abs(ia.data[0][y * ia.stride[0] + x] - ib.data[0][y * ib.stride[0] + x]);
    return static_cast<double>(sum) / (w * h);
}

bool sameOutside(const Frame &a, const Frame &b, int x0, int y0, int w, int h)
{
    const Image &ia = a.g.image, &ib = b.g.image;
    for (int y = 0; y < ia.height; ++y)
        for (int x = 0; x < ia.width; ++x) {
            const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            if (!inside && ia.data[0][y * ia.stride[0] + x] != ib.data[0][y * ib.stride[0] + x]) return false;
            if (!inside && y % 2 == 0 &&
                ia.data[1][y / 2 * ia.stride[1] + x] != ib.data[1][y / 2 * ib.stride[1] + x])
                return false;
        }
    return a.g.guardsIntact() && b.g.guardsIntact();
}

using Retouch = EngineTest;

TEST_F(Retouch, NoFaceLeavesTheFrameAndLogsTwoLines)
{
    ASSERT_EQ(initEngine(256, 256), 0);
    Frame frame(256, 256), original(256, 256);
    clearLog();
    EXPECT_EQ(engine.retouchFaces(frame.image(), nullptr, nullptr, 0, 50, 3), 0);
    const auto log = capturedLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, "image width = 256, height = 256, stride = 256, format = 12");
    EXPECT_EQ(log[1].text, "softenLevel = 50, despotLevel = 3");
    EXPECT_EQ(hnxDouble().runs, 0);
    EXPECT_EQ(frame.lumaCopy(), original.lumaCopy());
    EXPECT_EQ(frame.chromaCopy(), original.chromaCopy());
}

TEST_F(Retouch, OneFaceUses256AndSeveralFacesUse192)
{
    ASSERT_EQ(initEngine(400, 300), 0);
    const FaceRect big1 = rect(10, 10, 100, 100), big2 = rect(200, 100, 120, 120);
    const FaceRect small1 = rect(150, 20, 40, 40), small2 = rect(300, 10, 63, 80);
    struct Case {
        std::vector<FaceRect> faces;
        std::vector<uint32_t> widths;
    } cases[] = {{{big1}, {256}},
                 {{big1, small1, small2}, {192}},
                 {{small1, big2}, {192}},
                 {{big1, big2}, {192, 192}},
                 {{small1}, {}}};
    for (const Case &c : cases) {
        resetDoubleForEngine();
        masks.calls.clear();
        Frame frame(400, 300);
        const int32_t codes[3] = {0, 0, 0};
        engine.retouchFaces(frame.image(), c.faces.data(), codes, static_cast<int32_t>(c.faces.size()), 50, 0);
        EXPECT_EQ(hnxDouble().runWidths, c.widths) << c.faces.size() << " faces";
        ASSERT_EQ(masks.calls.size(), c.widths.size());
        for (const FaceMaskCall &call : masks.calls) {
            EXPECT_EQ(static_cast<uint32_t>(call.outWidth), c.widths[0]);
            EXPECT_EQ(call.outHeight, call.outWidth);
        }
    }
}

TEST_F(Retouch, SizeThresholdAndRoundingToEight)
{
    ASSERT_EQ(initEngine(256, 256), 0);
    struct Case {
        int w, h;
        bool processed;
        std::string faceLog, sizeLog;
    } cases[] = {
        {64, 64, true, "face(0) = [r=83,l=20,t=30,b=93]", "face size after crop (64, 64)"},
        {63, 64, false, "", ""},
        {64, 63, false, "", ""},
        {100, 90, true, "face(0) = [r=115,l=20,t=30,b=117]", "face size after crop (96, 88)"},
        {71, 79, true, "face(0) = [r=83,l=20,t=30,b=101]", "face size after crop (64, 72)"},
    };
    for (const Case &c : cases) {
        resetDoubleForEngine();
        masks.calls.clear();
        Frame frame(256, 256), original(256, 256);
        const FaceRect face = rect(20, 30, c.w, c.h);
        const int32_t code = 0;
        clearLog();
        EXPECT_EQ(engine.retouchFaces(frame.image(), &face, &code, 1, 60, 0), 0);
        EXPECT_EQ(hnxDouble().runs, c.processed ? 1 : 0) << c.w << " x " << c.h;
        if (c.processed) {
            EXPECT_TRUE(logContains(kLogInfo, GLM_TAG, c.faceLog)) << c.faceLog;
            EXPECT_TRUE(logContains(kLogInfo, GLM_TAG, c.sizeLog)) << c.sizeLog;
            ASSERT_EQ(masks.calls.size(), 1u);
            EXPECT_EQ(masks.calls[0].left, 20);
            EXPECT_EQ(masks.calls[0].top, 30);
            EXPECT_EQ(masks.calls[0].width, c.w / 8 * 8);
            EXPECT_EQ(masks.calls[0].height, c.h / 8 * 8);
            // Only the rounded crop may change.
            EXPECT_TRUE(sameOutside(frame, original, 20, 30, c.w / 8 * 8, c.h / 8 * 8));
        } else {
            EXPECT_EQ(logCount("face size after crop"), 0);
            EXPECT_EQ(frame.lumaCopy(), original.lumaCopy());
            EXPECT_EQ(frame.chromaCopy(), original.chromaCopy());
        }
    }
}

struct InputCase {
    int code, w, h, format;
};

std::ostream &operator<<(std::ostream &os, const InputCase &c)
{
    return os << "code " << c.code << ", " << c.w << " x " << c.h << ", format " << c.format;
}

class NetworkInput : public EngineTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(NetworkInput, IsTheCropScaledTurnedAndConverted)
{
    const InputCase c = GetParam();
    const int frameW = 600, frameH = 560;
    ASSERT_EQ(initEngine(frameW, frameH, c.format), 0);
    Frame frame(frameW, frameH, c.format), original(frameW, frameH, c.format);
    const FaceRect face = rect(40, 20, c.w, c.h);
    engine.retouchFaces(frame.image(), &face, &c.code, 1, 70, 0);
    ASSERT_EQ(hnxDouble().runInputs.size(), 1u);
    const Path path = pathFor(face);
    EXPECT_TRUE(hnxDouble().runInputs[0] == expectedNetInput(original.image(), face, 256, c.code, path));
    if (c.w >= 519 || c.h >= 519) {
        // The two ways down differ on this content, so the check above tells them apart.
        const Path other = path == Path::kOneStep ? Path::kTwoSteps : Path::kOneStep;
        EXPECT_FALSE(hnxDouble().runInputs[0] == expectedNetInput(original.image(), face, 256, c.code, other));
    }
    ASSERT_EQ(masks.calls.size(), 1u);
    EXPECT_EQ(masks.calls[0].orientation, c.code);
}

INSTANTIATE_TEST_SUITE_P(Cases, NetworkInput,
                         ::testing::Values(InputCase{0, 200, 160, kZEImageFormat_NV21},
                                           InputCase{1, 200, 160, kZEImageFormat_NV21},
                                           InputCase{2, 200, 160, kZEImageFormat_NV21},
                                           InputCase{3, 200, 160, kZEImageFormat_NV21},
                                           InputCase{7, 200, 160, kZEImageFormat_NV21},
                                           InputCase{2, 200, 160, kZEImageFormat_NV12},
                                           InputCase{0, 519, 300, kZEImageFormat_NV21},
                                           InputCase{0, 520, 300, kZEImageFormat_NV21},
                                           InputCase{1, 300, 520, kZEImageFormat_NV21}));

// With the identity network and every mask open, each code's turn out and back leaves the
// face where it was: the frame changes only by rounding, and nothing outside the crop.
class TurnBack : public EngineTest, public ::testing::WithParamInterface<int> {};

TEST_P(TurnBack, RestoresTheFaceGeometry)
{
    const int32_t code = GetParam();
    ASSERT_EQ(initEngine(256, 224), 0);
    Frame frame(256, 224), original(256, 224);
    const FaceRect face = rect(48, 40, 160, 160);
    EXPECT_EQ(engine.retouchFaces(frame.image(), &face, &code, 1, 100, 0), 0);
    EXPECT_LT(meanLumaDiff(frame, original, 48, 40, 160, 160), 2.5) << "code " << code;
    EXPECT_TRUE(sameOutside(frame, original, 48, 40, 160, 160));
}

INSTANTIATE_TEST_SUITE_P(Codes, TurnBack, ::testing::Values(0, 1, 2, 3, 5));

// The pipeline's bands on two threads give the bytes of its steps read one after another,
// for faces in the frame's corners and along its edges, a face as large as the frame (two
// steps down), every turn, and two faces at the smaller network size, the second of which
// starts from the retouch of the first.
TEST_F(Retouch, BandsOnTwoThreadsGiveTheStepByStepBytes)
{
    struct Case {
        int frameW, frameH;
        std::vector<FaceRect> faces;
        std::vector<int32_t> codes;
    } cases[] = {
        {320, 240, {rect(0, 0, 64, 64)}, {0}},
        {320, 240, {rect(320 - 136, 240 - 104, 136, 104)}, {1}},
        {320, 240, {rect(0, 240 - 200, 90, 200)}, {3}},
        {640, 560, {rect(0, 0, 640, 560)}, {2}},
        {400, 300, {rect(10, 20, 200, 180), rect(150, 100, 250, 200)}, {0, 2}},
    };
    for (const Case &c : cases) {
        engine.release();
        resetDoubleForEngine();
        ASSERT_EQ(initEngine(c.frameW, c.frameH), 0);
        Frame frame(c.frameW, c.frameH), expected(c.frameW, c.frameH);
        const int count = static_cast<int>(c.faces.size());
        const int n = count == 1 ? 256 : 192;
        engine.retouchFaces(frame.image(), c.faces.data(), c.codes.data(), count, 70, 0);
        for (int i = count - 1; i >= 0; --i) retouchStepByStep(expected.image(), c.faces[i], n, c.codes[i], 70);
        const std::string name = std::to_string(c.frameW) + " x " + std::to_string(c.frameH);
        EXPECT_TRUE(frame.lumaCopy() == expected.lumaCopy()) << name << ", code " << c.codes[0];
        EXPECT_TRUE(frame.chromaCopy() == expected.chromaCopy()) << name << ", code " << c.codes[0];
        EXPECT_TRUE(frame.g.guardsIntact());
    }
}

TEST_F(Retouch, FacesRunFromTheLastDown)
{
    ASSERT_EQ(initEngine(480, 200), 0);
    Frame frame(480, 200), original(480, 200);
    const FaceRect faces[3] = {rect(10, 10, 120, 120), rect(170, 40, 96, 128), rect(320, 20, 140, 150)};
    const int32_t codes[3] = {0, 2, 1};
    engine.retouchFaces(frame.image(), faces, codes, 3, 80, 0);
    ASSERT_EQ(hnxDouble().runInputs.size(), 3u);
    ASSERT_EQ(masks.calls.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const int i = 2 - k;
        EXPECT_EQ(masks.calls[k].faceIndex, i);
        EXPECT_TRUE(hnxDouble().runInputs[k] == expectedNetInput(original.image(), faces[i], 192, codes[i], Path::kOneStep))
            << "run " << k << " should be face " << i;
    }
}

// Each face's copy of the frame is taken just before it, so it holds the faces done before:
// where face 0 overlaps the darkened face 1, the detail that face 0 adds back is measured
// against the darkened pixels. A copy of the frame as it came would add the bright original
// back there.
TEST_F(Retouch, EachFaceCopyHoldsTheFacesDoneBefore)
{
    ASSERT_EQ(initEngine(400, 300), 0);
    hnxDouble().pattern = {30.0f};
    Frame frame(400, 300), original(400, 300);
    const FaceRect faces[2] = {rect(20, 60, 200, 200), rect(150, 40, 200, 200)};
    const int32_t codes[2] = {0, 0};
    engine.retouchFaces(frame.image(), faces, codes, 2, 100, 0);
    // Near face 0's right border, inside face 1's darkened middle.
    const int x0 = 200, y0 = 110, w = 16, h = 60;
    long before = 0, after = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            before += original.luma(x, y);
            after += frame.luma(x, y);
        }
    EXPECT_GT(before / (w * h), 90);
    EXPECT_LT(after / (w * h), 60);
}

TEST_F(Retouch, NetworkFailureOnTheSecondFaceLeavesItUntouched)
{
    ASSERT_EQ(initEngine(400, 200), 0);
    hnxDouble().pattern = {30.0f};  // a dark output makes a retouched face plain to see
    hnxDouble().failStep = HnxStep::kRun;
    hnxDouble().failCall = 2;
    Frame frame(400, 200), original(400, 200);
    const FaceRect faces[2] = {rect(10, 10, 150, 150), rect(220, 20, 160, 160)};
    const int32_t codes[2] = {0, 0};
    clearLog();
    EXPECT_EQ(engine.retouchFaces(frame.image(), faces, codes, 2, 100, 0), -1);
    EXPECT_TRUE(logContains(kLogError, AISKIN_TAG, "[ERROR] hnx forward proc error!\n"));
    // The queued mask task of the failed face has run before the return.
    EXPECT_EQ(masks.calls.size(), 2u);
    EXPECT_GT(meanLumaDiff(frame, original, 220, 20, 160, 160), 30.0) << "the first face processed is retouched";
    EXPECT_TRUE(sameOutside(frame, original, 220, 20, 160, 160)) << "the failed face is untouched";
}

TEST_F(Retouch, FailedOutputFetchFinishesTheFaceAndReportsIt)
{
    ASSERT_EQ(initEngine(256, 256), 0);
    hnxDouble().failStep = HnxStep::kZeroPoint;
    Frame frame(256, 256);
    const FaceRect face = rect(40, 40, 160, 160);
    const int32_t code = 0;
    clearLog();
    EXPECT_EQ(engine.retouchFaces(frame.image(), &face, &code, 1, 50, 0), -1);
    EXPECT_FALSE(logContains(kLogError, AISKIN_TAG, "[ERROR] hnx forward proc error!\n"));
    EXPECT_TRUE(logContains(kLogInfo, GLM_TAG, "aiskin sync face mask"));
}

// A dark network output reaches the face only where the soften level, the face mask and the
// weight map all let it through.
TEST_F(Retouch, MasksDecideHowMuchOfTheNetworkOutputIsUsed)
{
    ASSERT_EQ(initEngine(256, 256), 0);
    struct Case {
        const char *name;
        uint8_t faceMask;
        bool maskFails;
        int level;
        bool darkened;
    } cases[] = {{"all open", 255, false, 100, true},
                 {"face mask 0", 0, false, 100, false},
                 {"level 0", 255, false, 0, false},
                 {"face mask not had", 255, true, 100, false}};
    for (const Case &c : cases) {
        resetDoubleForEngine();
        hnxDouble().pattern = {20.0f};
        masks.faceMaskValue = c.faceMask;
        masks.faceMaskFails = c.maskFails;
        Frame frame(256, 256), original(256, 256);
        const FaceRect face = rect(32, 32, 192, 192);
        const int32_t code = 0;
        clearLog();
        engine.retouchFaces(frame.image(), &face, &code, 1, c.level, 0);
        // The middle of the crop, inside the weight map's plateau.
        const double diff = meanLumaDiff(frame, original, 96, 96, 64, 64);
        if (c.darkened) {
            EXPECT_GT(diff, 60.0) << c.name;
        } else {
            EXPECT_LT(diff, 2.5) << c.name;
        }
        EXPECT_EQ(logContains(kLogError, GLM_TAG, "get facial mask failed"), c.maskFails) << c.name;
    }
}

}  // namespace
}  // namespace zelto::test
