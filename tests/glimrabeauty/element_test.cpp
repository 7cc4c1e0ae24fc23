// glimrabeauty in real pipelines. The sample video is decoded once into two branches of a
// tee, one through the element: every frame comes out of both, in the input's format, and
// the element's frames differ from the plain ones only around the faces that dlib's
// detector (run here on the plain frames, apart from the element's own tracking) finds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sched.h>
#include <unistd.h>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "face_finder.h"

namespace {

constexpr int kFrames = 48;  // two seconds of the sample
// The frame from which a face of the first frames is retouched: the third of its detections
// with the detector in line, every 8 frames until it finds one, then on every frame.
constexpr int kFirstShown = 8 + 3;

struct Frame {
    GstClockTime pts = 0;
    std::string format;
    int width = 0, height = 0;
    std::vector<uint8_t> luma, chroma;  // rows packed without padding
};

Frame frameOf(GstSample *sample)
{
    GstVideoInfo info;
    EXPECT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstVideoFrame video;
    Frame f;
    if (!gst_video_frame_map(&video, &info, buffer, GST_MAP_READ)) return f;
    f.pts = GST_BUFFER_PTS(buffer);
    f.format = gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info));
    f.width = GST_VIDEO_INFO_WIDTH(&info);
    f.height = GST_VIDEO_INFO_HEIGHT(&info);
    for (int plane = 0; plane < 2; ++plane) {
        const auto *data = static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&video, plane));
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&video, plane), rows = plane == 0 ? f.height : f.height / 2;
        std::vector<uint8_t> &out = plane == 0 ? f.luma : f.chroma;
        for (int y = 0; y < rows; ++y) out.insert(out.end(), data + y * stride, data + y * stride + f.width);
    }
    gst_video_frame_unmap(&video);
    return f;
}

// The error posted on the bus, or an empty text.
std::string busError(GstBus *bus)
{
    std::string text;
    if (GstMessage *message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        GError *e = nullptr;
        gst_message_parse_error(message, &e, nullptr);
        text = e->message;
        g_error_free(e);
        gst_message_unref(message);
    }
    return text;
}

// Every frame that reaches `sink` until the end of the stream or an error.
std::vector<Frame> drain(GstElement *sink, GstBus *bus, std::string *error)
{
    std::vector<Frame> frames;
    while (error->empty() && !gst_app_sink_is_eos(GST_APP_SINK(sink))) {
        GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), GST_SECOND / 10);
        if (sample == nullptr) {
            *error = busError(bus);
            continue;
        }
        frames.push_back(frameOf(sample));
        gst_sample_unref(sample);
    }
    return frames;
}

struct PipelineRun {
    std::vector<Frame> plain, retouched;
    std::string error;
};

// `paced`: the frames go on at the video's rate, as from a camera, rather than as fast as
// the element takes them.
PipelineRun runPipeline(const std::string &format, const std::string &properties, bool paced = false)
{
    // Paced, the sinks show the frames at their times; the element keeps every late frame
    // (qos off), as the plain branch does.
    const std::string sync = paced ? " sync=true" : " sync=false";
    const std::string text = std::string("filesrc location=") + GLIMRA_SAMPLE_VIDEO +
                             " ! decodebin ! videoconvert ! video/x-raw,format=" + format + " ! identity eos-after=" +
                             std::to_string(kFrames) + " ! tee name=t t. ! queue ! appsink name=plain" + sync +
                             " t. ! queue ! glimrabeauty " + properties + (paced ? " qos=false" : "") +
                             " ! appsink name=retouched" + sync;
    PipelineRun run;
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(text.c_str(), &error);
    if (error != nullptr) {
        run.error = error->message;
        g_error_free(error);
        if (pipeline != nullptr) gst_object_unref(pipeline);
        return run;
    }
    GstElement *plain = gst_bin_get_by_name(GST_BIN(pipeline), "plain");
    GstElement *retouched = gst_bin_get_by_name(GST_BIN(pipeline), "retouched");
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // appsink keeps every frame until it is pulled, so the branches can be drained in turn.
    run.plain = drain(plain, bus, &run.error);
    run.retouched = drain(retouched, bus, &run.error);
    if (run.error.empty()) run.error = busError(bus);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(plain);
    gst_object_unref(retouched);
    gst_object_unref(pipeline);
    return run;
}

