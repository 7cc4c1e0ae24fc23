// The OpenCV stand-in of libhnx, called directly: layout conversion, quantisation and its
// answers to null, released and foreign handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "aiskin/model_config.h"
#include "hnx.h"

namespace {

// Adjacent literals are joined at compile time, so ZELTO_SOURCE_DIR must expand to a string
// literal.
const std::string kSwapNet = ZELTO_SOURCE_DIR "/tests/data/channel_swap_4x6.onnx";
// Output channel c is input channel 2 - c times kGains[c]: input channel 2 comes out unchanged as
// channel 0, and input channel 0 comes out as a quarter in channel 2. The gains are powers of two,
// so they add no rounding to a float result.
constexpr float kGains[3] = {1.0f, 0.5f, 0.25f};
// Elements in one 4 x 6 picture of three channels: 72, or 24 pixels.
constexpr uint32_t kCount = 4 * 6 * 3;

// A loaded net with one session on the channel-swap network.
class StandinTest : public ::testing::Test {
protected:
    // The model has to be loaded before a session can be created. A failed ASSERT here skips the
    // test body, but TearDown still runs.
    void SetUp() override {
        mNet = hnxNetCreate();
        ASSERT_NE(mNet, nullptr);
        ASSERT_EQ(hnxNetLoadModelFromPath(mNet, kSwapNet.c_str()), 0);
        mSession = hnxNetCreateSession(mNet, "test");
        ASSERT_NE(mSession, nullptr);
        mIn = hnxSessionGetInputTensorByIndex(mSession, 0);
        mOut = hnxSessionGetOutputTensorByIndex(mSession, 0);
        ASSERT_NE(mIn, nullptr);
        ASSERT_NE(mOut, nullptr);
    }
    // The session and its tensors are not released one by one; destroying the net is the fixture's
    // whole clean-up. Host tensors are left to the test that created them.
    void TearDown() override { hnxNetDestroy(mNet); }

