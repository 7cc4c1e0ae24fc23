// bench_spots OUTPUT_DIR: on each real portrait of the quality benchmark, 30 spots are planted
// on the face skin and the library is run at despot levels 0, 50 and 100 (soften 0 and 60) on
// the portrait with and without them; what is left of each spot, the change away from the
// spots and the edges of eyes, brows and lips are measured. Then the under-eye darkness at
// under-eye levels 0, 50 and 100 and the steepest step of the correction. Prints the table,
// writes it to OUTPUT_DIR/spots.txt and before/after pictures beside it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "face_geometry.h"
#include "glimra_session.h"
#include "host_faces.h"
#include "measures.h"
#include "planted_spots.h"
#include "portraits.h"
#include "under_eye_measure.h"
#include "yuv_frame.h"

namespace {

using glimra_demo::YuvFrame;

// The heading in spotTable spells this number out, so the two must change together.
constexpr int kSpotsPerFace = 30;

// Filled by position: {0, 0, 50} is under-eye 50 with the network on, and a fourth value of false
// turns the network off.
struct Setting {
    int soften, despot, underEye;
    bool network = true;  // false: a model directory without networks, so that the retouch
                          // leaves the frame alone and the output shows the corrections only
};

// The library's output of `in` at these settings (the colour left neutral).
void runLibrary(const quality::Portrait &p, const Setting &s, const YuvFrame &in, YuvFrame *out)
{
    // Each call opens its own session, so nothing carries over from one setting to the next. The
    // library works in place on the copy in `out`; `in` stays as it was and can serve for the next
    // setting.
    glimra_demo::LibrarySettings settings;
    settings.modelDir = s.network ? ZELTO_SOURCE_DIR "/models/default" : "/nonexistent-models";
    settings.softenLevel = s.soften;
    settings.despotLevel = s.despot;
    settings.underEyeLevel = s.underEye;
    settings.colorLevel = 50;
    glimra_demo::GlimraSession session;
    std::string error;
    if (!session.open(settings, in.width(), in.height(), &error)) {
        std::fprintf(stderr, "library: %s\n", error.c_str());
        std::exit(1);
    }
    glimra_demo::HostFaces faces = glimra_demo::hostFacesFrom({p.landmarks}, in.width(), in.height());
    out->copyFrom(in);
    double ms = 0;
    session.process(out->image(), &faces, &ms);
}

// The Mat only wraps the frame's memory, so the clone is what lets the result outlive the frame or
// its next overwrite.
cv::Mat lumaCopy(YuvFrame &f) { return cv::Mat(f.height(), f.width(), CV_8UC1, f.image()->data[0]).clone(); }

// The two counts are cumulative: a spot within 10 % is also within 50 %. meanLeft and edgesKept
// are fractions, worstLevels and away are in luma levels. In the rows at despot 0, away and
// edgesKept stay 0 because there is nothing to compare with.
struct SpotRow {
    std::string portrait;
    Setting setting;
    int spots = 0, within10 = 0, within50 = 0;
    double meanLeft = 0, worstLevels = 0, away = 0, edgesKept = 0;
};

// Runs the library at one setting on the portrait with and without its spots, and hands the lumas
// of both inputs and both outputs to spotsLeft. spottedOff is the output luma of the spotted frame
// at the same soften level with despot 0; when it is empty, the comparison away from the spots is
// left out. picture may be null, but when it is given marks must be given too.
SpotRow judgeSpots(const quality::Portrait &p, const quality::FaceGeometry &g, const std::vector<spots::Spot> &planted,
                   const Setting &s, const YuvFrame &clean, const YuvFrame &spotted, const cv::Mat &spottedOff,
                   cv::Mat *picture, cv::Mat *marks)
{
    YuvFrame cleanOut(clean.width(), clean.height(), kZEImageFormat_NV21);
    YuvFrame spottedOut(clean.width(), clean.height(), kZEImageFormat_NV21);
    runLibrary(p, s, clean, &cleanOut);
    runLibrary(p, s, spotted, &spottedOut);
    // cv::Mat takes no const data, hence the casts; these headers share the frames' memory and are
    // only read.
    const cv::Mat cIn(clean.height(), clean.width(), CV_8UC1, const_cast<uint8_t *>(clean.luma()));
    const cv::Mat sIn(clean.height(), clean.width(), CV_8UC1, const_cast<uint8_t *>(spotted.luma()));
    const cv::Mat cOut = lumaCopy(cleanOut), sOut = lumaCopy(spottedOut);
    SpotRow row{p.name, s};
    const std::vector<spots::SpotResult> results = spots::spotsLeft(planted, cIn, sIn, cOut, sOut);
    for (const spots::SpotResult &r : results) {
        ++row.spots;
        // Each comparison adds 0 or 1: a share of 0.08 raises both counts, 0.3 only the second.
        row.within10 += r.share() <= 0.1;
        row.within50 += r.share() <= 0.5;
        row.meanLeft += r.share();
        // The absolute value lets a spot corrected too far count as well: -6 levels weighs as much
        // as 6.
        row.worstLevels = std::max(row.worstLevels, std::fabs(r.left));
    }
    // With no results the divisor is 1 and the mean stays 0.
    row.meanLeft /= std::max(1, row.spots);
    if (!spottedOff.empty()) {
        cv::Mat diff;
        // Both outputs come from the same spotted frame at the same soften level, so their
        // difference is the work of the despot control alone. The mask then keeps the mean to the
        // places away from the spots.
        cv::absdiff(sOut, spottedOff, diff);
        row.away = cv::mean(diff, spots::awayFromSpots(planted, g))[0];
        // 1 means that the edges are as strong as without despot, less that they were softened.
        row.edgesKept = quality::edges(sOut, g.edgeBoxes) / quality::edges(spottedOff, g.edgeBoxes);
    }
    if (picture != nullptr) {
        *picture = spottedOut.toBgr();
        // Where each spot was: green when at most 10 % is left, yellow up to 50 %, red above.
        marks->create(picture->size(), CV_8UC3);
        *marks = spotted.toBgr();
        // Results are looked up by the spot's position in planted, so spotsLeft has to return one
        // result per spot in the same order.
        for (size_t k = 0; k < planted.size(); ++k) {
            const double left = results[k].share();
            const cv::Scalar colour = left <= 0.1 ? cv::Scalar(0, 200, 0) : left <= 0.5 ? cv::Scalar(0, 220, 255)
                                                                                       : cv::Scalar(0, 0, 255);
            // The ring is drawn outside the spot so that what is left of it stays visible: radius
            // 4 gives a ring of radius 11.
            cv::circle(*marks, planted[k].centre, cvRound(2 * planted[k].radius) + 3, colour, 1, cv::LINE_AA);
        }
    }
    return row;
}

std::string spotTable(const std::vector<SpotRow> &rows)
{
    std::string t = "planted spots (30 per face, radius face/300 to face/50, depth 10-40, V + depth/5):\n"
                    "portrait      soften despot  spots  <=10% left  <=50% left  mean left  worst (levels)  "
                    "away (mean |change|)  edges kept\n";
    for (const SpotRow &r : rows) {
        // Counts and shares become percentages here: 27 of 30 spots within 10 % print as 90%.
        t += cv::format("%-13s %6d %6d %6d %10.0f%% %10.0f%% %9.0f%% %15.1f %21.2f %11.3f\n", r.portrait.c_str(),
                        r.setting.soften, r.setting.despot, r.spots, 100.0 * r.within10 / r.spots,
                        100.0 * r.within50 / r.spots, 100 * r.meanLeft, r.worstLevels, r.away, r.edgesKept);
    }
    return t;
}

// Cuts the same box out of each picture and scales the cuts to one height, as hconcat needs equal
// heights. The box is first clipped to the picture and must still overlap it, since its height is
// a divisor.
cv::Mat sideBySide(const std::vector<cv::Mat> &pictures, const cv::Rect &box, int targetHeight)
{
    std::vector<cv::Mat> cells;
    for (const cv::Mat &p : pictures) {
        cv::Mat cell;
        const cv::Rect r = box & cv::Rect(0, 0, p.cols, p.rows);
        const double f = static_cast<double>(targetHeight) / r.height;
        // Nearest neighbour repeats pixels instead of blending them, so small remains of a spot
        // are not smoothed away by the enlargement.
        cv::resize(p(r), cell, cv::Size(), f, f, cv::INTER_NEAREST);
        cells.push_back(cell);
    }
    cv::Mat out;
    cv::hconcat(cells, out);
    return out;
}

// The portrait enlarged (bicubic) so that its face is `face` pixels wide, cut to a frame of
// frameWidth x frameHeight around the face: the face size of a close preview frame.
quality::Portrait enlarged(const quality::Portrait &p, float faceWidth, float face, int frameWidth, int frameHeight)
{
    // A face 300 pixels wide gives a factor of 2 for a target of 600; one wider than the target
    // would be shrunk.
    const double f = face / faceWidth;
    cv::Mat big;
    cv::resize(p.bgr, big, cv::Size(), f, f, cv::INTER_CUBIC);
    cv::Point2f centre(0, 0);
    // The mean of the landmarks, already in the enlarged picture's coordinates because each point
    // is scaled as it is added.
    for (const cv::Point2f &q : p.landmarks) centre += q * static_cast<float>(f / p.landmarks.size());
    // Clearing the lowest bit makes the sides even, which NV21 needs for its chroma at half size.
    // A picture smaller than the frame keeps its own size.
    const int w = std::min(frameWidth, big.cols & ~1), h = std::min(frameHeight, big.rows & ~1);
    // The clamp keeps the cut inside the picture when the face is near a border, and rounding down
    // to even cannot push it out again. With the centre at 1301, a width of 1920 and a picture
    // 3000 wide, x is 341 and becomes 340.
    const int x = std::clamp(cvRound(centre.x) - w / 2, 0, big.cols - w) & ~1;
    const int y = std::clamp(cvRound(centre.y) - h / 2, 0, big.rows - h) & ~1;
    quality::Portrait out{p.name + "_600", p.source + cv::format(", enlarged %.2fx and cut to %dx%d", f, w, h),
                          big(cv::Rect(x, y, w, h)).clone(), p.landmarks, {}};
    // The points need the same scaling and shift as the pixels, or they would no longer lie on the
    // face.
    for (cv::Point2f &q : out.landmarks) q = q * static_cast<float>(f) - cv::Point2f(static_cast<float>(x), static_cast<float>(y));
    return out;
}

}  // namespace

