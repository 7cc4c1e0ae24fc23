// Host masks through the public functions: SetParam and Process interleaved, frames with and
// without faces, the host's buffer gone as soon as SetParam returns. Under TSan this shows
// that no frame reads a mask slot while the worker stores a new one; under ASan that the
// worker never reads the host's buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "api/beauty_handle.h"
#include "mask/facial_mask.h"
#include "mask/grey_picture.h"
#include "support/api_fixture.h"
#include "support/guarded_buffer.h"

using namespace zelto;
using namespace zelto::test;

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

bool uniform(const Image *mask, uint8_t value)
{
    for (int32_t i = 0; i < mask->stride[0] * mask->height; ++i) {
        if (mask->data[0][i] != value) {
            return false;
        }
    }
    return true;
}

TEST(HostMaskHandOver, SetParamAndProcessInterleaved)
{
    BeautyHandle *handle = zeltoGlimraCreate();
    const InitParam init = makeInitParam(0, kWidth, kHeight, kWidth, kZEImageFormat_NV21);
    ASSERT_EQ(zeltoGlimraInit(handle, &init), 0);
    GuardedImage src(kWidth, kHeight, kWidth, kZEImageFormat_NV21);
    GuardedImage dst(kWidth, kHeight, kWidth, kZEImageFormat_NV21);
    src.plane0.fill(120);
    src.plane1.fill(128);
    FaceRect rect{100, 60, 199, 159};
    int32_t roll = 0;
    HostOutline outline;
    outline.addFace(10, 2);
    ProcParam param{};
    param.srcImage = &src.image;
    param.dstImage = &dst.image;
    param.faceOutline = outline.outline;

    FacialMask &mask = *handle->facialMask;
    uint8_t last[2] = {0, 0};
    long seen = 0;
    for (int i = 0; i < 300; ++i) {
        {
            // The host's buffer lives only for the call.
            auto host = std::make_unique<Grey>(40 + i % 7, 30, uint8_t(1 + i % 250));
            ParamData d{};
            d.mask = host->image;
            const int32_t key = i % 2 ? kZEzglm_host_body_mask : kZEzglm_host_skin_mask;
            ASSERT_EQ(zeltoGlimraSetParam(handle, key, &d), 0);
            last[i % 2] = uint8_t(1 + i % 250);
        }
        // Frames with a face and frames without (no task and so no barrier runs for those).
        param.faceInfo = i % 3 ? FaceInfo{&rect, 1, 0, &roll} : FaceInfo{nullptr, 0, 0, nullptr};
        ASSERT_EQ(zeltoGlimraProcess(handle, &param), 0);
        // What a module reads during its frame.
        for (const Image *m : {mask.getSkinMask(), mask.getBodyMask()}) {
            if (m != nullptr) {
                ASSERT_EQ(m->width, 48);
                ASSERT_EQ(m->height, 32);
                for (int32_t p = 0; p < m->stride[0] * m->height; ++p) {
                    seen += m->data[0][p];
                }
            }
        }
    }
    EXPECT_GT(seen, 0);
    // The last masks arrive within a few frames once the worker has stored them.
    bool arrived = false;
    for (int n = 0; n < 200 && !arrived; ++n) {
        param.faceInfo = FaceInfo{nullptr, 0, 0, nullptr};
        zeltoGlimraProcess(handle, &param);
        arrived = uniform(mask.getSkinMask(), last[0]) && uniform(mask.getBodyMask(), last[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(arrived);
    EXPECT_TRUE(src.guardsIntact());
    zeltoGlimraUninit(handle);
    zeltoGlimraDestroy(handle);
}

}  // namespace
