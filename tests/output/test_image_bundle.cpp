// ImageBundle: the small working images and the add-back into the host's output frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "core/log.h"
#include "image/image.h"
#include "image/resize.h"
#include "image/resize_taps.h"
#include "output/image_bundle.h"
#include "pool/worker_pool.h"
#include "support/guarded_buffer.h"
#include "support/log_capture.h"

using namespace zelto;
using namespace zelto::test;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the whole plane, row padding included, so comparing two snapshots also catches a write
// past a row's width.
Bytes planeBytes(const GuardedBuffer &plane) { return Bytes(plane.data(), plane.data() + plane.size()); }

// Writes luma and chroma in one run from data[0], so a 4:2:0 image must hold its chroma directly
// after its luma. The tests use it on the small images; the guarded frames keep their two planes
// in separate buffers and are filled through plane0 and plane1 instead.
void fillRandom(Image *image, std::mt19937 &rng, int low = 0, int high = 255)
{
    std::uniform_int_distribution<int> byte(low, high);
    const size_t luma = static_cast<size_t>(image->stride[0]) * image->height;
    const size_t total = isYuv420(image->format) ? luma * 3 / 2 : luma;
    for (size_t i = 0; i < total; ++i) {
        image->data[0][i] = static_cast<uint8_t>(byte(rng));
    }
}

// smallWork = smallInput with a random change of up to +-40 on luma and chroma.
void changeRandomly(const Image &input, Image *work, std::mt19937 &rng)
{
    std::uniform_int_distribution<int> change(-40, 40);
    // The factor 3 / 2 takes in the chroma without asking for the format, so input must be 4:2:0,
    // and work must have the same stride and height.
    const size_t total = static_cast<size_t>(input.stride[0]) * input.height * 3 / 2;
    for (size_t i = 0; i < total; ++i) {
        // The clamp keeps the sum from wrapping: 250 + 40 becomes 255, so close to 0 and 255 the
        // change is smaller than the one drawn.
        work->data[0][i] = static_cast<uint8_t>(std::clamp(input.data[0][i] + change(rng), 0, 255));
    }
}

