// A stand-in for the mask module: fixed face regions, a skin mask, and face masks that are
// either one value or cut from a frame-size mask plane, scaled and turned like the crop.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/mask_source.h"
#include "image/resize.h"

namespace zelto::test {

struct FaceMaskCall {
    int32_t orientation, left, top, width, height, outWidth, outHeight, faceIndex;
};

class FakeMasks : public MaskSource {
public:
    FaceRoi roi;
    Image *skin = nullptr;               // null: no skin mask
    uint8_t faceMaskValue = 255;         // used when facePlane is empty
    std::vector<uint8_t> facePlane;      // frame-size mask, rows facePlaneWidth apart
    int32_t facePlaneWidth = 0;
    bool faceMaskFails = false;
    std::vector<FaceMaskCall> calls;     // written on the worker, read after the retouch

    bool getFaceRoi(FaceRoi *out) const override
    {
        *out = roi;
        return true;
    }
    const Image *getSkinMask() override { return skin; }
    const Image *getBodyMask() override { return nullptr; }

    bool getFaceMask(int32_t orientation, int32_t left, int32_t top, int32_t faceWidth, int32_t faceHeight,
                     Image *out, int32_t faceIndex) override
    {
        calls.push_back({orientation, left, top, faceWidth, faceHeight, out->width, out->height, faceIndex});
        if (faceMaskFails) return false;
        const size_t bytes = static_cast<size_t>(out->stride[0]) * out->height;
        if (facePlane.empty()) {
            std::memset(out->data[0], faceMaskValue, bytes);
            return true;
        }
        Image view{};
        view.format = kZEImageFormat_GRAY;
        view.width = faceWidth;
        view.height = faceHeight;
        view.stride[0] = facePlaneWidth;
        view.data[0] = facePlane.data() + static_cast<size_t>(top) * facePlaneWidth + left;
        scaled.assign(bytes, 0);
        Image tmp = *out;
        tmp.data[0] = scaled.data();
        resizeGrey(&view, &tmp, 0, tmp.height);
        switch (orientation) {
        case 1: rotatePlaneQuarter(out, &tmp, -90); break;
        case 2: rotatePlaneQuarter(out, &tmp, 90); break;
        case 3: rotatePlaneHalf(out, &tmp); break;
        default: std::memcpy(out->data[0], scaled.data(), bytes); break;
        }
        return true;
    }

private:
    std::vector<uint8_t> scaled;
};

}  // namespace zelto::test
