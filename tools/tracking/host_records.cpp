/*
 * Turns each shown face into one row of whole numbers, the outline first, then the rectangle and
 * the roll, and copies that row into the library's records. The rows are remembered by track id,
 * so the next build() can hold values steady.
 */
#include "host_records.h"

#include <algorithm>
#include <cmath>

namespace glimra_tracking {

namespace {
constexpr size_t kRectAt = 2 * glimra_demo::kOutlinePoints, kRollAt = kRectAt + 4, kValues = kRollAt + 1;
}

int32_t steadyRound(double value, int32_t previous)
{
    // With 100 before, 100.7 stays 100 and 100.9 becomes 101; from there 100.3 still gives 101,
    // since it is only 0.7 away.
    if (std::fabs(value - previous) < 0.5 + kHysteresis) return previous;
    return static_cast<int32_t>(std::lround(value));
}

void HostRecords::build(const std::vector<const Track *> &shown, int width, int height,
                        glimra_demo::HostFaces *faces, std::vector<double> *weights)
{
    *faces = glimra_demo::HostFaces();
    weights->clear();
    // Filled afresh and swapped in at the end, so a face not shown in this build is forgotten and
    // later starts from plain rounding.
    std::map<int, std::vector<int32_t>> given;
    for (const Track *track : shown) {
        std::vector<double> wanted;
        wanted.reserve(kValues);
        for (const cv::Point2f &q : glimra_demo::outlineFromLandmarks(track->points)) {
            wanted.push_back(q.x);
            wanted.push_back(q.y);
        }
        const cv::Rect2f bounds = landmarkBounds(track->points);
        wanted.insert(wanted.end(), {bounds.x, bounds.y, bounds.br().x, bounds.br().y});
        const float roll = glimra_demo::rollDegrees(track->points);
        wanted.push_back(roll);

        const auto before = given_.find(track->id);
        std::vector<int32_t> &values = given[track->id];
        values.resize(kValues);
        for (size_t i = 0; i < kValues; ++i) {
            values[i] = before == given_.end() ? static_cast<int32_t>(std::lround(wanted[i]))
                                               : steadyRound(wanted[i], before->second[i]);
        }
        faces->points.insert(faces->points.end(), values.begin(), values.begin() + kRectAt);
        faces->confidences.insert(faces->confidences.end(), glimra_demo::kOutlinePoints, 1.0f);
        // Only the copy handed out is clamped to the frame. The remembered edges stay unclamped,
        // so the next rounding compares like with like.
        faces->rects.push_back({std::clamp(values[kRectAt], 0, width - 1), std::clamp(values[kRectAt + 1], 0, height - 1),
                                std::clamp(values[kRectAt + 2], 0, width - 1),
                                std::clamp(values[kRectAt + 3], 0, height - 1)});
        faces->rolls.push_back(values[kRollAt]);
        faces->poses.insert(faces->poses.end(), {static_cast<float>(values[kRollAt]), 0.0f, 0.0f});
        weights->push_back(track->weight);
    }
    given_.swap(given);
}

}  // namespace glimra_tracking