    HnxNet *mNet = nullptr;
    HnxSession *mSession = nullptr;
    HnxTensor *mIn = nullptr;
    HnxTensor *mOut = nullptr;
};

TEST(StandinVersion, PassesTheLibraryCheck) {
    ASSERT_NE(hnxGetVersion(), nullptr);
    EXPECT_TRUE(zelto::checkRuntimeVersion()) << hnxGetVersion();
}

TEST_F(StandinTest, SessionTensorsArePackedPixels) {
    for (HnxTensor *t : {mIn, mOut}) {
        EXPECT_EQ(hnxTensorGetBatch(t), 1u);
        EXPECT_EQ(hnxTensorGetHeight(t), 4u);
        EXPECT_EQ(hnxTensorGetWidth(t), 6u);
        EXPECT_EQ(hnxTensorGetChannel(t), 3u);
    }
    // Both start at values other than the expected answers, so a call that returns 0 without
    // writing anything fails the checks below.
    float scale = 0;
    int32_t zeroPoint = -1;
    EXPECT_EQ(hnxTensorGetScale(mOut, &scale), 0);
    EXPECT_EQ(hnxTensorGetZeroPoint(mOut, &zeroPoint), 0);
    EXPECT_FLOAT_EQ(scale, 1.0f / 255.0f);
    EXPECT_EQ(zeroPoint, 0);
}

TEST_F(StandinTest, ByteTensorsRunThroughThePlanarNetwork) {
    HnxTensor *hostIn = hnxTensorCreate(1, 4, 6, 3, 1, HNX_DATA_UINT8, 1);
    HnxTensor *hostOut = hnxTensorCreate(1, 4, 6, 3, 1, HNX_DATA_UINT8, 1);
    // An upload binds the host tensor to the session tensor; it is no one-time copy. The input is
    // therefore filled after this call and still reaches the run, and the host tensor bound to the
    // output receives the result without a download.
    ASSERT_EQ(hnxTensorUpload(mIn, hostIn), 0);
    ASSERT_EQ(hnxTensorUpload(mOut, hostOut), 0);
    auto *in = static_cast<uint8_t *>(hnxTensorGetHostBuffer(hostIn));
    // 11 is odd, so the 72 bytes are all different even where they wrap (i = 24 gives 264 % 256 =
    // 8). A swapped pixel or channel cannot hide behind an equal value.
    for (uint32_t i = 0; i < kCount; ++i) in[i] = static_cast<uint8_t>(i * 11 % 256);
    ASSERT_EQ(hnxSessionWarmup(mSession), 0);
    ASSERT_EQ(hnxSessionRun(mSession), 0);
    const auto *out = static_cast<const uint8_t *>(hnxTensorGetHostBuffer(hostOut));
    for (uint32_t pixel = 0; pixel < kCount / 3; ++pixel) {
        for (uint32_t c = 0; c < 3; ++c) {
            // Pixel 0 holds 0, 11, 22, so the expected output is 22, then 5.5 rounded to 6, then
            // 0. The tolerance of 1 is for half-way values like 5.5, which can fall either way
            // once bytes have gone through the float scale.
            long expected = std::lround(in[pixel * 3 + 2 - c] * kGains[c]);
            EXPECT_NEAR(out[pixel * 3 + c], expected, 1) << "pixel " << pixel << " channel " << c;
        }
    }
    hnxTensorDestroy(hostIn);
    hnxTensorDestroy(hostOut);
}

TEST_F(StandinTest, FloatTensorsAreDownloaded) {
    HnxTensor *hostIn = hnxTensorCreate(1, 4, 6, 3, 1, HNX_DATA_FLOAT32, 1);
    HnxTensor *copy = hnxTensorCreate(1, 4, 6, 3, 1, HNX_DATA_FLOAT32, 1);
    // Only the input is bound here. The output has no host tensor, so its result has to be fetched
    // by a download after the run.
    ASSERT_EQ(hnxTensorUpload(mIn, hostIn), 0);
    auto *in = static_cast<float *>(hnxTensorGetHostBuffer(hostIn));
    for (uint32_t i = 0; i < kCount; ++i) in[i] = static_cast<float>(i) / kCount;
    EXPECT_EQ(hnxTensorDownload(mOut, copy), -1);  // nothing has run yet
    ASSERT_EQ(hnxSessionRun(mSession), 0);
    ASSERT_EQ(hnxTensorDownload(mOut, copy), 0);
    EXPECT_EQ(hnxTensorDownload(mIn, copy), -1);  // only an output holds a result
    const auto *out = static_cast<const float *>(hnxTensorGetHostBuffer(copy));
    for (uint32_t pixel = 0; pixel < kCount / 3; ++pixel) {
        for (uint32_t c = 0; c < 3; ++c) {
            // The gains are exact in binary, so the floats are compared closely, without the
            // tolerance of 1 that the byte test needs.
            EXPECT_FLOAT_EQ(out[pixel * 3 + c], in[pixel * 3 + 2 - c] * kGains[c]);
        }
    }
    hnxTensorDestroy(hostIn);
    hnxTensorDestroy(copy);
}

// Output bytes are value / scale rounded to the nearest and held in 0..255; NaN gives 0 (the
// values stay clear of half-way points, where the single-precision scale decides). Channel 0
// of the output is channel 2 of the input times 1, so it carries the values unchanged.
TEST_F(StandinTest, OutputBytesAreRoundedAndClamped) {
    struct Case {
        float value;
        int byte;
    };
    // Before clamping, -0.2 is -51 and 1.2 is 306, which would wrap to 205 and 50 if merely cut to
    // a byte. 100.6 / 255 tells rounding from truncation, which would give 100 where 101 is
    // expected.
    const Case cases[] = {{-0.2f, 0}, {1.2f, 255}, {NAN, 0}, {0.2f, 51}, {100.4f / 255, 100},
                          {100.6f / 255, 101}, {0.0f, 0}, {1.0f, 255}, {-INFINITY, 0}, {INFINITY, 255}};
    static_assert(sizeof(cases) / sizeof(cases[0]) <= kCount / 3, "one pixel per case");
    HnxTensor *hostIn = hnxTensorCreate(1, 4, 6, 3, 1, HNX_DATA_FLOAT32, 1);
    HnxTensor *hostOut = hnxTensorCreate(1, 4, 6, 3, 1, HNX_DATA_UINT8, 1);
    ASSERT_EQ(hnxTensorUpload(mIn, hostIn), 0);
    // Float input with byte output: the two host tensors of a session need not share a data type.
    ASSERT_EQ(hnxTensorUpload(mOut, hostOut), 0);
    auto *in = static_cast<float *>(hnxTensorGetHostBuffer(hostIn));
    // Each case goes into channel 2 of its own pixel, the one that output channel 0 is read from.
    // The other elements are not set, and the checked bytes do not depend on them.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) in[i * 3 + 2] = cases[i].value;
    ASSERT_EQ(hnxSessionRun(mSession), 0);
    const auto *out = static_cast<const uint8_t *>(hnxTensorGetHostBuffer(hostOut));
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        EXPECT_EQ(out[i * 3], cases[i].byte) << "value " << cases[i].value;
    }
    hnxTensorDestroy(hostIn);
    hnxTensorDestroy(hostOut);
}

