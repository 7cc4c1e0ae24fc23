// The fade of a face that appears or is lost. The library retouches every face it is given
// fully, so the host keeps the region of each fading face before the library runs and mixes
// it back afterwards: result = before + f * (retouched - before), where f is the face's
// weight in the middle of the region and rises to 1 at its border (the region is the part
// of the frame the library retouches for the face, and the frame-wide colour changes
// outside it stay whole).
#pragma once

#include <vector>

#include <opencv2/core/types.hpp>

#include "host_faces.h"
#include "zelto_glimra.h"

namespace glimra_tracking {

// The region the library retouches for a face rectangle, with even edges, inside the frame.
cv::Rect retouchRegion(const FaceRect &rect, int width, int height);

class FaceFade {
public:
    // Keeps the regions of the faces whose weight is below 1 (NV12 or NV21 `frame`).
    void keep(const Image &frame, const glimra_demo::HostFaces &faces, const std::vector<double> &weights);
    // Mixes the kept regions back into the retouched `frame`.
    void mix(Image *frame) const;

private:
    struct Region {
        cv::Rect rect;
        double weight = 1;
        std::vector<uint8_t> luma, chroma;
    };
    std::vector<Region> regions_;
    size_t used_ = 0;
};

}  // namespace glimra_tracking