class Bundle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Several tests look up info lines in the captured log, so the level is set before the
        // test body runs, and the log starts empty.
        setLogLevel(3);
        clearLog();
    }
    void TearDown() override
    {
        // Frees the small images even when a test ended early on a failed ASSERT. After a test
        // that released them itself, this call meets null pointers.
        bundle_.release(&ctx_);
        setLogLevel(0);
    }

    // What Process does up to the add-back: stage, then the retouch stage copies the host's
    // source into its destination (unless they share planes), changes it, and swaps src and
    // dst. The small images and the weight are filled by the caller's setup.
    template <typename Setup>
    void runFrame(GuardedImage &src, GuardedImage &dst, bool processed, Setup setup)
    {
        bundle_.stage(&src.image, &dst.image, &ctx_);
        // The setup callbacks dereference these two images, so both must exist before setup runs.
        ASSERT_NE(ctx_.smallInput, nullptr);
        ASSERT_NE(ctx_.smallWork, nullptr);
        Image &host = dst.image;
        // With shared planes the frame is already in place, and memcpy must not be given
        // overlapping ranges. Otherwise the copy takes padding along too, which needs both images
        // to have the same stride and height.
        if (host.data[0] != src.image.data[0]) {
            std::memcpy(host.data[0], src.image.data[0], dst.plane0.size());
            std::memcpy(host.data[1], src.image.data[1], dst.plane1.size());
        }
        // XOR with a nonzero value changes every byte it touches, so the retouched luma differs
        // from the host's source. A finish that took its detail from the untouched source would
        // then fail the comparison.
        for (size_t i = 0; i < dst.plane0.size(); i += 3) {
            host.data[0][i] ^= 0x5A;  // the retouch changed the frame
        }
        // From here ctx_.src is the retouched frame and ctx_.dst the host's source. The result is
        // still expected in the image staged as dst, and the source must stay unwritten.
        std::swap(ctx_.src, ctx_.dst);
        setup();
        // Taken just before the finish, which overwrites these planes. The expected output can be
        // worked out only from this copy.
        retouchedLuma_ = planeBytes(dst.plane0);
        retouchedChroma_ = planeBytes(dst.plane1);
        ctx_.processed = processed;
        bundle_.finish(&ctx_);
    }

    // A small picture resized to the frame's size by the library's resize.
    static Bytes upscaled(const Image &small, const Image &frame, bool chroma)
    {
        // Takes the frame's stride, so a byte of the upscaled picture has the same offset, y *
        // stride + x, as the luma byte of the frame it belongs to.
        Image *big = createImage(frame.width, frame.height, frame.stride[0], small.format);
        if (isYuv420(small.format)) {
            resizeYuv420(&small, big);
        } else {
            resizeGrey(&small, big, 0, frame.height);
        }
        const size_t luma = static_cast<size_t>(frame.stride[0]) * frame.height;
        const uint8_t *plane = chroma ? big->data[1] : big->data[0];
        // Interleaved chroma has half as many rows of the same stride, hence half the luma's
        // bytes. A grey image is only asked for with chroma false.
        Bytes bytes(plane, plane + (chroma ? luma / 2 : luma));
        releaseImage(big);
        return bytes;
    }

    // The upscaled change of one plane at (x, y), from the sampling taps: each small row's
    // change interpolated across in units of 1/256 and rounded, then the two rows blended
    // and rounded (halves up). Chroma: both bytes of a pair share the pair's taps.
    static int upscaledChange(const Image &before, const Image &after, const Image &frame, bool chroma, int x, int y)
    {
        const int plane = chroma ? 1 : 0;
        const int smallRows = chroma ? before.height / 2 : before.height, rows = chroma ? frame.height / 2 : frame.height;
        const resize_taps::RowTap row = chroma ? resize_taps::chromaRowTap(smallRows, rows, y)
                                               : resize_taps::lumaRowTap(smallRows, rows, y);
        const resize_taps::RowTap column = chroma ? resize_taps::chromaRowTap(before.width / 2, frame.width / 2, x / 2)
                                                  : resize_taps::lumaRowTap(before.width, frame.width, x);
        const int x0 = chroma ? 2 * column.y0 + x % 2 : column.y0, x1 = chroma ? 2 * column.y1 + x % 2 : column.y1;
        auto change = [&](int smallRow) {
            const uint8_t *a = before.data[plane] + static_cast<size_t>(smallRow) * before.stride[plane];
            const uint8_t *b = after.data[plane] + static_cast<size_t>(smallRow) * after.stride[plane];
            const int d = (256 - column.w) * (b[x0] - a[x0]) + column.w * (b[x1] - a[x1]);
            return static_cast<int>(std::floor((d + 128) / 256.0));
        };
        const int e0 = change(row.y0), e1 = change(row.y1);
        return static_cast<int>(std::floor((256 * e0 + row.w * (e1 - e0) + 128) / 256.0));
    }

    // The expected output planes, byte by byte from the add-back formula: the retouched frame
    // plus the upscaled change; with a weight, the frame's detail over the upscaled small
    // picture before the changes weighted instead of the frame. Bytes past the width of each
    // row keep their retouched value.
    std::pair<Bytes, Bytes> expectedOutput(const Image &frame) const
    {
        const Image &before = *ctx_.smallInput, &after = *ctx_.smallWork;
        const Bytes u1 = upscaled(before, frame, false);
        const Bytes w = ctx_.detailWeight ? upscaled(*ctx_.detailWeight, frame, false) : Bytes();
        Bytes luma = retouchedLuma_, chroma = retouchedChroma_;
        const size_t stride = static_cast<size_t>(frame.stride[0]);
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const size_t i = y * stride + x;
                double base = retouchedLuma_[i];
                if (!w.empty()) {
                    // Strength k = w / 16 rounded (0..16); the weighted detail rounded half away from zero.
                    base = u1[i] + std::round((base - u1[i]) * std::floor((w[i] + 8) / 16.0) / 16.0);
                }
                const double sum = base + upscaledChange(before, after, frame, false, x, y);
                luma[i] = static_cast<uint8_t>(std::clamp(sum, 0.0, 255.0));
            }
        }
        for (int y = 0; y < frame.height / 2; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const size_t i = y * frame.stride[1] + x;
                const int sum = retouchedChroma_[i] + upscaledChange(before, after, frame, true, x, y);
                chroma[i] = static_cast<uint8_t>(std::clamp(sum, 0, 255));
            }
        }
        return {luma, chroma};
    }

    // Needs a staged frame, since the weight takes the size of smallWork. The image then belongs
    // to ctx_ and is freed by release, so call it once per staged frame.
    void addWeight(std::mt19937 &rng, int low, int high)
    {
        ctx_.detailWeight = createImage(ctx_.smallWork->width, ctx_.smallWork->height, ctx_.smallWork->width,
                                        kZEImageFormat_GRAY);
        fillRandom(ctx_.detailWeight, rng, low, high);
    }

    // The expected small sizes follow from this 8: a side is divided by 8, dropping the remainder,
    // and rounded up to a multiple of 16. So 1080 gives 135 and then 144, and 264 gives 33 and
    // then 48.
    ImageBundle bundle_{8};
    FrameContext ctx_;
    Bytes retouchedLuma_, retouchedChroma_;
};

