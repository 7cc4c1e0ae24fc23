// The built-in mask data against the descriptions they were drawn to: template levels by
// region (inside the landmark polygons, along their outlines and a few pixels outside them),
// the bindi differences, the skin table's counts and samples, and the triangle list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "mask/mask_data.h"

using namespace zelto;

namespace {

struct Pt {
    double x, y;
};

std::vector<Pt> polygon(int first, int last)
{
    std::vector<Pt> p;
    for (int i = first; i <= last; ++i) {
        p.push_back({double(kTemplateLandmarks[i][0]), double(kTemplateLandmarks[i][1])});
    }
    return p;
}

// Pixel centre inside the polygon (even-odd rule).
bool inside(const std::vector<Pt> &p, double x, double y)
{
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) {
            in = !in;
        }
    }
    return in;
}

// Distance from a pixel centre to the polygon's outline.
double outlineDistance(const std::vector<Pt> &p, double x, double y)
{
    double best = 1e9;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        const double ex = p[i].x - p[j].x, ey = p[i].y - p[j].y;
        const double t = std::clamp(((x - p[j].x) * ex + (y - p[j].y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        best = std::min(best, std::hypot(p[j].x + t * ex - x, p[j].y + t * ey - y));
    }
    return best;
}

double polygonMean(const uint8_t *mask, const std::vector<Pt> &p)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < kTemplateHeight; ++y) {
        for (int x = 0; x < kTemplateWidth; ++x) {
            if (inside(p, x, y)) {
                sum += mask[y * kTemplateWidth + x];
                ++n;
            }
        }
    }
    EXPECT_GT(n, 10);
    return sum / n;
}

double rectMean(const uint8_t *mask, int x0, int y0, int x1, int y1)
{
    double sum = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            sum += mask[y * kTemplateWidth + x];
        }
    }
    return sum / ((x1 - x0 + 1) * (y1 - y0 + 1));
}

uint8_t at(const uint8_t *mask, int x, int y) { return mask[y * kTemplateWidth + x]; }

struct RegionCase {
    const char *what;
    int first, last;
    double low, high;
};

class TemplateTest : public ::testing::TestWithParam<bool> {
protected:
    const uint8_t *mask() const { return GetParam() ? kBindiMask : kNormalMask; }
};

TEST_P(TemplateTest, LandmarkRegionsHoldTheirLevels)
{
    const std::vector<RegionCase> cases = {
        {"left eye", 39, 50, 30, 50},  {"right eye", 51, 62, 30, 50}, {"lips", 75, 86, 24, 44},
        {"left brow", 19, 28, 80, 97}, {"right brow", 29, 38, 80, 97}, {"nose", 63, 74, 205, 228},
    };
    for (const RegionCase &c : cases) {
        const double mean = polygonMean(mask(), polygon(c.first, c.last));
        EXPECT_GE(mean, c.low) << c.what;
        EXPECT_LE(mean, c.high) << c.what;
    }
}

// The lid margins with their lashes, the brow line and the lip border lie on the landmark
// outlines: within a pixel of an outline the template stays near the feature's level (on
// average within an eighth of the step up to the face level of 250, nowhere past half of it).
TEST_P(TemplateTest, FeatureOutlinesKeepTheFeatureLevel)
{
    struct OutlineCase {
        const char *what;
        int first, last;
        double level;  // the highest level of the feature
    };
    const std::vector<OutlineCase> cases = {
        {"left eye", 39, 50, 50},   {"right eye", 51, 62, 50},   {"lips", 75, 86, 44},
        {"left brow", 19, 28, 95}, {"right brow", 29, 38, 95},
    };
    for (const OutlineCase &c : cases) {
        const std::vector<Pt> p = polygon(c.first, c.last);
        const double step = 250 - c.level;
        double sum = 0;
        int n = 0, highest = 0;
        for (int y = 0; y < kTemplateHeight; ++y) {
            for (int x = 0; x < kTemplateWidth; ++x) {
                if (outlineDistance(p, x, y) <= 1.0) {
                    sum += at(mask(), x, y);
                    ++n;
                    highest = std::max(highest, int(at(mask(), x, y)));
                }
            }
        }
        EXPECT_LE(sum / n, c.level + step / 8) << c.what;
        EXPECT_LE(highest, c.level + step / 2) << c.what;
    }
}

// Below the line through an eye's corners (its first and seventh points) and between them.
bool underEye(const std::vector<Pt> &eye, double x, double y)
{
    const Pt l = eye[0], r = eye[6];
    return x >= l.x && x <= r.x && y > l.y + (r.y - l.y) * (x - l.x) / (r.x - l.x);
}

