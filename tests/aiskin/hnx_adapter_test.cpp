/*
 * Exercises the adapter through its whole life cycle: createModel builds a network and two host
 * tensors, forwardModel feeds and runs it, a fetch function turns the output tensor into pixels,
 * and releaseModel undoes it all. The runtime underneath is a double that records settings, counts
 * live objects and fails a chosen call, so the tests can assert on both results and leftovers.
 * Device 4 takes the float path with a staging buffer and fetchFloatOutput; the other device codes
 * use byte tensors, and the byte tests read them with fetchQuantizedOutput.
 */
#include <algorithm>
#include "aiskin/hnx_adapter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/log.h"
#include "hnx_double.h"
#include "support/log_capture.h"

namespace zelto {
namespace {

using test::HnxStep;
using test::hnxDouble;

constexpr char kSession[] = "zelto_aiskin_sess256";

class HnxAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetHnxDouble();
        test::clearLog();
    }
    // Runs for tests that never fill mModel too, which works because releaseModel accepts an empty
    // slot.
    void TearDown() override { releaseModel(&mModel); }

    // A double network of side n: n × n × 3 tensors in and out.
    void useSide(uint32_t n) { hnxDouble().inputDims = hnxDouble().outputDims = {1, n, n, 3}; }
    ModelHandle *create(int32_t device) {
        return createModel("out", "/models/a.onnx", "in", device, 50, kSession);
    }
    bool aiskinError(const std::string &text) const {
        return test::logContains(6, AISKIN_TAG, text);
    }
    // The double lowers these counters only when an object is really destroyed, so zero means that
    // the adapter gave back everything it got, on success and on failure paths alike.
    void expectNothingLeft() const {
        EXPECT_EQ(hnxDouble().liveNets, 0);
        EXPECT_EQ(hnxDouble().liveSessions, 0);
        EXPECT_EQ(hnxDouble().liveHostTensors, 0);
    }

    // Holds one model for TearDown to release. Tests that loop over several models use a local
    // handle and release it inside the loop.
    ModelHandle *mModel = nullptr;
};

// Device 2 alone changes the power mode, and device 4 alone changes the tensor data type, from 2
// to 8. Device 4 shares inference type 7 with device 0, so only the data type and the extra log
// line tell the two apart.
TEST_F(HnxAdapterTest, DeviceCodeSelectsRuntimeSettings) {
    struct Case {
        int32_t device, powerMode, inferenceType, dataType;
    };
    for (Case c : {Case{0, 1, 7, 2}, Case{1, 1, 8, 2}, Case{2, 2, 6, 2}, Case{3, 1, 11, 2},
                   Case{4, 1, 7, 8}}) {
        // Without a reset per case, tensorCreates and cooldowns would add up over the loop and the
        // exact counts below would fail from the second device on.
        test::resetHnxDouble();
        test::clearLog();
        ModelHandle *model = create(c.device);
        ASSERT_NE(model, nullptr) << c.device;
        const test::HnxDouble &d = hnxDouble();
        EXPECT_EQ(d.powerMode, c.powerMode) << c.device;
        EXPECT_EQ(d.inferenceType, c.inferenceType) << c.device;
        EXPECT_EQ(d.allocateOutput, 0);
        EXPECT_EQ(d.frequencyHint, 50);
        EXPECT_EQ(d.threads, 1);
        EXPECT_EQ(d.modelPath, "/models/a.onnx");
        EXPECT_EQ(d.sessionName, kSession);
        ASSERT_EQ(d.tensorCreates.size(), 2u);
        for (const auto &args : d.tensorCreates) {
            EXPECT_EQ(args, (std::array<int32_t, 7>{1, 4, 4, 3, 1, c.dataType, 1})) << c.device;
        }
        EXPECT_EQ(aiskinError("6666 \n"), c.device == 4);
        EXPECT_EQ(model->inputNodeName, "in");
        EXPECT_EQ(model->outputNodeName, "out");
        releaseModel(&model);
        EXPECT_EQ(model, nullptr);
        EXPECT_EQ(hnxDouble().cooldowns, 1);
        expectNothingLeft();
    }
}

