// The beauty handle: one object of every module, the worker pool and the per-frame record.
#pragma once

#include <cstdint>
#include <memory>

#include "aiskin/skin_soften.h"
#include "core/frame_context.h"
#include "color/color_adjust.h"
#include "dump/frame_dumper.h"
#include "makeup/make_up.h"
#include "mask/facial_mask.h"
#include "output/image_bundle.h"
#include "pool/worker_pool.h"
#include "shape/face_shape.h"

namespace zelto {

// What Init was given about the frames; Process accepts only frames of this geometry,
// because every buffer of the stages is sized from it.
struct FrameGeometry {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    int32_t format = 0;
};

}  // namespace zelto

struct BeautyHandle {
    int32_t frameCount = 0;
    std::unique_ptr<zelto::SkinSoften> skinSoften;
    std::unique_ptr<zelto::ColorAdjust> colorAdjust;
    std::unique_ptr<zelto::FacialMask> facialMask;
    std::unique_ptr<zelto::FrameDumper> frameDumper;
    std::unique_ptr<zelto::ImageBundle> imageBundle;
    zelto::FrameContext frameContext;
    std::unique_ptr<zelto::WorkerPool> workerPool;
    std::unique_ptr<zelto::FaceShape> faceShape;
    std::unique_ptr<zelto::MakeUp> makeUp;  // lips, blush and teeth on the output frame
    bool initialised = false;
    zelto::FrameGeometry geometry;
};