// The element from the build tree. Every test program scans the plugins into a registry of
// its own (one left by an earlier build may list a plugin that failed to load then as one
// never to load again), in the program itself: GStreamer's separate scanner program is not
// built with the sanitizers that a sanitizer build's element needs.
class Element : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_THREAD__)
        // GStreamer hands every buffer from thread to thread under GLib's own locks and
        // atomics, which ThreadSanitizer cannot see in Debian's uninstrumented GLib: each
        // frame passed on is reported as a race, whether or not there is one. The element's
        // own hand-off between threads, the detector thread, is under ThreadSanitizer in
        // tests/tracking; the pipelines run in every other build.
        GTEST_SKIP() << "GStreamer pipelines say nothing under ThreadSanitizer";
#endif
    }
    static void SetUpTestSuite()
    {
        registry_ = testing::TempDir() + "glimrabeauty-registry-" + std::to_string(getpid()) + ".bin";
        setenv("GST_REGISTRY", registry_.c_str(), 1);
        setenv("GST_PLUGIN_PATH", GLIMRA_PLUGIN_DIR, 1);
        setenv("GST_REGISTRY_FORK", "no", 1);
        gst_init(nullptr, nullptr);
    }
    static void TearDownTestSuite() { std::remove(registry_.c_str()); }
    static std::string registry_;
};

std::string Element::registry_;

cv::Mat lumaOf(const Frame &f) { return cv::Mat(f.height, f.width, CV_8UC1, const_cast<uint8_t *>(f.luma.data())); }
cv::Mat chromaOf(const Frame &f) { return cv::Mat(f.height / 2, f.width, CV_8UC1, const_cast<uint8_t *>(f.chroma.data())); }

// The faces dlib finds on a plain frame, each grown to the library's retouch region and by
// a margin for the tracker's own smoothed placing.
std::vector<cv::Rect> faceAreas(const glimra_demo::FaceFinder &finder, const Frame &f)
{
    std::vector<cv::Rect> areas;
    for (const cv::Rect &box : glimra_demo::chooseFaces(finder.detect(lumaOf(f), 0), 3)) {
        const int w = box.width, h = box.height;
        areas.push_back(cv::Rect(box.x - w * 6 / 10, box.y - h, w * 22 / 10, h * 26 / 10) &
                        cv::Rect(0, 0, f.width, f.height));
    }
    return areas;
}

