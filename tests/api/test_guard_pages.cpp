// Frames and host masks whose planes end where an inaccessible page begins: a read or write
// past a plane's last row by any stage of Process faults here even without a sanitizer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/log.h"
#include "support/api_fixture.h"
#include "support/page_guarded.h"

using namespace zelto;
using namespace zelto::test;

namespace {

// Two planes of exactly stride x rows bytes each, the chroma stride that of the luma unless
// given.
struct PagedFrame {
    PagedFrame(int32_t width, int32_t height, int32_t stride, int32_t format, int32_t chromaStride = 0)
        : luma(static_cast<size_t>(stride) * height),
          chroma(static_cast<size_t>(chromaStride > 0 ? chromaStride : stride) * height / 2)
    {
        image.format = format;
        image.width = width;
        image.height = height;
        image.data[0] = luma.data();
        image.data[1] = chroma.data();
        image.stride[0] = stride;
        image.stride[1] = chromaStride > 0 ? chromaStride : stride;
        std::mt19937 rng(static_cast<unsigned>(width * 31 + height));
        for (PageGuarded *plane : {&luma, &chroma}) {
            for (size_t i = 0; i < plane->size(); ++i) plane->data()[i] = static_cast<uint8_t>(rng());
        }
    }
    // The visible bytes of both planes, row after row.
    std::vector<uint8_t> visible() const
    {
        std::vector<uint8_t> bytes;
        for (int plane = 0; plane < 2; ++plane) {
            for (int32_t y = 0; y < (plane == 0 ? image.height : image.height / 2); ++y) {
                const uint8_t *row = image.data[plane] + static_cast<size_t>(y) * image.stride[plane];
                bytes.insert(bytes.end(), row, row + image.width);
            }
        }
        return bytes;
    }
    PageGuarded luma;
    PageGuarded chroma;
    Image image{};
};

void setValue(BeautyHandle *handle, int32_t key, int32_t value)
{
    ParamData data{};
    data.value = value;
    zeltoGlimraSetParam(handle, key, &data);
}

TEST(GuardPages, ProcessStaysInsideFramesAndMasksThatEndAtAPage)
{
    struct Geometry {
        int32_t width, height, stride, format;
    };
    const Geometry geometries[] = {
        {16, 16, 16, kZEImageFormat_NV21}, {64, 48, 80, kZEImageFormat_NV12}, {30, 2, 30, kZEImageFormat_NV21},
        {98, 66, 98, kZEImageFormat_NV21}, {200, 120, 208, kZEImageFormat_NV12},
    };
    const std::string modelDir = std::string(ZELTO_SOURCE_DIR) + "/models/default";
    for (const Geometry &g : geometries) {
        SCOPED_TRACE(testing::Message() << g.width << "x" << g.height << " stride " << g.stride);
        BeautyHandle *handle = zeltoGlimraCreate();
        const InitParam init = makeInitParam(0, g.width, g.height, g.stride, g.format, modelDir.c_str());
        ASSERT_EQ(zeltoGlimraInit(handle, &init), 0);
        setValue(handle, 0x102, 90);
        setValue(handle, 0x201, 1);
        setValue(handle, 0x202, 70);
        setValue(handle, 0x203, 70);
        // Host masks of two sizes, kept until the handle is gone: the store runs on the worker.
        std::vector<std::unique_ptr<PageGuarded>> masks;
        for (int32_t key : {0x801, 0x802}) {
            const int32_t side = key == 0x801 ? 7 : 33;
            masks.push_back(std::make_unique<PageGuarded>(static_cast<size_t>(side) * side));
            masks.back()->fill(200);
            ParamData data{};
            data.mask.format = kZEImageFormat_GRAY;
            data.mask.width = data.mask.height = data.mask.stride[0] = side;
            data.mask.data[0] = masks.back()->data();
            zeltoGlimraSetParam(handle, key, &data);
        }
        PagedFrame src(g.width, g.height, g.stride, g.format);
        PagedFrame dst(g.width, g.height, g.stride, g.format);
        const int32_t side = std::min(g.width, g.height);
        std::vector<FaceRect> rects = {{0, 0, side - 1, side - 1}, {g.width - side / 2, g.height - side / 2, g.width - 1, g.height - 1}};
        std::vector<int32_t> rolls(2, 0);
        std::vector<int32_t> points;
        for (int face = 0; face < 2; ++face) {
            for (int i = 0; i < 103; ++i) {
                const double angle = 2.0 * M_PI * i / 103;
                // The second face's outline runs off the frame's right and bottom edges.
                points.push_back(rects[face].left + static_cast<int32_t>(side * (0.5 + 0.5 * std::cos(angle))));
                points.push_back(rects[face].top + static_cast<int32_t>(side * (0.5 + 0.5 * std::sin(angle))));
            }
        }
        std::vector<float> poses = {10, 0, 0, -100, 0, 0};
        ProcParam param{};
        param.faceInfo = {rects.data(), 2, 0, rolls.data()};
        param.faceOutline.i32FacesNum = 2;
        param.faceOutline.ppOutlines = points.data();
        param.faceOutline.i32OutlineNumOneFace = 103;
        param.faceOutline.pPoses = poses.data();
        param.faceOutline.iPoseNumOneFace = 3;
        for (Image *out : {&dst.image, &src.image}) {  // separate planes, then in place
            param.srcImage = &src.image;
            param.dstImage = out;
            EXPECT_EQ(zeltoGlimraProcess(handle, &param), 0);
            EXPECT_EQ(zeltoGlimraProcess(handle, &param), 0);
        }
        EXPECT_EQ(rolls, (std::vector<int32_t>{10, -100}));
        zeltoGlimraUninit(handle);
        zeltoGlimraDestroy(handle);
    }
}

// A skin-coloured picture with some texture, the same at every pixel whatever the strides.
void paintPicture(Image &image)
{
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t *luma = image.data[0] + static_cast<size_t>(y) * image.stride[0];
        for (int32_t x = 0; x < image.width; ++x) {
            luma[x] = static_cast<uint8_t>(120 + (x * 7 + y * 3) % 41 + ((x * y) >> 3) % 9);
        }
    }
    for (int32_t y = 0; y < image.height / 2; ++y) {
        uint8_t *pairs = image.data[1] + static_cast<size_t>(y) * image.stride[1];
        for (int32_t x = 0; x < image.width; x += 2) {
            pairs[x] = static_cast<uint8_t>(150 + (x + y) % 7);
            pairs[x + 1] = static_cast<uint8_t>(110 + (x * 3 + y) % 5);
        }
    }
}