// The cases cover sides that divide evenly (1920 to 240), sides rounded up, and sides so short
// that they end at the smallest step (50 gives 6 and then 16).
TEST_F(Bundle, StageSizesTheSmallImages)
{
    struct { int32_t width, height, format, ws, hs; } cases[] = {
        {1080, 1920, kZEImageFormat_NV21, 144, 240},
        {1440, 1080, kZEImageFormat_NV12, 192, 144},
        {1920, 1080, kZEImageFormat_NV21, 240, 144},
        {100, 50, kZEImageFormat_NV21, 16, 16},
        {264, 8, kZEImageFormat_NV12, 48, 16},
    };
    for (const auto &c : cases) {
        // The frame has a format and a size but no pixel data: staging is checked here for sizes
        // alone.
        Image frame{};
        frame.format = c.format;
        frame.width = c.width;
        frame.height = c.height;
        Image other{};
        clearLog();
        bundle_.stage(&frame, &other, &ctx_);
        EXPECT_EQ(ctx_.src, &frame);
        EXPECT_EQ(ctx_.dst, &other);
        for (const Image *small : {ctx_.smallInput, ctx_.smallWork, ctx_.smallBgr}) {
            ASSERT_NE(small, nullptr);
            EXPECT_EQ(small->width, c.ws) << c.width;
            EXPECT_EQ(small->height, c.hs) << c.height;
            EXPECT_EQ(small->stride[0], c.ws);
        }
        EXPECT_EQ(ctx_.smallInput->format, c.format);
        EXPECT_EQ(ctx_.smallWork->format, c.format);
        EXPECT_EQ(ctx_.smallBgr->format, kZEImageFormat_BGR24);
        EXPECT_TRUE(logContains(kLogInfo, "glimra",
                                "image bundle small size(" + std::to_string(c.ws) + ", " + std::to_string(c.hs) + ")"));
        // Stage keeps images that already exist, so without this release the next case would see
        // the sizes of this one.
        bundle_.release(&ctx_);
    }
}

TEST_F(Bundle, StageKeepsExistingImagesAndReleaseFreesAll)
{
    Image frame{};
    frame.format = kZEImageFormat_NV21;
    frame.width = 1080;
    frame.height = 1920;
    bundle_.stage(&frame, &frame, &ctx_);
    const Image *input = ctx_.smallInput;
    // A fresh stage of 1440 x 1080 would give 192 x 144. The checks below expect the first images,
    // still 144 x 240, and a log line that names the kept size.
    frame.width = 1440;
    frame.height = 1080;
    clearLog();
    bundle_.stage(&frame, &frame, &ctx_);
    EXPECT_EQ(ctx_.smallInput, input);
    EXPECT_EQ(ctx_.smallInput->width, 144);
    EXPECT_TRUE(logContains(kLogInfo, "glimra", "image bundle small size(144, 240)"));

    setLogLevel(1);
    // Cleared so that the count below covers this one release.
    clearLog();
    bundle_.release(&ctx_);  // no detail weight: one "image is nullptr"
    EXPECT_EQ(ctx_.smallInput, nullptr);
    EXPECT_EQ(ctx_.smallWork, nullptr);
    EXPECT_EQ(ctx_.smallBgr, nullptr);
    EXPECT_EQ(ctx_.detailWeight, nullptr);
    EXPECT_EQ(logCount("image is nullptr"), 1);
}

