#include "face_geometry.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace quality {

namespace {

using glimra_demo::Landmarks68;

// Unit vectors along the eye line (left to right eye) and down the face.
struct Axes {
    cv::Point2f across, down;
};

Axes axesOf(const Landmarks68 &p)
{
    cv::Point2f line = glimra_demo::rightEyeCentre(p) - glimra_demo::leftEyeCentre(p);
    line *= 1.0f / static_cast<float>(cv::norm(line));
    return {line, cv::Point2f(-line.y, line.x)};
}

std::vector<cv::Point> points(const Landmarks68 &p, int first, int last)
{
    std::vector<cv::Point> out;
    for (int i = first; i <= last; ++i) out.emplace_back(cvRound(p[i].x), cvRound(p[i].y));
    return out;
}

cv::Rect box(const Landmarks68 &p, int first, int last, float growX, float growY)
{
    const cv::Rect r = cv::boundingRect(points(p, first, last));
    const int gx = cvRound(growX), gy = cvRound(growY);
    return cv::Rect(r.x - gx, r.y - gy, r.width + 2 * gx, r.height + 2 * gy);
}

cv::Rect centred(cv::Point2f c, float width, float height)
{
    return cv::Rect(cvRound(c.x - width / 2), cvRound(c.y - height / 2), cvRound(width), cvRound(height));
}

// The oval of the jaw (0-16) closed over the forehead: the brows (26 back to 17) lifted by
// 0.4 of the eye distance, about where the hair begins.
std::vector<cv::Point> ovalOf(const Landmarks68 &p, const Axes &axes, float d)
{
    std::vector<cv::Point> oval = points(p, 0, 16);
    for (int i = 26; i >= 17; --i) {
        const cv::Point2f q = p[i] - axes.down * (0.4f * d);
        oval.emplace_back(cvRound(q.x), cvRound(q.y));
    }
    return oval;
}

// The oval minus the eyes, brows and lips grown by a margin.
cv::Mat skinOf(const Landmarks68 &p, const Axes &axes, float d, cv::Size size)
{
    const std::vector<cv::Point> oval = ovalOf(p, axes, d);
    cv::Mat skin = cv::Mat::zeros(size, CV_8U);
    cv::fillPoly(skin, std::vector<std::vector<cv::Point>>{oval}, 255);
    const auto cut = [&](int first, int last, bool closed, float margin) {
        const std::vector<std::vector<cv::Point>> shape{points(p, first, last)};
        if (closed) cv::fillPoly(skin, shape, 0);
        cv::polylines(skin, shape, closed, 0, std::max(1, cvRound(2 * margin)));
    };
    cut(36, 41, true, 0.12f * d);
    cut(42, 47, true, 0.12f * d);
    cut(17, 21, false, 0.12f * d);
    cut(22, 26, false, 0.12f * d);
    cut(48, 59, true, 0.08f * d);
    return skin;
}

}  // namespace

FaceGeometry faceGeometry(const Landmarks68 &p, cv::Size size)
{
    FaceGeometry g;
    const Axes axes = axesOf(p);
    const cv::Point2f leftEye = glimra_demo::leftEyeCentre(p), rightEye = glimra_demo::rightEyeCentre(p);
    const float d = static_cast<float>(cv::norm(rightEye - leftEye));
    g.eyeDistance = d;
    g.faceWidth = static_cast<float>(cv::norm(p[16] - p[0]));
    const cv::Rect frame(cv::Point(0, 0), size);

    // Cheeks: half an eye distance below each eye, a little outwards, clear of the nose wings
    // and the mouth corners; forehead: above the middle of the brows.
    const cv::Point2f leftCheek = leftEye + axes.down * (0.5f * d) - axes.across * (0.2f * d);
    const cv::Point2f rightCheek = rightEye + axes.down * (0.5f * d) + axes.across * (0.2f * d);
    const cv::Point2f browMiddle = (p[19] + p[24]) * 0.5f;
    g.patches = {centred(leftCheek, 0.35f * d, 0.35f * d) & frame, centred(rightCheek, 0.35f * d, 0.35f * d) & frame,
                 centred(browMiddle - axes.down * (0.22f * d), 0.6f * d, 0.16f * d) & frame};
    g.edgeBoxes = {box(p, 36, 41, 0.12f * d, 0.15f * d) & frame, box(p, 42, 47, 0.12f * d, 0.15f * d) & frame,
                   box(p, 17, 21, 0.06f * d, 0.06f * d) & frame, box(p, 22, 26, 0.06f * d, 0.06f * d) & frame,
                   box(p, 48, 59, 0.05f * d, 0.05f * d) & frame};

    g.skin = skinOf(p, axes, d, size);
    g.patchMask = cv::Mat::zeros(size, CV_8U);
    for (const cv::Rect &r : g.patches) g.skin(r).copyTo(g.patchMask(r));
    g.skin.convertTo(g.feather, CV_32F, 1.0 / 255);
    const double sigma = std::max(1.0, 0.06 * d);
    cv::GaussianBlur(g.feather, g.feather, cv::Size(), sigma);

    const cv::Rect landmarksBox = cv::boundingRect(points(p, 0, 67));
    g.faceBox = cv::Rect(landmarksBox.x - landmarksBox.width / 2, landmarksBox.y - landmarksBox.height / 2,
                         landmarksBox.width * 2, landmarksBox.height * 2) & frame;
    g.outside = cv::Mat(size, CV_8U, cv::Scalar(255));
    g.outside(g.faceBox).setTo(0);
    g.rimBand = cv::Mat::zeros(size, CV_8U);
    cv::polylines(g.rimBand, std::vector<std::vector<cv::Point>>{ovalOf(p, axes, d)}, true, 255, 17);
    // Zoom crops 0.6 of the eye distance tall, at most 48 pixels, so that the grid enlarges
    // every face at least twice.
    const float zoom = std::min(0.6f * d, 48.0f);
    g.eyeZoom = centred(leftEye, 2 * zoom, zoom) & frame;
    g.cheekZoom = centred(leftCheek, zoom, zoom) & frame;
    return g;
}

void excludeFace(FaceGeometry *g, const FaceGeometry &other) { g->outside(other.faceBox).setTo(0); }

cv::Mat drawGeometry(const cv::Mat &bgr, const FaceGeometry &g)
{
    cv::Mat out = bgr.clone();
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(g.skin.clone(), contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    cv::drawContours(out, contours, -1, cv::Scalar(0, 255, 255), 1);
    cv::findContours(g.rimBand.clone(), contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    cv::drawContours(out, contours, -1, cv::Scalar(255, 128, 0), 1);
    for (const cv::Rect &r : g.patches) cv::rectangle(out, r, cv::Scalar(0, 255, 0), 1);
    for (const cv::Rect &r : g.edgeBoxes) cv::rectangle(out, r, cv::Scalar(255, 0, 255), 1);
    // The enlarged face box, at least 480 pixels wide.
    const int scale = std::max(1, 480 / std::max(1, g.faceBox.width));
    cv::resize(out(g.faceBox), out, cv::Size(), scale, scale, cv::INTER_NEAREST);
    return out;
}

}  // namespace quality
