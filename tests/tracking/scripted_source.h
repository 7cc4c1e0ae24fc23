// A face source that plays a script: per frame the boxes the detector finds, and the
// landmarks of those faces (a fixed face shape scaled to the box), moved by an offset the
// test sets. Counts the detector's runs.
#pragma once

#include <vector>

#include "face_tracker.h"

namespace glimra_tracking::test {

class ScriptedSource : public FaceSource {
public:
    std::vector<cv::Rect2f> detect(const cv::Mat &) override
    {
        ++detections;
        return frame < static_cast<int>(script.size()) ? script[static_cast<size_t>(frame)] : std::vector<cv::Rect2f>{};
    }

    // The face is the frame's scripted box nearest to `box` (or `box` itself when the frame
    // has none), moved by `shift`: its points do not depend on where the tracker looks.
    Landmarks68 fit(const cv::Mat &, const cv::Rect2f &box) override
    {
        cv::Rect2f face = box;
        float nearest = 1e9f;
        const auto centre = [](const cv::Rect2f &r) { return (r.tl() + r.br()) * 0.5f; };
        if (frame < static_cast<int>(script.size())) {
            for (const cv::Rect2f &found : script[static_cast<size_t>(frame)]) {
                const cv::Point2f d = centre(found) - centre(box);
                if (d.dot(d) < nearest) nearest = d.dot(d), face = found;
            }
        }
        Landmarks68 points;
        for (int i = 0; i < glimra_demo::kDlibPoints; ++i) {
            // Points spread over the inner part of the box, as a real face's are.
            const float u = 0.1f + 0.8f * static_cast<float>(i % 9) / 8, v = 0.2f + 0.7f * static_cast<float>(i / 9) / 7;
            points[static_cast<size_t>(i)] = cv::Point2f(face.x + u * face.width, face.y + v * face.height) + shift;
        }
        return points;
    }

    std::vector<std::vector<cv::Rect2f>> script;  // boxes found per frame
    int frame = 0;
    int detections = 0;
    cv::Point2f shift;  // added to every fitted point
};

}  // namespace glimra_tracking::test