TEST_F(Bundle, NothingIsAddedWhenNoSmallScaleStageRan)
{
    GuardedImage src(64, 32, 64, kZEImageFormat_NV21), dst(64, 32, 64, kZEImageFormat_NV21);
    std::mt19937 rng(1);
    src.plane0.fillRandom(rng);
    src.plane1.fillRandom(rng);
    runFrame(src, dst, false, [&] {
        fillRandom(ctx_.smallInput, rng);
        // The small images do differ here, so an unchanged output can only come from processed
        // being false.
        changeRandomly(*ctx_.smallInput, ctx_.smallWork, rng);
    });
    EXPECT_EQ(planeBytes(dst.plane0), retouchedLuma_);
    EXPECT_EQ(planeBytes(dst.plane1), retouchedChroma_);
    EXPECT_TRUE(logContains(kLogInfo, "glimra", "no need add detail"));
    // The spelling has to match the logged text as it is; a corrected word here would make the
    // count 0 whatever was logged.
    EXPECT_EQ(logCount("commom effect add detiale"), 0);
    // The fixture, and the bundle with it, is new for this test, so zero shows that a frame with
    // nothing to add allocates no row memory.
    EXPECT_EQ(bundle_.scratchBytes(), 0u);
}

// A stride above the width leaves padding in each row, which the expected output keeps at its
// retouched value.
struct FrameCase {
    int32_t width, height, stride;
    bool weighted;
    bool inPlace;  // host srcImage and dstImage share their planes
};

TEST_F(Bundle, OutputIsTheRetouchedFramePlusTheSmallScaleChange)
{
    // The last two sizes give small images of 48 x 32, so the scales are uneven: 362 / 48 is about
    // 7.54 and 202 / 32 about 6.31.
    const FrameCase cases[] = {
        {64, 32, 64, false, false},   // N a multiple of 16, no padding
        {30, 20, 30, true, false},    // N = 600: 8 bytes past the last group of 16
        {30, 20, 30, false, true},
        {200, 40, 208, true, true},   // stride padding
        {362, 202, 384, false, false},
        {362, 202, 384, true, false},
    };
    std::mt19937 rng(2);
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " stride " << c.stride << " weighted "
                                        << c.weighted << " in place " << c.inPlace);
        GuardedImage src(c.width, c.height, c.stride, kZEImageFormat_NV12);
        GuardedImage separate(c.width, c.height, c.stride, kZEImageFormat_NV12);
        GuardedImage &dst = c.inPlace ? src : separate;
        src.plane0.fillRandom(rng);
        src.plane1.fillRandom(rng);
        separate.plane0.fillRandom(rng);
        separate.plane1.fillRandom(rng);
        // Kept from before the run, to show later that a separate source was not written. In
        // place, the source is the output and the check does not apply.
        const Bytes hostLuma = planeBytes(src.plane0), hostChroma = planeBytes(src.plane1);
        runFrame(src, dst, true, [&] {
            fillRandom(ctx_.smallInput, rng);
            changeRandomly(*ctx_.smallInput, ctx_.smallWork, rng);
            if (c.weighted) {
                addWeight(rng, 0, 255);
            }
        });
        const auto [luma, chroma] = expectedOutput(dst.image);
        EXPECT_EQ(planeBytes(dst.plane0), luma);
        EXPECT_EQ(planeBytes(dst.plane1), chroma);
        if (!c.inPlace) {
            EXPECT_EQ(planeBytes(src.plane0), hostLuma) << "the host's source was written";
            EXPECT_EQ(planeBytes(src.plane1), hostChroma) << "the host's source was written";
        }
        EXPECT_TRUE(src.guardsIntact());
        EXPECT_TRUE(separate.guardsIntact());
        EXPECT_TRUE(logContains(kLogInfo, "glimra", "commom effect add detiale"));
        // Besides making room for the next size, this drops the detail weight; otherwise an
        // unweighted case after a weighted one would still run with a weight.
        bundle_.release(&ctx_);
    }
}