// Two sessions of one net keep their own last result.
TEST_F(StandinTest, SessionsOfOneNetKeepTheirOwnResults) {
    HnxSession *other = hnxNetCreateSession(mNet, "other");
    ASSERT_NE(other, nullptr);
    HnxTensor *sessionIn[2] = {mIn, hnxSessionGetInputTensorByIndex(other, 0)};
    HnxTensor *sessionOut[2] = {mOut, hnxSessionGetOutputTensorByIndex(other, 0)};
    HnxTensor *hosts[2], *copy = hnxTensorCreate(1, 4, 6, 3, 1, HNX_DATA_FLOAT32, 1);
    for (int s = 0; s < 2; ++s) {
        hosts[s] = hnxTensorCreate(1, 4, 6, 3, 1, HNX_DATA_FLOAT32, 1);
        ASSERT_EQ(hnxTensorUpload(sessionIn[s], hosts[s]), 0);
        auto *in = static_cast<float *>(hnxTensorGetHostBuffer(hosts[s]));
        // Session 0 gets 0.25 everywhere and session 1 gets 0.5, so each result shows which
        // session it came from.
        std::fill(in, in + kCount, 0.25f * (s + 1));
        ASSERT_EQ(hnxSessionRun(s == 0 ? mSession : other), 0);
    }
    // The downloads wait until both sessions have run. If the sessions shared one result buffer,
    // session 0 would now give 0.5 instead of 0.25. Element 0 is in channel 0, whose gain is 1, so
    // the filled value is expected unchanged.
    for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(hnxTensorDownload(sessionOut[s], copy), 0);
        EXPECT_FLOAT_EQ(static_cast<const float *>(hnxTensorGetHostBuffer(copy))[0], 0.25f * (s + 1))
            << "session " << s;
        hnxTensorDestroy(hosts[s]);
    }
    hnxTensorDestroy(copy);
}

TEST_F(StandinTest, RunNeedsABoundInput) {
    EXPECT_EQ(hnxSessionRun(mSession), -1);
    HnxTensor *hostIn = hnxTensorCreate(1, 4, 6, 3, 1, HNX_DATA_UINT8, 1);
    ASSERT_EQ(hnxTensorUpload(mIn, hostIn), 0);
    EXPECT_EQ(hnxSessionRun(mSession), 0);  // without an output host tensor
    // Destroying a bound host tensor also ends its binding, so the next run reports an error
    // instead of reading a buffer that is gone.
    hnxTensorDestroy(hostIn);
    EXPECT_EQ(hnxSessionRun(mSession), -1);
}

TEST_F(StandinTest, RefusesBadTensorsAndBindings) {
    HnxTensor *host = hnxTensorCreate(1, 4, 6, 3, 1, HNX_DATA_UINT8, 1);
    // Differs from the session's tensors in width alone, 4 against 6, which is enough for the
    // upload to refuse it.
    HnxTensor *small = hnxTensorCreate(1, 4, 4, 3, 1, HNX_DATA_UINT8, 1);
    EXPECT_EQ(hnxTensorCreate(1, 4, 6, 3, 1, 3, 1), nullptr);   // unknown data type
    EXPECT_EQ(hnxTensorCreate(1, 0, 6, 3, 1, HNX_DATA_UINT8, 1), nullptr);
    EXPECT_EQ(hnxTensorCreate(1, 4, 6, 3, 0, HNX_DATA_UINT8, 1), nullptr);
    // An upload takes a session tensor first and a host tensor of the same dimensions second. The
    // three calls break this in turn: wrong size, a host tensor as the target, and a session
    // tensor as the source.
    EXPECT_EQ(hnxTensorUpload(mIn, small), -1);
    EXPECT_EQ(hnxTensorUpload(host, host), -1);
    EXPECT_EQ(hnxTensorUpload(mIn, mOut), -1);
    EXPECT_EQ(hnxTensorGetHostBuffer(mIn), nullptr);
    float scale = 0;
    int32_t zeroPoint = 0;
    // Scale and zero point can be asked of a session tensor but not of a host tensor; a null
    // result pointer is refused too.
    EXPECT_EQ(hnxTensorGetScale(host, &scale), -1);
    EXPECT_EQ(hnxTensorGetScale(mOut, nullptr), -1);
    EXPECT_EQ(hnxTensorGetZeroPoint(host, &zeroPoint), -1);
    EXPECT_EQ(hnxSessionGetInputTensorByIndex(mSession, 1), nullptr);
    hnxTensorDestroy(mIn);  // session tensors belong to the session
    EXPECT_EQ(hnxTensorGetHeight(mIn), 4u);
    hnxTensorDestroy(host);
    hnxTensorDestroy(small);
    // No tensor is created between the destroy and this question, so the old address cannot belong
    // to a new tensor. The stale handle gives 0, and destroying it a second time is ignored.
    EXPECT_EQ(hnxTensorGetHeight(host), 0u);
    hnxTensorDestroy(host);
}