struct StrideRun {
    int32_t width, height, lumaStride, chromaStride;
};

// Process with faces (one upright, one turned), a strong soften and colour on a frame of the
// given strides whose planes end at an inaccessible page: twice into a separate destination,
// then twice in place. The visible bytes of the output after each call.
std::vector<std::vector<uint8_t>> runPipeline(const StrideRun &run, const std::vector<FaceRect> &rects)
{
    const std::string modelDir = std::string(ZELTO_SOURCE_DIR) + "/models/default";
    BeautyHandle *handle = zeltoGlimraCreate();
    const InitParam init = makeInitParam(0, run.width, run.height, run.lumaStride, kZEImageFormat_NV21, modelDir.c_str());
    EXPECT_EQ(zeltoGlimraInit(handle, &init), 0);
    setValue(handle, 0x101, 1);
    setValue(handle, 0x102, 90);
    setValue(handle, 0x201, 1);
    setValue(handle, 0x202, 70);
    setValue(handle, 0x203, 70);
    PagedFrame src(run.width, run.height, run.lumaStride, kZEImageFormat_NV21, run.chromaStride);
    PagedFrame dst(run.width, run.height, run.lumaStride, kZEImageFormat_NV21, run.chromaStride);
    paintPicture(src.image);
    std::vector<int32_t> rolls(rects.size(), 0), points;
    std::vector<float> poses;
    for (size_t face = 0; face < rects.size(); ++face) {
        const FaceRect &r = rects[face];
        for (int i = 0; i < 103; ++i) {
            const double angle = 2.0 * M_PI * i / 103;
            points.push_back((r.left + r.right) / 2 + static_cast<int32_t>((r.right - r.left) * 0.45 * std::cos(angle)));
            points.push_back((r.top + r.bottom) / 2 + static_cast<int32_t>((r.bottom - r.top) * 0.5 * std::sin(angle)));
        }
        poses.insert(poses.end(), {face == 0 ? 0.0f : 90.0f, 0.0f, 0.0f});
    }
    ProcParam param{};
    param.faceInfo = {const_cast<FaceRect *>(rects.data()), static_cast<int32_t>(rects.size()), 0, rolls.data()};
    param.faceOutline.i32FacesNum = static_cast<int32_t>(rects.size());
    param.faceOutline.ppOutlines = points.data();
    param.faceOutline.i32OutlineNumOneFace = 103;
    param.faceOutline.pPoses = poses.data();
    param.faceOutline.iPoseNumOneFace = 3;
    std::vector<std::vector<uint8_t>> outputs;
    for (PagedFrame *out : {&dst, &dst, &src, &src}) {
        param.srcImage = &src.image;
        param.dstImage = &out->image;
        EXPECT_EQ(zeltoGlimraProcess(handle, &param), 0);
        outputs.push_back(out->visible());
    }
    zeltoGlimraUninit(handle);
    zeltoGlimraDestroy(handle);
    return outputs;
}

// Host frames whose chroma stride is below, or above, the luma stride: every stage stays
// inside both planes and the output is, pixel for pixel, that of the same picture in a frame
// of equal strides.
TEST(GuardPages, ChromaStrideOtherThanTheLumaStrideGivesTheOutputOfEqualStrides)
{
    struct Case {
        StrideRun run;
        std::vector<FaceRect> faces;
    };
    const Case cases[] = {
        {{178, 480, 242, 192}, {{20, 100, 159, 239}, {24, 300, 151, 427}}},
        {{178, 480, 242, 300}, {{20, 100, 159, 239}, {24, 300, 151, 427}}},
        {{512, 1930, 544, 522}, {{30, 200, 479, 649}, {100, 1100, 419, 1419}}},
        {{512, 1930, 520, 1024}, {{30, 200, 479, 649}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.run.width << "x" << c.run.height << " strides " << c.run.lumaStride
                                        << " / " << c.run.chromaStride);
        const auto outputs = runPipeline(c.run, c.faces);
        const auto expected = runPipeline({c.run.width, c.run.height, c.run.width, c.run.width}, c.faces);
        ASSERT_EQ(outputs.size(), expected.size());
        for (size_t call = 0; call < outputs.size(); ++call) {
            EXPECT_TRUE(outputs[call] == expected[call]) << "call " << call;
        }
        // The pipeline changed the picture, so the comparison is not between two copies.
        PagedFrame original(c.run.width, c.run.height, c.run.width, kZEImageFormat_NV21);
        paintPicture(original.image);
        EXPECT_FALSE(expected[0] == original.visible());
    }
}

}  // namespace