// Without a weight, or with weights of 248 and more (strength 16 of 16), a frame whose small
// images did not change comes out as the retouch left it, byte for byte.
TEST_F(Bundle, UnchangedSmallImagesGiveBackTheRetouchedFrame)
{
    std::mt19937 rng(3);
    for (bool weighted : {false, true}) {
        SCOPED_TRACE(weighted ? "weights 248..255" : "no weight");
        GuardedImage src(200, 60, 208, kZEImageFormat_NV21), dst(200, 60, 208, kZEImageFormat_NV21);
        src.plane0.fillRandom(rng);
        src.plane1.fillRandom(rng);
        const Bytes hostLuma = planeBytes(src.plane0);
        runFrame(src, dst, true, [&] {
            fillRandom(ctx_.smallInput, rng);
            // Equal small images have equal upscaled values, so taking one away and adding the
            // other gives back the retouched byte.
            copyImage(ctx_.smallWork, ctx_.smallInput);
            if (weighted) {
                addWeight(rng, 248, 255);
            }
        });
        EXPECT_EQ(planeBytes(dst.plane0), retouchedLuma_);
        EXPECT_EQ(planeBytes(dst.plane1), retouchedChroma_);
        EXPECT_EQ(planeBytes(src.plane0), hostLuma);
        bundle_.release(&ctx_);
    }
}

// Weights below 8 keep none of the frame's detail: the output is the upscaled small picture
// before the changes plus their upscaled change, within 1 of the upscaled work image.
TEST_F(Bundle, WeightsBelowEightLeaveTheUpscaledPictureAndItsChange)
{
    std::mt19937 rng(4);
    GuardedImage src(202, 46, 224, kZEImageFormat_NV21), dst(202, 46, 224, kZEImageFormat_NV21);
    src.plane0.fillRandom(rng);
    src.plane1.fillRandom(rng);
    runFrame(src, dst, true, [&] {
        fillRandom(ctx_.smallInput, rng);
        changeRandomly(*ctx_.smallInput, ctx_.smallWork, rng);
        addWeight(rng, 0, 7);
    });
    const Bytes before = upscaled(*ctx_.smallInput, dst.image, false), work = upscaled(*ctx_.smallWork, dst.image, false);
    for (int y = 0; y < 46; ++y) {
        for (int x = 0; x < 224; ++x) {
            const size_t i = y * 224 + x;
            const int out = dst.plane0.data()[i];
            if (x >= 202) {
                ASSERT_EQ(out, retouchedLuma_[i]) << x << "," << y;
                continue;
            }
            const int change = upscaledChange(*ctx_.smallInput, *ctx_.smallWork, dst.image, false, x, y);
            ASSERT_EQ(out, std::clamp(before[i] + change, 0, 255)) << x << "," << y;
            ASSERT_LE(std::abs(out - work[i]), 1) << x << "," << y;
        }
    }
}

TEST_F(Bundle, UniformChromaShiftReachesTheOutput)
{
    constexpr int kShift = 10;
    std::mt19937 rng(5);
    GuardedImage src(160, 96, 176, kZEImageFormat_NV12), dst(160, 96, 176, kZEImageFormat_NV12);
    src.plane0.fillRandom(rng);
    src.plane1.fillRandom(rng);
    runFrame(src, dst, true, [&] {
        // With values up to 200 the shift reaches 210 at most, so no small byte wraps and the
        // difference is exactly kShift everywhere, before and after upscaling.
        fillRandom(ctx_.smallInput, rng, 0, 200);
        copyImage(ctx_.smallWork, ctx_.smallInput);
        Image &work = *ctx_.smallWork;
        for (int i = 0; i < work.stride[1] * work.height / 2; ++i) {
            work.data[1][i] = static_cast<uint8_t>(work.data[1][i] + kShift);
        }
    });
    EXPECT_EQ(planeBytes(dst.plane0), retouchedLuma_);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 176; ++x) {
            const size_t i = y * 176 + x;
            // The small values cannot overflow, but the full-size ones can: a retouched 250 must
            // come out as 255.
            const int expected = x < 160 ? std::min(255, retouchedChroma_[i] + kShift) : retouchedChroma_[i];
            ASSERT_EQ(dst.plane1.data()[i], expected) << x << "," << y;
        }
    }
}

