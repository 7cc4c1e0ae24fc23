// bench_makeup_quality OUTPUT_DIR: lip colour, blush and whiter teeth at 100 on the quality
// benchmark's portraits, each measured from dlib's 68 landmarks (not from what the library
// derives from them) against the same handle's frame at level 0, with the soften and the
// colour stages off. Prints the table, writes it to OUTPUT_DIR/makeup.txt and a before/after
// picture of each face to OUTPUT_DIR/<portrait>_makeup.png.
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
#include "portraits.h"
#include "yuv_frame.h"

namespace {

using glimra_demo::YuvFrame;

// The bytes are red 180, green 40 and blue 60. measureLips writes the same three numbers into its
// target hue and the table heading names the colour, so a change here has to be made in all three
// places.
constexpr int32_t kLipTarget = 0xB4283C;  // the library's default lip colour

// The field order matters: main fills this by position, so {0, 0, 100} means teeth alone.
struct MakeUpLevels {
    int32_t lip = 0, blush = 0, teeth = 0;
};

// The portrait through a fresh handle with these levels (soften 0, colour neutral).
void retouch(const quality::Portrait &p, const YuvFrame &in, MakeUpLevels levels, bool setColours, YuvFrame *out)
{
    glimra_demo::LibrarySettings s;
    s.modelDir = ZELTO_SOURCE_DIR "/models/default";
    s.softenLevel = 0;
    s.colorLevel = 50;
    s.whiteLevel = 0;
    // When setColours is false the lip colour stays as LibrarySettings has it, which lets main
    // check that naming a colour at level 0 leaves the frame unchanged.
    if (setColours) s.lipColor = kLipTarget;
    s.lipLevel = levels.lip;
    s.blushLevel = levels.blush;
    s.teethLevel = levels.teeth;
    // The session lives for this one call, so nothing from an earlier level or portrait can carry
    // over into the measured frame.
    glimra_demo::GlimraSession session;
    std::string error;
    if (!session.open(s, in.width(), in.height(), &error)) {
        std::fprintf(stderr, "library: %s\n", error.c_str());
        // Ends the whole run: main writes makeup.txt after the last portrait, so a failure here
        // leaves no table, though pictures already saved remain.
        std::exit(1);
    }
    glimra_demo::HostFaces faces = glimra_demo::hostFacesFrom({p.landmarks}, in.width(), in.height());
    // process works in place on this image, so the input is copied first and can serve the next
    // run unchanged.
    out->copyFrom(in);
    double ms = 0;
    session.process(out->image(), &faces, &ms);
}

// Planes of a frame as OpenCV matrices: luma, and U and V at chroma resolution.
struct Planes {
    cv::Mat y, u, v;
};

Planes planesOf(YuvFrame &f)
{
    Image *im = f.image();
    Planes p;
    // The clone is needed because main reuses the same output frame for the next effect; a plain
    // view would change under the measurements. The stride lets rows carry padding.
    p.y = cv::Mat(im->height, im->width, CV_8U, im->data[0], im->stride[0]).clone();
    cv::Mat uv(im->height / 2, im->width / 2, CV_8UC2, im->data[1], im->stride[1]);
    cv::Mat parts[2];
    cv::split(uv, parts);
    // NV21 stores V before U in each pair; another format is read as U first.
    const bool vFirst = im->format == kZEImageFormat_NV21;
    p.u = vFirst ? parts[1] : parts[0];
    p.v = vFirst ? parts[0] : parts[1];
    return p;
}

// Both ends of the landmark range are included, and fillPoly closes the last point to the first.
// In the 68-point layout 48 to 59 is the outer lip contour and 60 to 67 the inner one.
cv::Mat polygon(const glimra_demo::Landmarks68 &l, int first, int last, cv::Size size)
{
    std::vector<cv::Point> pts;
    for (int i = first; i <= last; ++i) pts.emplace_back(cv::Point(std::lround(l[i].x), std::lround(l[i].y)));
    cv::Mat m = cv::Mat::zeros(size, CV_8U);
    cv::fillPoly(m, std::vector<std::vector<cv::Point>>{pts}, 255);
    return m;
}

// Distance of every pixel to the nearest pixel outside `mask` (0 outside it).
cv::Mat distanceInside(const cv::Mat &mask)
{
    // A masked pixel beside the edge gets 1 and one touching it only at a corner about 1.41, so a
    // test for at least 1.5 means 2 pixels or more. Passing 255 - mask gives the distance outside
    // the shape instead.
    cv::Mat d;
    cv::distanceTransform(mask, d, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    return d;
}

// Converts to RGB without clamping and returns degrees from 0 up to 360. Grey has no hue and
// returns 0, the same as red, so the gums test in measureTeeth checks saturation as well.
float hue(float y, float u, float v)
{
    const float r = y + 1.402f * (v - 128), g = y - 0.34414f * (u - 128) - 0.71414f * (v - 128), b = y + 1.772f * (u - 128);
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
    if (hi <= lo) return 0;
    // The red branch can go negative and is wrapped: for 180, 40, 60 it gives 60 * (40 - 60) / 140
    // = -8.6, returned as 351.4.
    float h = hi == r ? 60 * (g - b) / (hi - lo) : hi == g ? 60 * (2 + (b - r) / (hi - lo)) : 60 * (4 + (r - g) / (hi - lo));
    return h < 0 ? h + 360 : h;
}

// The spread of the RGB channels over the largest one: 0 for grey, and above 1 if the unclamped
// conversion makes a channel negative.
float saturation(float y, float u, float v)
{
    const float r = y + 1.402f * (v - 128), g = y - 0.34414f * (u - 128) - 0.71414f * (v - 128), b = y + 1.772f * (u - 128);
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
    return hi > 0 ? (hi - lo) / hi : 0;
}

// Sums the squared difference between each pixel and its 3x3 mean, counting pixels by the mask.
// One pixel 9 levels above a flat area gives 8 * 8 for itself and 1 for each of eight neighbours,
// 72 in all. Callers divide two sums over the same mask, so its area cancels out.
double highPassEnergy(const cv::Mat &y, const cv::Mat &where)
{
    cv::Mat f, box;
    y.convertTo(f, CV_32F);
    cv::blur(f, box, cv::Size(3, 3));
    cv::Mat hp = f - box, weight;
    where.convertTo(weight, CV_32F, 1.0 / 255);
    return cv::sum(hp.mul(hp).mul(weight))[0];
}

// One line of the table. Each measure function fills its own fields, and the zeros stand where
// there was nothing to measure.
struct Row {
    std::string name;
    float lipHeight = 0, hueGap = 0, lipTexture = 0;
    int lipCore = 0;
    bool thinLips = false;  // the core is 1.5 pixels deep, not a feather
    // These count luma pixels, so one changed chroma sample can add up to four.
    int lipOutside = 0, mouthChanged = 0;
    int teethPixels = 0;
    // teethChroma is a ratio, below 1 when the teeth lost colour; teethRise is the mean change in
    // luma levels.
    float teethChroma = 0, teethRise = 0;
    int teethOthers = 0;
    int blushStep = 0, blushOutside = 0, blushChroma = 0;
    float blushTexture = 0;
    bool levelZeroSame = false;
};

// Whether all four pixels of (x, y)'s chroma block pass `inside`.
template <class F>
bool wholeBlock(int x, int y, cv::Size size, F inside)
{
    // Clearing the low bit finds the block's corner: (5, 2) belongs to the block at (4, 2). Its
    // four pixels share one chroma sample, so a change meant for a neighbour across the border
    // would otherwise be charged to this pixel.
    const int x0 = x & ~1, y0 = y & ~1;
    for (int k = 0; k < 4; ++k) {
        const int qx = x0 + (k & 1), qy = y0 + (k >> 1);
        // The size test comes first so that `inside` never reads a mask beyond the frame; a block
        // cut off by an odd edge fails.
        if (qx >= size.width || qy >= size.height || !inside(qx, qy)) return false;
    }
    return true;
}

// The difference must exceed `by`, so 0 reports any change at all. The bytes are widened to int
// before subtracting, so a fall does not wrap.
bool lumaMoved(const Planes &b, const Planes &a, int x, int y, int by)
{
    return std::abs(a.y.at<uint8_t>(y, x) - b.y.at<uint8_t>(y, x)) > by;
}

bool chromaMoved(const Planes &b, const Planes &a, int x, int y, int by)
{
    return std::abs(a.u.at<uint8_t>(y / 2, x / 2) - b.u.at<uint8_t>(y / 2, x / 2)) > by ||
           std::abs(a.v.at<uint8_t>(y / 2, x / 2) - b.v.at<uint8_t>(y / 2, x / 2)) > by;
}

// Hue and texture on the lips at least a feather (or, on lips too thin for that, 1.5 pixels)
// inside both contours; changes beyond the feather + 2 pixels outside, and in the opening
// (luma 1.5 pixels in, chroma on blocks wholly 1.5 pixels in).
void measureLips(const Planes &b, const Planes &a, const quality::Portrait &p, Row *r)
{
    const cv::Size size = b.y.size();
    const cv::Mat outer = polygon(p.landmarks, 48, 59, size), inner = polygon(p.landmarks, 60, 67, size);
    r->lipHeight = static_cast<float>(cv::boundingRect(outer).height);
    // For lips 30 pixels high the feather is 3, so changes count as outside beyond 5 pixels and
    // the first core starts 4.5 pixels in.
    const float feather = r->lipHeight / 10.0f;
    const cv::Mat inOuter = distanceInside(outer), outOuter = distanceInside(255 - outer);
    const cv::Mat inInner = distanceInside(inner), outInner = distanceInside(255 - inner);
    auto far = [&](int x, int y) { return outOuter.at<float>(y, x) > feather + 2; };
    auto opening = [&](int x, int y) { return inInner.at<float>(y, x) >= 1.5f; };
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            // A pixel adds at most 1 even if both luma and chroma moved. Luma is judged per pixel,
            // chroma only where the whole block lies in the zone.
            r->lipOutside += far(x, y) && (lumaMoved(b, a, x, y, 0) || (wholeBlock(x, y, size, far) && chromaMoved(b, a, x, y, 0)));
            r->mouthChanged += opening(x, y) && (lumaMoved(b, a, x, y, 0) ||
                                                 (wholeBlock(x, y, size, opening) && chromaMoved(b, a, x, y, 0)));
        }
    }
    cv::Mat core;
    // The second depth is tried when the first leaves fewer than 20 pixels, and its core is kept
    // however small it is.
    for (float depth : {feather + 1.5f, 1.5f}) {
        core = (inOuter >= depth) & (outInner >= depth);
        r->lipCore = cv::countNonZero(core);
        r->thinLips = depth < feather + 1.5f;
        if (r->lipCore >= 20) break;
    }
    // Hues are averaged as unit vectors because they wrap: 350 and 10 degrees must give 0, not
    // 180.
    double sx = 0, sy = 0;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            if (core.at<uint8_t>(y, x) == 0) continue;
            const float h = hue(a.y.at<uint8_t>(y, x), a.u.at<uint8_t>(y / 2, x / 2), a.v.at<uint8_t>(y / 2, x / 2));
            sx += std::cos(h * CV_PI / 180);
            sy += std::sin(h * CV_PI / 180);
        }
    }
    // The target RGB is turned into YUV and passed through the same hue function as the pixels,
    // giving about 351.4 degrees.
    const float target = hue(0.299f * 180 + 0.587f * 40 + 0.114f * 60, 0.5f * 60 - 0.16875f * 180 - 0.33126f * 40 + 128,
                             0.5f * 180 - 0.41869f * 40 - 0.08131f * 60 + 128);
    const float mean = static_cast<float>(std::atan2(sy, sx) * 180 / CV_PI);
    const float gap = std::fabs((mean < 0 ? mean + 360 : mean) - target);
    // Takes the shorter way round the circle: a mean of 5 degrees is 346.4 from the target one way
    // and 13.6 the other.
    r->hueGap = std::min(gap, 360 - gap);
    const double before = highPassEnergy(b.y, core);
    r->lipTexture = before > 0 ? static_cast<float>(highPassEnergy(a.y, core) / before) : 0;
}

