/*
 * Checks how the JSON model configuration is read into the entries of an AISkinModelConfig, and
 * how the runtime's version text is split, read and judged. The parsing tests write a
 * RondoConfig.json into a temporary directory of their own, run the parser on it and compare the
 * return value, the entries and the captured log. The log and its level are shared between tests,
 * so the fixture clears the log before each test and sets the level to 0 after it. The version
 * check gets its text from the runtime double, which can also answer null.
 */
#include "aiskin/model_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/log.h"
#include "hnx_double.h"
#include "support/log_capture.h"

namespace zelto {
namespace {

using test::logContains;

// The expected messages are compared with what the parser logs, so spelling and the closing line
// break have to stay as they are.
const std::string kFormat = "JsonConfig File's format is not correct!\n";
const std::string kFileFormat = "FaceBeautyPreviewAISkinConfig.json file format is not correct!\n";
const std::string kDevice = "FaceBeautyPreviewAISkinConfig.json file is invalide, device is error!\n";

// A member without the outer braces, to be joined to header(). node_info holds three pairs: the
// input and output node names, then two pairs whose second item is the value. The first value is
// divided by 1e9 when read, so 2500000000, too large for an int32_t, arrives as 2.5; the second
// stays 42.
const std::string kModel01 =
    R"("model01": {"model_name": "a.onnx", "powerlevel": 7,
       "node_info": [["in", "out"], ["x", 2500000000], ["y", 42]]})";
// Has no powerlevel on purpose: the key is optional, and the entry then shows 0.
const std::string kModel02 =
    R"("model02": {"model_name": "b.onnx", "node_info": [["i2", "o2"], ["x", 1], ["y", 2]]})";

// The device is pasted in as raw JSON text, so a test can pass any value, such as -1. The caller
// adds the braces around the whole.
std::string header(const std::string &device) {
    return R"("version": "1.0.3", "release data": "2024", "device": )" + device;
}

class ModelConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/aiskin_config_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDir = pattern;
        test::clearLog();
    }
    void TearDown() override {
        // The file goes first because rmdir removes only an empty directory. In tests that wrote
        // no file, this call just fails and is ignored.
        std::remove(configPath().c_str());
        rmdir(mDir.c_str());
        setLogLevel(0);
    }
    std::string configPath() const { return mDir + "/RondoConfig.json"; }
    int32_t parse(const std::string &text) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the parser opens it.
        std::ofstream(configPath(), std::ios::binary) << text;
        return parseAISkinModelJsonConfig(mDir.c_str(), &mConfig);
    }
    // Progress lines such as "read jsonfile" are logged with the same priority and tag as the
    // failures, so this finds both kinds.
    bool aiskinError(const std::string &text) const { return logContains(6, AISKIN_TAG, text); }

    std::string mDir;
    AISkinModelConfig mConfig;
};

TEST_F(ModelConfigTest, FullFileFillsBothEntries) {
    ASSERT_EQ(parse("{" + header("3") + ", " + kModel01 + ", " + kModel02 + "}"), 0);
    const ModelEntry &e0 = mConfig.entries[0];
    EXPECT_EQ(e0.modelPath, mDir + "/a.onnx");
    EXPECT_EQ(e0.inputNodeName, "in");
    EXPECT_EQ(e0.outputNodeName, "out");
    // The file has a single device at its top level, and both entries receive it.
    EXPECT_EQ(e0.device, 3);
    EXPECT_EQ(e0.powerlevel, 7);
    EXPECT_FLOAT_EQ(e0.nodeInfo1Value, 2.5f);
    EXPECT_EQ(e0.nodeInfo2Value, 42);
    const ModelEntry &e1 = mConfig.entries[1];
    EXPECT_EQ(e1.modelPath, mDir + "/b.onnx");
    EXPECT_EQ(e1.inputNodeName, "i2");
    EXPECT_EQ(e1.device, 3);
    EXPECT_EQ(e1.powerlevel, 0);
    EXPECT_TRUE(aiskinError("read jsonfile " + configPath() + " \n"));
    EXPECT_TRUE(aiskinError("read modelFile " + mDir + "/a.onnx \n"));
    EXPECT_TRUE(aiskinError("read modelFile " + mDir + "/b.onnx \n"));
}

struct BadFileCase {
    const char *name;
    std::string text;
    std::string message;  // empty: no message after "read jsonfile"
};

// Without this, GoogleTest would print a failing parameter as raw bytes instead of the case's
// name.
void PrintTo(const BadFileCase &c, std::ostream *os) { *os << c.name; }

class ModelConfigFailure : public ModelConfigTest,
                           public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(ModelConfigFailure, ReturnsMinusOneWithItsMessage) {
    const BadFileCase &c = GetParam();
    EXPECT_EQ(parse(c.text), -1);
    std::vector<test::LogLine> log = test::capturedLog();
    ASSERT_FALSE(log.empty());
    // The path is logged before the content is judged, so this line comes first even for an empty
    // file. That file then fails without a message of its own, which is why the log must hold
    // exactly one line.
    EXPECT_EQ(log.front().text, "read jsonfile " + configPath() + " \n");
    if (c.message.empty()) {
        EXPECT_EQ(log.size(), 1u);
    } else {
        EXPECT_TRUE(aiskinError(c.message)) << log.back().text;
    }
}

