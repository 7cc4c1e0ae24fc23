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

struct PagedFrame {
    PagedFrame(int32_t width, int32_t height, int32_t stride, int32_t format)
        : luma(static_cast<size_t>(stride) * height), chroma(static_cast<size_t>(stride) * height / 2)
    {
        image.format = format;
        image.width = width;
        image.height = height;
        image.data[0] = luma.data();
        image.data[1] = chroma.data();
        image.stride[0] = image.stride[1] = stride;
        std::mt19937 rng(static_cast<unsigned>(width * 31 + height));
        for (PageGuarded *plane : {&luma, &chroma}) {
            for (size_t i = 0; i < plane->size(); ++i) plane->data()[i] = static_cast<uint8_t>(rng());
        }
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

}  // namespace
