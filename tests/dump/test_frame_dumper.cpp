// Picture dumps: switches, file names, byte counts, append mode, time text and errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "core/log.h"
#include "dump/frame_dumper.h"
#include "support/log_capture.h"

using namespace zelto;
using namespace zelto::test;
namespace fs = std::filesystem;

namespace {

// 9 March 2026 08:07:06 UTC.
constexpr std::time_t kMarch9 = 1773043626;

// Gives each test an empty directory of its own, with dumping switched on, append mode off and an
// empty log. A test that needs other switches changes the environment before it calls init,
// because that is where the dumper reads them.
class Dump : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array, and dir_
        // can be set only after the call.
        char pattern[] = "/tmp/zelto_dump_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("ZELTO_GLIMRA_DUMP_ENABLE", "1", 1);
        unsetenv("ZELTO_GLIMRA_DUMP_IS_VIDEO");
        setLogLevel(3);
        // Cleared last, so that messages left by an earlier test cannot satisfy or break this
        // one's log checks.
        clearLog();
    }
    void TearDown() override
    {
        // The environment and the log level belong to the whole process and would otherwise carry
        // over into later tests.
        unsetenv("ZELTO_GLIMRA_DUMP_ENABLE");
        unsetenv("ZELTO_GLIMRA_DUMP_IS_VIDEO");
        setLogLevel(0);
        fs::remove_all(dir_);
    }

    // Directory iteration has no defined order; sorting makes files()[0] and whole-list
    // comparisons repeatable.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // A file that cannot be opened reads as an empty vector, so a missing dump shows up as a
    // content mismatch.
    std::vector<uint8_t> contents(const std::string &name) const
    {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Bytes count up from first and wrap after 255, so pictures with different first values differ
    // in every byte.
    static std::vector<uint8_t> picture(size_t bytes, uint8_t first)
    {
        std::vector<uint8_t> pixels(bytes);
        std::iota(pixels.begin(), pixels.end(), first);
        return pixels;
    }
    // The lambda captures by value, since the dumper calls it after this function has returned.
    static FrameDumper::Clock fixedClock(std::time_t seconds, int ms)
    {
        return [=] { return FrameDumper::WallTime{seconds, ms}; };
    }

    std::string dir_;
};

// Checks two signs of an attempted dump: a log line for the missing directory, then a file in the
// real one. The switch is removed before either init.
TEST_F(Dump, SwitchOffOpensNothing)
{
    unsetenv("ZELTO_GLIMRA_DUMP_ENABLE");
    FrameDumper dumper;
    // A directory that does not exist: any attempt to open a file would be logged.
    dumper.init((dir_ + "/missing").c_str());
    EXPECT_FALSE(dumper.dumpEnabled());
    const std::vector<uint8_t> pixels = picture(200 * 280, 0);
    dumper.dump("orgMask", pixels.data(), 200, 280, 200, kZEImageFormat_GRAY);
    dumper.init(dir_.c_str());
    dumper.dump("orgMask", pixels.data(), 200, 280, 200, kZEImageFormat_GRAY);
    EXPECT_TRUE(files().empty());
    EXPECT_TRUE(capturedLog().empty());
}

// With no onFrame call yet, the frame number is 0 and the time text is empty, which leaves two
// underscores in a row in the file name.
TEST_F(Dump, MaskTemplateBeforeTheFirstFrame)
{
    FrameDumper dumper;
    dumper.init(dir_.c_str());
    EXPECT_TRUE(dumper.dumpEnabled());
    EXPECT_FALSE(dumper.dumpIsVideo());
    const std::vector<uint8_t> pixels = picture(200 * 280, 7);
    dumper.dump("orgMask", pixels.data(), 200, 280, 200, kZEImageFormat_GRAY);
    ASSERT_EQ(files(), std::vector<std::string>{"orgMask_0__200x280.gray"});
    EXPECT_EQ(contents("orgMask_0__200x280.gray").size(), 56000u);
    EXPECT_EQ(contents("orgMask_0__200x280.gray"), pixels);
}

