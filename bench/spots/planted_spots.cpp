/*
 * Puts artificial dark spots on a portrait and measures how much of each one survives processing.
 * Random candidates are kept only where the skin is plain, the kept ones are drawn into the
 * frame's planes, and clean and spotted pictures are then compared before and after processing.
 * Drawing and measuring share one radial profile, so a spot is averaged with the weights it was
 * drawn with. Both index pixels without a bounds check, so the square around each spot has to lie
 * inside the pictures.
 */
#include "planted_spots.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <opencv2/imgproc.hpp>

namespace spots {
namespace {

// The slope is half a cosine wave, which meets both flat parts without a jump: at d = 1.0 the
// angle is pi / 2 and the weight 0.5.
float weightAt(const Spot &s, float x, float y)
{
    const float d = std::hypot(x - s.centre.x, y - s.centre.y) / s.radius;
    if (d <= 0.7f) return 1.0f;
    if (d >= 1.3f) return 0.0f;
    return 0.5f + 0.5f * std::cos((d - 0.7f) / 0.6f * static_cast<float>(CV_PI));
}

// Mean of a - b over the spot, each pixel weighted by the spot's profile there (so that a
// spot smaller than a pixel still counts where it darkened).
double meanOver(const cv::Mat &a, const cv::Mat &b, const Spot &s)
{
    double sum = 0, weight = 0;
    // The extra pixel makes up for truncating the centre: radius 2 gives ceil(2.6) + 1 = 4, a 9 x
    // 9 square.
    const int r = static_cast<int>(std::ceil(1.3f * s.radius)) + 1;
    for (int y = static_cast<int>(s.centre.y) - r; y <= static_cast<int>(s.centre.y) + r; ++y) {
        for (int x = static_cast<int>(s.centre.x) - r; x <= static_cast<int>(s.centre.x) + r; ++x) {
            const float w = weightAt(s, x + 0.5f, y + 0.5f);
            sum += w * (a.at<uint8_t>(y, x) - b.at<uint8_t>(y, x));
            weight += w;
        }
    }
    // A tiny spot can fall between pixel centres and gather no weight; 0 then avoids dividing by
    // zero.
    return weight > 0 ? sum / weight : 0;
}

}  // namespace

std::vector<Spot> placeSpots(const quality::FaceGeometry &geometry, const cv::Mat &luma, float faceWidth, int count,
                             unsigned seed)
{
    // Plain skin only: the face oval also holds hair, glasses and the shadows of the nose,
    // where no spot would show. Smooth (the luma's spread over the largest spot's disc at most
    // 6 levels) and within 40 levels of the cheek and forehead patches' median.
    const int reach = std::max(1, cvRound(faceWidth / 50));
    cv::Mat f, mean, square;
    luma.convertTo(f, CV_32F);
    cv::boxFilter(f, mean, CV_32F, cv::Size(2 * reach + 1, 2 * reach + 1));
    // The mean of the squares, from which plain() gets the variance as mean(f * f) - mean(f)^2
    // without a loop per candidate.
    cv::boxFilter(f.mul(f), square, CV_32F, cv::Size(2 * reach + 1, 2 * reach + 1));
    std::vector<uint8_t> patchValues;
    for (int y = 0; y < luma.rows; ++y)
        for (int x = 0; x < luma.cols; ++x)
            if (geometry.patchMask.at<uint8_t>(y, x)) patchValues.push_back(luma.at<uint8_t>(y, x));
    std::nth_element(patchValues.begin(), patchValues.begin() + patchValues.size() / 2, patchValues.end());
    const float skinLevel = patchValues.empty() ? 128.0f : patchValues[patchValues.size() / 2];
    auto plain = [&](int x, int y) {
        // Rounding can push the variance of a flat area just below 0, where sqrt would give NaN.
        const float m = mean.at<float>(y, x), spread = std::sqrt(std::max(0.0f, square.at<float>(y, x) - m * m));
        return spread <= 6.0f && std::fabs(m - skinLevel) <= 40.0f;
    };
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> share(0, 1);
    const float smallest = faceWidth / 300, largest = faceWidth / 50;
    cv::Mat room;  // distance from anything that is not skin
    cv::distanceTransform(geometry.skin, room, cv::DIST_L2, 3);
    std::vector<Spot> spots;
    const cv::Rect box = geometry.faceBox & cv::Rect(0, 0, geometry.skin.cols, geometry.skin.rows);
    // The cap on tries ends the loop when the skin has no room left. All four draws come before
    // any test, so a smaller count yields the first spots of a larger one.
    for (int tries = 0; tries < 20000 && static_cast<int>(spots.size()) < count; ++tries) {
        Spot s;
        s.radius = smallest + (largest - smallest) * share(rng);
        // The remainder wraps a product that rounds up to 31, keeping the depth within 10 to 40; a
        // share of 0.5 gives 10 + 15 = 25.
        s.depth = 10 + static_cast<int>(31 * share(rng)) % 31;
        s.centre = {box.x + box.width * share(rng), box.y + box.height * share(rng)};
        const int cx = static_cast<int>(s.centre.x), cy = static_cast<int>(s.centre.y);
        if (room.at<float>(cy, cx) < 1.5f * s.radius + 2 || !plain(cx, cy)) continue;
        const bool apart = std::all_of(spots.begin(), spots.end(), [&](const Spot &o) {
            // Radii 4 and 2 need more than 14 pixels between centres, while their profiles reach
            // only 5.2 + 2.6 = 7.8, so no pixel is darkened twice.
            return std::hypot(o.centre.x - s.centre.x, o.centre.y - s.centre.y) > 2.0f * (o.radius + s.radius) + 2;
        });
        if (apart) spots.push_back(s);
    }
    return spots;
}

// Works in place: a second call on the same frame deepens the spots.
void plant(const std::vector<Spot> &spots, glimra_demo::YuvFrame *frame)
{
    Image *im = frame->image();
    for (const Spot &s : spots) {
        const int r = static_cast<int>(std::ceil(1.3f * s.radius)) + 1;
        for (int y = static_cast<int>(s.centre.y) - r; y <= static_cast<int>(s.centre.y) + r; ++y) {
            for (int x = static_cast<int>(s.centre.x) - r; x <= static_cast<int>(s.centre.x) + r; ++x) {
                const float w = weightAt(s, x + 0.5f, y + 0.5f);
                uint8_t &l = im->data[0][y * im->stride[0] + x];
                // Saturation stops at 0, so on luma 20 a depth of 40 takes away only 20; spotsLeft
                // therefore measures the planted depth.
                l = cv::saturate_cast<uint8_t>(l - s.depth * w);
                // One chroma pair serves four luma pixels, so it is changed only at the even
                // corner: luma (6, 4) maps to chroma row 2, byte 6.
                if (x % 2 == 0 && y % 2 == 0) {
                    // The chroma pixel's centre, its V byte (NV21: V first).
                    const float wc = weightAt(s, x + 1.0f, y + 1.0f);
                    uint8_t &v = im->data[1][(y / 2) * im->stride[1] + x];
                    v = cv::saturate_cast<uint8_t>(v + s.depth * wc / 5);
                }
            }
        }
    }
}

std::vector<SpotResult> spotsLeft(const std::vector<Spot> &spots, const cv::Mat &cleanIn, const cv::Mat &spottedIn,
                                  const cv::Mat &cleanOut, const cv::Mat &spottedOut)
{
    std::vector<SpotResult> results;
    for (const Spot &s : spots) {
        results.push_back({meanOver(cleanIn, spottedIn, s), meanOver(cleanOut, spottedOut, s)});
    }
    return results;
}

cv::Mat awayFromSpots(const std::vector<Spot> &spots, const quality::FaceGeometry &geometry)
{
    // A copy, so the caller's skin mask keeps its pixels.
    cv::Mat away = geometry.skin.clone();
    for (const Spot &s : spots) {
        cv::circle(away, cv::Point(cvRound(s.centre.x), cvRound(s.centre.y)), cvRound(2 * s.radius) + 1, cv::Scalar(0),
                   cv::FILLED);
    }
    return away;
}

}  // namespace spots