// The message depends on the key: a missing or non-string version gives kFormat, missing release
// data or device gives kFileFormat, and a device of 5 or -1 gives kDevice. Faults inside a model
// object give kFormat. The closing lambda turns each case's name into the test's name, so names
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, ModelConfigFailure,
    ::testing::Values(
        BadFileCase{"Empty", "", ""},
        BadFileCase{"NotJson", "{\"version\": ", kFileFormat},
        BadFileCase{"NoVersion", "{\"release data\": 1, \"device\": 0}", kFormat},
        BadFileCase{"NumericVersion", "{\"version\": 1, \"release data\": 1, \"device\": 0}", kFormat},
        BadFileCase{"NoReleaseData", "{\"version\": \"1\", \"device\": 0}", kFileFormat},
        BadFileCase{"NoDevice", "{\"version\": \"1\", \"release data\": 1}", kFileFormat},
        BadFileCase{"DeviceFive", "{" + header("5") + "}", kDevice},
        BadFileCase{"DeviceMinusOne", "{" + header("-1") + "}", kDevice},
        BadFileCase{"NoModelName", "{" + header("0") + R"(, "model01": {"node_info": []}})", kFormat},
        BadFileCase{"NoNodeInfo", "{" + header("0") + R"(, "model01": {"model_name": "a"}})", kFormat},
        BadFileCase{"NodeNameNotString", "{" + header("0") +
            R"(, "model01": {"model_name": "a", "node_info": [["in", 3], ["x", 1], ["y", 2]]}})", kFormat}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ModelConfigTest, NeitherModelParsesAndLeavesPathsEmpty) {
    EXPECT_EQ(parse("{" + header("2") + "}"), 0);
    // Both model objects are optional. The device is still stored in each entry, so an empty
    // modelPath is what shows that a model is absent.
    for (const ModelEntry &entry : mConfig.entries) {
        EXPECT_TRUE(entry.modelPath.empty());
        EXPECT_EQ(entry.device, 2);
    }
}

TEST_F(ModelConfigTest, BadDeviceLeavesEntriesAtZero) {
    mConfig.entries[0].device = 0;
    // The device is judged before it is stored and before the models are read: 5 reaches neither
    // entry, and the valid model01 behind it is not read.
    EXPECT_EQ(parse("{" + header("5") + ", " + kModel01 + "}"), -1);
    EXPECT_EQ(mConfig.entries[0].device, 0);
    EXPECT_EQ(mConfig.entries[1].device, 0);
    EXPECT_TRUE(mConfig.entries[0].modelPath.empty());
}

// Entries are filled while reading and not rolled back, so after -1 the config may hold a path and
// an input name from a model that failed.
TEST_F(ModelConfigTest, TwoItemNodeInfoFailsAndKeepsWhatWasRead) {
    EXPECT_EQ(parse("{" + header("1") +
                    R"(, "model01": {"model_name": "a.onnx", "node_info": [["in", "out"], ["x", 1]]}})"),
              -1);
    EXPECT_TRUE(aiskinError(kFormat));
    EXPECT_EQ(mConfig.entries[0].modelPath, mDir + "/a.onnx");
    EXPECT_EQ(mConfig.entries[0].inputNodeName, "in");
}

TEST_F(ModelConfigTest, KeysIgnoreLetterCase) {
    EXPECT_EQ(parse(R"({"VERSION": "1", "Release Data": 0, "Device": 1,
                        "Model01": {"Model_Name": "m.onnx", "NODE_INFO": [["a", "b"], ["x", 0], ["y", 0]]}})"),
              0);
    EXPECT_EQ(mConfig.entries[0].modelPath, mDir + "/m.onnx");
    EXPECT_EQ(mConfig.entries[0].device, 1);
}

// model02 is valid here, yet its path stays empty because the parser stops at the first model that
// fails.
TEST_F(ModelConfigTest, FailedModel01SkipsModel02) {
    EXPECT_EQ(parse("{" + header("0") + R"(, "model01": {"model_name": 3}, )" + kModel02 + "}"), -1);
    EXPECT_TRUE(mConfig.entries[1].modelPath.empty());
}

// The path of model02 is stored before its missing node_info is noticed, and model01 stays filled
// although the call as a whole returns -1.
TEST_F(ModelConfigTest, FailedModel02IsTheResult) {
    EXPECT_EQ(parse("{" + header("0") + ", " + kModel01 + R"(, "model02": {"model_name": "b"}})"), -1);
    EXPECT_EQ(mConfig.entries[0].modelPath, mDir + "/a.onnx");
    EXPECT_EQ(mConfig.entries[1].modelPath, mDir + "/b");
}