struct Case {
    const char *name;
    const char *format;
    const char *properties;
    bool paced;
    // Every changed pixel must lie around a face found here. Only with the detector in line:
    // on its own thread it sees other frames from run to run, and may follow a false face
    // that this detector, on the full-size frames, does not find.
    bool onlyAroundFaces;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class ElementPipeline : public Element, public ::testing::WithParamInterface<Case> {};

TEST_P(ElementPipeline, EveryFrameComesOutChangedAroundTheFacesOnly)
{
    const Case c = GetParam();
    const PipelineRun run = runPipeline(c.format, c.properties, c.paced);
    ASSERT_EQ(run.error, "");
    // identity ends the stream after kFrames frames, though frames already on their way
    // may still pass: every frame of the plain branch must come out of the element too.
    ASSERT_GE(run.plain.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(run.retouched.size(), run.plain.size());

    glimra_demo::FaceFinder finder;
    std::string error;
    ASSERT_TRUE(finder.load(glimra_demo::kDefaultLandmarkModel, &error)) << error;
    // A face the tracker holds may have been detected here a little earlier: the areas of the
    // last second count for a frame.
    std::vector<std::vector<cv::Rect>> areas;
    int framesChangedAtFaces = 0, framesWithFaces = 0;
    std::string unchanged;  // frames with a face that the element left alone
    const int frames = static_cast<int>(run.plain.size());
    for (int i = 0; i < frames; ++i) {
        const Frame &a = run.plain[static_cast<size_t>(i)], &b = run.retouched[static_cast<size_t>(i)];
        ASSERT_EQ(b.pts, a.pts) << "frame " << i;
        ASSERT_EQ(b.format, c.format);
        ASSERT_EQ(b.luma.size(), a.luma.size());
        areas.push_back(faceAreas(finder, a));
        cv::Mat inside(a.height, a.width, CV_8UC1, cv::Scalar(0));
        for (int j = std::max(0, i - 24); j <= i; ++j) {
            for (const cv::Rect &r : areas[static_cast<size_t>(j)]) inside(r).setTo(255);
        }
        // A pixel changed when its luma or its chroma pair did (a pair covers 2 x 2 pixels).
        cv::Mat lumaChanged, chromaChanged, changed;
        cv::compare(lumaOf(a), lumaOf(b), lumaChanged, cv::CMP_NE);
        cv::compare(chromaOf(a), chromaOf(b), chromaChanged, cv::CMP_NE);
        cv::resize(chromaChanged, chromaChanged, lumaChanged.size(), 0, 0, cv::INTER_NEAREST);
        cv::bitwise_or(lumaChanged, chromaChanged, changed);
        if (c.onlyAroundFaces) {
            cv::Mat away;
            cv::bitwise_and(changed, ~inside, away);
            std::vector<cv::Point> where;
            cv::findNonZero(away, where);
            ASSERT_TRUE(where.empty()) << "frame " << i << " changed at " << where[0] << " away from every face";
        }
        cv::Mat atFaces;
        cv::bitwise_and(changed, inside, atFaces);
        const bool changedAtFace = cv::countNonZero(atFaces) > 0;
        if (!areas.back().empty() && i >= kFirstShown) {
            ++framesWithFaces;
            framesChangedAtFaces += changedAtFace ? 1 : 0;
            if (!changedAtFace) unchanged += " " + std::to_string(i);
        }
    }
    ASSERT_GT(framesWithFaces, frames / 2) << "the sample shows a face in most frames";
    // A face is shown from its third detection on, and the detector looks every 8 frames
    // while it follows none; a rare frame may still fall in a fade.
    EXPECT_GE(framesChangedAtFaces, framesWithFaces * 9 / 10) << "unchanged frames:" << unchanged;
}

INSTANTIATE_TEST_SUITE_P(Formats, ElementPipeline,
                         ::testing::Values(Case{"InLineNV12", "NV12", "soften=80 despot=30 under-eye=20 detect-in-background=false", false, true},
                                           Case{"DefaultsNV21", "NV21", "", true, false}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST_F(Element, WritableFrameIsRetouchedInPlace)
{
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(
        "appsrc name=in format=time caps=video/x-raw,format=NV12,width=320,height=240,framerate=25/1 ! glimrabeauty ! "
        "appsink name=out sync=false",
        &error);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_NE(pipeline, nullptr);
    GstElement *in = gst_bin_get_by_name(GST_BIN(pipeline), "in"), *out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, 320 * 240 * 3 / 2, nullptr);
    gst_buffer_memset(buffer, 0, 128, 320 * 240 * 3 / 2);
    GST_BUFFER_PTS(buffer) = 0;
    GST_BUFFER_DURATION(buffer) = GST_SECOND / 25;
    GstMapInfo map;
    ASSERT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_READ));
    const void *pixels = map.data;
    gst_buffer_unmap(buffer, &map);
    ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(in), buffer), GST_FLOW_OK);  // the only reference goes in
    gst_app_src_end_of_stream(GST_APP_SRC(in));
    GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(out), 300 * GST_SECOND);
    ASSERT_NE(sample, nullptr);
    ASSERT_TRUE(gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ));
    EXPECT_EQ(map.data, pixels) << "the element copied a writable frame";
    gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
    gst_sample_unref(sample);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(in);
    gst_object_unref(out);
    gst_object_unref(pipeline);
}

