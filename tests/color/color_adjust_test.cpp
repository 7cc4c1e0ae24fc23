// The colour adjustment module on hand-made frame contexts with a fake mask source: defaults,
// range check, no-work band, region assembly and merge, the five regions with their masks,
// the messages and the lifecycle. Expected pixels are worked out by hand from the table
// entries and the conversion formulas (uniform pictures whose colours sit on table nodes).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "color/builtin_tables.h"
#include "color/color_adjust.h"
#include "core/log.h"
#include "image/color_convert.h"
#include "image/image.h"
#include "image/lut3d.h"
#include "support/log_capture.h"

namespace zelto {
namespace {

using test::capturedLog;
using test::clearLog;
using test::logContains;
using test::logCount;

constexpr int32_t kW = 32;  // working image; the frame is 8 times larger
constexpr int32_t kH = 16;

struct ImageDeleter {
    void operator()(Image *image) const { releaseImage(image); }
};
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

class FakeMasks : public MaskSource {
public:
    bool getFaceRoi(FaceRoi *) const override { return false; }
    const Image *getSkinMask() override { return skin; }
    const Image *getBodyMask() override { return body; }
    bool getFaceMask(int32_t, int32_t, int32_t, int32_t, int32_t, Image *, int32_t) override { return false; }
    const Image *skin = nullptr;
    const Image *body = nullptr;
};

// Uniform YUV picture; the chroma pair is stored in the format's order.
void fillYuv(Image *image, uint8_t y, uint8_t u, uint8_t v)
{
    const size_t luma = static_cast<size_t>(image->stride[0]) * image->height;
    std::fill(image->data[0], image->data[0] + luma, y);
    const bool nv21 = image->format == kZEImageFormat_NV21;
    for (size_t n = 0; n < luma / 2; n += 2) {
        image->data[1][n] = nv21 ? v : u;
        image->data[1][n + 1] = nv21 ? u : v;
    }
}

struct Yuv {
    int y, u, v;
    bool operator==(const Yuv &o) const { return y == o.y && u == o.u && v == o.v; }
};
std::ostream &operator<<(std::ostream &os, const Yuv &p) { return os << "(Y " << p.y << ", U " << p.u << ", V " << p.v << ")"; }

Yuv pixelAt(const Image &image, int x, int y)
{
    const uint8_t *pair = image.data[1] + (y / 2) * image.stride[0] + (x / 2) * 2;
    const bool nv21 = image.format == kZEImageFormat_NV21;
    return {image.data[0][y * image.stride[0] + x], nv21 ? pair[1] : pair[0], nv21 ? pair[0] : pair[1]};
}

// Number of pixels in columns [x0, x1) whose value differs from `expected`.
int countOther(const Image &image, int x0, int x1, Yuv expected)
{
    int other = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = x0; x < x1; ++x) {
            other += !(pixelAt(image, x, y) == expected);
        }
    }
    return other;
}

std::vector<uint8_t> planesOf(const Image &image)
{
    return std::vector<uint8_t>(image.data[0], image.data[0] + 3 * image.stride[0] * image.height / 2);
}

std::string maskMessage(int region)
{
    char text[96];
    std::snprintf(text, sizeof text, "invalid param, mask(%p), fuse region = %d", static_cast<void *>(nullptr), region);
    return text;
}

// Y, U, V of one BGR colour through the BGR to NV21 conversion (a uniform 16 x 2 picture).
Yuv yuvOf(std::array<uint8_t, 3> bgr)
{
    std::vector<uint8_t> px(3 * 32);
    for (int p = 0; p < 32; ++p) {
        std::copy(bgr.begin(), bgr.end(), px.begin() + 3 * p);
    }
    uint8_t y[32], uv[16];
    bgrToNv21Ref(px.data(), 48, y, uv, 16, 16, 16, 2);
    return {y[0], uv[1], uv[0]};
}

// Grey 128 (Y 128, U = V = 128, B = G = R = 128) sits on a table node, so a table's entry
// there is its output; these are the results after the conversion back.
const Yuv kGrey{128, 128, 128};
const Yuv kLowerGrey{124, 132, 126};     // lower table: (132, 124, 122)

class ColorAdjustTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLogLevel(3);
        makeContext(kZEImageFormat_NV21);
        module_.init(&masks_, nullptr);
        clearLog();
    }
    void TearDown() override
    {
        module_.uninit();
        setLogLevel(0);
    }
    void makeContext(int32_t format)
    {
        src_.reset(createImage(8 * kW, 8 * kH, 8 * kW, format));
        smallInput_.reset(createImage(kW, kH, kW, format));
        smallWork_.reset(createImage(kW, kH, kW, format));
        ctx_ = FrameContext{};
        ctx_.src = src_.get();
        ctx_.smallInput = smallInput_.get();
        ctx_.smallWork = smallWork_.get();
        fillYuv(src_.get(), 128, 128, 128);
        fillYuv(smallInput_.get(), 0, 0, 0);
        fillYuv(smallWork_.get(), 128, 128, 128);
    }
    void set(int32_t key, int32_t value)
    {
        ParamData data{};
        data.value = value;
        module_.setParam(key, &data);
    }
    // A frame after an earlier small-scale stage: the work starts from smallWork.
    int frame(uint8_t y = 128)
    {
        fillYuv(smallWork_.get(), y, 128, 128);
        ctx_.processed = true;
        return module_.process(&ctx_);
    }
    Yuv work(int x = 0, int y = 0) const { return pixelAt(*smallWork_, x, y); }
    ImagePtr maskImage(uint8_t left, uint8_t right)
    {
        ImagePtr mask(createImage(kW, kH, kW, kZEImageFormat_GRAY));
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                mask->data[0][y * kW + x] = x < kW / 2 ? left : right;
            }
        }
        return mask;
    }

    ColorAdjust module_;
    FakeMasks masks_;
    ImagePtr src_, smallInput_, smallWork_;
    FrameContext ctx_;
};

TEST_F(ColorAdjustTest, FreshModuleAppliesTheLowerTableInFullOverTheWholeImage)
{
    EXPECT_TRUE(module_.isEnabled());
    EXPECT_EQ(module_.colorLevel(), 0);
    EXPECT_EQ(module_.whiteLevel(), 0);
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(countOther(*smallWork_, 0, kW, kLowerGrey), 0) << work();
    EXPECT_TRUE(ctx_.processed);
    EXPECT_TRUE(logContains(kLogInfo, "glimra", "skincolor = 0, skinWhite = 0"));
}

// Without an earlier stage the frame is scaled into smallInput and the result lands in smallWork.
TEST_F(ColorAdjustTest, UnprocessedFrameStartsFromTheScaledSource)
{
    for (int32_t format : {kZEImageFormat_NV21, kZEImageFormat_NV12}) {
        makeContext(format);
        fillYuv(smallWork_.get(), 0, 0, 0);
        ctx_.processed = false;
        ASSERT_EQ(module_.process(&ctx_), 0);
        EXPECT_EQ(countOther(*smallInput_, 0, kW, kGrey), 0) << "format " << format;
        EXPECT_EQ(countOther(*smallWork_, 0, kW, kLowerGrey), 0) << "format " << format << ": " << work();
        EXPECT_TRUE(ctx_.processed);
    }
}

TEST_F(ColorAdjustTest, LevelsInTheNoWorkBandLeaveTheFrameAlone)
{
    const struct {
        int colour, white;
    } cases[] = {{50, 0}, {53, 4}, {44, 4}, {56, 0}};
    for (const auto &c : cases) {
        set(kZEzglm_color_level, c.colour);
        set(kZEzglm_white_level, c.white);
        clearLog();
        const auto before = planesOf(*smallWork_);
        ctx_.processed = false;
        EXPECT_EQ(module_.process(&ctx_), 0);
        EXPECT_EQ(planesOf(*smallWork_), before);
        EXPECT_FALSE(ctx_.processed);
        char line[96];
        std::snprintf(line, sizeof line, "no need skin color adjust, skincolor(%d), skinwhite(%d)", c.colour, c.white);
        EXPECT_TRUE(logContains(kLogInfo, "glimra", line)) << line;
    }
    // Just outside the band the frame is worked on, even where the tables are the identity.
    const struct {
        int colour, white;
    } outside[] = {{43, 0}, {57, 0}, {50, 5}, {44, 5}};
    for (const auto &c : outside) {
        set(kZEzglm_color_level, c.colour);
        set(kZEzglm_white_level, c.white);
        clearLog();
        ctx_.processed = false;
        EXPECT_EQ(module_.process(&ctx_), 0);
        EXPECT_TRUE(ctx_.processed) << c.colour << "/" << c.white;
        EXPECT_EQ(logCount("no need skin color adjust, skincolor(" + std::to_string(c.colour) + "), skinwhite(" +
                           std::to_string(c.white) + ")"),
                  0);
    }
}