// Each call leaves out one name. The power mode still at -1 shows that no setting reached the
// runtime, and a caller learns of the refusal from the null result alone, since nothing is logged.
TEST_F(HnxAdapterTest, MissingNamesCreateNothing) {
    EXPECT_EQ(createModel(nullptr, "m", "in", 0, 50, kSession), nullptr);
    EXPECT_EQ(createModel("out", nullptr, "in", 0, 50, kSession), nullptr);
    EXPECT_EQ(createModel("out", "m", nullptr, 0, 50, kSession), nullptr);
    EXPECT_EQ(hnxDouble().powerMode, -1);
    EXPECT_TRUE(test::capturedLog().empty());
}

// The double's setter accepts any type and returns 0, so this failure has to come from the
// adapter's own mapping. The recorded type stays -1, and the net created before that point must
// still be destroyed.
TEST_F(HnxAdapterTest, UnknownDeviceCodeFailsCreation) {
    for (int32_t device : {5, -1}) {
        test::clearLog();
        EXPECT_EQ(create(device), nullptr);
        EXPECT_TRUE(aiskinError("Fail to hnxNetSetInferenceType!")) << device;
        EXPECT_EQ(hnxDouble().inferenceType, -1);
        expectNothingLeft();
    }
}

struct CreateFailure {
    HnxStep step;
    // Counts from 1, and only calls of the chosen step count.
    int call;
    const char *message;
};

// Test names show the message, not the record's bytes.
void PrintTo(const CreateFailure &c, std::ostream *os) { *os << c.message; }

class CreateModelFailure : public HnxAdapterTest,
                           public ::testing::WithParamInterface<CreateFailure> {};

TEST_P(CreateModelFailure, LogsAndFreesEverything) {
    hnxDouble().failStep = GetParam().step;
    hnxDouble().failCall = GetParam().call;
    EXPECT_EQ(create(0), nullptr);
    EXPECT_TRUE(aiskinError(GetParam().message));
    EXPECT_EQ(test::capturedLog().size(), 1u);
    expectNothingLeft();
}

// Rows follow the order of creation. The input tensor is requested twice, before and after warmup,
// so its second failure is a row of its own. Tensor creation and upload also run twice, first for
// the input and then for the output, and their messages differ by side.
INSTANTIATE_TEST_SUITE_P(
    Steps, CreateModelFailure,
    ::testing::Values(CreateFailure{HnxStep::kNetCreate, 1, "Fail to hnxNetCreate!"},
                      CreateFailure{HnxStep::kLoadModel, 1, "Fail to hnxNetLoadModelFromPath!"},
                      CreateFailure{HnxStep::kCreateSession, 1, "Fail to hnxNetCreateSession!"},
                      CreateFailure{HnxStep::kInputTensor, 1, "Fail to hnxSessionGetInputTensorByIndex!"},
                      CreateFailure{HnxStep::kWarmup, 1, "Fail to hnxSessionWarmup!"},
                      CreateFailure{HnxStep::kInputTensor, 2, "Fail to hnxSessionGetInputTensorByIndex!"},
                      CreateFailure{HnxStep::kTensorCreate, 1, "Fail to input hnxTensorCreate!"},
                      CreateFailure{HnxStep::kUpload, 1, "hnxTensorUpload error\n"},
                      CreateFailure{HnxStep::kOutputTensor, 1, "Fail to hnxSessionGetOutputTensorByIndex!"},
                      CreateFailure{HnxStep::kTensorCreate, 2, "Fail to output hnxTensorCreate!"},
                      CreateFailure{HnxStep::kUpload, 2, "Fail to hnxTensorUpload!\n"}));

// Both a null slot address and a slot holding null count as success, and neither reaches the
// runtime's cooldown.
TEST_F(HnxAdapterTest, ReleaseOfAnEmptySlotDoesNothing) {
    EXPECT_EQ(releaseModel(nullptr), 0);
    ModelHandle *none = nullptr;
    EXPECT_EQ(releaseModel(&none), 0);
    EXPECT_EQ(hnxDouble().cooldowns, 0);
}

