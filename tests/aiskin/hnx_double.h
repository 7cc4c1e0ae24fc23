// Test double of the inference runtime libhnx. Linked into a test program, its hnx* functions
// take the place of the shared library's. The network is an identity (output element i is
// input element i) or a repeated pattern of raw output values; any step can be made to fail.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zelto::test {

enum class HnxStep {
    kNone, kNetCreate, kLoadModel, kCreateSession, kInputTensor, kWarmup, kTensorCreate,
    kUpload, kOutputTensor, kRun, kDownload, kZeroPoint, kScale
};

struct HnxDouble {
    // Behaviour.
    const char *version = "1.0.10";
    std::array<uint32_t, 4> inputDims{1, 4, 4, 3};  // batch, height, width, channel
    std::array<uint32_t, 4> outputDims{1, 4, 4, 3};
    float scale = 1.0f / 255.0f;
    int32_t zeroPoint = 0;
    // Input and output dimensions of the first, second, ... session created (the last entry
    // for any later one); empty: inputDims and outputDims for every session.
    std::vector<std::array<uint32_t, 4>> sessionDims;
    std::vector<float> pattern;  // empty: identity network
    HnxStep failStep = HnxStep::kNone;
    int failCall = 1;  // the failStep call (counted from 1) that fails

    // What the runtime was given.
    int32_t allocateOutput = -1, powerMode = -1, frequencyHint = -1, inferenceType = -1,
            threads = -1;
    std::string modelPath, sessionName;
    std::vector<std::array<int32_t, 7>> tensorCreates;
    int runs = 0, downloads = 0, cooldowns = 0, sessionsCreated = 0;
    std::vector<uint32_t> runWidths;              // input width of every run
    std::vector<std::vector<uint8_t>> runInputs;  // input bytes of every run on a byte tensor
    int liveNets = 0, liveSessions = 0, liveHostTensors = 0;
};

// The double's state; reset before every test.
HnxDouble &hnxDouble();
void resetHnxDouble();

}  // namespace zelto::test
