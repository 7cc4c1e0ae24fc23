// A preview frame holding one to three copies of the sample portrait side by side, as NV21,
// with the face information a host's detector would hand over for it.
#pragma once

#include <cstdint>
#include <vector>

#include "zelto_glimra.h"

namespace zelto::bench {

constexpr int kOutlinePoints = 103;

struct PortraitFrame {
    int32_t width = 0;
    int32_t height = 0;
    int faces = 0;
    std::vector<uint8_t> luma;    // width × height, stride width
    std::vector<uint8_t> chroma;  // interleaved V, U: width × height / 2
    std::vector<int32_t> outline; // kOutlinePoints (x, y) pairs per face, frame pixels
    std::vector<FaceRect> rects;  // around each face's landmarks
    std::vector<int32_t> rolls;
    std::vector<float> poses;       // roll, yaw (0), pitch (0) per face
    std::vector<float> confidences; // one per point, not read by the library

    // An Image over the given planes, in the geometry of this frame.
    Image imageOver(uint8_t *lumaPlane, uint8_t *chromaPlane) const
    {
        Image image{};
        image.format = kZEImageFormat_NV21;
        image.width = width;
        image.height = height;
        image.data[0] = lumaPlane;
        image.data[1] = chromaPlane;
        image.stride[0] = image.stride[1] = width;
        return image;
    }

    // The face information of this frame for Process; points at this frame's arrays.
    ProcParam procParam(Image *src, Image *dst)
    {
        ProcParam param{};
        param.faceInfo.pFaceRects = rects.data();
        param.faceInfo.faceNum = faces;
        param.faceInfo.pRolls = rolls.data();
        param.faceOutline.i32FacesNum = faces;
        param.faceOutline.ppOutlines = outline.data();
        param.faceOutline.i32OutlineNumOneFace = kOutlinePoints;
        param.faceOutline.pConfidences = confidences.data();
        param.faceOutline.iConfidenceNumOneFace = kOutlinePoints;
        param.faceOutline.pPoses = poses.data();
        param.faceOutline.iPoseNumOneFace = 3;
        param.srcImage = src;
        param.dstImage = dst;
        return param;
    }
};

// The portrait tools/glimra-demo/astronaut.png scaled to min(height, width / faces) and
// repeated faces times across a mid-grey frame, with the face records that the host tool
// (tools/glimra-demo: dlib's detector and 68 landmarks, mapped to the 103-point outline)
// makes of the portrait, scaled the same way. Exits the program when a file is missing.
PortraitFrame &portraitFrame(int32_t width, int32_t height, int faces);

}  // namespace zelto::bench
