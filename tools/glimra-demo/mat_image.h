// An Image record over the pixels of a one-plane cv::Mat (a grey picture, or the luma plane
// of a frame whose chroma the reader does not look at).
#pragma once

#include <opencv2/core/mat.hpp>

#include "zelto_glimra.h"

namespace glimra_demo {

inline Image imageOnMat(cv::Mat &m, int32_t format)
{
    Image image{};
    image.format = format;
    image.width = m.cols;
    image.height = m.rows;
    image.data[0] = m.data;
    image.stride[0] = static_cast<int32_t>(m.step[0]);
    return image;
}

}  // namespace glimra_demo