TEST_F(ModelConfigTest, ModelObjectIsPrintedOnlyAtInfoLevel) {
    const std::string text = "{" + header("0") + ", " + kModel01 + "}";
    parse(text);
    // Makes sure that the loop below has lines to look at; over an empty log it would pass without
    // checking anything.
    EXPECT_TRUE(test::capturedLog().size() > 0);
    for (const test::LogLine &line : test::capturedLog()) EXPECT_NE(line.tag, GLM_TAG);
    test::clearLog();
    setLogLevel(3);
    parse(text);
    bool printed = false;
    for (const test::LogLine &line : test::capturedLog()) {
        // The tab after the colon comes from the JSON printer, since the input has a space there.
        // The match therefore proves that the parsed object was printed, not the file's raw text.
        printed |= line.tag == GLM_TAG && line.priority == 4 &&
                   line.text.find("\"model_name\":\t\"a.onnx\"") != std::string::npos;
    }
    EXPECT_TRUE(printed);
}

TEST_F(ModelConfigTest, MissingFileAndMissingDirectory) {
    EXPECT_EQ(parseAISkinModelJsonConfig(mDir.c_str(), &mConfig), -1);
    EXPECT_TRUE(aiskinError("AISkinModel Config File " + configPath() + " is not exist!\n"));
    test::clearLog();
    // A null directory is refused before a path is built, so unlike the missing file it leaves no
    // log line.
    EXPECT_EQ(parseAISkinModelJsonConfig(nullptr, &mConfig), -1);
    EXPECT_TRUE(test::capturedLog().empty());
}

// A directory of 238 characters gives a 255-character path, the most the 256-byte buffer
// holds; one more character must be refused before any file is opened.
TEST_F(ModelConfigTest, ConfigPathMustFitItsBuffer) {
    struct Case {
        size_t length;
        bool read;
    };
    // "/RondoConfig.json" adds 17 characters: 238 gives 255 and fits, 239 gives 256 and does not.
    // None of these directories exists, so the result is -1 each time and only the log tells a
    // path that was tried from one that was refused.
    for (Case c : {Case{238, true}, Case{239, false}, Case{250, false}}) {
        test::clearLog();
        std::string dir = "/tmp/" + std::string(c.length - 5, 'd');
        std::string path = dir + "/RondoConfig.json";
        EXPECT_EQ(parseAISkinModelJsonConfig(dir.c_str(), &mConfig), -1) << c.length;
        EXPECT_EQ(logContains(6, AISKIN_TAG, "read jsonfile " + path + " \n"), c.read) << c.length;
        EXPECT_EQ(logContains(6, AISKIN_TAG, "AISkinModel Config path " + path +
                                                 " is longer than 255 characters!\n"),
                  !c.read)
            << c.length;
    }
}

TEST(RuntimeVersion, AtLeast1_0_10Passes) {
    struct Case {
        const char *version;
        bool passes;
    };
    // Parts are compared as numbers from the left. 1.0.9 fails although it sorts after 1.0.10 as
    // text, and 0.9.99 fails on its first part whatever follows. 2.0 passes with only two parts
    // because 2 already decides, while 1.0 is equal so far and lacks the third part.
    const Case cases[] = {{"1.0.10", true}, {"1.0.12", true}, {"1.1.0", true}, {"2.0", true},
                          {"1.0.9", false}, {"0.9.99", false}, {"1", false},   {"1.0", false},
                          {nullptr, false}};
    for (const Case &c : cases) {
        // The reset has to come before the version is set, as it puts the double back to its
        // default version.
        test::resetHnxDouble();
        test::hnxDouble().version = c.version;
        EXPECT_EQ(checkRuntimeVersion(), c.passes) << (c.version ? c.version : "none");
    }
}

// Leading spaces and a sign are accepted, and reading stops at the first character that is not a
// digit. Text without a leading number gives 0, so the result alone does not tell "abc" from "0".
TEST(VersionText, LeadingNumber) {
    const std::pair<const char *, int32_t> cases[] = {
        {"1.0.10", 1}, {"12", 12}, {" -3.2", -3}, {"+7abc.1", 7}, {"abc", 0}, {"", 0}, {".5", 0}};
    for (const auto &[text, value] : cases) EXPECT_EQ(leadingNumber(text), value) << text;
}

// Empty parts are kept, so n separators always give n + 1 parts: "a..b." has three dots and gives
// four parts, the last one empty. Empty text gives one empty part, not an empty list.
TEST(VersionText, SplitString) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(splitString("1.0.10", '.'), (Parts{"1", "0", "10"}));
    EXPECT_EQ(splitString("", '.'), (Parts{""}));
    EXPECT_EQ(splitString("a..b.", '.'), (Parts{"a", "", "b", ""}));
    EXPECT_EQ(splitString("none", '.'), (Parts{"none"}));
}

}  // namespace
}  // namespace zelto
