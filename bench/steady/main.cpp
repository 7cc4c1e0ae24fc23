// bench_steady: how steady the retouched face stays over time. Four retouches of the same
// frames: ours with dlib's detector and landmarks run afresh on every frame (the demo's
// host), ours with the live tracking (tools/tracking, detector in line), and the guided and
// bilateral filters of bench/quality on every frame at the texture ours keeps.
//
// Still: the sample portrait with fresh Gaussian noise on the luma of every frame (60
// frames, the first 10 left out): per pixel the temporal deviation on the face skin,
// output / input, and the swing of the skin's mean luma over the frames, output / input.
// Video: the opencv-doc sample, per pair of consecutive frames with a face the mean change
// in the face box, output against input.
//
//   bench_steady OUTPUT_DIR [VIDEO]
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "classical_filters.h"
#include "face_finder.h"
#include "face_geometry.h"
#include "glimra_session.h"
#include "live_faces.h"
#include "matched_texture.h"
#include "measures.h"
#include "plot.h"
#include "steady_measures.h"
#include "temporal_deviation.h"
#include "yuv_frame.h"

namespace {

using glimra_demo::YuvFrame;

// The settling frames still go through every retouch, so sessions and tracker build up their
// state; 60 - 10 = 50 frames are measured.
constexpr int kStillFrames = 60, kSettle = 10;
const char *const kNames[] = {"input", "ours, detector every frame", "ours, tracked", "guided", "bilateral"};
const cv::Scalar kColours[] = {{0, 0, 0}, {0, 0, 220}, {0, 160, 0}, {220, 120, 0}, {200, 0, 200}};
// Indexes the names, the colours and the per-way arrays, so their order must match. The input
// comes first because the tables loop from kPerFrame to skip it; kWays, last, is the count (5).
enum { kInput, kPerFrame, kTracked, kGuided, kBilateral, kWays };

// One finder shared by the whole program, its landmark model loaded on first use. A failed load
// ends the program, so callers get a usable finder without checking.
glimra_demo::FaceFinder &finder()
{
    static glimra_demo::FaceFinder f;
    static bool loaded = false;
    if (!loaded) {
        std::string error;
        if (!f.load(glimra_demo::kDefaultLandmarkModel, &error)) std::fprintf(stderr, "%s\n", error.c_str()), std::exit(1);
        loaded = true;
    }
    return f;
}

// The landmarks of the faces of a frame's luma, largest first.
std::vector<glimra_demo::Landmarks68> facesOf(const cv::Mat &luma)
{
    std::vector<glimra_demo::Landmarks68> faces;
    for (const cv::Rect &box : glimra_demo::chooseFaces(finder().detect(luma, 0), 3)) faces.push_back(finder().fit(luma, box));
    return faces;
}

// Exits when the library refuses to open, so callers go on without a check.
void openSession(glimra_demo::GlimraSession *session, int width, int height, int level)
{
    glimra_demo::LibrarySettings s;
    s.modelDir = ZELTO_SOURCE_DIR "/models/default";
    s.softenLevel = level;
    std::string error;
    if (!session->open(s, width, height, &error)) std::fprintf(stderr, "library: %s\n", error.c_str()), std::exit(1);
}

// Ours twice (faces found afresh, faces tracked) on frames of one size.
class Ours {
public:
    // Each way gets its own session at the same level, so whatever a session carries from frame to
    // frame cannot leak from one way into the other.
    Ours(int width, int height, int level) : tracked_(glimra_tracking::LiveConfig{})
    {
        openSession(&perFrame_, width, height, level);
        openSession(&trackedSession_, width, height, level);
        std::string error;
        tracked_.load(glimra_demo::kDefaultLandmarkModel, &error);
    }

    void perFrame(const YuvFrame &in, const std::vector<glimra_demo::Landmarks68> &faces, YuvFrame *out)
    {
        // The library retouches the picture in place; working on a copy leaves `in` untouched for
        // the ways that run after this one.
        out->copyFrom(in);
        glimra_demo::HostFaces records = glimra_demo::hostFacesFrom(faces, in.width(), in.height());
        perFrameFaces = records.count();
        double ms = 0;
        perFrame_.process(out->image(), &records, &ms);
    }

    // Faces handed to the library on the last frame: afresh, tracked.
    int perFrameFaces = 0, trackedFaces = 0;

