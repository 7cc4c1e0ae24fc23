// Spot removal and under-eye lightening on a synthetic face, with the real mask module
// building the face mask from the landmarks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>
#include <cstdlib>

#include "aiskin/face_corrections.h"
#include "core/log.h"
#include "mask/facial_mask.h"
#include "pool/worker_pool.h"
#include "synthetic_face.h"

namespace zelto::test {
namespace {

class CorrectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLogLevel(0);
        pool_.start();
        masks_.init(kFrameW, kFrameH, nullptr, &pool_);
        corrections_.init(kFrameW, kFrameH);
    }
    void TearDown() override
    {
        pool_.stop();
        masks_.uninit();
    }
    // The mask stage of a frame, then the corrections.
    void correct(SyntheticFace &face, int despot, int underEye)
    {
        FaceInfo info = face.info();
        FaceOutline outline = face.outline();
        FrameContext ctx;
        ctx.src = &face.image;
        masks_.updateFaceRoi(&face.image, &info);
        masks_.calcSkinMask(&ctx, &outline, false);
        FaceRoi roi;
        masks_.getFaceRoi(&roi);
        corrections_.process(&face.image, roi, &masks_, despot, underEye);
    }

    WorkerPool pool_{"despot-test"};
    FacialMask masks_;
    FaceCorrections corrections_;
};

// Mean of (reference - picture) over the disc of radius r around c.
double meanDepth(const SyntheticFace &reference, const SyntheticFace &picture, Pt c, float r)
{
    double sum = 0;
    int count = 0;
    for (int y = int(c.y - r); y <= int(c.y + r); ++y) {
        for (int x = int(c.x - r); x <= int(c.x + r); ++x) {
            if (std::hypot(x + 0.5f - c.x, y + 0.5f - c.y) > r) continue;
            sum += reference.luma(x, y) - picture.luma(x, y);
            ++count;
        }
    }
    return sum / count;
}

struct SpotCase {
    float tx, ty;      // template position (cheeks, forehead, chin)
    float radiusOfFace;  // radius as a share of the face width
    int depth, red;
};

class PlantedSpot : public CorrectionsTest, public ::testing::WithParamInterface<SpotCase> {};

// On flat skin a planted spot goes at level 100 and nothing beyond its reach changes.
TEST_P(PlantedSpot, IsFilledAndFlatSkinAroundItKeepsItsBytes)
{
    const SpotCase sc = GetParam();
    const SyntheticFace flat;
    SyntheticFace face;
    const Pt c = toFrame(sc.tx, sc.ty);
    const float r = sc.radiusOfFace * faceWidth();
    face.plantSpot(c, r, sc.depth, sc.red);
    const double before = meanDepth(flat, face, c, r);
    correct(face, 100, 0);
    EXPECT_LE(std::fabs(meanDepth(flat, face, c, r)), 0.1 * before) << "before " << before;
    // The ring around the spot stays within a level of the skin.
    EXPECT_LE(std::fabs(meanDepth(flat, face, c, 2 * r + 2) * (2 * r + 2) * (2 * r + 2) -
                        meanDepth(flat, face, c, r) * r * r) /
                  ((2 * r + 2) * (2 * r + 2) - r * r),
              1.0);
    const float reach = r + 16;
    int changed = 0, redLeft = 0;
    for (int y = 0; y < kFrameH; ++y) {
        for (int x = 0; x < kFrameW; ++x) {
            const bool near = std::hypot(x + 0.5f - c.x, y + 0.5f - c.y) <= reach;
            if (!near && face.luma(x, y) != flat.luma(x, y)) ++changed;
            if (near && x % 2 == 0 && y % 2 == 0 && std::abs(face.v(x, y) - kSkinV) > std::max(1, sc.red / 5)) ++redLeft;
        }
    }
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(redLeft, 0);
}

INSTANTIATE_TEST_SUITE_P(Spots, PlantedSpot,
                         ::testing::Values(SpotCase{70, 130, 1 / 300.f, 12, 3}, SpotCase{70, 130, 1 / 120.f, 10, 0},
                                           SpotCase{130, 135, 1 / 80.f, 25, 6}, SpotCase{100, 60, 1 / 50.f, 40, 8},
                                           SpotCase{100, 175, 1 / 60.f, 30, 5}, SpotCase{120, 60, 1 / 200.f, 20, 4}));

