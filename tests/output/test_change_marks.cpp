// The change marks of the frame finish: the block kernel on chosen bytes and against its
// scalar reference, and the spans of full-size columns that the marks give.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "image/image.h"
#include "output/change_marks.h"
#include "support/guarded_buffer.h"

using namespace zelto;
using namespace zelto::test;

namespace {

using Bytes = std::vector<uint8_t>;
using Kernel = bool (*)(const uint8_t *, const uint8_t *, const uint8_t *, uint8_t *, int32_t);

// Marks of an n-byte row where only the byte at `changed` (if any) is to be marked.
Bytes onlyBlockOf(int32_t n, int32_t changed)
{
    Bytes marks(static_cast<size_t>((n + 7) / 8), 0);
    if (changed >= 0) {
        marks[static_cast<size_t>(changed / 8)] = 0xFF;
    }
    return marks;
}

// One byte differs, or one weight is below 248, at every position of rows that end on a
// vector step, inside a block and inside a step: only that byte's block is marked, and
// nothing is written past the marks.
TEST(MarkChangedBlocks, OneChangedByteOrLowWeightMarksItsBlockAlone)
{
    struct Probe {
        const char *what;
        int before, after, weight;  // weight -1: unweighted
        bool marked;
    };
    const Probe probes[] = {
        {"byte one higher", 100, 101, -1, true},
        {"byte 255 to 0", 255, 0, -1, true},
        {"weight 247", 100, 100, 247, true},
        {"weight 0", 100, 100, 0, true},
        {"weight 248 keeps the whole detail", 100, 100, 248, false},
        {"weight 255", 100, 100, 255, false},
    };
    for (Kernel kernel : {&markChangedBlocks, &markChangedBlocksRef}) {
        for (int32_t n : {5, 8, 16, 37, 64, 240}) {
            for (const Probe &p : probes) {
                for (int32_t x = 0; x < n; ++x) {
                    SCOPED_TRACE(testing::Message() << p.what << ", n " << n << ", byte " << x);
                    Bytes a(static_cast<size_t>(n), 100), b(a), w(static_cast<size_t>(n), 255);
                    a[static_cast<size_t>(x)] = static_cast<uint8_t>(p.before);
                    b[static_cast<size_t>(x)] = static_cast<uint8_t>(p.after);
                    w[static_cast<size_t>(x)] = static_cast<uint8_t>(p.weight < 0 ? 255 : p.weight);
                    GuardedBuffer marks(static_cast<size_t>((n + 7) / 8));
                    marks.fill(0x11);
                    const bool any = kernel(a.data(), b.data(), p.weight < 0 ? nullptr : w.data(), marks.data(), n);
                    EXPECT_EQ(any, p.marked);
                    EXPECT_EQ(Bytes(marks.data(), marks.data() + marks.size()), onlyBlockOf(n, p.marked ? x : -1));
                    ASSERT_TRUE(marks.guardsIntact());
                }
            }
        }
    }
}

TEST(MarkChangedBlocks, VectorMatchesReferenceOnSparseChanges)
{
    std::mt19937 rng(21);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 300), weight(236, 255), odds(0, 40);
    for (int trial = 0; trial < 400; ++trial) {
        const int32_t n = length(rng);
        const bool weighted = trial % 2 == 1;
        Bytes a(static_cast<size_t>(n) + 1), b, w(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] = static_cast<uint8_t>(byte(rng));
            w[i] = static_cast<uint8_t>(odds(rng) == 0 ? weight(rng) : 255);
        }
        b = a;
        for (size_t i = 0; i < b.size(); ++i) {
            if (odds(rng) == 0) {
                b[i] = static_cast<uint8_t>(byte(rng));
            }
        }
        const size_t blocks = static_cast<size_t>((n + 7) / 8);
        Bytes vector(blocks, 0x11), reference(blocks, 0x22);
        // From byte 1: rows that do not start on an aligned address.
        const bool anyVector = markChangedBlocks(a.data() + 1, b.data() + 1, weighted ? w.data() + 1 : nullptr,
                                                 vector.data(), n);
        const bool anyReference = markChangedBlocksRef(a.data() + 1, b.data() + 1, weighted ? w.data() + 1 : nullptr,
                                                       reference.data(), n);
        ASSERT_EQ(vector, reference) << "trial " << trial << ", n " << n;
        ASSERT_EQ(anyVector, anyReference) << "trial " << trial << ", n " << n;
    }
}

// Small images of 240 x 16 and 32 x 16 (luma), unchanged and with weights of 255.
class Spans : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto [width, image] : {std::pair{240, wide_}, std::pair{32, narrow_}}) {
            before_[image] = createImage(width, 16, width, kZEImageFormat_NV21);
            after_[image] = createImage(width, 16, width, kZEImageFormat_NV21);
            weight_[image] = createImage(width, 16, width, kZEImageFormat_GRAY);
            const size_t bytes = static_cast<size_t>(width) * 16;
            std::fill(before_[image]->data[0], before_[image]->data[0] + bytes * 3 / 2, 90);
            std::fill(after_[image]->data[0], after_[image]->data[0] + bytes * 3 / 2, 90);
            std::fill(weight_[image]->data[0], weight_[image]->data[0] + bytes, 255);
        }
    }
    void TearDown() override
    {
        for (int i = 0; i < 2; ++i) {
            releaseImage(before_[i]);
            releaseImage(after_[i]);
            releaseImage(weight_[i]);
        }
    }

    static constexpr int wide_ = 0, narrow_ = 1;
    Image *before_[2] = {}, *after_[2] = {}, *weight_[2] = {};
};

