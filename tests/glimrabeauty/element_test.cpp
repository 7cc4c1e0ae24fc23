// glimrabeauty in real pipelines. The sample video is decoded once into two branches of a
// tee, one through the element: every frame comes out of both, in the input's format, and
// the element's frames differ from the plain ones only around the faces that dlib's
// detector (run here on the plain frames, apart from the element's own tracking) finds.
#include <algorithm>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gst/app/gstappsink.h>
#include <gst/controller/gstdirectcontrolbinding.h>
#include <gst/controller/gstinterpolationcontrolsource.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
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

// The face-shape properties reach the library: with every other level neutral, most frames
// (those that show a face) come out otherwise than the same frames beside the element, and the
// element takes the chin's negative range. The two branches of one run carry the same frames.
TEST_F(Element, FaceShapePropertiesReshapeTheFaces)
{
    const PipelineRun shaped = runPipeline(
        "NV21", "soften=0 detect-in-background=false face-slim=100 eye-enlarge=100 nose-slim=100 chin=-100");
    ASSERT_EQ(shaped.error, "");
    ASSERT_EQ(shaped.retouched.size(), shaped.plain.size());
    int differ = 0;
    for (size_t i = 0; i < shaped.plain.size(); ++i) {
        differ += shaped.plain[i].luma != shaped.retouched[i].luma ? 1 : 0;
    }
    EXPECT_GT(differ, static_cast<int>(shaped.plain.size()) / 2);
}

TEST_F(Element, MissingLandmarkModelStopsThePipelineWithAnError)
{
    const PipelineRun run = runPipeline("NV12", "landmarks=/nonexistent/landmarks.dat");
    EXPECT_NE(run.error.find("/nonexistent/landmarks.dat"), std::string::npos) << run.error;
    EXPECT_TRUE(run.retouched.empty());
}

void writeFile(const std::string &path, const std::string &text)
{
    FILE *file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr) << path;
    std::fputs(text.c_str(), file);
    std::fclose(file);
}

