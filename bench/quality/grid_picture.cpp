/*
 * Builds one picture for comparing retouches by eye. The constructor fixes two crops and a
 * whole-number zoom from the face geometry, addRow turns three frames into cells straight away,
 * and picture lays the stored cells out under column titles. Since crops and zoom never change
 * afterwards, all cells have the same size, and the layout relies on that.
 */
#include "grid_picture.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace quality {

namespace {

constexpr int kCellHeight = 96;  // about, in pixels of the picture
constexpr int kGap = 4, kLabelWidth = 56, kHeaderHeight = 24;
const char *const kColumnNames[kGridColumns] = {"ours", "guided", "bilateral"};

void label(cv::Mat &picture, const std::string &text, cv::Point at)
{
    cv::putText(picture, text, at, cv::FONT_HERSHEY_SIMPLEX, 0.5, cv::Scalar(255, 255, 255), 1, cv::LINE_AA);
}

}  // namespace

// The cheek crop takes the eye crop's height so that both stand side by side in a cell. The zoom
// is an integer division, never below 1: an eye crop 20 pixels tall gives 96 / 20 = 4, hence 80
// pixels.
GridPicture::GridPicture(const FaceGeometry &g)
    : eye_(g.eyeZoom), cheek_(g.cheekZoom.x, g.cheekZoom.y, g.cheekZoom.width, g.eyeZoom.height),
      zoom_(std::max(1, kCellHeight / std::max(1, g.eyeZoom.height)))
{
    // The borrowed height can reach past the picture, and a crop outside it would make bgr(cheek_)
    // throw.
    cheek_ &= cv::Rect(0, 0, g.skin.cols, g.skin.rows);
}

cv::Mat GridPicture::cell(const cv::Mat &bgr) const
{
    const cv::Size size((eye_.width + cheek_.width) * zoom_ + kGap, eye_.height * zoom_);
    cv::Mat out(size, CV_8UC3, cv::Scalar(40, 40, 40));
    // An empty frame still yields a cell of full size, which keeps the row at kGridColumns cells.
    if (bgr.empty()) {
        label(out, "no match", cv::Point(8, size.height / 2));
        return out;
    }
    cv::Mat zoomed;
    cv::resize(bgr(eye_), zoomed, cv::Size(), zoom_, zoom_, cv::INTER_NEAREST);
    zoomed.copyTo(out(cv::Rect(0, 0, zoomed.cols, zoomed.rows)));
    cv::resize(bgr(cheek_), zoomed, cv::Size(), zoom_, zoom_, cv::INTER_NEAREST);
    zoomed.copyTo(out(cv::Rect(eye_.width * zoom_ + kGap, 0, zoomed.cols, zoomed.rows)));
    return out;
}

void GridPicture::addRow(const std::string &text, const cv::Mat (&bgrFrames)[kGridColumns])
{
    labels_.push_back(text);
    for (const cv::Mat &bgr : bgrFrames) cells_.push_back(cell(bgr));
}

cv::Mat GridPicture::picture() const
{
    if (cells_.empty()) return cv::Mat();
    const cv::Size cellSize = cells_[0].size();
    const int rows = static_cast<int>(labels_.size());
    cv::Mat out(kHeaderHeight + rows * (cellSize.height + kGap), kLabelWidth + kGridColumns * (cellSize.width + kGap),
                CV_8UC3, cv::Scalar(0, 0, 0));
    for (int c = 0; c < kGridColumns; ++c) label(out, kColumnNames[c], cv::Point(kLabelWidth + c * (cellSize.width + kGap) + 4, 17));
    for (int r = 0; r < rows; ++r) {
        const int top = kHeaderHeight + r * (cellSize.height + kGap);
        label(out, labels_[r], cv::Point(4, top + cellSize.height / 2 + 5));
        for (int c = 0; c < kGridColumns; ++c) {
            // Cells lie row by row, so row 2, column 1 is cells_[7].
            cells_[r * kGridColumns + c].copyTo(out(cv::Rect(kLabelWidth + c * (cellSize.width + kGap), top, cellSize.width,
                                                             cellSize.height)));
        }
    }
    return out;
}

}  // namespace quality