// Many spots of every size and depth on textured skin (a grain of +-3 levels), beside each other
// on the cheeks, the forehead and the chin: most go at level 100, and the grain around them is
// not taken for spots.
TEST_F(CorrectionsTest, MostOfManySpotsOnTexturedSkinGo)
{
    const SyntheticFace flat(3);
    SyntheticFace face(3);
    const float places[][2] = {{60, 120}, {70, 140}, {75, 125}, {125, 120}, {135, 140}, {130, 125}, {90, 60}, {110, 55},
                               {100, 45}, {80, 70}, {120, 70}, {100, 180}, {92, 172}, {108, 172}, {140, 115}, {65, 110}};
    struct Planted {
        Pt centre;
        float radius;
    };
    std::vector<Planted> planted;
    for (size_t k = 0; k < std::size(places); ++k) {
        // Radii from 1/300 to 1/50 of the face width, depths from 10 to 40, in a fixed spread.
        const float share = static_cast<float>((k * 7) % 16) / 15.0f;
        const Planted p{toFrame(places[k][0], places[k][1]), faceWidth() * (1 / 300.f + (1 / 50.f - 1 / 300.f) * share)};
        const int depth = 10 + static_cast<int>((k * 11) % 31);
        face.plantSpot(p.centre, p.radius, depth, depth / 5);
        planted.push_back(p);
    }
    const SyntheticFace spotted = face;
    correct(face, 100, 0);
    int gone = 0;
    for (const Planted &p : planted) {
        gone += std::fabs(meanDepth(flat, face, p.centre, p.radius)) <= 0.1 * meanDepth(flat, spotted, p.centre, p.radius);
    }
    EXPECT_GE(gone, 12) << "of " << planted.size();
    // Away from the spots the grain keeps its bytes.
    long changed = 0, away = 0;
    for (int y = 0; y < kFrameH; ++y) {
        for (int x = 0; x < kFrameW; ++x) {
            const bool near = std::any_of(planted.begin(), planted.end(), [&](const Planted &p) {
                return std::hypot(x + 0.5f - p.centre.x, y + 0.5f - p.centre.y) <= 2 * p.radius + 16;
            });
            if (near) continue;
            ++away;
            changed += face.luma(x, y) != flat.luma(x, y);
        }
    }
    EXPECT_EQ(changed, 0) << "of " << away;
}

// A face turned a quarter: its spots on the cheek and the forehead go like an upright face's,
// and the lashes, turned with it, stay.
TEST_F(CorrectionsTest, SpotsOfATurnedFaceGo)
{
    SyntheticFace flat;
    flat.turnQuarter();
    SyntheticFace face;
    face.turnQuarter();
    const Pt cheek = SyntheticFace::turned(toFrame(70, 130)), forehead = SyntheticFace::turned(toFrame(100, 60));
    const float r = faceWidth() / 80;
    face.plantSpot(cheek, r, 25, 5);
    face.plantSpot(forehead, r, 25, 5);
    const Pt lid = SyntheticFace::turned(landmark(42));
    face.drawLine(lid, Pt{lid.x + 9, lid.y}, 1.5f, 45);  // a lash, up from the turned lid
    const SyntheticFace before = face;
    correct(face, 100, 0);
    for (Pt c : {cheek, forehead}) {
        EXPECT_LE(std::fabs(meanDepth(flat, face, c, r)), 0.1 * meanDepth(flat, before, c, r)) << c.x << "," << c.y;
    }
    for (int x = int(lid.x) - 2; x <= int(lid.x) + 11; ++x) EXPECT_EQ(face.luma(x, int(lid.y)), before.luma(x, int(lid.y)));
}

// Near the face's edge, where the face mask fades out toward the jaw, a spot still goes in full
// and nothing beyond its reach changes.
TEST_F(CorrectionsTest, SpotsByTheJawGoInFull)
{
    const float places[][2] = {{52, 120}, {54, 135}, {60, 150}, {70, 168}, {130, 168}};
    const float r = faceWidth() / 80;
    const SyntheticFace flat;
    for (const auto &place : places) {
        const Pt c = toFrame(place[0], place[1]);
        SyntheticFace face;
        face.plantSpot(c, r, 25, 5);
        const SyntheticFace spotted = face;
        correct(face, 100, 0);
        EXPECT_LE(std::fabs(meanDepth(flat, face, c, r)), 0.1 * meanDepth(flat, spotted, c, r)) << place[0] << "," << place[1];
        int changed = 0;
        for (int y = 0; y < kFrameH; ++y)
            for (int x = 0; x < kFrameW; ++x)
                changed += std::hypot(x + 0.5f - c.x, y + 0.5f - c.y) > r + 16 && face.luma(x, y) != flat.luma(x, y);
        EXPECT_EQ(changed, 0) << place[0] << "," << place[1];
    }
}