std::string readFile(const std::string &path)
{
    std::string text;
    if (FILE *file = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

TEST_F(Element, ModelsThatDoNotLoadStopThePipelineNamingTheDirectoryAndTheFault)
{
    const std::string root = testing::TempDir() + "glimrabeauty-models-" + std::to_string(getpid());
    const std::string empty = root + "/empty", garbage = root + "/garbage", badNetwork = root + "/bad_network";
    for (const std::string &dir : {root, empty, garbage, badNetwork}) mkdir(dir.c_str(), 0755);
    writeFile(garbage + "/RondoConfig.json", "{ not json");
    // The shipped configuration, with networks that are not networks.
    writeFile(badNetwork + "/RondoConfig.json", readFile(GLIMRA_SOURCE_MODEL_DIR "/RondoConfig.json"));
    writeFile(badNetwork + "/skin_smooth_256.onnx", "junk");
    writeFile(badNetwork + "/skin_smooth_192.onnx", "junk");
    const struct {
        std::string dir, fault;
    } cases[] = {{root + "/none", "does not exist"},
                 {garbage + "/RondoConfig.json", "is not a directory"},
                 {empty, "holds no readable RondoConfig.json"},
                 {garbage, "did not load: FaceBeautyPreviewAISkinConfig.json file format is not correct"},
                 {badNetwork, "did not load: Fail to hnxNetLoadModelFromPath"}};
    for (const auto &c : cases) {
        const PipelineRun run = runPipeline("NV12", "model-dir=" + c.dir);
        EXPECT_NE(run.error.find(c.dir), std::string::npos) << run.error;
        EXPECT_NE(run.error.find(c.fault), std::string::npos) << run.error;
        EXPECT_TRUE(run.retouched.empty()) << c.dir;
    }
    std::system(("rm -rf '" + root + "'").c_str());
}

// The error of a pipeline that runs one frame of `source` through the element (with
// `properties`) with `caps`.
std::string errorWithCaps(const std::string &caps, const std::string &source = "videotestsrc num-buffers=1",
                          const std::string &properties = "")
{
    GError *error = nullptr;
    GstElement *pipeline =
        gst_parse_launch((source + " ! " + caps + " ! glimrabeauty " + properties + " ! fakesink").c_str(), &error);
    std::string text;
    if (error != nullptr) {
        text = error->message;
        g_error_free(error);
    }
    if (pipeline == nullptr) return text;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *end = gst_bus_timed_pop_filtered(bus, 300 * GST_SECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (end != nullptr && GST_MESSAGE_TYPE(end) == GST_MESSAGE_ERROR) {
        GError *e = nullptr;
        gst_message_parse_error(end, &e, nullptr);
        text = e->message;
        g_error_free(e);
    }
    if (end != nullptr) gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return text;
}

TEST_F(Element, CapsTakeEvenSidedProgressiveFramesOnly)
{
    EXPECT_EQ(errorWithCaps("video/x-raw,format=NV12,width=320,height=240"), "");
    EXPECT_EQ(errorWithCaps("video/x-raw,format=NV21,width=2,height=2"), "");
    EXPECT_NE(errorWithCaps("video/x-raw,format=NV12,width=321,height=240").find("even widths and heights only, not 321x240"),
              std::string::npos);
    EXPECT_NE(errorWithCaps("video/x-raw,format=NV12,width=320,height=239").find("not 320x239"), std::string::npos);
    EXPECT_NE(errorWithCaps("video/x-raw,format=NV12,width=320,height=240,interlace-mode=interleaved"), "");
    EXPECT_NE(errorWithCaps("video/x-raw,format=I420,width=320,height=240"), "");
}

TEST_F(Element, PropertyFlagsAndDefaults)
{
    GstElement *element = gst_element_factory_make("glimrabeauty", nullptr);
    ASSERT_NE(element, nullptr);
    GObjectClass *klass = G_OBJECT_GET_CLASS(element);
    const GParamFlags playing = static_cast<GParamFlags>(GST_PARAM_MUTABLE_PLAYING | GST_PARAM_CONTROLLABLE);
    for (const char *level : {"soften", "despot", "color", "white"}) {
        GParamSpec *param = g_object_class_find_property(klass, level);
        ASSERT_NE(param, nullptr) << level;
        EXPECT_EQ(param->flags & playing, playing) << level;
    }
    for (const char *start : {"color-region", "white-region", "model-dir", "landmarks", "detect-in-background", "realtime"}) {
        GParamSpec *param = g_object_class_find_property(klass, start);
        ASSERT_NE(param, nullptr) << start;
        EXPECT_TRUE(param->flags & GST_PARAM_MUTABLE_READY) << start;
        EXPECT_FALSE(param->flags & (GST_PARAM_MUTABLE_PLAYING | GST_PARAM_CONTROLLABLE)) << start;
    }
    gint colorRegion = -1, whiteRegion = -1;
    gboolean realtime = TRUE;
    gchar *models = nullptr;
    g_object_get(element, "color-region", &colorRegion, "white-region", &whiteRegion, "realtime", &realtime,
                 "model-dir", &models, nullptr);
    EXPECT_EQ(colorRegion, 4) << "the skin";
    EXPECT_EQ(whiteRegion, 4) << "the skin";
    EXPECT_FALSE(realtime);
    ASSERT_NE(models, nullptr);
    EXPECT_EQ(readFile(std::string(models) + "/RondoConfig.json").empty(), false) << models;
    g_free(models);
    gst_object_unref(element);
}

// Colour bars hold no face: at the strongest whitening the element leaves every byte alone.
TEST_F(Element, FramesWithoutAFaceLeaveUnchangedAtFullWhitening)
{
    const std::string text = "videotestsrc num-buffers=12 ! video/x-raw,format=NV12,width=640,height=480 ! tee name=t "
                             "t. ! queue ! appsink name=plain sync=false t. ! queue ! glimrabeauty white=100 "
                             "white-region=fullscale color=80 color-region=fullscale ! appsink name=retouched sync=false";
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(text.c_str(), &error);
    ASSERT_EQ(error, nullptr) << error->message;
    GstElement *plain = gst_bin_get_by_name(GST_BIN(pipeline), "plain");
    GstElement *retouched = gst_bin_get_by_name(GST_BIN(pipeline), "retouched");
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    std::string failure;
    const std::vector<Frame> a = drain(plain, bus, &failure), b = drain(retouched, bus, &failure);
    EXPECT_EQ(failure, "");
    ASSERT_EQ(a.size(), 12u);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_TRUE(a[i].luma == b[i].luma && a[i].chroma == b[i].chroma) << "frame " << i;
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(plain);
    gst_object_unref(retouched);
    gst_object_unref(pipeline);
}

// The astronaut portrait as an NV12 frame of its (even) size.
GstBuffer *portraitFrame(int *width, int *height)
{
    cv::Mat bgr = cv::imread(GLIMRA_PORTRAIT);
    EXPECT_FALSE(bgr.empty());
    bgr = bgr(cv::Rect(0, 0, bgr.cols & ~1, bgr.rows & ~1)).clone();
    cv::Mat i420;
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
    *width = bgr.cols;
    *height = bgr.rows;
    const size_t lumaBytes = static_cast<size_t>(bgr.cols) * bgr.rows, quarter = lumaBytes / 4;
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, lumaBytes * 3 / 2, nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    std::copy(i420.data, i420.data + lumaBytes, map.data);
    for (size_t k = 0; k < quarter; ++k) {  // I420's U and V planes into NV12's pairs
        map.data[lumaBytes + 2 * k] = i420.data[lumaBytes + k];
        map.data[lumaBytes + 2 * k + 1] = i420.data[lumaBytes + quarter + k];
    }
    gst_buffer_unmap(buffer, &map);
    return buffer;
}

struct Passed {
    bool samePixels = false;  // the frame that came out holds the memory that went in: no copy
    bool sameBytes = false;
    size_t changed = 0, changedAway = 0;  // luma bytes changed by more than 4 levels; of those, away from the face
};

// Around the portrait's face: the detector's box (178, 60)-(272, 180) grown by half its size on
// each side (the mask is drawn at 1/8 scale and its edge is upscaled with the picture).
const cv::Rect kPortraitFace(131, 0, 188, 240);

// Pushes the portrait `frames` times into the element, each time keeping a reference of its
// own (as a tee does, so the buffer is not writable); what became of the last one.
Passed pushPortrait(const std::string &properties, int frames, void (*setUp)(GstElement *element) = nullptr)
{
    int width = 0, height = 0;
    GstBuffer *frame = portraitFrame(&width, &height);
    const std::string caps = "video/x-raw,format=NV12,width=" + std::to_string(width) +
                             ",height=" + std::to_string(height) + ",framerate=25/1";
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(("appsrc name=in format=time caps=" + caps + " ! glimrabeauty name=g " +
                                             properties + " ! appsink name=out sync=false")
                                                .c_str(),
                                            &error);
    EXPECT_EQ(error, nullptr);
    GstElement *in = gst_bin_get_by_name(GST_BIN(pipeline), "in"), *out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    if (setUp != nullptr) {
        GstElement *element = gst_bin_get_by_name(GST_BIN(pipeline), "g");
        setUp(element);
        gst_object_unref(element);
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    Passed passed;
    for (int i = 0; i < frames; ++i) {
        GstBuffer *pushed = gst_buffer_copy_deep(frame);
        GST_BUFFER_PTS(pushed) = static_cast<GstClockTime>(i) * GST_SECOND / 25;
        GST_BUFFER_DURATION(pushed) = GST_SECOND / 25;
        gst_buffer_ref(pushed);  // ours: the element may not write into it
        EXPECT_EQ(gst_app_src_push_buffer(GST_APP_SRC(in), pushed), GST_FLOW_OK);
        GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(out), 300 * GST_SECOND);
        EXPECT_NE(sample, nullptr);
        if (sample == nullptr) break;
        GstBuffer *came = gst_sample_get_buffer(sample);
        GstMapInfo a, b;
        gst_buffer_map(pushed, &a, GST_MAP_READ);
        gst_buffer_map(came, &b, GST_MAP_READ);
        passed.samePixels = a.data == b.data;
        passed.sameBytes = a.size == b.size && std::equal(a.data, a.data + a.size, b.data);
        passed.changed = passed.changedAway = 0;
        for (int y = 0; y < height && a.size == b.size; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t k = static_cast<size_t>(y) * width + x;
                if (std::abs(a.data[k] - b.data[k]) <= 4) continue;
                ++passed.changed;
                passed.changedAway += kPortraitFace.contains(cv::Point(x, y)) ? 0 : 1;
            }
        }
        gst_buffer_unmap(came, &b);
        gst_buffer_unmap(pushed, &a);
        gst_sample_unref(sample);
        gst_buffer_unref(pushed);
    }
    gst_buffer_unref(frame);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(in);
    gst_object_unref(out);
    gst_object_unref(pipeline);
    return passed;
}

TEST_F(Element, NeutralLevelsPassTheFrameThroughUncopiedAndAFaceIsRetouchedInACopy)
{
    // The face is shown from its third detection, on the third frame, and retouched from the
    // fourth.
    const Passed neutral = pushPortrait("soften=0 despot=0 color=50 white=0", 6);
    EXPECT_TRUE(neutral.samePixels);
    EXPECT_TRUE(neutral.sameBytes);
    const Passed retouched = pushPortrait("", 6);
    EXPECT_FALSE(retouched.samePixels);
    EXPECT_FALSE(retouched.sameBytes) << "the face was not retouched";
    const Passed first = pushPortrait("", 1);  // no face is shown yet
    EXPECT_TRUE(first.samePixels);
    EXPECT_TRUE(first.sameBytes);
}

TEST_F(Element, WhiteningActsOnTheFacesSkinByDefault)
{
    const Passed skin = pushPortrait("soften=0 white=100", 8);
    const Passed frame = pushPortrait("soften=0 white=100 white-region=fullscale", 8);
    std::printf("white=100, luma changed by more than 4 levels: skin %zu (%zu away from the face), "
                "fullscale %zu (%zu away)\n", skin.changed, skin.changedAway, frame.changed, frame.changedAway);
    EXPECT_GT(skin.changed, 1000u) << "the skin was not whitened";
    EXPECT_GT(frame.changedAway, 10000u) << "fullscale whitens the whole frame";
    // Away from the face a few dark pixels still move, where the mask is empty (16 at the
    // bottom edge, by 5 levels, on this portrait); the whitening stays on the face.
    EXPECT_LT(skin.changedAway * 100, frame.changedAway);
}

// soften follows a control source that holds it at 0 (the other levels neutral): the
// frames pass through as if soften=0 had been set, whatever the property said.
void controlSoftenToZero(GstElement *element)
{
    GstControlSource *zero = gst_interpolation_control_source_new();
    g_object_set(zero, "mode", GST_INTERPOLATION_MODE_NONE, nullptr);
    gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(zero), 0, 0.0);
    gst_object_add_control_binding(GST_OBJECT(element), gst_direct_control_binding_new(GST_OBJECT(element), "soften", zero));
    gst_object_unref(zero);
}

TEST_F(Element, LevelsFollowAControlSource)
{
    const Passed controlled = pushPortrait("soften=80", 6, controlSoftenToZero);
    EXPECT_TRUE(controlled.samePixels);
    EXPECT_TRUE(controlled.sameBytes);
    const Passed free = pushPortrait("soften=80", 6);
    EXPECT_FALSE(free.sameBytes) << "soften=80 left the face alone";
}

// The retouched frames of the sample from the start of a decode.
std::vector<Frame> transcode(const std::string &properties)
{
    const PipelineRun run = runPipeline("NV12", properties);
    EXPECT_EQ(run.error, "");
    return run.retouched;
}

TEST_F(Element, TwoTranscodesGiveTheSameFrames)
{
    // Not live: the detector runs in line, whatever the machine's load.
    const std::vector<Frame> first = transcode(""), second = transcode("");
    // identity ends the stream after kFrames frames; a few more may be on their way.
    ASSERT_GE(first.size(), static_cast<size_t>(kFrames));
    ASSERT_GE(second.size(), static_cast<size_t>(kFrames));
    const PipelineRun plain = runPipeline("NV12", "soften=0");
    int changed = 0;
    for (size_t i = 0; i < static_cast<size_t>(kFrames); ++i) {
        ASSERT_EQ(first[i].pts, second[i].pts);
        EXPECT_TRUE(first[i].luma == second[i].luma && first[i].chroma == second[i].chroma) << "frame " << i;
        if (i < plain.plain.size()) changed += first[i].luma != plain.plain[i].luma ? 1 : 0;
    }
    EXPECT_GT(changed, kFrames / 2) << "the faces were retouched";
}

// The first frames after a flushing seek back to the start are those of the first run: the
// tracker starts afresh, as it did then, instead of carrying the face it followed.
TEST_F(Element, SeekBackStartsTheTrackerAfresh)
{
    const std::string text = std::string("filesrc location=") + GLIMRA_SAMPLE_VIDEO +
                             " ! decodebin ! videoconvert ! video/x-raw,format=NV12 ! glimrabeauty ! "
                             "appsink name=out sync=false max-buffers=2";
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(text.c_str(), &error);
    ASSERT_EQ(error, nullptr) << error->message;
    GstElement *out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    auto pull = [&](int count) {
        std::vector<Frame> frames;
        for (int i = 0; i < count; ++i) {
            GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(out), 300 * GST_SECOND);
            if (sample == nullptr) break;
            frames.push_back(frameOf(sample));
            gst_sample_unref(sample);
        }
        return frames;
    };
    const std::vector<Frame> start = pull(40);
    ASSERT_EQ(start.size(), 40u);
    ASSERT_TRUE(gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0));
    const std::vector<Frame> again = pull(kFirstShown + 4);
    ASSERT_EQ(again.size(), static_cast<size_t>(kFirstShown + 4));
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].pts, start[i].pts);
        EXPECT_TRUE(again[i].luma == start[i].luma && again[i].chroma == start[i].chroma) << "frame " << i;
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(out);
    gst_object_unref(pipeline);
}

