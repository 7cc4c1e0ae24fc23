// The portraits the quality benchmark judges: the committed sample and faces from pictures
// and a video that Debian ships with OpenCV's examples, each with the largest face's 68 dlib
// landmarks.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "face_finder.h"
#include "outline_mapping.h"

namespace quality {

struct Portrait {
    std::string name;    // short name for the table and the file names
    std::string source;  // where the picture comes from (file, frame, scaling)
    cv::Mat bgr;         // even sides
    glimra_demo::Landmarks68 landmarks;
};

// Every portrait whose file is there and in which dlib finds a face; what is missing is
// said on stderr and skipped.
std::vector<Portrait> loadPortraits(const glimra_demo::FaceFinder &finder);

}  // namespace quality
