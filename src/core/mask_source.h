// What the mask module gives the retouch and colour modules. The handle wires the mask
// module in behind this interface, so neither reader depends on how the masks are made.
#pragma once

#include <cstdint>

#include "core/face_points.h"
#include "core/face_roi.h"
#include "zelto_glimra.h"

namespace zelto {

class MaskSource {
public:
    virtual ~MaskSource() = default;
    // Copies the face regions of the current frame.
    virtual bool getFaceRoi(FaceRoi *out) const = 0;
    // The skin mask (the host's if it set one, else the computed one) and the host's body
    // mask (null if never set), both at the size of the frame's 1/8-scale working images.
    virtual const Image *getSkinMask() = 0;
    virtual const Image *getBodyMask() = 0;
    // The face mask cut to one face crop (frame pixels), scaled to `out` and turned like the
    // upright crop by the orientation code. Runs on the worker thread.
    virtual bool getFaceMask(int32_t orientation, int32_t left, int32_t top, int32_t faceWidth,
                             int32_t faceHeight, Image *out, int32_t faceIndex) = 0;
    // The 103 outline landmarks of face faceIndex of the current frame; false when the
    // frame's outline has no such face.
    virtual bool getFacePoints(int32_t /*faceIndex*/, FacePoints * /*out*/) const { return false; }
};

}  // namespace zelto