// The width is 6 but the stride is 8: names carry the width, while byte counts follow the stride.
// BGR24 takes 3 * 8 * 4 = 96 bytes, grey 32, and NV12 and NV21 48 each.
TEST_F(Dump, ExtensionAndByteCountFollowTheFormat)
{
    struct { int32_t format; const char *file; size_t bytes; } cases[] = {
        {kZEImageFormat_BGR24, "p_3_2026030908070645_6x4.RGB24", 3 * 8 * 4},
        {kZEImageFormat_GRAY, "p_3_2026030908070645_6x4.gray", 8 * 4},
        {kZEImageFormat_NV12, "p_3_2026030908070645_6x4.nv12", 3 * 8 * 4 / 2},
        {kZEImageFormat_NV21, "p_3_2026030908070645_6x4.nv21", 3 * 8 * 4 / 2},
    };
    FrameDumper dumper;
    dumper.setClock(fixedClock(kMarch9, 45));
    dumper.init(dir_.c_str());
    dumper.onFrame(3);
    const std::vector<uint8_t> pixels = picture(3 * 8 * 4, 1);
    for (const auto &c : cases) {
        dumper.dump("p", pixels.data(), 6, 4, 8, c.format);
        const std::vector<uint8_t> written = contents(c.file);
        // All formats share one 96-byte picture, so the shorter ones must write exactly its
        // beginning.
        EXPECT_EQ(written, std::vector<uint8_t>(pixels.begin(), pixels.begin() + c.bytes)) << c.file;
    }
    EXPECT_EQ(files().size(), 4u);
    EXPECT_EQ(logCount("invalid image format"), 0);
}

TEST_F(Dump, UnknownFormatWritesNothing)
{
    FrameDumper dumper;
    dumper.init(dir_.c_str());
    const std::vector<uint8_t> pixels = picture(64, 0);
    for (const char *video : {"0", "1"}) {
        setenv("ZELTO_GLIMRA_DUMP_IS_VIDEO", video, 1);
        // init runs again in each round so that the changed switch takes effect, and the log is
        // cleared so that the second round needs a message of its own.
        dumper.init(dir_.c_str());
        clearLog();
        dumper.dump("p", pixels.data(), 4, 4, 4, kZEImageFormat_Packed24);
        EXPECT_TRUE(logContains(kLogError, "glimra", "invalid image format")) << video;
    }
    EXPECT_TRUE(files().empty());
}

// Without onFrame both dumps get the same name, so the file must hold the second picture's 16
// bytes alone, not 32.
TEST_F(Dump, PerFrameModeTruncatesAnExistingFile)
{
    FrameDumper dumper;
    dumper.init(dir_.c_str());
    const std::vector<uint8_t> first = picture(16, 0);
    const std::vector<uint8_t> second = picture(16, 100);
    dumper.dump("m", first.data(), 4, 4, 4, kZEImageFormat_GRAY);
    dumper.dump("m", second.data(), 4, 4, 4, kZEImageFormat_GRAY);
    ASSERT_EQ(files().size(), 1u);
    EXPECT_EQ(contents(files()[0]), second);
}

// The file name is fixed by the first dump of "face", at frame 5; frames 6 and 7 add their 36
// bytes each to it. Their pictures start at 200, 240 and 24 (280 wrapped to a byte), so a wrong
// order would show.
TEST_F(Dump, AppendModeKeepsTheFileOfTheFirstFrame)
{
    setenv("ZELTO_GLIMRA_DUMP_IS_VIDEO", "1", 1);
    FrameDumper dumper;
    dumper.setClock(fixedClock(kMarch9, 45));
    dumper.init(dir_.c_str());
    EXPECT_TRUE(dumper.dumpIsVideo());
    std::vector<uint8_t> expected;
    for (int frame = 5; frame <= 7; ++frame) {
        dumper.onFrame(frame);
        const std::vector<uint8_t> pixels = picture(6 * 4 * 3 / 2, static_cast<uint8_t>(frame * 40));
        dumper.dump("face", pixels.data(), 6, 4, 6, kZEImageFormat_NV21);
        expected.insert(expected.end(), pixels.begin(), pixels.end());
    }
    ASSERT_EQ(files(), std::vector<std::string>{"face_5_2026030908070645_6x4.nv21"});
    EXPECT_EQ(contents(files()[0]), expected);

    // After uninit the next dump of the name starts a file of its own.
    dumper.uninit();
    // The clock is still fixed, so only the frame number tells the new file from the old one.
    dumper.onFrame(9);
    const std::vector<uint8_t> pixels = picture(36, 0);
    dumper.dump("face", pixels.data(), 6, 4, 6, kZEImageFormat_NV21);
    EXPECT_EQ(files().size(), 2u);
    EXPECT_EQ(contents("face_9_2026030908070645_6x4.nv21"), pixels);
    // face_5 sorts before face_9, so index 0 is still the first file, which must not have grown.
    EXPECT_EQ(contents(files()[0]), expected);
}