// Loads the portraits, appends enlarged copies of the larger faces, then measures each portrait
// twice: the planted spots over soften and despot levels, and the under-eye correction on the
// frame without spots. Pictures are written along the way, while the table's three parts grow as
// text and are put together at the end.
int main(int argc, char **argv)
{
    const std::string outDir = argc > 1 ? argv[1] : "build/spots";
    glimra_demo::FaceFinder finder;
    std::string error;
    if (!finder.load(glimra_demo::kDefaultLandmarkModel, &error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    std::vector<SpotRow> spotRows;
    std::string underEyeText = "under-eye (soften 0): darkness = cheek mean - region mean (levels); steepest step of "
                               "the correction itself (output without the network - input) around the eyes, and its "
                               "99.9th percentile; eye-box edges kept\n"
                               "portrait      face px  level  darkness  fell by  steepest  p99.9  edges kept\n";
    std::string portraits = "portraits (face width = dlib jaw points 0 to 16):\n";
    std::vector<quality::Portrait> all = quality::loadPortraits(finder);
    // The largest faces again at the size the cost is measured for: 600 pixels in a 1080p frame.
    for (size_t i = 0, n = all.size(); i < n; ++i) {
        // n is fixed before the loop, so the appended copies are not enlarged again; going by
        // index also stays valid when push_back moves the vector's storage.
        const float fw = std::hypot(all[i].landmarks[16].x - all[i].landmarks[0].x, all[i].landmarks[16].y - all[i].landmarks[0].y);
        if (fw > 250) all.push_back(enlarged(all[i], fw, 600, 1920, 1080));
    }
    for (const quality::Portrait &p : all) {
        const quality::FaceGeometry g = quality::faceGeometry(p.landmarks, p.bgr.size());
        const float faceWidth = std::hypot(static_cast<float>(p.landmarks[16].x - p.landmarks[0].x),
                                           static_cast<float>(p.landmarks[16].y - p.landmarks[0].y));
        portraits += cv::format("  %-12s %s, face %.0f px\n", p.name.c_str(), p.source.c_str(), faceWidth);
        const int w = p.bgr.cols, h = p.bgr.rows;
        YuvFrame clean(w, h, kZEImageFormat_NV21), spotted(w, h, kZEImageFormat_NV21);
        clean.fromBgr(p.bgr);
        spotted.copyFrom(clean);
        const cv::Mat cleanLuma(h, w, CV_8UC1, const_cast<uint8_t *>(clean.luma()));
        // Spots are placed and planted once per portrait, so every setting is judged on the same
        // ones.
        const std::vector<spots::Spot> planted = spots::placeSpots(g, cleanLuma, faceWidth, kSpotsPerFace, 31);
        spots::plant(planted, &spotted);
        std::vector<cv::Mat> spotPictures;
        for (int soften : {0, 60}) {
            cv::Mat offOut;
            {
                // The reference for this soften level, made once and shared by despot 50 and 100.
                // Its luma is cloned, so the frame can go at the end of the block.
                YuvFrame out(w, h, kZEImageFormat_NV21);
                runLibrary(p, {soften, 0, 0}, spotted, &out);
                offOut = lumaCopy(out);
            }
            for (int despot : {0, 50, 100}) {
                cv::Mat picture, marks;
                // The despot 0 row gets an empty reference, as it would only be compared with
                // itself.
                spotRows.push_back(judgeSpots(p, g, planted, {soften, despot, 0}, clean, spotted,
                                              despot == 0 ? cv::Mat() : offOut, &picture, &marks));
                // Only this setting is pictured: without softening, what changes on the spots is
                // not mixed with the soften control. spotPictures is kept for the page put
                // together further down.
                if (soften == 0 && despot == 100) {
                    spotPictures = {spotted.toBgr(), picture, marks};
                    cv::imwrite(outDir + "/" + p.name + "_spots.png",
                                sideBySide({spotted.toBgr(), picture, clean.toBgr()}, g.faceBox, 480));
                    cv::imwrite(outDir + "/" + p.name + "_spot_marks.png", sideBySide({marks}, g.faceBox, 480));
                }
            }
        }
        const spots::UnderEyeBoxes boxes = spots::underEyeBoxes(p.landmarks);
        YuvFrame base(w, h, kZEImageFormat_NV21), lit(w, h, kZEImageFormat_NV21), alone(w, h, kZEImageFormat_NV21);
        // All levels at 0 but with the network on, like the lit runs below, so that the fall in
        // darkness comes from the under-eye level only.
        runLibrary(p, {0, 0, 0}, clean, &base);
        const cv::Mat baseLuma = lumaCopy(base);
        const double before = spots::darkness(baseLuma, boxes);
        underEyeText += cv::format("%-13s %7.0f %6d %9.1f\n", p.name.c_str(), faceWidth, 0, before);
        for (int level : {50, 100}) {
            runLibrary(p, {0, 0, level}, clean, &lit);
            const cv::Mat litLuma = lumaCopy(lit);
            const double after = spots::darkness(litLuma, boxes);
            // The correction's own steps: the output without the network against the input.
            runLibrary(p, {0, 0, level, false}, clean, &alone);
            const cv::Mat cleanLuma(h, w, CV_8UC1, const_cast<uint8_t *>(clean.luma()));
            const spots::Steepness s = spots::steepestStep(cleanLuma, lumaCopy(alone), boxes.around);
            // The first two edge boxes are taken as the eyes, so this depends on the order in
            // which faceGeometry fills them.
            const std::vector<cv::Rect> eyeBoxes(g.edgeBoxes.begin(), g.edgeBoxes.begin() + 2);
            // Darkness falling from 12 to 9 prints as 25%. Where the region was no darker than the
            // cheek to begin with, a share has no meaning and 0 is printed.
            underEyeText += cv::format("%-13s %7.0f %6d %9.1f %7.0f%% %9d %6.0f %11.3f\n", p.name.c_str(), faceWidth,
                                       level, after, before > 0 ? 100 * (1 - after / before) : 0.0, s.largest, s.p999,
                                       quality::edges(litLuma, eyeBoxes) / quality::edges(baseLuma, eyeBoxes));
            // lit holds the output of the current level only, so the pictures for level 100 are
            // made here, within its round.
            if (level == 100) {
                // The page picture: a cheek with its spots, despot 100, where they were; below,
                // both eyes before and after under-eye 100 (soften 0 throughout).
                const cv::Rect cheek = cv::Rect(g.patches[0].x - g.patches[0].width, g.patches[0].y - g.patches[0].height,
                                                3 * g.patches[0].width, 3 * g.patches[0].height) &
                                       cv::Rect(0, 0, w, h);
                // cheek is the first skin patch grown to three times its size about its centre: a
                // patch 20 wide at x 100 becomes 80 to 140, clipped to the picture.
                cv::Mat top = sideBySide(spotPictures, cheek, 300), bottom = sideBySide({base.toBgr(), lit.toBgr()}, boxes.around, 200);
                // vconcat needs equal widths, so the eye strip is scaled to the width of the top
                // row with its proportions kept: 1200x200 under a top 900 wide becomes 900x150.
                cv::resize(bottom, bottom, cv::Size(top.cols, bottom.rows * top.cols / bottom.cols));
                cv::Mat page;
                cv::vconcat(top, bottom, page);
                cv::imwrite(outDir + "/" + p.name + "_page.jpg", page, {cv::IMWRITE_JPEG_QUALITY, 85});
                cv::imwrite(outDir + "/" + p.name + "_undereye.png",
                            sideBySide({base.toBgr(), lit.toBgr()}, boxes.around, 360));
            }
        }
    }
    const std::string text = portraits + "\n" + spotTable(spotRows) + "\n" + underEyeText;
    std::fputs(text.c_str(), stdout);
    // The temporary stream closes at the end of the statement, which writes the text out before
    // main returns.
    std::ofstream(outDir + "/spots.txt") << text;
    return 0;
}
