// The library's face records from the tracked faces: the 103 outline points, the face
// rectangle and the roll of every shown face. The library takes whole pixels; a smoothed
// point that hovers about a half pixel would flip between two of them, so each value keeps
// its previous whole number until the smoothed value moves further than kHysteresis past
// the half.
#pragma once

#include <map>
#include <vector>

#include "face_tracker.h"
#include "host_faces.h"

namespace glimra_tracking {

constexpr double kHysteresis = 0.3;

// `value` rounded, or `previous` while `value` lies within 0.5 + kHysteresis of it.
int32_t steadyRound(double value, int32_t previous);

class HostRecords {
public:
    // The records of the shown faces of a width x height frame, in their order, and each
    // face's weight.
    void build(const std::vector<const Track *> &shown, int width, int height, glimra_demo::HostFaces *faces,
               std::vector<double> *weights);

private:
    // Per track id: the whole numbers given last time (206 point coordinates, 4 rectangle
    // edges, the roll).
    std::map<int, std::vector<int32_t>> given_;
};

}  // namespace glimra_tracking
