// Retouches the faces of a picture with the library, the way a camera host drives it:
// Create, Init, SetParam, Process, Uninit, Destroy.
//
//   glimra_demo <input picture> <output picture> [model dir] [soften level] [frames]
//
// The picture is turned into an NV21 frame; faces come from OpenCV's frontal-face cascade,
// and, since no landmark detector ships with Debian, each face's 103 outline points are laid
// on an ellipse inside its rectangle. The output frame is written back as a picture.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "zelto_glimra.h"

namespace {

constexpr int kOutlinePoints = 103;
const char *const kCascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";

// A missing cascade file is not fatal: the list stays empty and the demo goes on to process the
// frame with no faces.
std::vector<cv::Rect> detectFaces(const cv::Mat &bgr)
{
    cv::CascadeClassifier cascade;
    std::vector<cv::Rect> faces;
    if (!cascade.load(kCascade)) {
        std::fprintf(stderr, "face cascade %s not found; no faces\n", kCascade);
        return faces;
    }
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    // The search window grows by 10% per step, a face needs 5 overlapping hits to count, and faces
    // under 48 x 48 pixels are ignored.
    cascade.detectMultiScale(grey, faces, 1.1, 5, 0, cv::Size(48, 48));
    return faces;
}

// Writes x, y pairs, so `points` must have room for 206 values. The walk starts at the right-hand
// side and goes clockwise on screen, as y grows downwards. For a 100 x 100 face at the origin,
// point 0 is (50 + 45, 50) = (95, 50).
void outlineOnEllipse(const cv::Rect &face, int32_t *points)
{
    const double cx = face.x + face.width / 2.0, cy = face.y + face.height / 2.0;
    for (int i = 0; i < kOutlinePoints; ++i) {
        const double angle = 2.0 * CV_PI * i / kOutlinePoints;
        points[2 * i] = static_cast<int32_t>(cx + 0.45 * face.width * std::cos(angle));
        points[2 * i + 1] = static_cast<int32_t>(cy + 0.5 * face.height * std::sin(angle));
    }
}

// The value-initialised ParamData leaves every field other than `value` at zero.
void setValue(BeautyHandle *handle, int32_t key, int32_t value)
{
    ParamData data{};
    data.value = value;
    zeltoGlimraSetParam(handle, key, &data);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <input picture> <output picture> [model dir] [soften level] [frames]\n", argv[0]);
        return 2;
    }
    const std::string modelDir = argc > 3 ? argv[3] : "models/default";
    const int softenLevel = argc > 4 ? std::atoi(argv[4]) : 70;
    // At least one frame is always run, even for text that atoi reads as 0, so the average printed
    // at the end never divides by zero.
    const int frames = argc > 5 ? std::max(1, std::atoi(argv[5])) : 30;