struct CategoryLines {
    std::string category;
    std::mutex lock;
    std::vector<std::pair<GstDebugLevel, std::string>> lines;
};

void keepCategoryLine(GstDebugCategory *category, GstDebugLevel level, const gchar *, const gchar *, gint, GObject *,
                      GstDebugMessage *message, gpointer data)
{
    auto *kept = static_cast<CategoryLines *>(data);
    if (kept->category != gst_debug_category_get_name(category)) return;
    std::lock_guard<std::mutex> hold(kept->lock);
    kept->lines.emplace_back(level, gst_debug_message_get(message));
}

// The lines of a debug category at `threshold` while `run` runs.
template <typename Run>
std::vector<std::pair<GstDebugLevel, std::string>> linesOf(const char *category, GstDebugLevel threshold, Run run)
{
    CategoryLines kept;
    kept.category = category;
    // Kept here instead of printed on stderr.
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_add_log_function(keepCategoryLine, &kept, nullptr);
    gst_debug_set_threshold_for_name(category, threshold);
    run();
    gst_debug_set_threshold_for_name(category, GST_LEVEL_NONE);
    gst_debug_remove_log_function(keepCategoryLine);
    gst_debug_add_log_function(gst_debug_log_default, nullptr, nullptr);
    return kept.lines;
}