// What lies on a feature is not skin: a dark dot on the lip line or a nostril, and lashes,
// keep every byte even at level 100.
TEST_F(CorrectionsTest, SpotsOnFeaturesAndLashesAreNeverTouched)
{
    SyntheticFace face;
    // The lip line between the mouth corners (points 75 and 81) and a dark dot on it.
    face.drawLine(landmark(75), landmark(81), 2.0f, 30);
    face.plantSpot(landmark(89), 4.0f, 30, 5);
    // A mole on the lower lip, one in a nostril.
    face.plantSpot(landmark(84), 3.0f, 35, 6);
    face.plantSpot(toFrame(89, 136), 3.0f, 30, 0);
    // Lashes: strokes up from the upper lid and down from the lower lid of both eyes.
    for (int i : {40, 41, 42, 43, 44, 52, 53, 54, 55, 56}) {
        const Pt p = landmark(i);
        face.drawLine(p, Pt{p.x + 2, p.y - 9}, 1.5f, 45);
    }
    for (int i : {46, 47, 48, 49, 58, 59, 60, 61}) {
        const Pt p = landmark(i);
        face.drawLine(p, Pt{p.x, p.y + 4}, 1.2f, 35);
    }
    const SyntheticFace before = face;
    correct(face, 100, 0);
    const int regions[][4] = {{75, 145, 120, 167}, {84, 124, 116, 144}, {60, 90, 90, 110}, {110, 90, 140, 110}};
    for (const auto &r : regions) {
        const Pt a = toFrame(float(r[0]), float(r[1])), b = toFrame(float(r[2]), float(r[3]));
        int changed = 0;
        for (int y = int(a.y); y <= int(b.y); ++y)
            for (int x = int(a.x); x <= int(b.x); ++x) changed += face.luma(x, y) != before.luma(x, y);
        EXPECT_EQ(changed, 0) << "template box " << r[0] << "," << r[1];
    }
}

// Under-eye shadows on textured skin: the darkness under each eye falls by at least 60 % at
// level 100, and the change is a smooth field (no step above a level per pixel) whatever the
// texture, which it leaves as it was.
TEST_F(CorrectionsTest, UnderEyeShadowFallsAndTheChangeIsSmooth)
{
    SyntheticFace face(4);
    face.darkenUnderEyes(18);
    // Lower lashes: short strokes down from the lid, whose contrast must stay.
    for (int i : {47, 48, 49, 59, 60, 61}) {
        const Pt p = landmark(i);
        face.drawLine(p, Pt{p.x - 1, p.y + 5}, 1.2f, 50);
    }
    using Region = SyntheticFace::UnderEyeRegion;
    const Region regions[2] = {SyntheticFace::underEyeRegion(0), SyntheticFace::underEyeRegion(1)};
    auto darkness = [&](const SyntheticFace &f, const Region &r) {
        double region = 0, cheek = 0;
        int nr = 0, nc = 0;
        for (int y = int(r.centre.y + r.lid + 2); y < int(r.centre.y + r.lid + 3.3f * r.third); ++y) {
            for (int x = int(r.centre.x - 0.4f * r.width); x < int(r.centre.x + 0.4f * r.width); ++x) {
                const float d = y - r.centre.y - r.lid;
                if (d < r.third) region += f.luma(x, y), ++nr;
                else if (d > 2.3f * r.third) cheek += f.luma(x, y), ++nc;
            }
        }
        return cheek / nc - region / nr;
    };
    const SyntheticFace before = face;
    correct(face, 0, 100);
    for (const Region &r : regions) {
        const double was = darkness(before, r), now = darkness(face, r);
        EXPECT_GT(was, 8.0);
        EXPECT_LE(now, 0.4 * was) << "was " << was;
    }
    int steepest = 0;
    for (int y = 1; y < kFrameH; ++y) {
        for (int x = 1; x < kFrameW; ++x) {
            const int c = face.luma(x, y) - before.luma(x, y);
            steepest = std::max({steepest, std::abs(c - (face.luma(x - 1, y) - before.luma(x - 1, y))),
                                 std::abs(c - (face.luma(x, y - 1) - before.luma(x, y - 1)))});
        }
    }
    EXPECT_LE(steepest, 1);
    // The lashes' edges: each stroke's tip against the skin beside it.
    for (int i : {47, 48, 49, 59, 60, 61}) {
        const Pt p = landmark(i);
        const int x = int(p.x - 0.5f), y = int(p.y + 3), side = x + 4;
        const int was = before.luma(side, y) - before.luma(x, y), now = face.luma(side, y) - face.luma(x, y);
        EXPECT_GE(now, 0.98 * was - 1) << "lash " << i;
    }
}

