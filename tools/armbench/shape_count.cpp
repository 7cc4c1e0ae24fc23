// The armbench case shape_1080p_face600 without its peer, for counting where the arm64
// libyuv that armbench links is not at hand: one 600-pixel face in a 1080p NV21 frame, all
// four controls at LEVEL (the first argument, 100 by default), on one thread, one call
// between the plugin's markers after a first call. Prints "pixels N": the region's luma
// pixels and chroma pairs. Run by scripts/count-shape-arm.sh.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "image/image.h"
#include "mask/mask_data.h"
#include "shape/face_shape.h"

extern "C" {
__attribute__((noinline, used)) void armbenchBegin() { asm volatile("" ::: "memory"); }
__attribute__((noinline, used)) void armbenchEnd() { asm volatile("" ::: "memory"); }
}

using namespace zelto;

int main(int argc, char **argv)
{
    const int32_t level = argc > 1 ? std::atoi(argv[1]) : 100;
    Image *frame = createImage(1920, 1080, 1920, kZEImageFormat_NV21);
    std::mt19937 rng(7);
    for (size_t i = 0; i < 1920u * 1080u * 3 / 2; ++i) {
        frame->data[0][i] = static_cast<uint8_t>(rng());
    }
    std::vector<int32_t> points;
    for (int i = 0; i < kLandmarkCount; ++i) {
        points.push_back(static_cast<int32_t>(std::lround(960 + (kTemplateLandmarks[i][0] - 100) * 600.0 / 110)));
        points.push_back(static_cast<int32_t>(std::lround(520 + (kTemplateLandmarks[i][1] - 135) * 600.0 / 110)));
    }
    FaceOutline outline{};
    outline.i32FacesNum = 1;
    outline.ppOutlines = points.data();
    outline.i32OutlineNumOneFace = kLandmarkCount;
    outline.iConfidenceNumOneFace = outline.iPoseNumOneFace = 1;
    FaceShape shape;
    shape.init(1920, 1080, nullptr);
    for (int32_t key : {kZEzglm_faceSlim_level, kZEzglm_eyeEnlarge_level, kZEzglm_noseSlim_level, kZEzglm_chin_level}) {
        ParamData d{};
        d.value = level;
        shape.setParam(key, &d);
    }
    shape.process(frame, &outline);
    armbenchBegin();
    shape.process(frame, &outline);
    armbenchEnd();
    std::printf("pixels %ld\n", 816L * 856 * 5 / 4);
    shape.uninit();
    releaseImage(frame);
    return 0;
}
