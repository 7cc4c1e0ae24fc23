/*
 * Turns occasional detector boxes into faces that persist from frame to frame. On each frame
 * follow() refits the landmarks of the tracks not yet lost and moves their boxes along, detected()
 * matches boxes to tracks when there are some, and finishFrame() steps the fades and the detection
 * counter; update() runs them in that order. A track goes from new to shown to lost, and a
 * matching box brings a lost one back while it still fades. A negative detections count marks a
 * track for the next erase.
 */
#include "face_tracker.h"

#include <algorithm>
#include <cmath>

namespace glimra_tracking {

namespace {

// A detection and a track are the same face when their boxes overlap this much.
constexpr float kSameFace = 0.3f;
// A fit whose bounds moved by more than this part of their size, or grew or shrank by more
// than these factors, in one frame has slipped off the face.
constexpr float kSlipShift = 0.35f;
constexpr float kSlipGrowth = 1.4f;
// A face with less than this part of its box inside the frame has left it.
constexpr float kInsideFrame = 0.5f;

// Undoes the division in startTrack(): with bounds at x 100, 80 wide, and factors -0.1 and 1.2,
// the box starts at 92 and is 96 wide.
cv::Rect2f framedBox(const cv::Rect2f &bounds, const cv::Vec4f &f)
{
    return {bounds.x + f[0] * bounds.width, bounds.y + f[1] * bounds.height, f[2] * bounds.width,
            f[3] * bounds.height};
}

// The box moved to `wanted` only on the edges that moved by a pixel or more, so that the
// landmark fit sees the same box while the face is still.
cv::Rect2f steadyBox(const cv::Rect2f &box, const cv::Rect2f &wanted)
{
    // Each edge is compared with its last accepted place, so slow drift adds up until it counts:
    // from 100, a wish for 100.6 is ignored and 101.2 is taken whole.
    const auto edge = [](float was, float want) { return std::fabs(want - was) >= 1.0f ? want : was; };
    const float left = edge(box.x, wanted.x), top = edge(box.y, wanted.y);
    const float right = edge(box.br().x, wanted.br().x), bottom = edge(box.br().y, wanted.br().y);
    return {left, top, right - left, bottom - top};
}

bool slipped(const cv::Rect2f &before, const cv::Rect2f &after)
{
    const float size = std::max(before.width, before.height);
    const cv::Point2f shift = (after.tl() + after.br()) * 0.5f - (before.tl() + before.br()) * 0.5f;
    // A ratio of areas, hence the squared factor below: above 1.96 or under about 0.51 is a slip.
    // So is a centre shift over 35 pixels when the longer side is 100.
    const float growth = (after.width * after.height) / std::max(before.width * before.height, 1.0f);
    return std::hypot(shift.x, shift.y) > kSlipShift * size || growth > kSlipGrowth * kSlipGrowth ||
           growth * kSlipGrowth * kSlipGrowth < 1.0f;
}

void smooth(Track &track, const Landmarks68 &raw, double seconds)
{
    for (size_t i = 0; i < raw.size(); ++i) {
        double x = raw[i].x, y = raw[i].y;
        track.filters[i].filter(&x, &y, seconds);
        track.points[i] = cv::Point2f(static_cast<float>(x), static_cast<float>(y));
    }
}

}  // namespace

cv::Rect2f landmarkBounds(const Landmarks68 &points)
{
    float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const cv::Point2f &q : points) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    // The floor of one pixel keeps the divisions by these sizes in startTrack() finite when points
    // coincide.
    return {minX, minY, std::max(maxX - minX, 1.0f), std::max(maxY - minY, 1.0f)};
}

float overlap(const cv::Rect2f &a, const cv::Rect2f &b)
{
    // Two 100 x 100 boxes 50 apart along one axis share 5000 of 15000, which gives 0.33 and still
    // passes kSameFace.
    const float common = (a & b).area();
    const float all = a.area() + b.area() - common;
    return all > 0 ? common / all : 0.0f;
}

FaceTracker::FaceTracker(FaceSource &source, const TrackerConfig &config) : source_(source), config_(config) {}

bool FaceTracker::detectionDue() const
{
    // Lost tracks count as well, so detection stays due throughout a fade out and a returning face
    // can be picked up.
    const bool newFace = std::any_of(tracks_.begin(), tracks_.end(),
                                     [](const Track &t) { return t.state != TrackState::kShown; });
    const int every = tracks_.empty() ? config_.searchEvery : config_.detectEvery;
    // The flag covers a new face that slipped and is already erased. The + 1 counts the current
    // frame: with every at 8, boxes on frame 0 make frame 8 due.
    return newFace || lostSinceDetection_ || sinceDetection_ + 1 >= every;
}

void FaceTracker::follow(const cv::Mat &grey, double seconds)
{
    // The filters need a positive time step.
    if (seconds <= 0) seconds = config_.frameSeconds;
    detectedThisFrame_ = false;
    const cv::Rect2f frame(0, 0, static_cast<float>(grey.cols), static_cast<float>(grey.rows));
    for (Track &track : tracks_) {
        // A lost track keeps its last points for the fade and its last box for matching in
        // detected().
        if (track.state == TrackState::kLost) continue;
        const cv::Rect2f before = landmarkBounds(track.points);
        const Landmarks68 raw = source_.fit(grey, track.box);
        const bool left = (track.box & frame).area() < kInsideFrame * track.box.area();
        // The raw fit is judged before smoothing, so a slipped one never reaches the filters or
        // the box.
        if (left || slipped(before, landmarkBounds(raw))) {
            if (track.state == TrackState::kNew) track.detections = -1;
            track.state = TrackState::kLost;
            lostSinceDetection_ = true;
            continue;
        }
        smooth(track, raw, seconds);
        track.box = steadyBox(track.box, framedBox(landmarkBounds(track.points), track.framing));
    }
    // A new face whose fit slipped is dropped.
    tracks_.erase(std::remove_if(tracks_.begin(), tracks_.end(), [](const Track &t) { return t.detections < 0; }),
                  tracks_.end());
}