// The feature's soft edge is a few pixels wide: from 5 to 10 pixels outside the outline the
// skin under the eyes and around the mouth (away from the nose's own soft edge) is at the
// face level.
TEST_P(TemplateTest, SkinAFewPixelsOutsideEyesAndLipsIsAtTheFaceLevel)
{
    const std::vector<Pt> nose = polygon(63, 74);
    struct Band {
        const char *what;
        int first, last;
    };
    std::vector<Band> bands = {{"right eye", 51, 62}, {"lips", 75, 86}};
    if (!GetParam()) {
        bands.push_back({"left eye", 39, 50});  // the bindi template keeps its outer corner out
    }
    for (const Band &b : bands) {
        const std::vector<Pt> p = polygon(b.first, b.last);
        const bool eye = b.first != 75;
        int n = 0, lowest = 255, lowX = 0, lowY = 0;
        for (int y = 0; y < kTemplateHeight; ++y) {
            for (int x = 0; x < kTemplateWidth; ++x) {
                const double d = outlineDistance(p, x, y);
                const bool band = !inside(p, x, y) && d >= 5 && d <= 10;
                const bool skin = eye ? underEye(p, x, y) : !inside(nose, x, y) && outlineDistance(nose, x, y) >= 4;
                if (!band || !skin) continue;
                ++n;
                if (at(mask(), x, y) < lowest) {
                    lowest = at(mask(), x, y), lowX = x, lowY = y;
                }
            }
        }
        EXPECT_GT(n, 50) << b.what;
        EXPECT_GE(lowest, 250) << b.what << " at " << lowX << "," << lowY;
    }
}

TEST_P(TemplateTest, FaceBorderForeheadAndNostrils)
{
    const uint8_t *m = mask();
    // Border outside the oval, in all four corners.
    for (auto [x, y] : {std::pair{2, 2}, {197, 2}, {2, 277}, {197, 277}, {20, 140}, {180, 140}}) {
        EXPECT_GE(at(m, x, y), 82) << x << "," << y;
        EXPECT_LE(at(m, x, y), 103) << x << "," << y;
    }
    // Cheeks, between the eyes and the jaw, and the centre of the forehead below row 40.
    EXPECT_GE(rectMean(m, 60, 120, 75, 135), 250);
    EXPECT_GE(rectMean(m, 125, 120, 140, 135), 250);
    EXPECT_GE(rectMean(m, 85, 45, 115, 65), 250);
    // The rise at the oval: border level at the jaw line, face level ten pixels inside.
    EXPECT_LE(at(m, 44, 115), 110);
    EXPECT_GE(at(m, 58, 125), 248);
    // The forehead's centre column rises from the border level to about 250 by row 40.
    EXPECT_LE(at(m, 100, 0), 103);
    EXPECT_LT(at(m, 100, 20), at(m, 100, 30));
    EXPECT_NEAR(at(m, 100, 40), 250, 5);
    // Nostrils lower than the bridge of the nose.
    EXPECT_LT(rectMean(m, 88, 134, 92, 138), at(m, 100, 115) - 30);
}

TEST_P(TemplateTest, BelowTheChinFallsTowardsTheBottomAndFadesAtTheSides)
{
    const uint8_t *m = mask();
    const bool bindi = GetParam();
    EXPECT_NEAR(at(m, 100, 192), bindi ? 225 : 249, 6);
    EXPECT_NEAR(at(m, 100, 279), bindi ? 200 : 205, 6);
    for (int y = 195; y < 279; y += 7) {
        EXPECT_GE(at(m, 100, y), at(m, 100, y + 7)) << y;
    }
    EXPECT_LE(at(m, 20, 240), 103);
    EXPECT_LE(at(m, 180, 240), 103);
}

INSTANTIATE_TEST_SUITE_P(NormalAndBindi, TemplateTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "bindi" : "normal"; });

TEST(BindiTemplate, DiffersFromTheNormalAtTheSpotTheChinAndTheLeftEyeCorner)
{
    for (int y = 74; y <= 94; ++y) {
        for (int x = 92; x <= 111; ++x) {
            ASSERT_EQ(at(kBindiMask, x, y), 0) << x << "," << y;
        }
    }
    EXPECT_GE(rectMean(kNormalMask, 92, 74, 111, 94), 240);
    // About 10 % lower below the chin, 200 to 230 in its centre.
    const double normal = rectMean(kNormalMask, 90, 200, 110, 270);
    const double bindi = rectMean(kBindiMask, 90, 200, 110, 270);
    EXPECT_GE(bindi / normal, 0.85) << bindi << " against " << normal;
    EXPECT_LE(bindi / normal, 0.95) << bindi << " against " << normal;
    for (int y = 192; y < 280; y += 8) {
        EXPECT_GE(at(kBindiMask, 100, y), 197) << y;
        EXPECT_LE(at(kBindiMask, 100, y), 232) << y;
    }
    EXPECT_LT(rectMean(kBindiMask, 59, 100, 68, 118), rectMean(kNormalMask, 59, 100, 68, 118) - 30);
    // The same elsewhere: cheeks, nose, lips.
    EXPECT_EQ(rectMean(kBindiMask, 118, 112, 140, 145), rectMean(kNormalMask, 118, 112, 140, 145));
}

