// glimra-demo run as a user runs it, through the real shared library: the sample photo, a
// short video made from it, every library setting, and the error cases.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <cstdio>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "tool_runner.h"

namespace glimra_demo::test {
namespace {

const std::string kSample = GLIMRA_DEMO_SAMPLE;

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The summary line: `head`, then the median and 95th percentile of zeltoGlimraProcess over
// `processRuns` and of the detector over `detectorFrames`.
::testing::AssertionResult hasSummary(const std::string &out, const std::string &head, const std::string &processRuns,
                                      const std::string &detectorFrames)
{
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::string start = "summary: " + head + "; ";
        if (line.rfind(start, 0) != 0) continue;
        double processMedian = -1, processP95 = -1, detectorMedian = -1, detectorP95 = -1;
        char runs[64] = {}, frames[64] = {};
        const int read = std::sscanf(line.c_str() + start.size(),
                                     "zeltoGlimraProcess median %lf ms, p95 %lf ms over %63[^;]; detector median %lf ms, p95 %lf ms over %63[^\n]",
                                     &processMedian, &processP95, runs, &detectorMedian, &detectorP95, frames);
        if (read != 6) return ::testing::AssertionFailure() << "summary line not understood: " << line;
        if (runs != processRuns || frames != detectorFrames) return ::testing::AssertionFailure() << "counts in " << line;
        if (!(processMedian >= 0 && processMedian <= processP95 && detectorMedian > 0 && detectorMedian <= detectorP95)) {
            return ::testing::AssertionFailure() << "times in " << line;
        }
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no line starting \"summary: " << head << "\" in:\n" << out;
}

int frameCount(const std::string &video)
{
    cv::VideoCapture capture(video);
    int frames = 0;
    for (cv::Mat frame; capture.read(frame);) ++frames;
    return frames;
}

// A short clip of the sample portrait drifting a few pixels per frame.
std::string makeClip(const std::string &dir, int frames)
{
    const cv::Mat portrait = cv::imread(kSample);
    const std::string path = dir + "/clip.avi";
    cv::VideoWriter writer(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, portrait.size());
    EXPECT_TRUE(writer.isOpened());
    for (int i = 0; i < frames; ++i) {
        cv::Mat frame;
        const cv::Matx23d shift(1, 0, 3.0 * i, 0, 1, -2.0 * i);
        cv::warpAffine(portrait, frame, shift, portrait.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        writer.write(frame);
    }
    return path;
}

// OpenCV's own trip of a picture through 4:2:0 and back, the picture a frame holds when
// nothing changed it.
cv::Mat throughYuv420(const cv::Mat &bgr)
{
    cv::Mat yuv, back;
    cv::cvtColor(bgr, yuv, cv::COLOR_BGR2YUV_I420);
    cv::cvtColor(yuv, back, cv::COLOR_YUV2BGR_I420);
    return back;
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string readText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A line of the library's log in logcat's brief form, tag ZELTO_AISKIN or glimra.
bool hasLibraryLogLine(const std::string &text)
{
    return contains(text, "/ZELTO_AISKIN(") || contains(text, "/glimra(");
}

TEST(ToolRun, PhotoGivesRetouchedAndBeforeAfterPicturesAndKeepsTheLibraryLogInAFile)
{
    const std::string dir = freshDirectory(), out = dir + "/portrait.png";
    const ToolRun run = runTool({"--repeat", "3", kSample, out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(hasSummary(run.out, "photo astronaut.png 512x512 NV21, 1 frame, 1 face", "3 runs", "1 frame"));
    // The frames go through the shared library by its soname, not a copy linked into the tool.
    EXPECT_EQ(run.out.rfind("library /", 0), 0u) << run.out;
    EXPECT_TRUE(contains(run.out.substr(0, run.out.find('\n')), "/libzelto_cpu_beauty_preview.so.1 (Glimra: V1.0.1.43)")) << run.out;
    // The tool's own lines only: library, log file, summary and the two pictures.
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[1], "library log: " + dir + "/portrait_library.log");
    EXPECT_EQ(lines[3], "wrote " + out);
    EXPECT_EQ(lines[4], "wrote " + dir + "/portrait_before_after.png");
    EXPECT_EQ(run.err, "");
    const std::string log = readText(dir + "/portrait_library.log");
    EXPECT_TRUE(contains(log, "/ZELTO_AISKIN(")) << log;
    EXPECT_FALSE(fileExists(dir + "/portrait_overlay.png"));

    const cv::Mat retouched = cv::imread(out), untouched = throughYuv420(cv::imread(kSample));
    ASSERT_EQ(retouched.size(), cv::Size(512, 512));
    // The library retouched the face (between the eyes and the mouth) in place and left the
    // picture far from it alone (soften 70 works on the face region only).
    const cv::Rect face(200, 100, 60, 60), corner(412, 412, 100, 100);
    EXPECT_GT(cv::norm(retouched(face), untouched(face), cv::NORM_L1), 0.0);
    EXPECT_EQ(cv::norm(retouched(corner), untouched(corner), cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::imread(dir + "/portrait_before_after.png").size(), cv::Size(1024, 512));
}

TEST(ToolRun, LibraryLogGoesWhereTheUserSays)
{
    const std::string dir = freshDirectory();
    // --verbose: on standard error, as the library prints it, and no log file.
    const ToolRun verbose = runTool({"--verbose", "--repeat", "1", kSample, dir + "/v.png"});
    ASSERT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_TRUE(contains(verbose.out, "library log: standard error\n")) << verbose.out;
    EXPECT_TRUE(hasLibraryLogLine(verbose.err)) << verbose.err;
    EXPECT_FALSE(fileExists(dir + "/v_library.log"));
    // A file the caller names keeps its name, and the filter applies to what goes in.
    const std::string named = dir + "/named.log";
    setenv("ZELTO_LOG_FILE", named.c_str(), 1);
    setenv("ZELTO_LOG_TAGS", "glimra:I *:S", 1);
    const ToolRun chosen = runTool({"--log-level", "3", "--repeat", "1", kSample, dir + "/n.png"});
    unsetenv("ZELTO_LOG_FILE");
    unsetenv("ZELTO_LOG_TAGS");
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_TRUE(contains(chosen.out, "library log: " + named + "\n")) << chosen.out;
    EXPECT_EQ(chosen.err, "");
    const std::string log = readText(named);
    EXPECT_TRUE(contains(log, "/glimra(")) << log;
    EXPECT_FALSE(contains(log, "/ZELTO_AISKIN(")) << log;
    EXPECT_FALSE(fileExists(dir + "/n_library.log"));
}

TEST(ToolRun, ZoomShowsTheLargestFacesRegion)
{
    const std::string dir = freshDirectory();
    const ToolRun run = runTool({"--zoom", "--repeat", "1", kSample, dir + "/zoom.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const cv::Mat both = cv::imread(dir + "/zoom_before_after.png");
    // Two face regions side by side, each taller than wide (the library's region grows the
    // face more in height), enlarged from about 160 rows to about 400.
    EXPECT_GT(both.rows, both.cols / 2);
    EXPECT_GE(both.rows, 300);
    EXPECT_LE(both.rows, 400);
}

TEST(ToolRun, VideoKeepsEveryFrame)
{
    const std::string dir = freshDirectory(), clip = makeClip(dir, 6), out = dir + "/clip_out.avi";
    // The clip's JPEG frames make the detector see a weak second face in the suit's badge.
    const ToolRun run = runTool({"--min-score", "0.3", clip, out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(hasSummary(run.out, "video clip.avi 512x512 NV21, 6 frames, 6 with faces, at most 1", "6 runs", "6 frames"));
    EXPECT_EQ(frameCount(out), 6);
    EXPECT_TRUE(fileExists(dir + "/clip_out_before_after.png"));
    EXPECT_TRUE(contains(run.err, "6/6 frames")) << "progress on stderr: " << run.err;
    EXPECT_FALSE(hasLibraryLogLine(run.err)) << "the library's log is in the file: " << run.err;

    const ToolRun firstTwo = runTool({"--frames", "2", clip, dir + "/two.avi"});
    ASSERT_EQ(firstTwo.status, 0) << firstTwo.err;
    EXPECT_EQ(frameCount(dir + "/two.avi"), 2);
}

void writeBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Identity colour tables: 17 x 17 x 17 entries of B, G, R and 255.
std::vector<uint8_t> identityTables(int count)
{
    std::vector<uint8_t> bytes;
    for (int t = 0; t < count; ++t) {
        for (int b = 0; b < 17; ++b)
            for (int g = 0; g < 17; ++g)
                for (int r = 0; r < 17; ++r) {
                    for (int v : {b, g, r}) bytes.push_back(static_cast<uint8_t>(std::min(255, 16 * v)));
                    bytes.push_back(255);
                }
    }
    return bytes;
}

// One temperature table: the header (count, width, height, row bytes, format), the
// temperature, then 289 rows of 17 three-byte entries.
std::vector<uint8_t> temperatureTables()
{
    std::vector<uint8_t> bytes;
    for (int32_t v : {1, 17, 289, 51, 1, 5000}) {
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
    }
    const std::vector<uint8_t> table = identityTables(1);
    for (size_t i = 0; i < table.size(); ++i) {
        if (i % 4 != 3) bytes.push_back(table[i]);
    }
    return bytes;
}

TEST(ToolRun, EveryLibrarySettingIsAccepted)
{
    const std::string dir = freshDirectory();
    cv::imwrite(dir + "/skin.png", cv::Mat(512, 512, CV_8UC1, cv::Scalar(255)));
    cv::Mat body(256, 256, CV_8UC1, cv::Scalar(0));
    cv::rectangle(body, cv::Rect(40, 120, 180, 136), cv::Scalar(255), cv::FILLED);
    cv::imwrite(dir + "/body.png", body);
    writeBytes(dir + "/color.lut", identityTables(2));
    writeBytes(dir + "/white.lut", identityTables(1));
    writeBytes(dir + "/temperature.lut", temperatureTables());
    const ToolRun run = runTool({"--soften", "90", "--soften-switch", "on", "--despot", "2", "--color", "50",
                                 "--color-switch", "on", "--white", "40", "--color-region", "skin", "--white-region",
                                 "exceptbody", "--bindi", "on", "--skin-mask", dir + "/skin.png", "--body-mask",
                                 dir + "/body.png", "--color-lut", dir + "/color.lut", "--white-lut",
                                 dir + "/white.lut", "--temperature-lut", dir + "/temperature.lut", "--log-level", "1",
                                 "--format", "nv12", "--repeat", "2", kSample, dir + "/all.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "summary: photo astronaut.png 512x512 NV12, 1 frame, 1 face;")) << run.out;
    EXPECT_EQ(cv::imread(dir + "/all.png").size(), cv::Size(512, 512));
}

TEST(ToolRun, PictureWithoutAFaceStillGoesThrough)
{
    const std::string dir = freshDirectory();
    cv::Mat plain(240, 320, CV_8UC3, cv::Scalar(90, 140, 200));
    cv::circle(plain, cv::Point(160, 120), 50, cv::Scalar(30, 60, 90), cv::FILLED);
    cv::imwrite(dir + "/plain.png", plain);
    const ToolRun run = runTool({"--repeat", "1", dir + "/plain.png", dir + "/plain_out.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "no face found in " + dir + "/plain.png")) << run.err;
    EXPECT_TRUE(contains(run.out, "summary: photo plain.png 320x240 NV21, 1 frame, 0 faces;")) << run.out;
    EXPECT_TRUE(fileExists(dir + "/plain_out.png"));
    EXPECT_TRUE(fileExists(dir + "/plain_out_before_after.png"));
}

TEST(ToolRun, ModelDirectoryThatDoesNotLoadIsReported)
{
    const std::string dir = freshDirectory(), empty = freshDirectory();
    const ToolRun run = runTool({"--models", empty, "--repeat", "1", kSample, dir + "/out.png"});
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_TRUE(contains(run.err, "the model directory " + empty + " did not load (no readable " + empty + "/RondoConfig.json)"))
        << run.err;
    // The library's own word on it, printed at every log level, is in its log.
    const std::string log = readText(dir + "/out_library.log");
    EXPECT_TRUE(contains(log, "AISkinModel Config File " + empty + "/RondoConfig.json is not exist!")) << log;
    // As the library does: the frame passes, with the face unretouched.
    const cv::Mat out = cv::imread(dir + "/out.png");
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(cv::norm(out, throughYuv420(cv::imread(kSample)), cv::NORM_INF), 0.0);
}

TEST(ToolRun, ErrorsNameWhatIsWrong)
{
    const std::string dir = freshDirectory();
    std::ofstream(dir + "/broken.png") << "not a picture";
    std::ofstream(dir + "/broken.avi") << "not a video";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{dir + "/missing.png"}, 1, "glimra-demo: error: " + dir + "/missing.png: no such file or not readable"},
        {{dir + "/broken.png"}, 1, "glimra-demo: error: cannot read the picture " + dir + "/broken.png"},
        {{dir + "/broken.avi"}, 1, "glimra-demo: error: cannot read " + dir + "/broken.avi: not a picture or a video"},
        {{"--landmarks", dir + "/none.dat", kSample}, 1,
         "glimra-demo: error: landmark model " + dir + "/none.dat is missing (Debian's package libdlib-data brings it)"},
        {{"--landmarks", dir + "/broken.png", kSample}, 1, "glimra-demo: error: landmark model " + dir + "/broken.png does not load"},
        {{"--skin-mask", dir + "/none.png", kSample, dir + "/o.png"}, 1,
         "glimra-demo: error: cannot read the mask picture " + dir + "/none.png"},
        {{"--white-lut", dir + "/none.lut", kSample, dir + "/o.png"}, 1,
         "glimra-demo: error: cannot read the table file " + dir + "/none.lut"},
        {{kSample, dir + "/no_such_dir/o.png"}, 1, "glimra-demo: error: cannot write " + dir + "/no_such_dir/o.png"},
        {{"--soften", "x", kSample}, 2,
         "glimra-demo: bad value 'x' for --soften: expected a whole number (glimra-demo --help lists the options)\n"},
        {{"--upsample=9", kSample}, 2,
         "glimra-demo: bad value '9' for --upsample: expected a whole number from 0 to 3 (glimra-demo --help lists the options)\n"},
        {{"--overlay", kSample}, 2, "glimra-demo: unknown option --overlay (glimra-demo --help lists the options)\n"},
    };
    for (const auto &c : cases) {
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, c.status) << c.message << "\nstandard error:\n" << run.err;
        EXPECT_TRUE(contains(run.err, c.message)) << "expected \"" << c.message << "\" in:\n" << run.err;
        // A bad command line is told in one line, nothing else.
        if (c.status == 2) {
            EXPECT_EQ(run.err, c.message);
        }
    }
}

TEST(ToolRun, HelpGivesEveryFlagWithItsDefault)
{
    const ToolRun run = runTool({"--help"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    // Each flag's text (its line and the indented lines after it) names its default.
    const auto textOf = [&lines](const std::string &flag) {
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind("  " + flag + " ", 0) != 0 && lines[i].rfind("  -h, " + flag, 0) != 0) continue;
            text = lines[i];
            for (size_t j = i + 1; j < lines.size() && lines[j].rfind("                       ", 0) == 0; ++j) text += lines[j];
        }
        return text;
    };
    const struct {
        const char *flag, *defaultText;
    } flags[] = {
        {"--soften", "0-100, default 70"}, {"--soften-switch", "default on"}, {"--despot", "default 0"},
        {"--under-eye", "default 0"},
        {"--color", "0-100, default 50"}, {"--color-switch", "default on"}, {"--white", "0-100, default 0"},
        {"--color-region", "default fullscale"}, {"--white-region", "default fullscale"}, {"--bindi", "default off"},
        {"--skin-mask", "default none"}, {"--body-mask", "default none"}, {"--color-lut", "default the built-in"},
        {"--white-lut", "default the built-in"}, {"--temperature-lut", "default none"}, {"--log-level", "default 0"},
        {"--models", "default " ZELTO_SOURCE_DIR "/models/default"}, {"--format", "default nv21"},
        {"--landmarks", "default"}, {"--upsample", "(0-3)"}, {"--min-score", "-10 to 10, default 0"},
        {"--repeat", "1-100000, default 10"}, {"--frames", "default 0"}, {"--zoom", "default off"},
        {"--verbose", "instead of the log file"}, {"--help", "this text"},
    };
    for (const auto &f : flags) {
        const std::string text = textOf(f.flag);
        EXPECT_TRUE(contains(text, f.defaultText)) << f.flag << ": \"" << text << "\"";
    }
}

TEST(ToolRun, MaskOverlayToolDrawsTheLibrarysFaceMask)
{
    const std::string tool = std::string(GLIMRA_DEMO_EXE).substr(0, std::string(GLIMRA_DEMO_EXE).rfind('/')) +
                             "/glimra-mask-overlay";
    const std::string dir = freshDirectory();
    const std::string command = "'" + tool + "' '" + kSample + "' '" + dir + "/overlay.png' >'" + dir + "/out' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readText(dir + "/out");
    EXPECT_EQ(readText(dir + "/out"), "1 face; wrote " + dir + "/overlay.png\n");
    const ToolRun plain = runTool({"--repeat", "1", kSample, dir + "/plain.png"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const cv::Mat overlay = cv::imread(dir + "/overlay.png"), retouched = cv::imread(dir + "/plain.png");
    ASSERT_EQ(overlay.size(), cv::Size(512, 512));
    // The mask's colour scale runs from blue (0, far from the face) to red (255, on the skin).
    const auto shift = [&](const cv::Rect &r) { return cv::mean(overlay(r)) - cv::mean(retouched(r)); };
    const cv::Scalar cheek = shift({192, 118, 10, 10}), corner = shift({462, 462, 40, 40});
    EXPECT_GT(cheek[2] - cheek[0], 20.0) << cheek;    // red raised over blue on the cheek
    EXPECT_GT(corner[0] - corner[2], 20.0) << corner;  // blue raised over red in the corner
}

}  // namespace
}  // namespace glimra_demo::test
