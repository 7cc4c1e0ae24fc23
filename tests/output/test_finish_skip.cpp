// The frame finish with skipping against the finish that computes every byte: the same output,
// byte for byte, for single small-scale changes at block corners and frame edges, every
// weight, random sparse changes, in place and into another buffer, on one thread and two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "image/image.h"
#include "output/image_bundle.h"
#include "pool/worker_pool.h"
#include "support/guarded_buffer.h"

using namespace zelto;
using namespace zelto::test;

namespace {

using Bytes = std::vector<uint8_t>;

struct Scene {
    int32_t width, height, stride;
    bool weighted;  // a weight of 248..255 everywhere: the whole detail, so nothing to do
    bool inPlace;   // the output is the frame itself; otherwise a buffer of other bytes
    bool twoThreads;
    bool fewProbes;  // a large frame: fewer positions and weights, to keep the run short
};

// One staged frame whose small images agree; probes change them a little and put them back.
class FinishSkip : public ::testing::TestWithParam<Scene> {
protected:
    void SetUp() override
    {
        const Scene &c = GetParam();
        frame_ = std::make_unique<GuardedImage>(c.width, c.height, c.stride, kZEImageFormat_NV21);
        other_ = std::make_unique<GuardedImage>(c.width, c.height, c.stride, kZEImageFormat_NV21);
        std::mt19937 rng(static_cast<unsigned>(c.width * 7 + c.height));
        for (GuardedImage *image : {frame_.get(), other_.get()}) {
            image->plane0.fillRandom(rng);
            image->plane1.fillRandom(rng);
        }
        initial_[0] = bytesOf(*frame_);
        initial_[1] = bytesOf(*other_);
        GuardedImage &out = c.inPlace ? *frame_ : *other_;
        bundle_.stage(&frame_->image, &out.image, &ctx_);
        fill(ctx_.smallInput, rng, 0, 255);
        copyImage(ctx_.smallWork, ctx_.smallInput);
        if (c.weighted) {
            const Image &small = *ctx_.smallInput;
            ctx_.detailWeight = createImage(small.width, small.height, small.width, kZEImageFormat_GRAY);
            fill(ctx_.detailWeight, rng, 248, 255);
        }
        ctx_.processed = true;
        if (c.twoThreads) {
            pool_.start();
            bundle_.setPool(&pool_);
        }
    }
    void TearDown() override
    {
        pool_.stop();
        bundle_.release(&ctx_);
    }

    static void fill(Image *image, std::mt19937 &rng, int low, int high)
    {
        std::uniform_int_distribution<int> byte(low, high);
        const size_t luma = static_cast<size_t>(image->stride[0]) * image->height;
        const size_t total = isYuv420(image->format) ? luma * 3 / 2 : luma;
        for (size_t i = 0; i < total; ++i) {
            image->data[0][i] = static_cast<uint8_t>(byte(rng));
        }
    }
    static Bytes bytesOf(const GuardedImage &image)
    {
        Bytes bytes(image.plane0.data(), image.plane0.data() + image.plane0.size());
        bytes.insert(bytes.end(), image.plane1.data(), image.plane1.data() + image.plane1.size());
        return bytes;
    }
    static void restore(GuardedImage &image, const Bytes &bytes)
    {
        std::memcpy(image.plane0.data(), bytes.data(), image.plane0.size());
        std::memcpy(image.plane1.data(), bytes.data() + image.plane0.size(), image.plane1.size());
    }

    // The output of one finish from the initial buffers, with skipping on or off.
    Bytes finish(bool skipping)
    {
        restore(GetParam().inPlace ? *frame_ : *other_, initial_[GetParam().inPlace ? 0 : 1]);
        bundle_.setSkipping(skipping);
        bundle_.finish(&ctx_);
        EXPECT_TRUE(frame_->guardsIntact() && other_->guardsIntact());
        if (!GetParam().inPlace) {
            EXPECT_EQ(bytesOf(*frame_), initial_[0]) << "the frame was written";
        }
        return bytesOf(GetParam().inPlace ? *frame_ : *other_);
    }

    // Both finishes give the same bytes; with `visible`, the change reached the output.
    void expectSameWithAndWithout(bool visible)
    {
        const Bytes all = finish(false), skipped = finish(true);
        ASSERT_EQ(skipped, all);
        if (visible) {
            EXPECT_NE(all, expectedUnchanged()) << "the change did not reach the output";
        }
    }

    // What the finish of agreeing small images gives: the frame within each row's width, the
    // output buffer's own bytes past it.
    Bytes expectedUnchanged() const
    {
        if (GetParam().inPlace) {
            return initial_[0];
        }
        Bytes out = initial_[1];
        const int32_t stride = GetParam().stride, width = GetParam().width;
        for (size_t row = 0; row < out.size() / static_cast<size_t>(stride); ++row) {
            std::memcpy(out.data() + row * stride, initial_[0].data() + row * stride, static_cast<size_t>(width));
        }
        return out;
    }

    // Small-image positions at the edges of the blocks of 8, of the image and of the bands.
    std::vector<int32_t> edges(int32_t size) const
    {
        const std::vector<int32_t> all = {0, 1, 7, 8, 15, 16, size / 2 - 1, size / 2, size - 9, size - 8, size - 2,
                                          size - 1};
        const std::vector<int32_t> few = {0, 7, 8, size / 2, size - 1};
        std::vector<int32_t> at;
        for (int32_t v : GetParam().fewProbes ? few : all) {
            if (v >= 0 && v < size && (at.empty() || at.back() < v)) {
                at.push_back(v);
            }
        }
        return at;
    }

    uint8_t &at(Image *image, int plane, int32_t x, int32_t y)
    {
        return image->data[plane][static_cast<size_t>(y) * image->stride[plane] + x];
    }

