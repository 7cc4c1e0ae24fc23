// The engine's init and release: the runtime check, the two models in order, the buffers,
// the messages, and the states that follow.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"

namespace zelto::test {
namespace {

// The two paths stand in load order: the failure cases below expect model[0] to name the first and
// model[1] the second.
const std::string kModel01 = std::string(kModelDir) + "/skin_smooth_256.onnx";
const std::string kModel02 = std::string(kModelDir) + "/skin_smooth_192.onnx";

using AISkinInit = EngineTest;

TEST_F(AISkinInit, LoadsBothModelsAndReportsSuccess)
{
    EXPECT_EQ(initEngine(320, 240), 0);
    EXPECT_TRUE(engine.isInited());
    EXPECT_EQ(hnxDouble().liveNets, 2);
    EXPECT_EQ(hnxDouble().sessionName, "zelto_aiskin_sess256");
    EXPECT_EQ(hnxDouble().frequencyHint, 50);
    // After both loads the double holds the second model's path, which pins the order: the 192
    // model comes after the 256 one.
    EXPECT_EQ(hnxDouble().modelPath, kModel02);
    EXPECT_TRUE(logContains(kLogError, AISKIN_TAG,
                            "modelName " + kModel01 + ", inputNodeName input, outputNodeName output, device 0, "
                            "powerlevel 50 \n"));
    // Both models log the same text, so a count of 2 means that each was created once.
    EXPECT_EQ(logCount("Create Model256Handle OK\n"), 2);
    EXPECT_TRUE(logContains(kLogInfo, GLM_TAG, "create image width = 320, height = 240s, stride = 320, format = 18"));
    EXPECT_TRUE(logContains(kLogError, GLM_TAG, "aiskin soften init success"));
}

TEST_F(AISkinInit, RuntimeVersionGate)
{
    // The cases sit on both sides of 1.0.10. The pair 1.0.9 and 1.0.10 needs the parts compared as
    // numbers: compared as text, "1.0.9" would rank above "1.0.10" and be accepted.
    const std::pair<const char *, bool> cases[] = {
        {"1.0.10", true}, {"1.0.11", true}, {"1.1.0", true}, {"2.0.0", true}, {"1.0.9", false}, {"0.9.99", false}};
    for (auto [version, accepted] : cases) {
        resetDoubleForEngine();
        hnxDouble().version = version;
        clearLog();
        // A refused version still returns 0, so only isInited() tells the two outcomes apart.
        EXPECT_EQ(initEngine(128, 128), 0) << version;
        EXPECT_EQ(engine.isInited(), accepted) << version;
        const std::string message = std::string("AISkin Required minimum HNX version is 1.0.10, and currently "
                                                "sysetm's HNX version is ") +
                                    version + ", Please update hnx library to new version!\n";
        EXPECT_EQ(logContains(kLogError, AISKIN_TAG, message), !accepted) << version;
        EXPECT_EQ(hnxDouble().liveNets, accepted ? 2 : 0) << version;
        // All rounds share the fixture's engine, so each must release it before the next resets
        // the double and inits again.
        engine.release();
    }
}

TEST_F(AISkinInit, ModelFailureStopsInitAndLaterModels)
{
    struct Case {
        int failingNet;
        std::string path;
        // Nets still alive after the failed init: none when the first creation fails, one when the
        // second does, because the first model stays loaded until release().
        int liveNets;
    } cases[] = {{1, kModel01, 0}, {2, kModel02, 1}};
    for (const Case &c : cases) {
        resetDoubleForEngine();
        hnxDouble().failStep = HnxStep::kNetCreate;
        hnxDouble().failCall = c.failingNet;
        clearLog();
        EXPECT_EQ(initEngine(128, 128), 0);
        EXPECT_FALSE(engine.isInited());
        // failingNet counts from 1 and the message's index from 0, so failing net 2 is reported as
        // model[1].
        const std::string message = "AISkin Init OutOfMemory or \t\t\tSome NPU-related errors for model[" +
                                    std::to_string(c.failingNet - 1) + "] or Model file not found [" + c.path + "]!\n";
        EXPECT_TRUE(logContains(kLogError, AISKIN_TAG, message)) << c.failingNet;
        // A first model that failed leaves the second untried.
        EXPECT_EQ(logCount("Create Model256Handle OK\n"), c.failingNet - 1);
        EXPECT_EQ(hnxDouble().liveNets, c.liveNets);
        Frame frame(128, 128);
        const FaceRect face = rect(0, 0, 64, 64);
        const int32_t code = 0;
        // Frame, face and code are all supplied, so the 6 comes from the state the failed init
        // left, as the log line checked next confirms.
        EXPECT_EQ(engine.retouchFaces(frame.image(), &face, &code, 1, 50, 0), 6);
        EXPECT_TRUE(logContains(kLogError, GLM_TAG, "Invalid param, checkmIsInited != falsefailed"));
        engine.release();
        // release() must free the surviving first net even though the engine never became inited.
        EXPECT_EQ(hnxDouble().liveNets, 0);
    }
}

// The engine keeps the faces' rows, not whole frames: a frame of 40000 x 60000, one copy of
// which would take 3.6 GB, still initialises.
TEST_F(AISkinInit, HoldsNoFrameSizedBuffer)
{
    EXPECT_EQ(initEngine(40000, 60000), 0);
    EXPECT_TRUE(engine.isInited());
    EXPECT_FALSE(logContains(kLogError, GLM_TAG, "imgae data malloc failed, out of memory"));
}

TEST_F(AISkinInit, WithoutPoolNothingIsLoaded)
{
    // Unlike a refused version or a failed model, which return 0, this failure shows in the return
    // code.
    EXPECT_EQ(engine.init(FrameSetup{128, 128, 128, kZEImageFormat_NV21, kModelDir}, &masks, nullptr, nullptr), 3);
    EXPECT_FALSE(engine.isInited());
    EXPECT_EQ(hnxDouble().liveNets, 0);
}

TEST_F(AISkinInit, ReleaseTwiceAndInitAgain)
{
    ASSERT_EQ(initEngine(128, 128), 0);
    engine.release();
    EXPECT_FALSE(engine.isInited());
    EXPECT_EQ(hnxDouble().liveNets, 0);
    EXPECT_EQ(hnxDouble().liveHostTensors, 0);
    // Emptied here so that the count below covers the second release alone.
    clearLog();
    engine.release();
    // A repeated release is harmless but not silent: it logs this message seven times.
    EXPECT_EQ(logCount("image is nullptr"), 7);
    ASSERT_EQ(initEngine(128, 128), 0);
    EXPECT_TRUE(engine.isInited());
    EXPECT_EQ(hnxDouble().liveNets, 2);
}

}  // namespace
}  // namespace zelto::test
