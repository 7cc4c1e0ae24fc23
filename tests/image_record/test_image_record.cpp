// Image create, copy and release.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <vector>

#include "core/log.h"
#include "image/image.h"
#include "support/log_capture.h"

using namespace zelto;
using namespace zelto::test;

namespace {

// Drives createImage, copyImage and releaseImage directly and checks header fields, plane bytes
// and captured log text. The log level and the captured log are shared by the tests, so the
// fixture sets level 1 and empties the log before each one, which lets a test assert exact message
// counts, and returns the level to 0 afterwards.
class ImageRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLogLevel(1);
        clearLog();
    }
    void TearDown() override { setLogLevel(0); }
};

struct CreateCase {
    int32_t width, height, stride, format;
    size_t bytes;       // pixel bytes allocated
    ptrdiff_t chroma;   // data[1] - data[0], or -1 when data[1] stays null
};

TEST_F(ImageRecord, CreateSizesThePixelBufferByFormat)
{
    // Stride, not width, sizes the planes: 5 x 4 with stride 8 needs 8 * 4 = 32 bytes. Formats 17
    // and 18 add half again for chroma, rounded down: 3 * 3 * 3 / 2 = 13, with chroma starting at
    // 9. Formats 1 and 2 take three bytes per pixel: 16 * 16 * 3 = 768.
    const CreateCase cases[] = {
        {3, 3, 3, 17, 13, 9},          {3, 3, 3, 18, 13, 9},    {16, 16, 16, 2, 768, -1},
        {16, 16, 16, 1, 768, -1},      {5, 4, 8, 9, 32, -1},    {144, 240, 144, 18, 51840, 34560},
    };
    for (const CreateCase &c : cases) {
        Image *image = createImage(c.width, c.height, c.stride, c.format);
        ASSERT_NE(image, nullptr) << c.format;
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->format, c.format);
        EXPECT_EQ(image->stride[0], c.stride);
        EXPECT_EQ(image->stride[1], c.stride);
        EXPECT_EQ(image->stride[2], 0);
        EXPECT_EQ(image->data[2], nullptr);
        // The allocator may round a block up, so only a lower bound can be checked; data[0] must
        // be the start of the malloc block.
        EXPECT_GE(malloc_usable_size(image->data[0]), c.bytes);
        if (c.chroma < 0) {
            EXPECT_EQ(image->data[1], nullptr);
        } else {
            EXPECT_EQ(image->data[1] - image->data[0], c.chroma);
        }
        std::memset(image->data[0], 1, c.bytes);  // ASan checks the whole buffer is ours
        releaseImage(image);
    }
    EXPECT_TRUE(capturedLog().empty());
}

TEST_F(ImageRecord, UnsupportedFormatsAreRefused)
{
    EXPECT_EQ(createImage(4, 4, 4, 3), nullptr);
    EXPECT_EQ(createImage(4, 4, 4, 26), nullptr);
    EXPECT_TRUE(logContains(kLogError, "glimra", "unsupported format : 3"));
    // The format is logged in hexadecimal, so 26 appears as 1a.
    EXPECT_TRUE(logContains(kLogError, "glimra", "unsupported format : 1a"));
}

TEST_F(ImageRecord, ImpossibleSizesFailTheAllocation)
{
    // The luma alone would be 2^40 bytes, a product that does not fit in 32 bits.
    EXPECT_EQ(createImage(1 << 20, 1 << 20, 1 << 20, 18), nullptr);
    // -8 * 8 is -64, which becomes an enormous size once converted to size_t.
    EXPECT_EQ(createImage(8, 8, -8, 9), nullptr);
    EXPECT_EQ(logCount("imgae data malloc failed, out of memory"), 2);
}

TEST_F(ImageRecord, CopyTakesTheHeaderAndThePixelsOfTheFormat)
{
    Image *src = createImage(4, 4, 8, 18);
    Image *dst = createImage(4, 4, 8, 18);
    // Only the header field changes: the chroma plane still starts at 8 * 4 = 32.
    src->stride[0] = 6;  // luma bytes copied follow the source's luma stride: 6 x 4
    for (int i = 0; i < 32; ++i) src->data[0][i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 16; ++i) src->data[1][i] = static_cast<uint8_t>(100 + i);
    std::memset(dst->data[0], 0, 48);
    // Both images are released separately below, so the copy must not replace these pointers with
    // the source's.
    uint8_t *const dstPlanes[2] = {dst->data[0], dst->data[1]};
    copyImage(dst, src);
    EXPECT_EQ(dst->stride[0], 6);
    EXPECT_EQ(dst->stride[1], 8);
    EXPECT_EQ(dst->data[0], dstPlanes[0]) << "the destination keeps its planes";
    EXPECT_EQ(dst->data[1], dstPlanes[1]);
    EXPECT_EQ(std::memcmp(dst->data[0], src->data[0], 24), 0);
    // The source holds 24 at this offset, so a zero shows the copy stopped after 6 * 4 bytes.
    EXPECT_EQ(dst->data[0][24], 0) << "no luma byte beyond stride x height";
    EXPECT_EQ(std::memcmp(dst->data[1], src->data[1], 16), 0);
    releaseImage(src);
    releaseImage(dst);
}

TEST_F(ImageRecord, CopyOfPackedOrChromaFreeImagesMovesOnlyWhatItShould)
{
    Image *packed = createImage(2, 2, 2, 2);
    Image *target = createImage(3, 3, 3, 2);
    std::memset(packed->data[0], 7, 12);
    std::memset(target->data[0], 0, 27);
    copyImage(target, packed);
    EXPECT_EQ(target->width, 2);
    EXPECT_EQ(target->data[0][0], 0) << "packed pictures copy the header only";

    Image *yuv = createImage(4, 4, 4, 17);
    Image *yuvTarget = createImage(4, 4, 4, 17);
    std::memset(yuv->data[0], 9, 24);
    std::memset(yuvTarget->data[0], 0, 24);
    yuv->stride[1] = 0;
    copyImage(yuvTarget, yuv);
    // Byte 15 is the last of the 4 * 4 luma bytes; chroma begins right after it.
    EXPECT_EQ(yuvTarget->data[0][15], 9);
    EXPECT_EQ(yuvTarget->data[1][0], 0) << "a chroma stride of 0 copies no chroma";
    for (Image *image : {packed, target, yuv, yuvTarget}) releaseImage(image);
}

TEST_F(ImageRecord, ReleasingNullOnlyLogs)
{
    releaseImage(nullptr);
    EXPECT_EQ(logCount("image is nullptr"), 1);
    EXPECT_EQ(capturedLog().size(), 1u);
}

}  // namespace
