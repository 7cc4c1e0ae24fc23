/*
 * Builds the demo's pictures on fresh copies, so the caller's matrices are never drawn on. The
 * region is cut out and enlarged first, and text, lines and dots are drawn afterwards at the final
 * size, which keeps them sharp. Face points stay in coordinates of the whole picture, so a View
 * with the same origin and scale as the enlarged copy has to map them.
 */
#include "pictures.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace glimra_demo {

namespace {

// Drawn twice, in black two pixels thicker and then in white, so that the text reads on light and
// dark ground. The size follows the width: 2000 columns give scale 2, thickness 3 and a baseline
// starting at (16, 48).
void label(cv::Mat &picture, const char *text)
{
    const double scale = std::max(0.5, picture.cols / 1000.0);
    const int thickness = std::max(1, static_cast<int>(scale * 1.5));
    const cv::Point at(static_cast<int>(8 * scale), static_cast<int>(24 * scale));
    cv::putText(picture, text, at, cv::FONT_HERSHEY_SIMPLEX, scale * 0.7, cv::Scalar(0, 0, 0), thickness + 2, cv::LINE_AA);
    cv::putText(picture, text, at, cv::FONT_HERSHEY_SIMPLEX, scale * 0.7, cv::Scalar(255, 255, 255), thickness, cv::LINE_AA);
}

// Picture coordinates of the shown part: (p - origin) * scale.
struct View {
    cv::Point origin;
    int scale;
    // Half a scale is added to land in the middle of the enlarged pixel: with origin (100, 50) and
    // scale 4, (102, 51) goes to (10, 6).
    cv::Point operator()(int x, int y) const { return (cv::Point(x, y) - origin) * scale + cv::Point(scale / 2, scale / 2); }
};

cv::Point pointOf(const HostFaces &faces, int face, int index, const View &view)
{
    const int32_t *xy = &faces.points[static_cast<size_t>(face * kOutlinePoints + index) * 2];
    return view(xy[0], xy[1]);
}

// A zoomed region is enlarged (pixel for pixel, without smoothing) to about 400 rows, so
// that the retouch and the points can be told apart.
int zoomScale(const cv::Rect &region) { return std::max(1, 400 / std::max(region.height, 1)); }

cv::Mat zoomed(const cv::Mat &picture, const cv::Rect &region)
{
    // Callers draw on the result, hence the clone. A region that is not empty must lie inside the
    // picture, or OpenCV throws; 90 rows are enlarged 4 times, to 360.
    if (region.area() == 0) return picture.clone();
    cv::Mat out;
    cv::resize(picture(region), out, cv::Size(), zoomScale(region), zoomScale(region), cv::INTER_NEAREST);
    return out;
}

struct Part {
    int first, last;
    bool closed;
    cv::Scalar colour;
};

// Parts of the 103-point outline as the library's mask template lays them out.
const Part kParts[] = {
    {0, 18, false, {0, 255, 255}},    // jaw
    {19, 28, true, {255, 128, 0}},    // left brow
    {29, 38, true, {255, 128, 0}},    // right brow
    {39, 50, true, {0, 255, 0}},      // left eye
    {51, 62, true, {0, 255, 0}},      // right eye
    {63, 74, true, {255, 0, 255}},    // nose
    {75, 86, true, {0, 0, 255}},      // outer lips
    {87, 94, true, {0, 128, 255}},    // inner lips
    {95, 102, false, {255, 255, 255}} // inside the eyes, between the brows, nose tip (dots only)
};

void drawOutline(cv::Mat &picture, const HostFaces &faces, int face, const View &view)
{
    const int radius = std::max(2, picture.cols / 300);
    for (const Part &part : kParts) {
        const bool joined = part.first != 95;
        for (int i = part.first; i <= part.last; ++i) {
            const cv::Point here = pointOf(faces, face, i, view);
            if (joined && i < part.last) cv::line(picture, here, pointOf(faces, face, i + 1, view), part.colour, 1, cv::LINE_AA);
            cv::circle(picture, here, radius, part.colour, cv::FILLED, cv::LINE_AA);
        }
        if (joined && part.closed) {
            cv::line(picture, pointOf(faces, face, part.last, view), pointOf(faces, face, part.first, view), part.colour, 1, cv::LINE_AA);
        }
    }
    const FaceRect &r = faces.rects[static_cast<size_t>(face)];
    cv::rectangle(picture, view(r.left, r.top), view(r.right, r.bottom), cv::Scalar(255, 255, 255), 1);
}

}  // namespace

cv::Mat beforeAfter(const cv::Mat &before, const cv::Mat &after, const cv::Rect &region)
{
    cv::Mat left = zoomed(before, region), right = zoomed(after, region);
    label(left, "before");
    label(right, "after");
    cv::Mat both;
    // hconcat needs equal heights and types, so both input pictures must agree in them.
    cv::hconcat(left, right, both);
    return both;
}

cv::Mat overlayPicture(const cv::Mat &picture, const cv::Mat &faceMask, const HostFaces &faces, const cv::Rect &region)
{
    cv::Mat out = picture.clone();
    if (!faceMask.empty()) {
        cv::Mat colours;
        cv::applyColorMap(faceMask, colours, cv::COLORMAP_JET);
        // The mask must have the picture's size, as it is blended in before the region is cut out.
        cv::addWeighted(picture, 0.55, colours, 0.45, 0.0, out);
    }
    const View view = region.area() > 0 ? View{region.tl(), zoomScale(region)} : View{cv::Point(0, 0), 1};
    out = zoomed(out, region);
    for (int face = 0; face < faces.count(); ++face) drawOutline(out, faces, face, view);
    label(out, faceMask.empty() ? "103 points (no face mask from the library)" : "face mask and 103 points");
    return out;
}

cv::Rect largestFaceRegion(const HostFaces &faces, const cv::Size &picture)
{
    if (faces.count() == 0) return cv::Rect();
    // The first face is taken as the largest, so the caller must have them in that order. A 200 x
    // 200 rectangle gains 75 rows above and below and 45 columns on each side, giving 290 x 350
    // before it is cut to the picture.
    const FaceRect &r = faces.rects[0];
    const int size = std::min(r.right + 1 - r.left, r.bottom + 1 - r.top);
    const int halfHeight = size * 3 / 8, halfWidth = size * 9 / 40;
    const cv::Rect region(cv::Point(r.left - halfWidth, r.top - halfHeight),
                          cv::Point(r.right + 1 + halfWidth, r.bottom + 1 + halfHeight));
    return region & cv::Rect(cv::Point(0, 0), picture);
}

}  // namespace glimra_demo
