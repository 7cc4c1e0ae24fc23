#include "face_mask_probe.h"

#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/frame_context.h"
#include "dump/frame_dumper.h"
#include "mask/facial_mask.h"
#include "pool/worker_pool.h"

namespace glimra_demo {

namespace {

// Sides of the library's 1/8-scale masks: the frame's sides / 8, rounded up to 16.
int maskSide(int frameSide) { return static_cast<int>(std::ceil((frameSide / 8) * 0.0625f)) * 16; }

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
    Image out{};
    out.format = kZEImageFormat_GRAY;
    out.width = maskWidth;
    out.height = maskHeight;
    out.data[0] = small.data;
    out.stride[0] = maskWidth;
    const bool got = mask.getFaceMask(0, 0, 0, width, height, &out, 0);
    mask.uninit();
    if (!got) return cv::Mat();

    // Mask pixel (c, r) stands for frame pixel (8c, 8r).
    cv::Mat full;
    const cv::Matx23d toMask(0.125, 0, 0, 0, 0.125, 0);
    cv::warpAffine(small, full, toMask, cv::Size(width, height), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
    return full;
}

}  // namespace glimra_demo