struct SpanCase {
    const char *what;
    int image;
    int32_t width;  // of the frame
    ChangeMarks::Plane plane;                  // of the output row asked
    std::vector<std::pair<int, int>> changed;  // (x, y) bytes of small rows
    int in;                                    // the bytes of smallWork's luma (0), chroma (1), or the weight (2)
    int32_t y;                                 // the output row asked, of 128 (64 chroma rows)
    std::vector<std::pair<int32_t, int32_t>> spans;
};

// By hand: a block [8b, 8b + 8) grows by 2 small bytes on each side, is scaled by the frame's
// width over the small width (floor, ceiling), and rounded out to 16; runs of blocks and
// overlapping spans join.
TEST_F(Spans, MarkedBlocksGiveTheColumnsThatReadThem)
{
    using P = ChangeMarks::Plane;
    const SpanCase cases[] = {
        {"one byte, row 28 reads rows 3 and 4", wide_, 1920, P::kLuma, {{40, 3}}, 0, 28, {{304, 400}}},
        {"row 27 reads rows 2 and 3", wide_, 1920, P::kLuma, {{40, 3}}, 0, 27, {{304, 400}}},
        {"row 36 reads rows 4 and 5", wide_, 1920, P::kLuma, {{40, 3}}, 0, 36, {}},
        {"two blocks apart", wide_, 1920, P::kLuma, {{40, 3}, {63, 3}}, 0, 28, {{304, 400}, {432, 528}}},
        {"a run of two blocks", wide_, 1920, P::kLuma, {{47, 3}, {48, 3}}, 0, 28, {{304, 464}}},
        {"blocks from two rows", wide_, 1920, P::kLuma, {{40, 3}, {56, 4}}, 0, 28, {{304, 400}, {432, 528}}},
        {"first byte, row 0 reads row 0", wide_, 1920, P::kLuma, {{0, 0}}, 0, 0, {{0, 80}}},
        {"last byte, row 127 reads row 15", wide_, 1920, P::kLuma, {{239, 15}}, 0, 127, {{1840, 1920}}},
        {"low weight, row 60 reads rows 7 and 8", wide_, 1920, P::kLuma, {{100, 7}}, 2, 60, {{752, 848}}},
        {"chroma byte, row 20 reads rows 2 and 3", wide_, 1920, P::kChroma, {{17, 2}}, 1, 20, {{112, 208}}},
        {"chroma does not see luma", wide_, 1920, P::kChroma, {{17, 2}}, 0, 20, {}},
        {"width not a multiple of 16", narrow_, 250, P::kLuma, {{31, 9}}, 0, 76, {{160, 250}}},
        {"spans that meet once rounded", narrow_, 128, P::kLuma, {{1, 9}, {17, 9}}, 0, 76, {{0, 112}}},
    };
    for (const SpanCase &c : cases) {
        SCOPED_TRACE(c.what);
        Image &after = *after_[c.image], &weight = *weight_[c.image];
        uint8_t *bytes = c.in == 2 ? weight.data[0] : after.data[c.in];
        for (auto [x, y] : c.changed) {
            bytes[y * after.width + x] = c.in == 2 ? 200 : 91;
        }
        ChangeMarks marks;
        marks.mark(*before_[c.image], after, &weight, 128, false);
        EXPECT_TRUE(marks.anyChanged());
        std::vector<Span> spans(static_cast<size_t>(marks.spanRoom()));
        const int32_t count = marks.spans(c.plane, c.y, c.width, spans.data());
        std::vector<std::pair<int32_t, int32_t>> got;
        for (int32_t i = 0; i < count; ++i) {
            got.emplace_back(spans[static_cast<size_t>(i)].from, spans[static_cast<size_t>(i)].to);
        }
        EXPECT_EQ(got, c.spans);
        for (auto [x, y] : c.changed) {
            bytes[y * after.width + x] = c.in == 2 ? 255 : 90;
        }
    }
}

// Agreeing images give no spans; marking everything (the switch, or images of different
// sizes) gives whole rows.
TEST_F(Spans, NothingOrEverythingMarked)
{
    ChangeMarks marks;
    std::vector<Span> spans(static_cast<size_t>(marks.spanRoom()));
    marks.mark(*before_[wide_], *after_[wide_], weight_[wide_], 128, false);
    EXPECT_FALSE(marks.anyChanged());
    for (ChangeMarks::Plane plane : {ChangeMarks::kLuma, ChangeMarks::kChroma}) {
        for (int32_t y = 0; y < (plane == ChangeMarks::kLuma ? 128 : 64); ++y) {
            ASSERT_EQ(marks.spans(plane, y, 1920, spans.data()), 0);
        }
    }
    marks.mark(*before_[wide_], *after_[wide_], nullptr, 128, true);
    EXPECT_TRUE(marks.anyChanged());
    spans.resize(static_cast<size_t>(marks.spanRoom()));
    for (ChangeMarks::Plane plane : {ChangeMarks::kLuma, ChangeMarks::kChroma}) {
        for (int32_t y = 0; y < (plane == ChangeMarks::kLuma ? 128 : 64); ++y) {
            ASSERT_EQ(marks.spans(plane, y, 1920, spans.data()), 1);
            EXPECT_EQ(spans[0].from, 0);
            EXPECT_EQ(spans[0].to, 1920);
        }
    }
}

}  // namespace