TEST_F(ColorAdjustTest, LevelsOutOfRangeAreRefused)
{
    const struct {
        int colour, white;
        const char *line;
    } cases[] = {{101, 0, "param out of range, whiteLevel = 0, colorLevel = 101"},
                 {-1, 0, "param out of range, whiteLevel = 0, colorLevel = -1"},
                 {0, 101, "param out of range, whiteLevel = 101, colorLevel = 0"},
                 {20, -7, "param out of range, whiteLevel = -7, colorLevel = 20"}};
    for (const auto &c : cases) {
        set(kZEzglm_color_level, c.colour);
        set(kZEzglm_white_level, c.white);
        clearLog();
        const auto before = planesOf(*smallWork_);
        EXPECT_EQ(module_.process(&ctx_), 3);
        EXPECT_EQ(planesOf(*smallWork_), before);
        EXPECT_FALSE(ctx_.processed);
        EXPECT_TRUE(logContains(kLogError, "glimra", c.line));
        EXPECT_EQ(capturedLog().size(), 1u) << c.line;
    }
}

TEST_F(ColorAdjustTest, SwitchOffDoesNothing)
{
    set(kZEzglm_skinColor_switch, 0);
    EXPECT_FALSE(module_.isEnabled());
    const auto before = planesOf(*smallWork_);
    EXPECT_EQ(module_.process(&ctx_), 0);
    EXPECT_EQ(planesOf(*smallWork_), before);
    EXPECT_TRUE(logContains(kLogInfo, "glimra", "color adjust not enable"));
    set(kZEzglm_skinColor_switch, 1);
    EXPECT_TRUE(module_.isEnabled());
}

// Colour 53 and white 5 both give the identity table; merged into one region table, grey
// passes unchanged up to 244, one lower from 245 to 252 and two lower from 253 on. (Applied
// one after the other per pixel, 250 would already come out two lower.)
TEST_F(ColorAdjustTest, TwoIdentityTablesMergeIntoOneRegionTable)
{
    set(kZEzglm_color_level, 53);
    set(kZEzglm_white_level, 5);
    ImagePtr work(createImage(256, 16, 256, kZEImageFormat_NV21));
    ImagePtr input(createImage(256, 16, 256, kZEImageFormat_NV21));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 256; ++x) {
            work->data[0][y * 256 + x] = static_cast<uint8_t>(x);
        }
    }
    std::fill(work->data[1], work->data[1] + 256 * 8, 128);
    ctx_.smallInput = input.get();
    ctx_.smallWork = work.get();
    ctx_.processed = true;
    ASSERT_EQ(module_.process(&ctx_), 0);
    for (int g = 0; g < 256; ++g) {
        const int expected = g <= 244 ? g : g <= 252 ? g - 1 : g - 2;
        ASSERT_EQ(pixelAt(*work, g, 0), (Yuv{expected, 128, 128})) << "grey " << g;
    }
    EXPECT_EQ(logCount("use default skincolor lut"), 1);
    EXPECT_EQ(logCount("use default skinwhite lut"), 1);
}

// The colour table comes first: the region table holds white(lower(x)).
TEST_F(ColorAdjustTest, ColourThenWhiteInOneRegion)
{
    set(kZEzglm_color_level, 0);
    set(kZEzglm_white_level, 100);
    ASSERT_EQ(frame(), 0);
    auto through = [](const uint8_t *table, std::array<uint8_t, 3> bgr) {
        std::array<uint8_t, 3> out;
        applyLut3dRef(bgr.data(), out.data(), table, 1, 1);
        return out;
    };
    const Yuv colourThenWhite = yuvOf(through(kSkinWhiteTable, {132, 124, 122}));
    const Yuv whiteThenColour = yuvOf(through(kSkinColorLowerTable, {139, 139, 139}));
    ASSERT_FALSE(colourThenWhite == whiteThenColour);
    EXPECT_EQ(countOther(*smallWork_, 0, kW, colourThenWhite), 0) << work();
}

