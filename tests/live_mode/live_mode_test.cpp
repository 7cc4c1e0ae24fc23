// glimra-demo --live on the sample video at its frame rate: every frame read is either
// processed or counted as dropped, the retouched video holds the processed frames, and the
// report gives the latency percentiles.
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

namespace {

struct Result {
    int status = -1;
    std::string out;
};

Result run(const std::string &arguments)
{
    Result r;
    FILE *pipe = popen((std::string(GLIMRA_DEMO_EXE) + " --live " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(LiveMode, SampleVideoAtItsRate)
{
    const std::string output = testing::TempDir() + "live_mode_out.avi";
    std::remove(output.c_str());
    const Result r = run("--frames 48 " + std::string(GLIMRA_SAMPLE_VIDEO) + " " + output);
    ASSERT_EQ(r.status, 0) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(720x528 at 23\.98 frames/s: (\d+) frames read, (\d+) processed, (\d+) dropped, (\d+) with faces)")))
        << r.out;
    const int read = std::stoi(m[1]), processed = std::stoi(m[2]), dropped = std::stoi(m[3]), faces = std::stoi(m[4]);
    EXPECT_EQ(read, 48);
    EXPECT_EQ(processed + dropped, read);
    EXPECT_GT(processed, 0);
    EXPECT_LE(faces, processed);
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(latency p50 [0-9.]+ ms, p90 [0-9.]+ ms, p99 [0-9.]+ ms, max [0-9.]+ ms)")))
        << r.out;

    cv::VideoCapture written(output);
    ASSERT_TRUE(written.isOpened());
    int frames = 0;
    for (cv::Mat f; written.read(f);) ++frames;
    EXPECT_EQ(frames, processed);
    std::remove(output.c_str());
}

TEST(LiveMode, MissingCameraFails)
{
    const Result r = run("/dev/video97");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("live:"), std::string::npos) << "no report without frames";
}

}  // namespace