void measureTeeth(const Planes &b, const Planes &a, const quality::Portrait &p, Row *r)
{
    const cv::Size size = b.y.size();
    const cv::Mat outer = polygon(p.landmarks, 48, 59, size), inner = polygon(p.landmarks, 60, 67, size);
    const cv::Mat inInner = distanceInside(inner), outInner = distanceInside(255 - inner);
    const cv::Mat inOuter = distanceInside(outer);
    const float feather = static_cast<float>(cv::boundingRect(outer).height) / 10.0f;
    double rise = 0, before = 0, after = 0;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const float Y = b.y.at<uint8_t>(y, x), U = b.u.at<uint8_t>(y / 2, x / 2), V = b.v.at<uint8_t>(y / 2, x / 2);
            // Teeth, lips and gums are all picked from the level 0 frame, so the effect cannot
            // alter which pixels it is judged on.
            const float s = saturation(Y, U, V);
            const int dy = a.y.at<uint8_t>(y, x) - b.y.at<uint8_t>(y, x);
            const int du = a.u.at<uint8_t>(y / 2, x / 2) - b.u.at<uint8_t>(y / 2, x / 2);
            const int dv = a.v.at<uint8_t>(y / 2, x / 2) - b.v.at<uint8_t>(y / 2, x / 2);
            const bool mouth = inInner.at<float>(y, x) >= 1.5f;
            if (mouth && s <= 0.3f && Y >= 115) {  // teeth: bright, little colour
                ++r->teethPixels;
                rise += dy;
                // Distance from neutral 128 is the strength of the colour. The sums are divided at
                // the end, so strongly coloured pixels weigh more than nearly grey ones.
                before += std::hypot(U - 128, V - 128);
                after += std::hypot(U + du - 128, V + dv - 128);
            }
            // U and V come from the pixel being visited, not from (qx, qy). That holds because
            // wholeBlock asks only about the block that shares this chroma sample; a call for
            // another block would mix in the wrong colour.
            auto other = [&](int qx, int qy) {
                const bool lips = inOuter.at<float>(qy, qx) >= feather && outInner.at<float>(qy, qx) >= feather;
                // Gums and tongue: red (hue within 25 degrees of 0) and of some saturation.
                const float qY = b.y.at<uint8_t>(qy, qx), h = hue(qY, U, V);
                const bool gums = inInner.at<float>(qy, qx) >= 1.5f && saturation(qY, U, V) >= 0.3f &&
                                  (h <= 25.0f || h >= 335.0f);
                return lips || gums;
            };
            // A change of one level is tolerated here, unlike in the lip counts, where any change
            // counts.
            if (other(x, y) && (std::abs(dy) > 1 || (wholeBlock(x, y, size, other) && std::max(std::abs(du), std::abs(dv)) > 1))) {
                ++r->teethOthers;
            }
        }
    }
    r->teethRise = r->teethPixels > 0 ? static_cast<float>(rise / r->teethPixels) : 0;
    r->teethChroma = before > 0 ? static_cast<float>(after / before) : 0;
}

