#include "outline_mapping.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace glimra_demo {

namespace {

constexpr float kBrowThickness = 0.12f;  // of the distance between the eye centres
constexpr float kBridgeHalfWidth[3] = {0.13f, 0.13f, 0.16f};
constexpr float kBridgeStops[3] = {0.0f, 0.4f, 0.8f};
constexpr float kLowerBrowStops[4] = {0.8f, 0.6f, 0.4f, 0.2f};
// A nose wing lies this far outwards and upwards from the foot of the wing (of the distance
// between the eye centres).
constexpr float kWingOut = 0.06f, kWingUp = 0.14f;

using Polyline = std::vector<cv::Point2f>;

Polyline pick(const Landmarks68 &p, std::initializer_list<int> indices)
{
    Polyline line;
    for (int i : indices) line.push_back(p[i]);
    return line;
}

Polyline range(const Landmarks68 &p, int first, int last)
{
    Polyline line;
    for (int i = first; i <= last; ++i) line.push_back(p[i]);
    return line;
}

float length(const Polyline &line)
{
    float total = 0;
    for (size_t i = 1; i < line.size(); ++i) total += static_cast<float>(cv::norm(line[i] - line[i - 1]));
    return total;
}

// The point at `fraction` (0 the first point, 1 the last) of the way along the polyline.
cv::Point2f along(const Polyline &line, float fraction)
{
    const float target = std::clamp(fraction, 0.0f, 1.0f) * length(line);
    float walked = 0;
    for (size_t i = 1; i < line.size(); ++i) {
        const float step = static_cast<float>(cv::norm(line[i] - line[i - 1]));
        if (step > 0 && walked + step >= target) {
            return line[i - 1] + (line[i] - line[i - 1]) * ((target - walked) / step);
        }
        walked += step;
    }
    return line.back();
}

// `count` points spread evenly along the polyline, both ends included, written from `out`.
void resample(const Polyline &line, int count, cv::Point2f *out)
{
    for (int i = 0; i < count; ++i) out[i] = along(line, static_cast<float>(i) / static_cast<float>(count - 1));
}

// The five points at 1/6 to 5/6 of the way along an eyelid.
void lid(const Polyline &line, cv::Point2f *out)
{
    for (int i = 1; i <= 5; ++i) out[i - 1] = along(line, static_cast<float>(i) / 6.0f);
}

cv::Point2f mid(cv::Point2f a, cv::Point2f b) { return (a + b) * 0.5f; }

cv::Point2f mean(const Landmarks68 &p, int first, int last)
{
    cv::Point2f sum(0, 0);
    for (int i = first; i <= last; ++i) sum += p[i];
    return sum * (1.0f / static_cast<float>(last - first + 1));
}

// Unit vector along the eye line (left eye to right eye) and the face's "down" beside it.
struct FaceAxes {
    cv::Point2f across;
    cv::Point2f down;
    float eyeDistance;
};

FaceAxes faceAxes(const Landmarks68 &p)
{
    const cv::Point2f line = rightEyeCentre(p) - leftEyeCentre(p);
    const float distance = std::max(static_cast<float>(cv::norm(line)), 1.0f);
    const cv::Point2f across = line * (1.0f / distance);
    return {across, cv::Point2f(-across.y, across.x), distance};
}

void brow(const Polyline &upper, const FaceAxes &axes, cv::Point2f *out)
{
    resample(upper, 6, out);
    const cv::Point2f drop = axes.down * (kBrowThickness * axes.eyeDistance);
    for (int i = 0; i < 4; ++i) out[6 + i] = along(upper, kLowerBrowStops[i]) + drop;
}

void nose(const Landmarks68 &p, const FaceAxes &axes, cv::Point2f *out)
{
    const Polyline bridge = range(p, 27, 30);
    for (int i = 0; i < 3; ++i) {
        const cv::Point2f centre = along(bridge, kBridgeStops[i]);
        const cv::Point2f side = axes.across * (kBridgeHalfWidth[i] * axes.eyeDistance);
        out[i] = centre - side;       // 63, 64, 65 down the left side
        out[11 - i] = centre + side;  // 74, 73, 72 up the right side
    }
    const cv::Point2f outwards = axes.across * (kWingOut * axes.eyeDistance);
    const cv::Point2f up = axes.down * (-kWingUp * axes.eyeDistance);
    out[3] = p[31] - outwards + up;  // 66, left wing
    out[4] = p[31];              // 67, foot of the left wing
    out[5] = mid(p[32], p[33]);
    out[6] = mid(p[33], p[34]);
    out[7] = p[35];              // 70, foot of the right wing
    out[8] = p[35] + outwards + up;  // 71, right wing
}

}  // namespace

cv::Point2f leftEyeCentre(const Landmarks68 &landmarks) { return mean(landmarks, 36, 41); }

cv::Point2f rightEyeCentre(const Landmarks68 &landmarks) { return mean(landmarks, 42, 47); }

Outline103 outlineFromLandmarks(const Landmarks68 &p)
{
    Outline103 out;
    const FaceAxes axes = faceAxes(p);
    resample(range(p, 0, 8), 10, &out[0]);
    resample(range(p, 8, 16), 10, &out[9]);
    brow(range(p, 17, 21), axes, &out[19]);
    brow(range(p, 22, 26), axes, &out[29]);
    out[39] = p[36];
    lid(pick(p, {36, 37, 38, 39}), &out[40]);
    out[45] = p[39];
    lid(pick(p, {39, 40, 41, 36}), &out[46]);
    out[51] = p[42];
    lid(pick(p, {42, 43, 44, 45}), &out[52]);
    out[57] = p[45];
    lid(pick(p, {45, 46, 47, 42}), &out[58]);
    nose(p, axes, &out[63]);
    for (int i = 0; i < 20; ++i) out[75 + i] = p[48 + i];
    for (int i = 0; i < 3; ++i) {
        out[95 + i] = mid(out[41 + i], out[49 - i]);
        out[98 + i] = mid(out[53 + i], out[61 - i]);
    }
    out[101] = mid(out[24], out[29]);
    out[102] = p[30];
    return out;
}

float rollDegrees(const Landmarks68 &landmarks)
{
    const cv::Point2f line = rightEyeCentre(landmarks) - leftEyeCentre(landmarks);
    // Picture rows grow downwards, so a counter-clockwise turn makes the eye line rise.
    return static_cast<float>(std::atan2(-line.y, line.x) * 180.0 / CV_PI);
}

FaceRect faceRectFromLandmarks(const Landmarks68 &landmarks, int width, int height)
{
    float minX = landmarks[0].x, maxX = minX, minY = landmarks[0].y, maxY = minY;
    for (const cv::Point2f &q : landmarks) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    const auto clampTo = [](float v, int limit) {
        return std::clamp(static_cast<int32_t>(std::lround(v)), 0, limit - 1);
    };
    return {clampTo(minX, width), clampTo(minY, height), clampTo(maxX, width), clampTo(maxY, height)};
}

}  // namespace glimra_demo