TEST_F(StandinTest, ReleasedAndForeignHandlesGiveErrors) {
    // Readable memory that was never handed out as a handle. It is passed off as a net, a session
    // and a tensor, and the last loop of the test checks that it still holds zeros.
    long junk[16] = {};
    auto *foreignNet = reinterpret_cast<HnxNet *>(junk);
    auto *foreignSession = reinterpret_cast<HnxSession *>(junk);
    auto *foreignTensor = reinterpret_cast<HnxTensor *>(junk);
    EXPECT_EQ(hnxNetSetPowerMode(nullptr, 1), -1);
    EXPECT_EQ(hnxNetSetThreadsNum(foreignNet, 1), -1);
    EXPECT_EQ(hnxNetLoadModelFromPath(foreignNet, kSwapNet.c_str()), -1);
    EXPECT_EQ(hnxNetCreateSession(nullptr, "x"), nullptr);
    EXPECT_EQ(hnxSessionGetOutputTensorByIndex(foreignSession, 0), nullptr);
    EXPECT_EQ(hnxSessionRun(nullptr), -1);
    EXPECT_EQ(hnxSessionWarmup(foreignSession), -1);
    EXPECT_EQ(hnxTensorGetWidth(foreignTensor), 0u);
    EXPECT_EQ(hnxTensorGetHostBuffer(nullptr), nullptr);
    EXPECT_EQ(hnxTensorUpload(foreignTensor, nullptr), -1);
    hnxTensorDestroy(foreignTensor);
    hnxNetDestroy(foreignNet);
    // The session is real but the net is not, so nothing may be released; the successful cooldown
    // further down relies on this.
    hnxNetReleaseSession(foreignNet, mSession);

    HnxNet *other = hnxNetCreate();
    hnxNetReleaseSession(other, mSession);  // not its session: ignored
    EXPECT_EQ(hnxSessionCooldown(mSession), 0);
    hnxNetDestroy(other);
    // Released by its own net, the session becomes invalid together with its tensors: the cooldown
    // gives -1 and the input's height 0. The net itself stays valid for the unload and for
    // TearDown.
    hnxNetReleaseSession(mNet, mSession);
    EXPECT_EQ(hnxSessionCooldown(mSession), -1);
    EXPECT_EQ(hnxTensorGetHeight(mIn), 0u);
    hnxNetUnloadModel(mNet);
    EXPECT_EQ(hnxNetCreateSession(mNet, "x"), nullptr);  // nothing loaded
    for (long word : junk) EXPECT_EQ(word, 0);  // the foreign memory was not written
}

TEST(StandinLoad, OnlyOnnxFilesLoad) {
    HnxNet *net = hnxNetCreate();
    EXPECT_EQ(hnxNetLoadModelFromPath(net, nullptr), -1);
    EXPECT_EQ(hnxNetLoadModelFromPath(net, "/no/such/model.onnx"), -1);
    // This file exists but holds no ONNX model, so the refusal comes from its content and not from
    // a failed open.
    EXPECT_EQ(hnxNetLoadModelFromPath(net, ZELTO_SOURCE_DIR "/models/default/RondoConfig.json"), -1);
    EXPECT_EQ(hnxNetCreateSession(net, "x"), nullptr);
    // The failed loads above leave the net empty and do not use up its one model, so a good file
    // still loads.
    EXPECT_EQ(hnxNetLoadModelFromPath(net, kSwapNet.c_str()), 0);
    EXPECT_EQ(hnxNetLoadModelFromPath(net, kSwapNet.c_str()), -1);  // one model per net
    hnxNetDestroy(net);
    hnxNetDestroy(net);  // already gone: ignored
}

}  // namespace