// The scheduling of the streaming thread that runs the element, seen from the thread itself
// once a frame has gone through.
struct Scheduling {
    int policy = -1;
    cpu_set_t processors;
};

GstPadProbeReturn noteScheduling(GstPad *, GstPadProbeInfo *, gpointer data)
{
    auto *seen = static_cast<Scheduling *>(data);
    seen->policy = sched_getscheduler(0);
    sched_getaffinity(0, sizeof seen->processors, &seen->processors);
    return GST_PAD_PROBE_REMOVE;
}

Scheduling schedulingAfterOneFrame(const std::string &properties)
{
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(
        ("videotestsrc num-buffers=1 ! video/x-raw,format=NV12,width=320,height=240 ! glimrabeauty name=g " +
         properties + " ! fakesink")
            .c_str(),
        &error);
    Scheduling seen;
    CPU_ZERO(&seen.processors);
    EXPECT_EQ(error, nullptr) << error->message;
    if (pipeline == nullptr) return seen;
    GstElement *element = gst_bin_get_by_name(GST_BIN(pipeline), "g");
    GstPad *src = gst_element_get_static_pad(element, "src");
    gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, noteScheduling, &seen, nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *end = gst_bus_timed_pop_filtered(bus, 300 * GST_SECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    EXPECT_NE(end, nullptr);
    if (end != nullptr) {
        EXPECT_EQ(GST_MESSAGE_TYPE(end), GST_MESSAGE_EOS);
        gst_message_unref(end);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(src);
    gst_object_unref(element);
    gst_object_unref(pipeline);
    return seen;
}

TEST_F(Element, StreamingThreadKeepsThePipelinesSchedulingUnlessAskedForRealtime)
{
    cpu_set_t own;
    ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
    const Scheduling plain = schedulingAfterOneFrame("");
    EXPECT_EQ(plain.policy, SCHED_OTHER);
    EXPECT_TRUE(CPU_EQUAL(&plain.processors, &own)) << "the element pinned the pipeline's thread";

    const Scheduling realtime = schedulingAfterOneFrame("realtime=true");
    bool onFourToSeven = false;
    for (int cpu = 4; cpu <= 7; ++cpu) onFourToSeven = onFourToSeven || CPU_ISSET(cpu, &own);
    if (!onFourToSeven) GTEST_SKIP() << "this process may not run on processors 4 to 7";
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    for (int cpu = 4; cpu <= 7; ++cpu) {
        if (CPU_ISSET(cpu, &own)) CPU_SET(cpu, &wanted);
    }
    // The real-time policy needs a right that a test host may lack; the pinning does not.
    EXPECT_TRUE(CPU_EQUAL(&realtime.processors, &wanted)) << CPU_COUNT(&realtime.processors) << " processors";
}

// The face-shape properties reach the library: with them the frames that show a face come
// out otherwise than without them, and the element takes the chin's negative range.
TEST_F(Element, FaceShapePropertiesReshapeTheFaces)
{
    const std::string common = "soften=0 detect-in-background=false";
    const PipelineRun plain = runPipeline("NV21", common);
    const PipelineRun shaped =
        runPipeline("NV21", common + " face-slim=100 eye-enlarge=100 nose-slim=100 chin=-100");
    ASSERT_EQ(plain.error, "");
    ASSERT_EQ(shaped.error, "");
    ASSERT_EQ(shaped.retouched.size(), plain.retouched.size());
    int differ = 0;
    for (size_t i = 0; i < plain.retouched.size(); ++i) {
        differ += plain.retouched[i].luma != shaped.retouched[i].luma ? 1 : 0;
    }
    EXPECT_GT(differ, static_cast<int>(plain.retouched.size()) / 2);
}

TEST_F(Element, MissingLandmarkModelStopsThePipelineWithAnError)
{
    const PipelineRun run = runPipeline("NV12", "landmarks=/nonexistent/landmarks.dat");
    EXPECT_NE(run.error, "");
    EXPECT_TRUE(run.retouched.empty());
}

}  // namespace
