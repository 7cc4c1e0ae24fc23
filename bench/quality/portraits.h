// The portraits the quality benchmark judges: the committed sample and faces from pictures
// and a video that Debian ships with OpenCV's examples, at several face sizes, each with the
// largest face's 68 dlib landmarks; and each of them beside a copy of itself, so that the
// frame holds two faces.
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
    std::vector<glimra_demo::Landmarks68> others;  // further faces handed to the library
};

// Every portrait whose file is there and in which dlib finds a face; what is missing is
// said on stderr and skipped.
std::vector<Portrait> loadPortraits(const glimra_demo::FaceFinder &finder);

// Every face of the portrait, the measured one first.
std::vector<glimra_demo::Landmarks68> facesOf(const Portrait &portrait);

// The portrait with a copy of itself on its right: the same face, now one of two.
Portrait withSecondFace(const Portrait &portrait);

}  // namespace quality