// Month, day, hour, minute and second are padded to two digits but the milliseconds are not:
// 08:07:06 with 7 ms ends in 0807067, and with 45 ms in 08070645.
TEST_F(Dump, TimeTextHasNoSeparatorsAndBareMilliseconds)
{
    struct { int ms; const char *text; } cases[] = {
        {45, "2026030908070645"}, {0, "202603090807060"}, {999, "20260309080706999"}, {7, "202603090807067"},
    };
    FrameDumper dumper;
    dumper.init(dir_.c_str());
    for (const auto &c : cases) {
        dumper.setClock(fixedClock(kMarch9, c.ms));
        clearLog();
        dumper.onFrame(12);
        EXPECT_EQ(dumper.timeStamp(), c.text);
        EXPECT_EQ(dumper.frameNum(), 12u);
        EXPECT_TRUE(logContains(kLogInfo, "glimra", std::string("frameNum = 12, timeStamp = ") + c.text));
    }
}

// No clock is set and init is not called: onFrame alone must fill the time text from the system
// time.
TEST_F(Dump, SystemClockGivesTodaysUtcDate)
{
    FrameDumper dumper;
    const std::time_t now = std::time(nullptr);
    dumper.onFrame(1);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[40];
    std::snprintf(date, sizeof date, "%d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    // The date prefix; the clock may pass midnight between the two readings only in theory.
    EXPECT_EQ(dumper.timeStamp().rfind(date, 0), 0u) << dumper.timeStamp();
    // Eight date digits, six time digits and one to three for the milliseconds.
    EXPECT_GE(dumper.timeStamp().size(), 15u);
    EXPECT_LE(dumper.timeStamp().size(), 17u);
}

// The dumper must report the full path with the system's error text, and must not create the
// directory.
TEST_F(Dump, MissingDirectoryIsLoggedWithThePlatformText)
{
    FrameDumper dumper;
    const std::string missing = dir_ + "/none";
    dumper.init(missing.c_str());
    const std::vector<uint8_t> pixels = picture(16, 0);
    dumper.dump("orgMask", pixels.data(), 4, 4, 4, kZEImageFormat_GRAY);
    const std::string expected = "open file(" + missing + "/orgMask_0__4x4.gray) failed, error : " +
                                 std::strerror(ENOENT);
    EXPECT_TRUE(logContains(kLogError, "glimra", expected));
    EXPECT_FALSE(fs::exists(missing));
}

// The limit applies to the whole path, not to the name alone. The directory and its slash take 23
// characters, so 104 of the 150 letters remain, and the frame number, size and extension are lost.
TEST_F(Dump, LongNamesAreCutTo127Characters)
{
    FrameDumper dumper;
    dumper.init(dir_.c_str());
    const std::string name(150, 'n');
    const std::vector<uint8_t> pixels = picture(16, 0);
    dumper.dump(name.c_str(), pixels.data(), 4, 4, 4, kZEImageFormat_GRAY);
    const std::string full = dir_ + "/" + name + "_0__4x4.gray";
    ASSERT_EQ(files().size(), 1u);
    EXPECT_EQ(dir_ + "/" + files()[0], full.substr(0, 127));
}

// The null follows a valid init, so this covers a dumper that already had a directory.
TEST_F(Dump, NullDirectoryIsReported)
{
    FrameDumper dumper;
    dumper.init(dir_.c_str());
    dumper.init(nullptr);
    EXPECT_TRUE(logContains(kLogError, "glimra", "dumpPath is not avilable"));
    EXPECT_TRUE(dumper.dumpEnabled());  // the switches are still read
}

}  // namespace
