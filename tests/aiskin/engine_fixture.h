// Shared pieces of the engine tests: a started pool, the runtime double set to the two
// network sides, the fake mask module, and frames with smooth content.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "aiskin/ai_skin.h"
#include "core/log.h"
#include "fake_masks.h"
#include "hnx_double.h"
#include "pool/worker_pool.h"
#include "support/guarded_buffer.h"
#include "support/log_capture.h"

namespace zelto::test {

constexpr const char *kModelDir = ZELTO_SOURCE_DIR "/models/default";

// Every session of the first model sees 256 x 256 x 3, of the second 192 x 192 x 3.
inline void resetDoubleForEngine()
{
    resetHnxDouble();
    hnxDouble().sessionDims = {{1, 256, 256, 3}, {1, 192, 192, 3}};
}

// A frame whose luma and chroma vary smoothly (no edges a resize would blur much).
struct Frame {
    GuardedImage g;
    Frame(int32_t w, int32_t h, int32_t format = kZEImageFormat_NV21) : g(w, h, w, format) { fillSmooth(); }
    Image *image() { return &g.image; }
    uint8_t &luma(int x, int y) { return g.image.data[0][y * g.image.stride[0] + x]; }
    void fillSmooth()
    {
        const Image &im = g.image;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x)
                im.data[0][y * im.stride[0] + x] =
                    static_cast<uint8_t>(128 + 60 * std::sin(x * 0.021) * std::cos(y * 0.017) + 0.3 * (x - y) / 8);
        for (int y = 0; y < im.height / 2; ++y)
            for (int x = 0; x < im.width; ++x)
                im.data[1][y * im.stride[1] + x] = static_cast<uint8_t>(x % 2 == 0 ? 118 + (y % 20) : 140 - (x / 2) % 16);
    }
    std::vector<uint8_t> lumaCopy() const
    {
        return std::vector<uint8_t>(g.image.data[0], g.image.data[0] + g.image.stride[0] * g.image.height);
    }
    std::vector<uint8_t> chromaCopy() const
    {
        return std::vector<uint8_t>(g.image.data[1], g.image.data[1] + g.image.stride[1] * g.image.height / 2);
    }
};

inline FaceRect rect(int32_t left, int32_t top, int32_t w, int32_t h)
{
    return FaceRect{left, top, left + w, top + h};
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetDoubleForEngine();
        setLogLevel(3);
        pool.start();
        clearLog();
    }
    void TearDown() override
    {
        engine.release();
        pool.stop();
    }
    int initEngine(int32_t w, int32_t h, int32_t format = kZEImageFormat_NV21)
    {
        return engine.init(FrameSetup{w, h, w, format, kModelDir}, &masks, nullptr, &pool);
    }

    WorkerPool pool{"aiskin-test"};
    AISkin engine;
    FakeMasks masks;
};

}  // namespace zelto::test