void measureBlush(const Planes &b, const Planes &a, const quality::Portrait &p, Row *r)
{
    const cv::Size size = b.y.size();
    std::vector<cv::Point> all, hull;
    for (const cv::Point2f &q : p.landmarks) all.emplace_back(cv::Point(std::lround(q.x), std::lround(q.y)));
    // The hull's upper edge follows the brows, so blush on the forehead above them counts as
    // outside the face.
    cv::convexHull(all, hull);
    cv::Mat face = cv::Mat::zeros(size, CV_8U);
    cv::fillConvexPoly(face, hull, 255);
    cv::Mat dy, du, dv;
    // The signed result type keeps falls as negative numbers; 8-bit output would clip them to 0.
    cv::subtract(a.y, b.y, dy, cv::noArray(), CV_32S);
    cv::subtract(a.u, b.u, du, cv::noArray(), CV_32S);
    cv::subtract(a.v, b.v, dv, cv::noArray(), CV_32S);
    // Finds the largest jump in the change between neighbours, so the portrait's own edges cancel
    // out and a visible border of the blush remains. Changes of 0, 2, 3 and 9 along a row give 6.
    auto steps = [&](const cv::Mat &d) {
        int worst = 0;
        for (int y = 0; y < d.rows; ++y)
            for (int x = 0; x < d.cols; ++x) {
                if (x + 1 < d.cols) worst = std::max(worst, std::abs(d.at<int>(y, x + 1) - d.at<int>(y, x)));
                if (y + 1 < d.rows) worst = std::max(worst, std::abs(d.at<int>(y + 1, x) - d.at<int>(y, x)));
            }
        return worst;
    };
    r->blushStep = std::max({steps(dy), steps(du), steps(dv)});
    double chroma = 0, largest = 0;
    cv::minMaxLoc(cv::abs(du), nullptr, &chroma);
    cv::minMaxLoc(cv::abs(dv), nullptr, &largest);
    r->blushChroma = static_cast<int>(std::max(chroma, largest));
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const bool changed = dy.at<int>(y, x) != 0 || du.at<int>(y / 2, x / 2) != 0 || dv.at<int>(y / 2, x / 2) != 0;
            r->blushOutside += changed && face.at<uint8_t>(y, x) == 0;
        }
    const quality::FaceGeometry g = quality::faceGeometry(p.landmarks, size);
    cv::Mat cheeks = cv::Mat::zeros(size, CV_8U);
    // faceGeometry lists the two cheeks first and the forehead third, so this loop depends on that
    // order.
    for (int i = 0; i < 2 && i < static_cast<int>(g.patches.size()); ++i) cheeks(g.patches[i] & cv::Rect(0, 0, size.width, size.height)) = 255;
    const double before = highPassEnergy(b.y, cheeks);
    r->blushTexture = before > 0 ? static_cast<float>(highPassEnergy(a.y, cheeks) / before) : 0;
}