    std::unique_ptr<GuardedImage> frame_, other_;
    Bytes initial_[2];
    ImageBundle bundle_{8};
    FrameContext ctx_;
    WorkerPool pool_{"skip-test"};
};

TEST_P(FinishSkip, NothingChangedGivesTheFrame)
{
    EXPECT_EQ(finish(true), expectedUnchanged());
    EXPECT_EQ(finish(false), expectedUnchanged());
}

// One changed byte in luma or chroma, at every pairing of edge columns and rows.
TEST_P(FinishSkip, OneChangedSmallByteAtBlockCornersAndEdges)
{
    Image *work = ctx_.smallWork;
    for (int plane : {0, 1}) {
        const int32_t rows = plane == 0 ? work->height : work->height / 2;
        for (int32_t y : edges(rows)) {
            for (int32_t x : edges(work->width)) {
                SCOPED_TRACE(testing::Message() << (plane == 0 ? "luma" : "chroma") << " (" << x << ", " << y << ")");
                uint8_t &byte = at(work, plane, x, y);
                const uint8_t kept = byte;
                byte = static_cast<uint8_t>(kept ^ 0x80);
                expectSameWithAndWithout(true);
                byte = kept;
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// Every weight at one small pixel (on the large frame, 0, 31, 32, ..., 255 and the two either
// side of the whole detail's), the pixel walking over the edge positions.
class FinishSkipWeighted : public FinishSkip {};

TEST_P(FinishSkipWeighted, EveryWeightAtOnePixel)
{
    ASSERT_NE(ctx_.detailWeight, nullptr);
    const std::vector<int32_t> xs = edges(ctx_.detailWeight->width), ys = edges(ctx_.detailWeight->height);
    for (int weight = 0; weight < 256; ++weight) {
        if (GetParam().fewProbes && weight % 32 != 0 && weight % 32 != 31 && weight != 247 && weight != 248) {
            continue;
        }
        const int32_t x = xs[static_cast<size_t>(weight) % xs.size()];
        const int32_t y = ys[static_cast<size_t>(weight / 3) % ys.size()];
        SCOPED_TRACE(testing::Message() << "weight " << weight << " at (" << x << ", " << y << ")");
        uint8_t &w = at(ctx_.detailWeight, 0, x, y);
        const uint8_t kept = w;
        w = static_cast<uint8_t>(weight);
        expectSameWithAndWithout(false);
        w = kept;
        if (HasFatalFailure()) {
            return;
        }
    }
}

// A few small pixels changed at random places, by random amounts, luma, chroma and weight.
TEST_P(FinishSkip, RandomSparseChanges)
{
    std::mt19937 rng(31);
    Image *work = ctx_.smallWork;
    std::uniform_int_distribution<int32_t> column(0, work->width - 1), row(0, work->height - 1);
    std::uniform_int_distribution<int> count(1, 5), amount(-120, 120), plane(0, 2);
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        copyImage(work, ctx_.smallInput);
        const Bytes weights = ctx_.detailWeight != nullptr
                                  ? Bytes(ctx_.detailWeight->data[0],
                                          ctx_.detailWeight->data[0] +
                                              static_cast<size_t>(ctx_.detailWeight->stride[0]) * work->height)
                                  : Bytes();
        bool visible = false;
        for (int n = count(rng); n > 0; --n) {
            const int p = plane(rng);
            const int32_t x = column(rng), y = row(rng);
            if (p == 2 && ctx_.detailWeight != nullptr) {
                at(ctx_.detailWeight, 0, x, y) = static_cast<uint8_t>(rng() % 256);
                continue;
            }
            uint8_t &byte = at(work, p == 0 ? 0 : 1, x, p == 0 ? y : y / 2);
            const int changed = std::clamp(byte + amount(rng), 0, 255);
            // A change of 8 or more in a small pixel shows at the full-size pixel nearest it.
            visible = visible || std::abs(changed - byte) >= 8;
            byte = static_cast<uint8_t>(changed);
        }
        expectSameWithAndWithout(visible);
        if (!weights.empty()) {
            std::copy(weights.begin(), weights.end(), ctx_.detailWeight->data[0]);
        }
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Small images of 16 x 16 (4 and 2 output pixels each), 48 x 32 under 362 x 202 (7.54 and 6.31,
// stride padding), 32 x 16 under 250 x 120, and 240 x 144 under 1080p (8 and 7.5).
const Scene kScenes[] = {
    {64, 32, 64, false, true, false, false},     {64, 32, 64, true, false, true, false},
    {362, 202, 384, false, false, false, false}, {362, 202, 384, true, true, true, false},
    {250, 120, 256, true, false, false, false},  {1920, 1080, 1920, false, false, true, true},
    {1920, 1080, 1920, true, true, true, true},
};

std::string sceneName(const testing::TestParamInfo<Scene> &info)
{
    const Scene &c = info.param;
    return std::to_string(c.width) + "x" + std::to_string(c.height) + (c.weighted ? "_weighted" : "") +
           (c.inPlace ? "_in_place" : "_other_buffer") + (c.twoThreads ? "_two_threads" : "_one_thread");
}

std::vector<Scene> weightedScenes()
{
    std::vector<Scene> weighted;
    for (const Scene &c : kScenes) {
        if (c.weighted) {
            weighted.push_back(c);
        }
    }
    return weighted;
}

INSTANTIATE_TEST_SUITE_P(Scenes, FinishSkip, testing::ValuesIn(kScenes), sceneName);
INSTANTIATE_TEST_SUITE_P(Scenes, FinishSkipWeighted, testing::ValuesIn(weightedScenes()), sceneName);

}  // namespace