// White table at level 20: a = 51, grey node 128 -> ((256 - 51) 128 + 51 x 139) >> 8 = 130.
TEST_F(ColorAdjustTest, ColourBackToNeutralLeavesOnlyTheWhiteTable)
{
    set(kZEzglm_color_level, 0);
    set(kZEzglm_white_level, 20);
    ASSERT_EQ(frame(), 0);
    set(kZEzglm_color_level, 50);
    clearLog();
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(countOther(*smallWork_, 0, kW, Yuv{130, 128, 128}), 0) << work();
    EXPECT_EQ(logCount("use default skincolor lut"), 0);
    EXPECT_EQ(logCount("use default skinwhite lut"), 0) << "level unchanged: no rebuild";
}

TEST_F(ColorAdjustTest, TablesAreRebuiltOnlyWhenTheirLevelChanges)
{
    set(kZEzglm_color_level, 30);
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(frame(), 0);
    }
    EXPECT_EQ(logCount("use default skincolor lut"), 1);
    set(kZEzglm_color_level, 31);
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(logCount("use default skincolor lut"), 2);
}

// A region holds nothing from one frame to the next: after moving the colour table from
// region 0 to region 3, only region 3 acts (a body mask of 0 keeps the picture exactly).
TEST_F(ColorAdjustTest, RegionTablesDoNotCarryOverToTheNextFrame)
{
    ImagePtr none = maskImage(0, 0);
    masks_.body = none.get();
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(work(), kLowerGrey);
    set(kZEzglm_colorlut_fuse_region, 3);
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(countOther(*smallWork_, 0, kW, kGrey), 0) << work();
}

// Left half of the mask 255, right half 0.
struct RegionCase {
    int region;
    bool bodyMask;     // which mask the region reads
    Yuv left, right;   // results in the two halves
};
const RegionCase kRegionCases[] = {
    {1, true, kGrey, kLowerGrey},   // outside the body mask
    {2, false, kGrey, kLowerGrey},  // outside the skin mask
    {3, true, kLowerGrey, kGrey},   // inside the body mask
};

TEST_F(ColorAdjustTest, MaskedRegionsBlendInsideOrOutsideTheirMask)
{
    ImagePtr half = maskImage(255, 0);
    ImagePtr other = maskImage(0, 0);
    for (const RegionCase &c : kRegionCases) {
        masks_.body = c.bodyMask ? half.get() : other.get();
        masks_.skin = c.bodyMask ? other.get() : half.get();
        set(kZEzglm_colorlut_fuse_region, c.region);
        clearLog();
        ASSERT_EQ(frame(), 0);
        EXPECT_EQ(countOther(*smallWork_, 0, kW / 2, c.left), 0) << "region " << c.region << ": " << work(0);
        EXPECT_EQ(countOther(*smallWork_, kW / 2, kW, c.right), 0) << "region " << c.region << ": " << work(kW - 1);
        EXPECT_EQ(logCount(maskMessage(c.region)), 0);
    }
}

TEST_F(ColorAdjustTest, MissingMaskLetsTheTableActOnTheWholeImage)
{
    for (int region : {1, 2, 3}) {
        set(kZEzglm_colorlut_fuse_region, region);
        clearLog();
        ASSERT_EQ(frame(), 0);
        EXPECT_EQ(countOther(*smallWork_, 0, kW, kLowerGrey), 0) << "region " << region;
        EXPECT_TRUE(logContains(kLogError, "glimra", maskMessage(region))) << region;
    }
}

TEST_F(ColorAdjustTest, MaskOfAnotherSizeIsNotRead)
{
    ImagePtr small(createImage(kW / 2, kH, kW / 2, kZEImageFormat_GRAY));
    std::fill(small->data[0], small->data[0] + kW / 2 * kH, 0);
    masks_.body = small.get();
    set(kZEzglm_colorlut_fuse_region, 3);
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(countOther(*smallWork_, 0, kW, kLowerGrey), 0);
    EXPECT_TRUE(logContains(kLogError, "glimra",
                            "mask size (16 x 16, stride 16) differs from the working image (32 x 16), fuse region = 3"));
    EXPECT_TRUE(logContains(kLogError, "glimra", maskMessage(3)));
}

// Region 4 has no mask source: its table acts on the whole image, with an error line on
// every frame, even when the host has set a skin mask.
TEST_F(ColorAdjustTest, SkinRegionActsOnTheWholeImageAndSaysSoEveryFrame)
{
    ImagePtr none = maskImage(0, 0);
    masks_.skin = none.get();
    masks_.body = none.get();
    set(kZEzglm_color_level, 50);
    set(kZEzglm_white_level, 100);
    set(kZEzglm_whitelut_fuse_region, 4);
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(frame(), 0);
        EXPECT_EQ(countOther(*smallWork_, 0, kW, Yuv{139, 128, 128}), 0) << work();
    }
    EXPECT_EQ(logCount(maskMessage(4)), 3);
}

