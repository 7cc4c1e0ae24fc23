/*
 * Turns a picture into sets of 68 face points by running dlib's detector, thinning out its boxes
 * and fitting the shape predictor to each one kept. The detector is ready once the object is
 * built, but the predictor is empty until load() succeeds, so fit() and find() need that first.
 * find() chains the steps on a grey, possibly enlarged copy and scales the points back; detect()
 * and fit() can also be called alone and stay in the pixels of the picture they are given.
 */
#include "face_finder.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/imgproc.hpp>

namespace glimra_demo {

struct FaceFinder::Models {
    dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
    dlib::shape_predictor predictor;
};

// Sorting by area first means each box is compared only with kept boxes at least as large; equal
// areas keep the detector's order.
std::vector<cv::Rect> chooseFaces(std::vector<cv::Rect> boxes, int maxFaces)
{
    std::stable_sort(boxes.begin(), boxes.end(), [](const cv::Rect &a, const cv::Rect &b) { return a.area() > b.area(); });
    std::vector<cv::Rect> kept;
    for (const cv::Rect &box : boxes) {
        // The overlap is measured against the smaller box. A 60 x 60 box sharing 40 x 60 pixels
        // with a kept one goes, as 4800 > 3600; sharing 20 x 60 it stays, as 2400 is less.
        const bool twice = std::any_of(kept.begin(), kept.end(),
                                       [&](const cv::Rect &larger) { return 2 * (larger & box).area() > box.area(); });
        if (!twice && static_cast<int>(kept.size()) < maxFaces) kept.push_back(box);
    }
    return kept;
}

FaceFinder::FaceFinder() : models_(std::make_unique<Models>()) {}

// Defined here because unique_ptr needs the complete Models type to delete it, and the header only
// declares it.
FaceFinder::~FaceFinder() = default;

bool FaceFinder::load(const std::string &modelPath, std::string *error)
{
    if (!std::ifstream(modelPath).good()) {
        *error = "landmark model " + modelPath + " is missing (Debian's package libdlib-data brings it)";
        return false;
    }
    try {
        dlib::deserialize(modelPath) >> models_->predictor;
    } catch (const std::exception &e) {
        *error = "landmark model " + modelPath + " does not load: " + e.what();
        return false;
    }
    // fit() reads parts 0 to 67 of every shape, so a model with another number of points is
    // refused here.
    if (models_->predictor.num_parts() != kDlibPoints) {
        *error = "landmark model " + modelPath + " has " + std::to_string(models_->predictor.num_parts()) +
                 " points per face, not 68";
        return false;
    }
    return true;
}

// `grey` must be 8-bit with one channel; cv_image wraps its pixels without copying them.
std::vector<cv::Rect> FaceFinder::detect(const cv::Mat &grey, double minScore) const
{
    const dlib::cv_image<unsigned char> image(grey);
    std::vector<dlib::rect_detection> detections;
    models_->detector(image, detections, minScore);
    std::vector<cv::Rect> boxes;
    for (const dlib::rect_detection &d : detections) {
        boxes.emplace_back(static_cast<int>(d.rect.left()), static_cast<int>(d.rect.top()),
                           static_cast<int>(d.rect.width()), static_cast<int>(d.rect.height()));
    }
    return boxes;
}

Landmarks68 FaceFinder::fit(const cv::Mat &grey, const cv::Rect2f &box) const
{
    const dlib::cv_image<unsigned char> image(grey);
    // dlib's rectangles include their right and bottom edges, hence the - 1 after rounding.
    const dlib::rectangle rect(std::lround(box.x), std::lround(box.y), std::lround(box.x + box.width) - 1,
                               std::lround(box.y + box.height) - 1);
    const dlib::full_object_detection shape = models_->predictor(image, rect);
    Landmarks68 points;
    for (int i = 0; i < kDlibPoints; ++i) {
        const dlib::point q = shape.part(static_cast<unsigned long>(i));
        points[i] = cv::Point2f(static_cast<float>(q.x()), static_cast<float>(q.y()));
    }
    return points;
}

std::vector<Landmarks68> FaceFinder::find(const cv::Mat &bgr, int upsample, int maxFaces, double minScore) const
{
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    // A negative `upsample` counts as 0; 2 gives a scale of 4.
    const int scale = 1 << std::max(upsample, 0);
    if (scale > 1) cv::resize(grey, grey, cv::Size(), scale, scale, cv::INTER_LINEAR);

    std::vector<Landmarks68> faces;
    for (const cv::Rect &box : chooseFaces(detect(grey, minScore), maxFaces)) {
        // With scale 2, a fitted x of 11 becomes 11.5 / 2 - 0.5 = 5.25.
        Landmarks68 points = fit(grey, box);
        // The centre of an upsampled pixel, back in the picture's own pixels.
        for (cv::Point2f &q : points) q = (q + cv::Point2f(0.5f, 0.5f)) / scale - cv::Point2f(0.5f, 0.5f);
        faces.push_back(points);
    }
    return faces;
}

}  // namespace glimra_demo