// Off is off: levels 0 (and below) read and write nothing, and a face without landmarks is
// left alone.
TEST_F(CorrectionsTest, LevelZeroAndFacesWithoutLandmarksAreLeftAlone)
{
    SyntheticFace face;
    face.plantSpot(toFrame(70, 130), 4, 30, 5);
    const SyntheticFace before = face;
    correct(face, 0, 0);
    correct(face, -20, -1);
    EXPECT_EQ(face.pixels, before.pixels);
    FaceRoi roi;
    masks_.getFaceRoi(&roi);
    FaceOutline none{};
    FrameContext ctx;
    masks_.calcSkinMask(&ctx, &none, false);
    corrections_.process(&face.image, roi, &masks_, 100, 100);
    EXPECT_EQ(face.pixels, before.pixels);
}

// Outline points near the int32 limits (a host's garbage): the sums and differences of the
// eye corners and the brows' lift overflowed int32. Nothing outside the face's box changes.
TEST_F(CorrectionsTest, PointsNearTheInt32LimitsChangeNothingOutsideTheFace)
{
    SyntheticFace face;
    const SyntheticFace before = face;
    for (int i : {39, 57}) {
        face.points[2 * i] = 1462952338;
        face.points[2 * i + 1] = -1268194752;
    }
    for (int i = 19; i <= 38; ++i) face.points[2 * i + 1] = INT32_MIN + i;
    correct(face, 100, 100);
    const FaceRect box = face.rect;
    int changedOutside = 0;
    for (int y = 0; y < kFrameH; ++y) {
        for (int x = 0; x < kFrameW; ++x) {
            const bool inside = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
            changedOutside += !inside && face.luma(x, y) != before.luma(x, y);
        }
    }
    EXPECT_EQ(changedOutside, 0);
}

// The grids' buffers stop growing with the frame: a face keeps the step its width asks for
// while its grid fits, a region far larger than its face is taken at a coarser step, and one
// that fits at no step is left alone.
TEST(GridBoundsTest, StepsFitTheBoundedGrid)
{
    const GridBounds hd = gridBoundsFor(1920, 1080), twelve = gridBoundsFor(4000, 3000);
    EXPECT_EQ(hd.width, 960);
    EXPECT_EQ(hd.height, 540);
    EXPECT_EQ(hd.area, kMaxGridArea);
    EXPECT_EQ(gridBoundsFor(64, 48).area, 32u * 24u);
    struct Case {
        GridBounds bounds;
        float faceWidth;
        int32_t w, h, step;
    };
    for (const Case &c : {Case{hd, 300, 320, 400, 2}, Case{hd, 390, 1900, 1000, 4}, Case{hd, 1500, 1800, 1080, 4},
                          Case{twelve, 1599, 1600, 2200, 4}, Case{twelve, 3000, 4000, 3000, 8},
                          Case{twelve, 100, 4000, 3000, 8}, Case{gridBoundsFor(8192, 8192), 390, 8000, 8000, 0}}) {
        const int32_t step = fittingStep(c.faceWidth, c.w, c.h, c.bounds);
        EXPECT_EQ(step, c.step) << c.faceWidth << " " << c.w << "x" << c.h;
        if (step > 0) {
            EXPECT_LE(size_t(c.w / step) * size_t(c.h / step), c.bounds.area);
        }
    }
}

}  // namespace
}  // namespace zelto::test