TEST(MaskGeometry, LandmarksAndTrianglesAsLaidOut)
{
    // A few points of the table by hand: ear, chin, brow, eye corners, nose tip.
    EXPECT_EQ(kTemplateLandmarks[0][0], 45);
    EXPECT_EQ(kTemplateLandmarks[0][1], 98);
    EXPECT_EQ(kTemplateLandmarks[9][0], 100);
    EXPECT_EQ(kTemplateLandmarks[9][1], 188);
    EXPECT_EQ(kTemplateLandmarks[39][0], 65);
    EXPECT_EQ(kTemplateLandmarks[57][1], 101);
    EXPECT_EQ(kTemplateLandmarks[102][0], 100);
    EXPECT_EQ(kTemplateLandmarks[102][1], 133);
    EXPECT_EQ(kTemplateLandmarks[92][0], kTemplateLandmarks[90][0]);
    EXPECT_EQ(kTemplateLandmarks[92][1], kTemplateLandmarks[90][1]);

    std::set<uint32_t> used;
    for (const auto &t : kMaskTriangles) {
        for (uint32_t i : t) {
            EXPECT_LT(i, uint32_t(kOutlinePointCount));
            used.insert(i);
        }
    }
    EXPECT_EQ(used.count(92), 0u);
    EXPECT_EQ(used.size(), size_t(kOutlinePointCount - 1));  // every other point is a vertex
    EXPECT_EQ(kMaskTriangles[0][0], 29u);
    EXPECT_EQ(kMaskTriangles[205][2], 2u);
    EXPECT_EQ(kMaskTriangles[174][2], 103u);
}

int entry(int b, int g, int r) { return kSkinTable[289 * b + 17 * g + r]; }

TEST(SkinTable, CountsOfTheLevels)
{
    int zeros = 0, high = 0, full = 0, warmHigh = 0;
    for (int b = 0; b < 17; ++b) {
        for (int g = 0; g < 17; ++g) {
            for (int r = 0; r < 17; ++r) {
                const int v = entry(b, g, r);
                zeros += v == 0;
                full += v == 255;
                if (v >= 128) {
                    ++high;
                    warmHigh += r > g && g > b;
                }
                if (r == 0) {
                    EXPECT_LE(v, 2) << b << "," << g;
                }
            }
        }
    }
    EXPECT_EQ(zeros, 4071);
    EXPECT_EQ(high, 444);
    EXPECT_EQ(full, 80);
    EXPECT_EQ(warmHigh, 341);
}

struct BandCase {
    int b, g, rFirst, rLast;  // nodes
    int low, high;
};

TEST(SkinTable, WarmBandSamples)
{
    const std::vector<BandCase> cases = {
        {0, 0, 2, 4, 250, 254},   {4, 4, 6, 12, 250, 255},   {4, 6, 8, 12, 245, 255},
        {8, 8, 10, 16, 240, 255}, {8, 10, 12, 14, 253, 255}, {12, 12, 14, 16, 250, 254},
    };
    for (const BandCase &c : cases) {
        for (int r = c.rFirst; r <= c.rLast; ++r) {
            EXPECT_GE(entry(c.b, c.g, r), c.low) << c.b << "," << c.g << "," << r;
            EXPECT_LE(entry(c.b, c.g, r), c.high) << c.b << "," << c.g << "," << r;
        }
    }
    // The fade on either side of the band.
    EXPECT_EQ(entry(4, 4, 4), 55);
    EXPECT_EQ(entry(4, 4, 14), 48);
    // Only warm colours are skin: nothing where G is above R or B more than a node above G.
    for (int b = 0; b < 17; ++b) {
        for (int g = 0; g < 17; ++g) {
            for (int r = 0; r < 17; ++r) {
                if (g > r || b > g + 1) {
                    ASSERT_EQ(entry(b, g, r), 0) << b << "," << g << "," << r;
                }
            }
        }
    }
}

}  // namespace
