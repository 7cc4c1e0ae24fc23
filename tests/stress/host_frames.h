// A host's frame and face records for the stress tests: a frame in guarded buffers and up to
// three faces with 103 outline points each on an ellipse inside the face rectangle.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "support/guarded_buffer.h"
#include "zelto_glimra.h"

namespace zelto::test {

class HostFaces {
public:
    static constexpr int kPoints = 103;

    HostFaces(int32_t width, int32_t height, int faces)
    {
        for (int k = 0; k < faces; ++k) {
            const int32_t side = std::min(width, height) / 3;
            const int32_t left = (k * width / 3) & ~1;
            const int32_t top = (height - side) / 2 & ~1;
            rects_.push_back({left, top, left + side - 1, top + side - 1});
            rolls_.push_back(0);
            poses_.insert(poses_.end(), {static_cast<float>(5 * k), 0.0f, 0.0f});
            for (int i = 0; i < kPoints; ++i) {
                const double angle = 2.0 * M_PI * i / kPoints;
                points_.push_back(left + static_cast<int32_t>(side * (0.5 + 0.45 * std::cos(angle))));
                points_.push_back(top + static_cast<int32_t>(side * (0.5 + 0.45 * std::sin(angle))));
            }
            confidences_.insert(confidences_.end(), kPoints, 0.9f);
        }
    }

    // Points the face and outline records of param at these faces.
    void fill(ProcParam &param)
    {
        const int32_t faces = static_cast<int32_t>(rects_.size());
        param.faceInfo = {rects_.data(), faces, 0, rolls_.data()};
        param.faceOutline.i32FacesNum = faces;
        param.faceOutline.ppOutlines = points_.data();
        param.faceOutline.i32OutlineNumOneFace = kPoints;
        param.faceOutline.pConfidences = confidences_.data();
        param.faceOutline.iConfidenceNumOneFace = kPoints;
        param.faceOutline.pPoses = poses_.data();
        param.faceOutline.iPoseNumOneFace = 3;
    }

private:
    std::vector<FaceRect> rects_;
    std::vector<int32_t> rolls_;
    std::vector<int32_t> points_;
    std::vector<float> confidences_;
    std::vector<float> poses_;
};

inline const char *defaultModelDir() { return ZELTO_SOURCE_DIR "/models/default"; }

// A handle initialised for width x height NV21 frames (strides the width) with the default
// models; null (and the handle destroyed) when Init refuses.
inline BeautyHandle *initialisedHandle(int32_t width, int32_t height)
{
    BeautyHandle *handle = zeltoGlimraCreate();
    InitParam init{};
    init.width = width;
    init.height = height;
    init.stride = width;
    init.format = kZEImageFormat_NV21;
    init.modelDir = defaultModelDir();
    if (zeltoGlimraInit(handle, &init) != 0) {
        zeltoGlimraDestroy(handle);
        return nullptr;
    }
    return handle;
}

inline void setValue(BeautyHandle *handle, int32_t key, int32_t value)
{
    ParamData data{};
    data.value = value;
    zeltoGlimraSetParam(handle, key, &data);
}

}  // namespace zelto::test
