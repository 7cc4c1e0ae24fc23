// glimra-demo --live on the sample video at its frame rate: every frame read is either
// processed or counted as dropped, the retouched video holds the processed frames, and the
// report gives the latency percentiles.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

namespace {

// Runs the demo program as a child process and judges it by its exit status and by what it prints.
// run() collects both into a Result; the tests then search that text for the report lines, read
// the numbers back with sscanf and, for the sample video, reopen the written file to count its
// frames.
struct Result {
    int status = -1;
    std::string out;
};

Result run(const std::string &arguments)
{
    Result r;
    // Only stdout is piped, so messages on stderr cannot end up between the report lines.
    FILE *pipe = popen((std::string(GLIMRA_DEMO_EXE) + " --live " + arguments + " 2>/dev/null").c_str(), "r");
    // The status stays -1 here, which matches neither the 0 nor the 1 the tests expect.
    if (pipe == nullptr) return r;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(LiveMode, SampleVideoAtItsRate)
{
    // Named after this process: other builds of the tests may run beside it in the same /tmp.
    const std::string stem = testing::TempDir() + "live_mode_out_" + std::to_string(getpid());
    const std::string output = stem + ".avi";
    std::remove(output.c_str());
    const Result r = run("--frames 48 " + std::string(GLIMRA_SAMPLE_VIDEO) + " " + output);
    ASSERT_EQ(r.status, 0) << r.out;
    // The library's log goes to a file beside the output, as in the other modes.
    const std::string log = stem + "_library.log";
    EXPECT_NE(r.out.find("library log: " + log + "\n"), std::string::npos) << r.out;
    std::string logText;
    if (FILE *file = std::fopen(log.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, file)) logText.append(buffer, n);
        std::fclose(file);
    }
    EXPECT_NE(logText.find("/ZELTO_AISKIN("), std::string::npos) << "the model lines of Init belong in " << log;
    std::remove(log.c_str());
    const size_t report = r.out.find("720x528 at 23.98 frames/s: ");
    ASSERT_NE(report, std::string::npos) << r.out;
    int read = 0, processed = 0, dropped = 0, faces = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + report, "720x528 at 23.98 frames/s: %d frames read, %d processed, %d dropped, %d with faces",
                          &read, &processed, &dropped, &faces),
              4)
        << r.out;
    EXPECT_EQ(read, 48);
    EXPECT_EQ(processed + dropped, read);
    EXPECT_GT(processed, 0);
    EXPECT_LE(faces, processed);
    double p50 = 0, p90 = 0, p99 = 0, worst = 0;
    const size_t latency = r.out.find("latency p50 ");
    ASSERT_NE(latency, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + latency, "latency p50 %lf ms, p90 %lf ms, p99 %lf ms, max %lf ms", &p50, &p90, &p99, &worst), 4);
    EXPECT_TRUE(p50 > 0 && p50 <= p90 && p90 <= p99 && p99 <= worst) << r.out;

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