    void tracked(const YuvFrame &in, YuvFrame *out)
    {
        out->copyFrom(in);
        // The order matters: the faces must be tracked and the picture kept while `out` still
        // holds the unretouched input, because process() overwrites it. mix() then works on the
        // retouched result.
        tracked_.track(*out->image());
        trackedFaces = tracked_.faces().count();
        tracked_.keep(*out->image());
        double ms = 0;
        trackedSession_.process(out->image(), &tracked_.faces(), &ms);
        tracked_.mix(out->image());
    }

private:
    glimra_demo::GlimraSession perFrame_, trackedSession_;
    glimra_tracking::LiveFaces tracked_;
};

struct Strengths {
    double guided = 0, bilateral = 0;  // 0: no strength matched our texture
};

// The filters' strengths at the texture ours keeps on the clean portrait at `level`.
Strengths matchedStrengths(const YuvFrame &clean, const glimra_demo::Landmarks68 &face, int level)
{
    const quality::FaceGeometry g = quality::faceGeometry(face, cv::Size(clean.width(), clean.height()));
    glimra_demo::GlimraSession session;
    openSession(&session, clean.width(), clean.height(), level);
    YuvFrame out(clean.width(), clean.height(), kZEImageFormat_NV21);
    out.copyFrom(clean);
    glimra_demo::HostFaces records = glimra_demo::hostFacesFrom({face}, clean.width(), clean.height());
    double ms = 0;
    session.process(out.image(), &records, &ms);
    // Must be measured before the searches below, which reuse `out` as their scratch frame.
    const double texture = quality::measureFace(quality::lumaOf(clean), quality::lumaOf(out), g).textureKept;
    Strengths s;
    const quality::MatchedFilter guided =
        quality::matchTexture(quality::ClassicalRetouch(quality::Filter::Guided, g), clean, g, texture, &out);
    const quality::MatchedFilter bilateral =
        quality::matchTexture(quality::ClassicalRetouch(quality::Filter::Bilateral, g), clean, g, texture, &out);
    // An unmatched filter is passed on as strength 0, which retouchAll reads as "copy the input".
    s.guided = guided.matched ? guided.strength : 0;
    s.bilateral = bilateral.matched ? bilateral.strength : 0;
    return s;
}

// Runs every retouch on `in`; out[k] is the frame of way k (out[kInput] the input itself).
void retouchAll(Ours &ours, const Strengths &strengths, const YuvFrame &in,
                const std::vector<glimra_demo::Landmarks68> &faces, std::vector<std::unique_ptr<YuvFrame>> &out)
{
    // Keeping the input as a way of its own lets the callers measure it with the same loop as the
    // outputs.
    out[kInput]->copyFrom(in);
    ours.perFrame(in, faces, out[kPerFrame].get());
    ours.tracked(in, out[kTracked].get());
    for (int way : {kGuided, kBilateral}) {
        const double strength = way == kGuided ? strengths.guided : strengths.bilateral;
        // Without a face there is no geometry to filter by, and without a strength no fair
        // comparison. The input passes through, so such a filter shows noise and swing of 1.00 in
        // the still table and no excess in the video.
        if (faces.empty() || strength <= 0) {
            out[static_cast<size_t>(way)]->copyFrom(in);
            continue;
        }
        // The geometry is rebuilt from this frame's landmarks, so jitter in the detection reaches
        // the filters as well. They treat just the first, largest face, while ours is handed every
        // face in the list.
        const quality::FaceGeometry g = quality::faceGeometry(faces[0], cv::Size(in.width(), in.height()));
        quality::ClassicalRetouch(way == kGuided ? quality::Filter::Guided : quality::Filter::Bilateral, g)
            .run(in, strength, out[static_cast<size_t>(way)].get());
    }
}

// Allocates one NV21 frame per way, indexed by the enum above.
std::vector<std::unique_ptr<YuvFrame>> frames(int width, int height)
{
    std::vector<std::unique_ptr<YuvFrame>> f;
    for (int k = 0; k < kWays; ++k) f.push_back(std::make_unique<YuvFrame>(width, height, kZEImageFormat_NV21));
    return f;
}

// Result of one noise and level pair. noise and swing are ratios to the input, so their kInput
// entry is the reference; brightness holds the mean skin luma of each measured frame and feeds the
// plot.
struct StillRow {
    double sigma = 0;
    int level = 0;
    double noise[kWays] = {}, swing[kWays] = {};
    std::vector<double> brightness[kWays];
};

// Fixes the skin mask and the filter strengths on the clean portrait, then runs all ways on noisy
// copies of it. As the mask does not move, a change in the figures comes from the pixels and not
// from a shifting region.
StillRow still(const cv::Mat &bgr, double sigma, int level)
{
    YuvFrame clean(bgr.cols, bgr.rows, kZEImageFormat_NV21), noisy(bgr.cols, bgr.rows, kZEImageFormat_NV21);
    clean.fromBgr(bgr);
    const std::vector<glimra_demo::Landmarks68> cleanFaces = facesOf(quality::lumaOf(clean));
    if (cleanFaces.empty()) std::fprintf(stderr, "no face on the portrait\n"), std::exit(1);
    const quality::FaceGeometry g = quality::faceGeometry(cleanFaces[0], bgr.size());
    const Strengths strengths = matchedStrengths(clean, cleanFaces[0], level);
    Ours ours(bgr.cols, bgr.rows, level);
    auto out = frames(bgr.cols, bgr.rows);
    quality::TemporalDeviation spread[kWays];
    StillRow row;
    row.sigma = sigma;
    row.level = level;
    // Every call starts from the same seed, so both levels at one sigma are measured on identical
    // noisy frames.
    std::mt19937 random(20261221u);
    std::normal_distribution<double> noise(0.0, sigma);
    for (int f = 0; f < kStillFrames; ++f) {
        noisy.copyFrom(clean);
        uint8_t *luma = noisy.image()->data[0];
        // Saturation keeps noisy values within 0..255 instead of letting them wrap; 253 plus noise
        // of 5 becomes 255.
        for (int i = 0; i < bgr.cols * bgr.rows; ++i) luma[i] = cv::saturate_cast<uint8_t>(luma[i] + noise(random));
        // Faces are detected on the noisy frame, not the clean one, so the detector's own
        // unsteadiness is part of what is measured.
        retouchAll(ours, strengths, noisy, facesOf(quality::lumaOf(noisy)), out);
        if (f < kSettle) continue;
        for (int k = 0; k < kWays; ++k) {
            const cv::Mat l = quality::lumaOf(*out[static_cast<size_t>(k)]);
            spread[k].add(l);
            row.brightness[k].push_back(cv::mean(l, g.skin)[0]);
        }
    }
    for (int k = 0; k < kWays; ++k) {
        // For example, an input deviation of 3.5 and an output deviation of 1.4 give 0.40.
        row.noise[k] = spread[k].meanOn(g.skin) / spread[kInput].meanOn(g.skin);
        // Noise that is independent per pixel nearly cancels in the mean, so this ratio shows the
        // whole face brightening and darkening together, which the per-pixel figure does not
        // separate out.
        row.swing[k] = steady::deviation(row.brightness[k]) / steady::deviation(row.brightness[kInput]);
    }
    return row;
}

// frames counts every decoded frame, while brightness and flicker grow only on frames with a face.
struct VideoRun {
    int level = 0, frames = 0;
    // Per way of ours, the pairs that changed more than the input by over 0.1 level: frame,
    // faces handed before and now.
    std::string over[kWays];
    steady::Flicker flicker[kWays];
    std::vector<double> brightness[kWays];
};

// Retouches every frame, with or without a face, so sessions and tracker see the video without
// gaps. Changes are measured only between neighbouring frames that both have a face.
VideoRun video(const std::string &path, const cv::Mat &portrait, int level)
{
    cv::VideoCapture capture(path);
    cv::Mat bgr;
    VideoRun run;
    run.level = level;
    // The first frame is read here because its size sets up everything below; an unreadable video
    // returns a run with zero frames.
    if (!capture.read(bgr)) return run;
    // NV21 shares one chroma pair among 2 x 2 pixels, so odd sides are rounded down: 641 becomes
    // 640.
    const cv::Size size(bgr.cols & ~1, bgr.rows & ~1);
    YuvFrame portraitFrame(portrait.cols, portrait.rows, kZEImageFormat_NV21), in(size.width, size.height, kZEImageFormat_NV21);
    portraitFrame.fromBgr(portrait);
    // The strengths come from the portrait, as in the still test, and stay fixed for the video.
    // Taking the first face relies on main running still() before, which exits if the portrait has
    // none.
    const Strengths strengths = matchedStrengths(portraitFrame, facesOf(quality::lumaOf(portraitFrame))[0], level);
    Ours ours(size.width, size.height, level);
    auto out = frames(size.width, size.height), before = frames(size.width, size.height);
    bool haveBefore = false;
    int facesBefore[kWays] = {};
    do {
        in.fromBgr(bgr(cv::Rect(cv::Point(0, 0), size)));
        const std::vector<glimra_demo::Landmarks68> faces = facesOf(quality::lumaOf(in));
        retouchAll(ours, strengths, in, faces, out);
        ++run.frames;
        if (!faces.empty()) {
            const cv::Rect box = quality::faceGeometry(faces[0], size).faceBox;
            for (int k = 0; k < kWays; ++k) {
                const cv::Mat now = quality::lumaOf(*out[static_cast<size_t>(k)]);
                // Recorded before the check for a previous frame, so the first frame after a gap
                // still appears in the plot.
                run.brightness[k].push_back(cv::mean(now(box))[0]);
                if (!haveBefore) continue;
                // The current frame's face box is applied to both frames, so the same pixels are
                // compared even when the face moves. The face's own motion is in both changes and
                // drops out of their difference.
                const double inputChange = steady::meanChange(quality::lumaOf(*out[kInput]), quality::lumaOf(*before[kInput]), box);
                const double change = steady::meanChange(now, quality::lumaOf(*before[static_cast<size_t>(k)]), box);
                run.flicker[k].add(inputChange, change);
                const int handed = k == kPerFrame ? ours.perFrameFaces : ours.trackedFaces;
                // With an input change of 1.20 and an output change of 1.35 the pair is listed as
                // +0.15. The frame number is zero-based, as frames has already been incremented.
                if ((k == kPerFrame || k == kTracked) && change - inputChange > 0.1) {
                    run.over[k] += cv::format(" %d (%d to %d faces, +%.2f)", run.frames - 1, facesBefore[k], handed,
                                              change - inputChange);
                }
            }
        }
        facesBefore[kPerFrame] = ours.perFrameFaces;
        facesBefore[kTracked] = ours.trackedFaces;
        // A frame without a face breaks the chain: with faces on frames 0, 1, 3 and 4, the pairs
        // are 0-1 and 3-4.
        haveBefore = !faces.empty();
        // A copy is needed because the next retouchAll overwrites `out`.
        for (int k = 0; k < kWays; ++k) before[static_cast<size_t>(k)]->copyFrom(*out[static_cast<size_t>(k)]);
    } while (capture.read(bgr));
    return run;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) return std::fprintf(stderr, "usage: %s OUTPUT_DIR [VIDEO]\n", argv[0]), 2;
    const std::string outDir = argv[1];
    const std::string videoPath = argc > 2 ? argv[2] : "/usr/share/doc/opencv-doc/examples/data/Megamind.avi";
    const cv::Mat portrait = glimra_demo::evenSides(cv::imread(ZELTO_SOURCE_DIR "/tools/glimra-demo/astronaut.png")).clone();