TEST_F(HnxAdapterTest, ForwardComparesElementCountsOnly) {
    // A planar 1 × 3 × n × n input holds n·n·3 elements and passes.
    hnxDouble().inputDims = {1, 3, 8, 8};
    hnxDouble().outputDims = {1, 8, 8, 3};
    mModel = create(0);
    ASSERT_NE(mModel, nullptr);
    std::vector<uint8_t> bgr(8 * 8 * 3, 9);
    EXPECT_EQ(forwardModel(mModel, bgr.data(), nullptr, 8, 8, 3, 0), 0);
    // 8 × 7 × 3 is 168 elements against the tensor's 192, so the call is refused before the run;
    // the run count of 1 below belongs to the first call.
    EXPECT_EQ(forwardModel(mModel, bgr.data(), nullptr, 8, 7, 3, 0), -1);
    EXPECT_TRUE(aiskinError("hnxForwardProc input image shape error\n"));
    EXPECT_EQ(hnxDouble().runs, 1);
}

// The output holds 4 × 4 × 4 = 64 elements where the image needs 48. The check comes before the
// run, so a mismatch never costs an inference.
TEST_F(HnxAdapterTest, ForwardRefusesAnOutputOfAnotherSize) {
    hnxDouble().outputDims = {1, 4, 4, 4};
    mModel = create(0);
    ASSERT_NE(mModel, nullptr);
    std::vector<uint8_t> bgr(4 * 4 * 3);
    EXPECT_EQ(forwardModel(mModel, bgr.data(), nullptr, 4, 4, 3, 0), -1);
    EXPECT_TRUE(aiskinError("hnxForwardProc output tensor shape error\n"));
    EXPECT_EQ(hnxDouble().runs, 0);
}

TEST_F(HnxAdapterTest, ForwardReportsRuntimeFailures) {
    struct Case {
        HnxStep step;
        int32_t device;
        const char *message;
    };
    // Download failure is tried with device 4 only, because the byte devices never download.
    for (Case c : {Case{HnxStep::kRun, 0, "hnxSessionRun error\n"},
                   Case{HnxStep::kRun, 4, "hnxSessionRun error\n"},
                   Case{HnxStep::kDownload, 4, "hnxTensorDownload error\n"}}) {
        test::resetHnxDouble();
        test::clearLog();
        ModelHandle *model = create(c.device);
        ASSERT_NE(model, nullptr);
        hnxDouble().failStep = c.step;
        std::vector<uint8_t> bgr(48);
        std::vector<float> staging(48);
        EXPECT_EQ(forwardModel(model, bgr.data(), staging.data(), 4, 4, 3, c.device), -1);
        EXPECT_TRUE(aiskinError(c.message)) << c.message << " device " << c.device;
        releaseModel(&model);
    }
}

// With a byte host tensor the double's run already writes the result into the bound buffer, so the
// output is there without a download. Float output stays in the session tensor until it is
// fetched.
TEST_F(HnxAdapterTest, DownloadOnlyForTheFloatDevice) {
    for (int32_t device : {0, 4}) {
        test::resetHnxDouble();
        ModelHandle *model = create(device);
        ASSERT_NE(model, nullptr);
        std::vector<uint8_t> bgr(48);
        std::vector<float> staging(48);
        EXPECT_EQ(forwardModel(model, bgr.data(), staging.data(), 4, 4, 3, device), 0);
        EXPECT_EQ(hnxDouble().downloads, device == 4 ? 1 : 0);
        releaseModel(&model);
    }
}

// n = 5 gives 75 elements: four groups of 16 and a remainder of 11.
std::vector<uint8_t> rampInput() {
    std::vector<uint8_t> bgr(5 * 5 * 3);
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<uint8_t>(i * 37 % 256);
    // Puts both ends of the byte range and the value 128 into the first group of 16, and 127 into
    // the remainder (elements 64 to 74), so the grouped and the leftover elements both meet values
    // near a zero point of 128.
    bgr[0] = 0;
    bgr[1] = 255;
    bgr[2] = 128;
    bgr[70] = 127;
    return bgr;
}

