#include "face_mask_probe.h"

#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/frame_context.h"
#include "mat_image.h"
#include "dump/frame_dumper.h"
#include "mask/facial_mask.h"
#include "pool/worker_pool.h"

namespace glimra_demo {

namespace {

// Sides of the library's 1/8-scale masks: the frame's sides / 8, rounded up to 16.
int maskSide(int frameSide) { return static_cast<int>(std::ceil((frameSide / 8) * 0.0625f)) * 16; }

// The side of the retouch network's input for the first model.
constexpr int kCropSide = 256;

// A grey Image record on a cv::Mat's pixels.
Image greyOf(cv::Mat &m) { return imageOnMat(m, kZEImageFormat_GRAY); }

}  // namespace

cv::Mat libraryFaceMask(int width, int height, bool bindiProtect, HostFaces *faces)
{
    zelto::FrameDumper dumper;  // never initialised, so it writes nothing
    zelto::WorkerPool pool("glimra-demo");  // never started: no host mask goes in here
    zelto::FacialMask mask;
    ParamData bindi{};
    bindi.value = bindiProtect ? 1 : 0;
    mask.setParam(kZezglm_mask_bindi_protect, &bindi);
    mask.init(width, height, &dumper, &pool);

    ProcParam param{};
    faces->describe(&param);
    Image frame{};
    frame.format = kZEImageFormat_NV21;
    frame.width = width;
    frame.height = height;
    zelto::FrameContext context;
    mask.updateFaceRoi(&frame, &param.faceInfo);
    mask.calcSkinMask(&context, &param.faceOutline, false);

    const int maskWidth = maskSide(width), maskHeight = maskSide(height);
    cv::Mat small(maskHeight, maskWidth, CV_8UC1, cv::Scalar(0));
    Image smallImage = greyOf(small);
    const bool got = mask.getFaceMask(0, 0, 0, width, height, &smallImage, 0);
    if (!got) {
        mask.uninit();
        return cv::Mat();
    }
    // The mask's pixels are the working images' pixels: the whole frame resized to the mask's
    // sides, pixel centres onto pixel centres, as a linear resize back to the frame maps them.
    cv::Mat full;
    cv::resize(small, full, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    // Inside each face region, the face mask that the retouch blends: the region's cut of the
    // mask at the network's size, spread back over the region the same way.
    zelto::FaceRoi roi;
    mask.getFaceRoi(&roi);
    for (int i = 0; i < roi.faceNum; ++i) {
        const FaceRect &r = roi.rects[i];
        const int w = (r.right - r.left) / 8 * 8, h = (r.bottom - r.top) / 8 * 8;
        if (w < 8 || h < 8) continue;
        cv::Mat crop(kCropSide, kCropSide, CV_8UC1, cv::Scalar(0));
        Image cropImage = greyOf(crop);
        if (!mask.getFaceMask(0, r.left, r.top, w, h, &cropImage, i)) continue;
        cv::Mat region;
        cv::resize(crop, region, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
        const cv::Rect inside = cv::Rect(r.left, r.top, w, h) & cv::Rect(0, 0, width, height);
        region(inside - cv::Point(r.left, r.top)).copyTo(full(inside));
    }
    mask.uninit();
    return full;
}

}  // namespace glimra_demo