// A frame under 8 rows gets small images without rows (or none): nothing to upscale, so the
// frame keeps what the retouch wrote, and nothing outside the small images is read.
TEST_F(Bundle, SmallImagesWithoutRowsLeaveTheRetouchedFrame)
{
    std::mt19937 rng(8);
    GuardedImage src(30, 4, 30, kZEImageFormat_NV21), dst(30, 4, 30, kZEImageFormat_NV21);
    src.plane0.fillRandom(rng);
    src.plane1.fillRandom(rng);
    // The steps of runFrame are written out here because that helper insists on small images. Four
    // rows divided by 8 give 0, which rounds up to 0.
    bundle_.stage(&src.image, &dst.image, &ctx_);
    std::memcpy(dst.image.data[0], src.image.data[0], dst.plane0.size());
    std::memcpy(dst.image.data[1], src.image.data[1], dst.plane1.size());
    const Bytes luma = planeBytes(dst.plane0), chroma = planeBytes(dst.plane1);
    std::swap(ctx_.src, ctx_.dst);
    // Set so that the finish gets past the case of no small-scale stage and has to deal with the
    // empty images itself.
    ctx_.processed = true;
    bundle_.finish(&ctx_);
    EXPECT_EQ(planeBytes(dst.plane0), luma);
    EXPECT_EQ(planeBytes(dst.plane1), chroma);
    EXPECT_TRUE(logContains(kLogError, "glimra", "add detail skipped, small images are missing"));
}

// The finish keeps a few rows per band, not pictures of the frame's size, and its memory does
// not grow again for a frame of the same or a smaller size.
TEST_F(Bundle, RowScratchStaysFarBelowTheFrameAndDoesNotGrowAgain)
{
    std::mt19937 rng(6);
    // Release frees the small images of ctx_, while the bundle lives on across the calls, so its
    // row memory can be compared between frames.
    auto frame = [&](int32_t width, int32_t height) {
        GuardedImage src(width, height, width, kZEImageFormat_NV21), dst(width, height, width, kZEImageFormat_NV21);
        runFrame(src, dst, true, [&] {
            fillRandom(ctx_.smallInput, rng);
            copyImage(ctx_.smallWork, ctx_.smallInput);
            // The small images agree, but weights below 248 reduce the detail, so the luma still
            // has to be computed.
            addWeight(rng, 0, 255);
        });
        bundle_.release(&ctx_);
    };
    frame(1920, 1080);
    const size_t scratch = bundle_.scratchBytes();
    EXPECT_GT(scratch, 0u);
    // The bound is 518400 bytes, a quarter of the luma plane.
    EXPECT_LT(scratch, size_t{1920} * 1080 / 4);
    frame(1920, 1080);
    // A smaller frame must fit in the memory already there, and the equality below also means that
    // it is not given back.
    frame(960, 540);
    EXPECT_EQ(bundle_.scratchBytes(), scratch);
}

// With the handle's worker running, the rows are split between the calling thread and the
// worker; the output is the same as on one thread.
TEST_F(Bundle, TwoThreadsGiveTheSameOutput)
{
    WorkerPool pool("bundle-test");
    pool.start();
    // The bundle is handed a pointer, so the pool has to outlive the last finish; it is stopped
    // only after the loop.
    bundle_.setPool(&pool);
    const FrameCase cases[] = {
        {64, 32, 64, false, true}, {362, 202, 384, true, false}, {1920, 1080, 1920, true, true}, {30, 20, 30, false, true},
    };
    std::mt19937 rng(7);
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " weighted " << c.weighted);
        GuardedImage src(c.width, c.height, c.stride, kZEImageFormat_NV21);
        GuardedImage separate(c.width, c.height, c.stride, kZEImageFormat_NV21);
        GuardedImage &dst = c.inPlace ? src : separate;
        src.plane0.fillRandom(rng);
        src.plane1.fillRandom(rng);
        runFrame(src, dst, true, [&] {
            fillRandom(ctx_.smallInput, rng);
            changeRandomly(*ctx_.smallInput, ctx_.smallWork, rng);
            if (c.weighted) {
                addWeight(rng, 0, 255);
            }
        });
        // The reference comes from whole-picture resizes and plain loops that know nothing of
        // bands, so a wrong row where the two threads meet would show.
        const auto [luma, chroma] = expectedOutput(dst.image);
        EXPECT_EQ(planeBytes(dst.plane0), luma);
        EXPECT_EQ(planeBytes(dst.plane1), chroma);
        EXPECT_TRUE(src.guardsIntact());
        bundle_.release(&ctx_);
    }
    pool.stop();
}

}  // namespace