TEST_F(ColorAdjustTest, FuseRegionOutsideZeroToFourIsRefused)
{
    set(kZEzglm_colorlut_fuse_region, 2);
    set(kZEzglm_whitelut_fuse_region, 3);
    const struct {
        int32_t key;
        int32_t value;
    } cases[] = {{kZEzglm_colorlut_fuse_region, 5}, {kZEzglm_colorlut_fuse_region, -1},
                 {kZEzglm_whitelut_fuse_region, 9}, {kZEzglm_whitelut_fuse_region, INT32_MIN}};
    for (const auto &c : cases) {
        clearLog();
        ParamData data{};
        data.value = c.value;
        EXPECT_EQ(module_.setParam(c.key, &data), 3);
        EXPECT_TRUE(logContains(kLogError, "glimra",
                                "invalid param, fuse region = " + std::to_string(c.value) + ", need 0 to 4, region kept"));
    }
    EXPECT_EQ(module_.colorRegion(), 2);
    EXPECT_EQ(module_.whiteRegion(), 3);
    set(kZEzglm_colorlut_fuse_region, 4);
    EXPECT_EQ(module_.colorRegion(), 4);
}

TEST_F(ColorAdjustTest, TableKeysReachTheTableObjects)
{
    // Host skin colour tables whose lower one sends every colour to (10, 20, 30).
    std::vector<uint8_t> host(2 * kColorTableBytes);
    for (size_t e = 0; e < host.size() / 4; ++e) {
        host[4 * e] = 10;
        host[4 * e + 1] = 20;
        host[4 * e + 2] = 30;
        host[4 * e + 3] = 255;
    }
    ParamData data{};
    data.table = {host.data(), static_cast<int32_t>(host.size())};
    EXPECT_EQ(module_.setParam(kZEzglm_skinColor_lut, &data), 0);
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(work(), yuvOf({10, 20, 30}));
    EXPECT_TRUE(logContains(kLogError, "glimra", "use setted skincolor lut"));
}

TEST_F(ColorAdjustTest, TableKeysBeforeInitAskForTheObjects)
{
    ColorAdjust fresh;
    std::vector<uint8_t> host(2 * kColorTableBytes, 1);
    ParamData data{};
    data.table = {host.data(), static_cast<int32_t>(host.size())};
    const struct {
        int32_t key;
        const char *line;
    } cases[] = {{kZEzglm_skinColor_lut, "create skincolor lut please"},
                 {kZEzglm_skinWhite_lut, "create skinwhite lut please"},
                 {kZEzglm_temperature_lut, "create temperature lut please"}};
    for (const auto &c : cases) {
        clearLog();
        EXPECT_EQ(fresh.setParam(c.key, &data), 3);
        EXPECT_TRUE(logContains(kLogError, "glimra", c.line));
    }
    clearLog();
    set(0x204, 7);  // other keys of the range are ignored without a message
    EXPECT_TRUE(capturedLog().empty());
}

// Uninit releases the region tables (a line for each one never made) and keeps the
// settings; a new init builds its tables afresh on first use.
TEST_F(ColorAdjustTest, UninitReleasesAndANewInitStartsAfresh)
{
    set(kZEzglm_color_level, 20);
    set(kZEzglm_white_level, 30);
    set(kZEzglm_whitelut_fuse_region, 2);
    ASSERT_EQ(frame(), 0);
    clearLog();
    module_.uninit();
    EXPECT_EQ(logCount("image is nullptr"), 3) << "regions 1, 3 and 4 were never used";
    EXPECT_EQ(module_.colorLevel(), 20);
    EXPECT_EQ(module_.whiteRegion(), 2);
    module_.init(&masks_, nullptr);
    clearLog();
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(logCount("use default skincolor lut"), 1);
    EXPECT_EQ(logCount("use default skinwhite lut"), 1);
}

TEST_F(ColorAdjustTest, MissingWorkingImagesAreRefused)
{
    ctx_.smallWork = nullptr;
    EXPECT_EQ(module_.process(&ctx_), 3);
    EXPECT_TRUE(logContains(kLogError, "glimra", "Invalid param, check(src && smallInput && smallWork)failed"));
}

}  // namespace
}  // namespace zelto