cv::Mat beforeAfter(YuvFrame &before, YuvFrame &after, const quality::FaceGeometry &g)
{
    // Both halves use the same crop, clipped to the frame because the matrix crop must lie inside
    // the picture.
    const cv::Rect box = g.faceBox & cv::Rect(0, 0, before.width(), before.height());
    cv::Mat pair;
    cv::hconcat(before.toBgr()(box), after.toBgr()(box), pair);
    // Wide pairs at half size, so the pictures stay small enough to keep beside the docs.
    if (pair.cols > 800) cv::resize(pair, pair, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    return pair;
}

}  // namespace

int main(int argc, char **argv)
{
    // The directory has to exist beforehand, as nothing here creates it.
    const std::string outDir = argc > 1 ? argv[1] : "build/makeup_quality";
    glimra_demo::FaceFinder finder;
    std::string error;
    if (!finder.load(glimra_demo::kDefaultLandmarkModel, &error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    std::string text = "make-up at 100 (lip colour B4283C, blush E8707A), soften 0, colour neutral; measured from dlib's\n"
                       "68 landmarks against the same handle's output at level 0\n\n"
                       "| portrait | lip height px | lip core px | lip hue gap deg | lip texture | changed beyond feather+2 | mouth changed |"
                       " teeth px | teeth chroma after/before | teeth luma rise | lips, gums moved >1 |"
                       " blush largest step | blush largest chroma | blush outside face | cheek texture | level 0 same |\n"
                       "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const quality::Portrait &p : quality::loadPortraits(finder)) {
        const int w = p.bgr.cols, h = p.bgr.rows;
        YuvFrame in(w, h, kZEImageFormat_NV21), zero(w, h, kZEImageFormat_NV21), plain(w, h, kZEImageFormat_NV21),
            out(w, h, kZEImageFormat_NV21);
        in.fromBgr(p.bgr);
        Row r;
        r.name = p.name;
        retouch(p, in, {}, false, &plain);
        retouch(p, in, {}, true, &zero);
        // Compares luma and chroma as one run of w * h * 3 / 2 bytes, which relies on the planes
        // following each other without padding.
        r.levelZeroSame = std::equal(plain.luma(), plain.luma() + w * h * 3 / 2, zero.luma());
        // The baseline is the level 0 frame with the lip colour set, so the measured runs differ
        // from it in levels alone.
        const Planes base = planesOf(zero);
        // Effects are measured one at a time, so a changed pixel can be put down to one of them;
        // the later run with all three serves the picture only.
        retouch(p, in, {100, 0, 0}, true, &out);
        measureLips(base, planesOf(out), p, &r);
        retouch(p, in, {0, 0, 100}, true, &out);
        measureTeeth(base, planesOf(out), p, &r);
        retouch(p, in, {0, 100, 0}, true, &out);
        measureBlush(base, planesOf(out), p, &r);
        retouch(p, in, {100, 100, 100}, true, &out);
        cv::imwrite(outDir + "/" + p.name + "_makeup.png", beforeAfter(zero, out, quality::faceGeometry(p.landmarks, p.bgr.size())),
                    {cv::IMWRITE_PNG_COMPRESSION, 9});
        // The values must keep the order of the 16 headings above; the thin mark shares the lip
        // core's cell.
        text += cv::format("| %s | %.0f | %d%s | %.1f | %.3f | %d | %d | %d | %.2f | %.1f | %d | %d | %d | %d | %.3f | %s |\n",
                           r.name.c_str(), r.lipHeight, r.lipCore, r.thinLips ? " (thin)" : "", r.hueGap, r.lipTexture, r.lipOutside, r.mouthChanged,
                           r.teethPixels, r.teethChroma, r.teethRise, r.teethOthers, r.blushStep, r.blushChroma,
                           r.blushOutside, r.blushTexture, r.levelZeroSame ? "yes" : "no");
    }
    std::fputs(text.c_str(), stdout);
    std::ofstream(outDir + "/makeup.txt") << text;
    return 0;
}