    std::printf("Still portrait, fresh noise per frame (%d frames, first %d left out): temporal noise on the face skin "
                "(output / input) and swing of its mean luma (output / input)\n\n",
                kStillFrames, kSettle);
    std::printf("| noise | soften | ours, detector every frame | ours, tracked | guided | bilateral |\n");
    std::printf("|---|---|---|---|---|---|\n");
    StillRow shown;
    // Runs both noise strengths at both levels, four still runs in all, each with new sessions and
    // a new tracker.
    for (double sigma : {3.5, 7.0}) {
        for (int level : {60, 95}) {
            const StillRow r = still(portrait, sigma, level);
            std::printf("| %.1f | %d |", sigma, level);
            for (int k = kPerFrame; k < kWays; ++k) std::printf(" noise %.2f, swing %.2f |", r.noise[k], r.swing[k]);
            std::printf("\n");
            std::fflush(stdout);
            // The exact comparison works because 7.0 comes unchanged from the list above. This row
            // is the one plotted, and the plot title names its values.
            if (sigma == 7.0 && level == 95) shown = r;
        }
    }
    const VideoRun v = video(videoPath, portrait, 95);
    std::printf("\nSample video (%d frames), soften %d: consecutive face pairs whose face box changed more in the "
                "output than in the input\n\n",
                v.frames, v.level);
    std::printf("| | pairs | changed more | by over 0.1 level | largest excess (levels) |\n|---|---|---|---|---|\n");
    for (int k = kPerFrame; k < kWays; ++k) {
        const steady::Flicker &f = v.flicker[k];
        std::printf("| %s | %d | %d | %d | %.2f |\n", kNames[k], f.pairs, f.worse, f.worseBy(0.1), f.worstExcess);
    }
    // Only our two ways have such a list; video() leaves it empty for the others.
    for (int k : {kPerFrame, kTracked}) std::printf("\n%s, pairs over 0.1 level (frame):%s\n", kNames[k], v.over[k].c_str());

    std::vector<steady::Series> stillSeries, videoSeries;
    for (int k = 0; k < kWays; ++k) {
        stillSeries.push_back({kNames[k], shown.brightness[k], kColours[k]});
        videoSeries.push_back({kNames[k], v.brightness[k], kColours[k]});
    }
    cv::Mat plot;
    // Stacking needs panels of equal width; two of 1000 x 360 give a picture of 1000 x 720.
    cv::vconcat(steady::plotPanel("Still portrait, noise 7, soften 95: mean skin luma per frame", stillSeries, cv::Size(1000, 360)),
                steady::plotPanel("Sample video, soften 95: mean luma of the face box per frame with a face", videoSeries,
                                  cv::Size(1000, 360)),
                plot);
    const std::string png = outDir + "/steady_brightness.png";
    cv::imwrite(png, plot);
    std::printf("\nwrote %s\n", png.c_str());
    return 0;
}