struct Dequantization {
    const char *name;
    float scale;
    int32_t zeroPoint;
    // Gives the pixel for tensor byte q. A plain function pointer, so the lambdas in the table
    // cannot capture anything.
    int (*expected)(int q);
};

void PrintTo(const Dequantization &d, std::ostream *os) { *os << d.name; }

class QuantizedFetch : public HnxAdapterTest,
                       public ::testing::WithParamInterface<Dequantization> {};

TEST_P(QuantizedFetch, TurnsTensorBytesIntoPixels) {
    useSide(5);
    hnxDouble().scale = GetParam().scale;
    hnxDouble().zeroPoint = GetParam().zeroPoint;
    mModel = create(0);
    ASSERT_NE(mModel, nullptr);
    std::vector<uint8_t> bgr = rampInput(), out(bgr.size());
    ASSERT_EQ(forwardModel(mModel, bgr.data(), nullptr, 5, 5, 3, 0), 0);
    ASSERT_EQ(fetchQuantizedOutput(mModel, out.data()), 0);
    for (size_t i = 0; i < bgr.size(); ++i) {
        EXPECT_EQ(out[i], GetParam().expected(bgr[i])) << "element " << i << " q " << int(bgr[i]);
    }
}

// Scales are written over 255 because the output is scale × 255 × (q - zeroPoint), cut to 0..255.
// "Double" turns 200 into 400 and saturates at 255; "Half" turns 255 into 127, as the fraction is
// dropped and not rounded.
INSTANTIATE_TEST_SUITE_P(
    Scales, QuantizedFetch,
    ::testing::Values(
        Dequantization{"Unit", 1.0f / 255.0f, 0, [](int q) { return q; }},
        Dequantization{"ZeroPoint128", 1.0f / 255.0f, 128, [](int q) { return q > 128 ? q - 128 : 0; }},
        Dequantization{"Double", 2.0f / 255.0f, 0, [](int q) { return q * 2 > 255 ? 255 : q * 2; }},
        Dequantization{"Half", 0.5f / 255.0f, 0, [](int q) { return q / 2; }}),
    [](const auto &info) { return std::string(info.param.name); });

// Every tensor byte 0..255 (i * 37 mod 256 over 300 elements: 18 groups of 16 and 12 more),
// against the fixed-point formula clamp(floor(M * 4 * (q - zeroPoint) / 32768), 0, 255) with
// M = trunc(scale * 255 * 8192 + 0.5), for scales and zero points that round, saturate and
// shift both ways.
TEST_F(HnxAdapterTest, QuantizedFetchMatchesTheFixedPointFormulaForEveryByte) {
    struct Case {
        float scale;
        int32_t zeroPoint;
    };
    // In the fourth case M is 5734, so q = 0 gives 5734 × 4 × 20 / 32768 = 13.999, which must come
    // out as 13. With zero point 255 no difference is positive, and all pixels are 0.
    for (const Case c : {Case{1.0f / 255.0f, 0}, Case{0.0156f, 3}, Case{1.3f / 255.0f, 200},
                         Case{0.7f / 255.0f, -20}, Case{0.9f / 255.0f, 255}, Case{0.3f / 255.0f, 37}}) {
        test::resetHnxDouble();
        useSide(10);
        hnxDouble().scale = c.scale;
        hnxDouble().zeroPoint = c.zeroPoint;
        ModelHandle *model = create(0);
        ASSERT_NE(model, nullptr);
        std::vector<uint8_t> bgr(300), out(300);
        // 37 is odd, so the first 256 elements run through all byte values once; the last 44
        // repeat the start.
        for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<uint8_t>(i * 37 % 256);
        ASSERT_EQ(forwardModel(model, bgr.data(), nullptr, 10, 10, 3, 0), 0);
        ASSERT_EQ(fetchQuantizedOutput(model, out.data()), 0);
        const auto m = static_cast<int64_t>(static_cast<int32_t>(c.scale * 255.0f * 8192.0f + 0.5f));
        for (size_t i = 0; i < bgr.size(); ++i) {
            const int64_t numerator = m * 4 * (bgr[i] - c.zeroPoint);
            // C++ division cuts toward zero, so negative numerators are rounded down by hand:
            // -42600 becomes -2, not -1. The clamp then turns both into 0.
            const int64_t floorDiv = numerator >= 0 ? numerator / 32768 : -((-numerator + 32767) / 32768);
            ASSERT_EQ(out[i], std::clamp<int64_t>(floorDiv, 0, 255))
                << "scale " << c.scale << " zero point " << c.zeroPoint << " q " << int(bgr[i]);
        }
        releaseModel(&model);
    }
}