    cv::Mat bgr = cv::imread(argv[1], cv::IMREAD_COLOR);
    if (bgr.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // Clearing the lowest bit drops the last column or row of an odd side: 641 becomes 640.
    bgr = bgr(cv::Rect(0, 0, bgr.cols & ~1, bgr.rows & ~1)).clone();  // 4:2:0 needs even sides
    const int width = bgr.cols, height = bgr.rows;

    // NV21 frame: OpenCV gives I420 (Y, U plane, V plane); interleave the chroma as (V, U).
    cv::Mat i420;
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
    std::vector<uint8_t> luma(i420.data, i420.data + width * height);
    std::vector<uint8_t> chroma(width * height / 2);
    // The I420 planes follow each other without gaps. For 640 x 480, U starts at byte 307200 and V
    // 76800 bytes later.
    const uint8_t *u = i420.data + width * height, *v = u + width * height / 4;
    for (int i = 0; i < width * height / 4; ++i) {
        chroma[2 * i] = v[i];
        chroma[2 * i + 1] = u[i];
    }
    Image frame{};
    frame.format = kZEImageFormat_NV21;
    frame.width = width;
    frame.height = height;
    frame.data[0] = luma.data();
    frame.data[1] = chroma.data();
    frame.stride[0] = frame.stride[1] = width;

    const std::vector<cv::Rect> found = detectFaces(bgr);
    std::vector<FaceRect> rects;
    std::vector<int32_t> rolls, outline;
    std::vector<float> poses;
    for (const cv::Rect &f : found) {
        // The right and bottom edges are inclusive, hence the - 1: x = 10 with width 48 ends at
        // 57.
        rects.push_back({f.x, f.y, f.x + f.width - 1, f.y + f.height - 1});
        rolls.push_back(0);
        outline.resize(outline.size() + 2 * kOutlinePoints);
        // The pointer is taken after the resize, which may move the storage, and addresses the
        // last 206 values, those of the face just added.
        outlineOnEllipse(f, outline.data() + outline.size() - 2 * kOutlinePoints);
        // Three pose values per face, matching iPoseNumOneFace below; the ellipse is upright, so
        // they and the roll are zero.
        poses.insert(poses.end(), {0.0f, 0.0f, 0.0f});
    }
    std::printf("%dx%d frame, %zu face(s)\n", width, height, rects.size());

    BeautyHandle *handle = zeltoGlimraCreate();
    InitParam init{};
    init.logLevel = 0;
    init.modelDir = modelDir.c_str();
    init.width = width;
    init.height = height;
    init.stride = width;
    init.format = kZEImageFormat_NV21;
    zeltoGlimraInit(handle, &init);
    setValue(handle, kZEzglm_skinSoften_level, softenLevel);
    setValue(handle, kZEzglm_color_level, 60);
    setValue(handle, kZEzglm_white_level, 30);

    // The parameters hold bare pointers into the vectors above, so none of these may grow or go
    // away until the last Process call. Index i must mean the same face in all of them, which the
    // single loop above ensures.
    ProcParam param{};
    param.faceInfo.pFaceRects = rects.data();
    param.faceInfo.faceNum = static_cast<int32_t>(rects.size());
    param.faceInfo.pRolls = rolls.data();
    param.faceOutline.i32FacesNum = static_cast<int32_t>(rects.size());
    param.faceOutline.ppOutlines = outline.data();
    param.faceOutline.i32OutlineNumOneFace = kOutlinePoints;
    param.faceOutline.pPoses = poses.data();
    param.faceOutline.iPoseNumOneFace = 3;

    // Each frame starts from the camera's picture; the output is a separate frame.
    std::vector<uint8_t> outLuma(luma.size()), outChroma(chroma.size());
    // Copying the frame's header gives the output the same format, size and strides; only the
    // plane pointers are then changed.
    Image output = frame;
    output.data[0] = outLuma.data();
    output.data[1] = outChroma.data();
    param.srcImage = &frame;
    param.dstImage = &output;
    double totalMs = 0;
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Only this call is timed; detection and picture conversion stay out of the average.
        const int32_t result = zeltoGlimraProcess(handle, &param);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // A failure ends the loop but not the program: the handle is still shut down and the
        // output buffers are written as they stand.
        if (result != 0) {
            std::fprintf(stderr, "zeltoGlimraProcess returned %d\n", result);
            break;
        }
    }
    std::printf("%d frame(s), %.2f ms per frame\n", frames, totalMs / frames);
    zeltoGlimraUninit(handle);
    zeltoGlimraDestroy(handle);

    // OpenCV expects NV21 as one single-channel matrix of height * 3 / 2 rows, with the luma first
    // and the V, U pairs right behind it, so the two separate planes are joined here.
    cv::Mat yuv(height * 3 / 2, width, CV_8UC1);
    std::copy(outLuma.begin(), outLuma.end(), yuv.data);
    std::copy(outChroma.begin(), outChroma.end(), yuv.data + width * height);
    cv::Mat result;
    cv::cvtColor(yuv, result, cv::COLOR_YUV2BGR_NV21);
    if (!cv::imwrite(argv[2], result)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("wrote %s\n", argv[2]);
    return 0;
}