void FaceTracker::startTrack(const cv::Mat &grey, const cv::Rect2f &box)
{
    Track track;
    track.id = nextId_++;
    track.detections = 1;
    track.filters.fill(PointFilter(config_.filter));
    const Landmarks68 raw = source_.fit(grey, box);
    const cv::Rect2f bounds = landmarkBounds(raw);
    // Stored relative to the landmarks, the detector's framing can be rebuilt at any later
    // position and size of the face.
    track.framing = cv::Vec4f((box.x - bounds.x) / bounds.width, (box.y - bounds.y) / bounds.height,
                              box.width / bounds.width, box.height / bounds.height);
    // Fresh filters pass their first sample unchanged, so the points start at the raw fit.
    smooth(track, raw, config_.frameSeconds);
    track.box = box;
    tracks_.push_back(track);
}

void FaceTracker::detected(const cv::Mat &grey, const std::vector<cv::Rect2f> &boxes)
{
    detectedThisFrame_ = true;
    sinceDetection_ = 0;
    lostSinceDetection_ = false;
    std::vector<bool> used(boxes.size(), false);
    for (Track &track : tracks_) {
        int best = -1;
        // Tracks choose in list order, each taking the free box that overlaps it most; a box
        // serves one track at most.
        float bestOverlap = kSameFace;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const float o = used[i] ? 0.0f : overlap(track.box, boxes[i]);
            if (o > bestOverlap) best = static_cast<int>(i), bestOverlap = o;
        }
        if (best >= 0) {
            used[static_cast<size_t>(best)] = true;
            // A lost track's box stopped moving, so the detector's replaces it. Other tracks keep
            // the box that follows their landmarks.
            if (track.state == TrackState::kLost) track.box = boxes[static_cast<size_t>(best)];
            track.state = track.state == TrackState::kNew ? TrackState::kNew : TrackState::kShown;
            track.misses = 0;
            ++track.detections;
        } else if (track.state == TrackState::kNew) {
            // One miss drops a new face, which keeps its detections consecutive.
            track.detections = -1;
        } else if (track.state == TrackState::kShown && ++track.misses >= config_.missesToLose) {
            track.state = TrackState::kLost;
        }
    }
    tracks_.erase(std::remove_if(tracks_.begin(), tracks_.end(), [](const Track &t) { return t.detections < 0; }),
                  tracks_.end());
    // New faces from the detections left, largest first, while there is room.
    std::vector<cv::Rect2f> fresh;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (!used[i]) fresh.push_back(boxes[i]);
    }
    std::stable_sort(fresh.begin(), fresh.end(), [](const cv::Rect2f &a, const cv::Rect2f &b) { return a.area() > b.area(); });
    for (const cv::Rect2f &box : fresh) {
        // Counted again for each box because startTrack() adds to the list. Fading faces take no
        // place, so tracks_ can exceed maxFaces; shown() cuts the result.
        const long live = std::count_if(tracks_.begin(), tracks_.end(),
                                        [](const Track &t) { return t.state != TrackState::kLost; });
        if (live < config_.maxFaces) startTrack(grey, box);
    }
    // Runs after new tracks are added, so a confirmDetections of 1 shows a face on its first
    // detection.
    for (Track &track : tracks_) {
        if (track.state == TrackState::kNew && track.detections >= config_.confirmDetections) {
            track.state = TrackState::kShown;
        }
    }
}

void FaceTracker::finishFrame()
{
    if (!detectedThisFrame_) ++sinceDetection_;
    const double step = 1.0 / std::max(config_.fadeFrames, 1);
    for (Track &track : tracks_) {
        if (track.state == TrackState::kShown) track.weight = std::min(1.0, track.weight + step);
        // The fade out starts from the weight reached: at 0.5 with six fade frames, it lasts
        // three.
        if (track.state == TrackState::kLost) track.weight -= step;
    }
    tracks_.erase(std::remove_if(tracks_.begin(), tracks_.end(),
                                 [](const Track &t) { return t.state == TrackState::kLost && t.weight <= 1e-9; }),
                  tracks_.end());
}

bool FaceTracker::update(const cv::Mat &grey, double seconds)
{
    follow(grey, seconds);
    const bool detect = detectionDue();
    if (detect) detected(grey, source_.detect(grey));
    finishFrame();
    return detect;
}

// The pointers refer into tracks_ and go stale once tracks are added or erased.
std::vector<const Track *> FaceTracker::shown() const
{
    std::vector<const Track *> faces;
    for (const Track &track : tracks_) {
        if (track.weight > 0) faces.push_back(&track);
    }
    std::stable_sort(faces.begin(), faces.end(), [](const Track *a, const Track *b) {
        return landmarkBounds(a->points).area() > landmarkBounds(b->points).area();
    });
    if (static_cast<int>(faces.size()) > config_.maxFaces) faces.resize(static_cast<size_t>(config_.maxFaces));
    return faces;
}

void FaceTracker::reset()
{
    tracks_.clear();
    // Large enough to make detection due at once. nextId_ runs on, so an old id is not given to
    // another face.
    sinceDetection_ = 1 << 20;
    lostSinceDetection_ = false;
    detectedThisFrame_ = false;
}

}  // namespace glimra_tracking