// The log shows the zero point as the amount to add, so 128 appears as -128. No forward call is
// needed, since the host output buffer exists from creation on.
TEST_F(HnxAdapterTest, QuantizedFetchLogsScaleAndNegatedZeroPoint) {
    hnxDouble().zeroPoint = 128;
    mModel = create(0);
    ASSERT_NE(mModel, nullptr);
    std::vector<uint8_t> out(48);
    ASSERT_EQ(fetchQuantizedOutput(mModel, out.data()), 0);
    char line[128];
    snprintf(line, sizeof(line), "scale = %f, zeps = %d, dataAddr = %p\n", 1.0f / 255.0f, -128,
             hnxTensorGetHostBuffer(mModel->hostOutput));
    EXPECT_TRUE(aiskinError(line));
}

// The 0xAB fill would show even a partial write: both values must be read before the first pixel
// is stored.
TEST_F(HnxAdapterTest, UnreadableScaleOrZeroPointLeavesOutputAlone) {
    for (HnxStep step : {HnxStep::kZeroPoint, HnxStep::kScale}) {
        test::resetHnxDouble();
        hnxDouble().failStep = step;
        ModelHandle *model = create(0);
        ASSERT_NE(model, nullptr);
        std::vector<uint8_t> out(48, 0xAB);
        EXPECT_EQ(fetchQuantizedOutput(model, out.data()), -1);
        EXPECT_EQ(out, std::vector<uint8_t>(48, 0xAB));
        releaseModel(&model);
    }
}

TEST_F(HnxAdapterTest, FloatPathRoundsAndClamps) {
    // Eight values repeat over the 48 elements. 0.5 gives 127.5 and rounds up to 128, 0.998 gives
    // 254.49 and rounds down to 254, values outside 0..1 are clamped, and NaN becomes 0.
    hnxDouble().pattern = {-0.2f, 0.5f, 1.2f, 0.0f, 1.0f, 0.2f, NAN, 0.998f};
    mModel = create(4);
    ASSERT_NE(mModel, nullptr);
    std::vector<uint8_t> bgr(48), out(48);
    std::vector<float> staging(48);
    ASSERT_EQ(forwardModel(mModel, bgr.data(), staging.data(), 4, 4, 3, 4), 0);
    EXPECT_EQ(fetchFloatOutput(mModel, out.data()), 0);
    const uint8_t expected[] = {0, 128, 255, 0, 255, 51, 0, 254};
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], expected[i % 8]) << i;
}

// The double hands the floats back unchanged, so dividing by 255 on the way in and multiplying
// with rounding on the way out must restore each byte exactly, also in the 11 elements after the
// last full group.
TEST_F(HnxAdapterTest, FloatPathFeedsBytesOver255) {
    useSide(5);
    mModel = create(4);
    ASSERT_NE(mModel, nullptr);
    std::vector<uint8_t> bgr = rampInput(), out(bgr.size());
    std::vector<float> staging(bgr.size());
    ASSERT_EQ(forwardModel(mModel, bgr.data(), staging.data(), 5, 5, 3, 4), 0);
    EXPECT_FLOAT_EQ(staging[1], 1.0f);
    EXPECT_FLOAT_EQ(staging[2], 128.0f / 255.0f);
    ASSERT_EQ(fetchFloatOutput(mModel, out.data()), 0);
    EXPECT_EQ(out, bgr);
}

}  // namespace
}  // namespace zelto