TEST_F(Element, DetectorRunsOnItsOwnThreadInALivePipelineOnly)
{
    // Where the element's start says the detector runs.
    auto detector = [](const std::string &source, const std::string &properties = "") {
        std::string where;
        const auto lines = linesOf("glimrabeauty", GST_LEVEL_INFO, [&] {
            EXPECT_EQ(errorWithCaps("video/x-raw,format=NV12,width=320,height=240", source, properties), "");
        });
        for (const auto &[level, line] : lines) {
            if (line.find("detector ") != std::string::npos) where = line.substr(line.find("detector ") + 9);
        }
        return where;
    };
    // A live source stands in for a camera.
    EXPECT_EQ(detector("videotestsrc num-buffers=1"), "in line");
    EXPECT_EQ(detector("videotestsrc is-live=true num-buffers=1"), "on its own thread");
    EXPECT_EQ(detector("videotestsrc is-live=true num-buffers=1", "detect-in-background=false"), "in line");
    EXPECT_EQ(detector("videotestsrc num-buffers=1", "detect-in-background=true"), "on its own thread");
}

TEST_F(Element, LibraryLogGoesIntoItsDebugCategoryAtItsLevels)
{
    const auto lines = linesOf("glimralib", GST_LEVEL_INFO, [] {
        EXPECT_EQ(errorWithCaps("video/x-raw,format=NV12,width=320,height=240"), "");
    });
    bool success = false, info = false;
    for (const auto &[level, line] : lines) {
        success = success || (level == GST_LEVEL_ERROR && line == "glimra: aiskin soften init success");
        info = info || (level == GST_LEVEL_INFO && line.rfind("ZELTO_AISKIN: Create Model256Handle OK", 0) == 0);
    }
    EXPECT_TRUE(success) << lines.size() << " lines";
    EXPECT_TRUE(info) << lines.size() << " lines";
}

}  // namespace
