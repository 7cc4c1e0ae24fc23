// glimra-demo: runs the library on a photo or a video as a camera host would, with real
// face detection and landmarks from dlib, and writes the retouched result and a before/after
// picture. The library's log goes to a file beside them (or, with --verbose, to stderr); the
// terminal gets the tool's own lines, a progress bar for videos and a summary line with the
// per-frame times of zeltoGlimraProcess and of the detector.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "face_finder.h"
#include "glimra_session.h"
#include "host_faces.h"
#include "live_mode.h"
#include "options.h"
#include "pictures.h"
#include "timings.h"
#include "yuv_frame.h"

using namespace glimra_demo;

namespace {

// kModelsDidNotLoad is returned after the result and the pictures have been written, so this
// status does not mean that output is absent.
enum ExitCode { kOk = 0, kFailed = 1, kBadUsage = 2, kModelsDidNotLoad = 4 };

// Returns the status along with printing, so that a caller can leave with `return fail(...)`.
int fail(const std::string &message)
{
    std::fprintf(stderr, "glimra-demo: error: %s\n", message.c_str());
    return kFailed;
}

std::string lowerExtension(const std::string &path)
{
    const size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory: "a.b/clip" has no extension, while
    // "a.b/Clip.MP4" gives "mp4".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    // std::tolower is undefined for negative values other than EOF, which a plain char above 127
    // can be, hence the cast.
    for (char &c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The path without its extension.
std::string stem(const std::string &path)
{
    const std::string extension = lowerExtension(path);
    // The extra 1 takes off the dot: "out/a.PNG" has an extension of three letters and becomes
    // "out/a". A name ending in a bare dot has an empty extension and is kept whole.
    return extension.empty() ? path : path.substr(0, path.size() - extension.size() - 1);
}

std::string baseName(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Judges by the name alone. runTool also asks OpenCV about the content, and runVideo uses this
// test to choose the wording of its error.
bool isPictureName(const std::string &path)
{
    const std::string e = lowerExtension(path);
    return e == "png" || e == "jpg" || e == "jpeg" || e == "bmp" || e == "ppm" || e == "pgm" || e == "tif" ||
           e == "tiff" || e == "webp";
}

// The MP4 family of containers gets MPEG-4 video; other names, including the default .avi, get
// Motion JPEG.
int videoCodec(const std::string &path)
{
    const std::string e = lowerExtension(path);
    if (e == "mp4" || e == "m4v" || e == "mov") return cv::VideoWriter::fourcc('m', 'p', '4', 'v');
    return cv::VideoWriter::fourcc('M', 'J', 'P', 'G');
}

bool writePicture(const std::string &path, const cv::Mat &picture, std::vector<std::string> *written)
{
    bool ok = false;
    // imwrite throws for some failures, such as an extension without an encoder, and returns false
    // for others. Both end as false here, so the callers report them alike, and `written` lists
    // saved files only.
    try {
        ok = cv::imwrite(path, picture);
    } catch (const cv::Exception &) {
        ok = false;
    }
    if (ok) written->push_back(path);
    return ok;
}

// True when the library changed the luma inside at least one face rectangle.
bool faceChanged(const YuvFrame &before, const YuvFrame &after, const HostFaces &faces)
{
    // The rectangle's right and bottom edges are included and nothing is clipped here, so the
    // rectangles must lie inside the frame.
    for (const FaceRect &r : faces.rects) {
        for (int y = r.top; y <= r.bottom; ++y) {
            // Luma rows are packed, so row y starts at y * width. The cast makes the product a
            // size_t before it can overflow an int.
            const size_t row = static_cast<size_t>(y) * before.width();
            for (int x = r.left; x <= r.right; ++x) {
                if (before.luma()[row + x] != after.luma()[row + x]) return true;
            }
        }
    }
    return false;
}

// Draws on one terminal line by returning to its start with "\r". A total of 0 or less means that
// the length is unknown, and a plain frame count is shown instead of a bar.
class Progress {
public:
    explicit Progress(long total) : total_(total) {}
    void update(long done)
    {
        if (total_ > 0) {
            const int percent = static_cast<int>(100 * done / total_);
            // Redraws when the whole percentage changes, so a long video does not print a line for
            // each frame.
            if (percent == shown_) return;
            shown_ = percent;
            // Integer division rounds down: 45 of 180 frames is 25 %, which fills 25 * 30 / 100 =
            // 7 of the 30 places.
            const int filled = percent * kWidth / 100;
            std::fprintf(stderr, "\r[%s%s] %3d%% %ld/%ld frames", std::string(filled, '#').c_str(),
                         std::string(kWidth - filled, '.').c_str(), percent, done, total_);
        } else if (done % 10 == 0) {
            std::fprintf(stderr, "\r%ld frames", done);
        }
        std::fflush(stderr);
    }
    void finish(long done)
    {
        // The frame count a video reports can be off (or missing): the bar ends full.
        if (done != total_) {
            total_ = done;
            // No percentage equals -1, so update cannot take its early return. If 100 frames were
            // reported and 98 came, the total becomes 98 and the bar is drawn once more at 100 %.
            shown_ = -1;
            update(done);
        }
        // On a terminal the summary line takes the bar's place; in a file the bar stays.
        std::fprintf(stderr, isatty(STDERR_FILENO) ? "\r\033[K" : "\n");
        std::fflush(stderr);
    }

private:
    static constexpr int kWidth = 30;
    long total_;
    int shown_ = -1;
};

// Gathers the results of one run: processFrame fills in most of it, and writePictures and
// printSummary read it afterwards. The options and the finder are held by reference and must
// outlive it.
struct Run {
    Run(const Options &o, const FaceFinder &f) : options(o), finder(f) {}
    const Options &options;
    const FaceFinder &finder;
    std::string kind;
    cv::Size size;
    long frames = 0;
    long framesWithFaces = 0;
    int mostFaces = 0;
    // Covers the whole run: one altered face in one frame sets it, and nothing clears it again.
    bool changed = false;
    Timings process;
    Timings detector;
    // The frame shown in the before/after picture: the first with the most faces.
    cv::Mat shownBefore, shownAfter;
    HostFaces shownFaces;
    std::vector<std::string> written;
};

// Times the detector alone. It runs once per frame, however often the library call is repeated.
std::vector<Landmarks68> detect(Run &run, const cv::Mat &bgr)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<Landmarks68> found = run.finder.find(bgr, run.options.upsample, 3, run.options.minScore);
    run.detector.add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return found;
}

// Processes one camera frame `repeat` times, each from the camera's picture, and keeps
// what the summary and the pictures need.
bool processFrame(Run &run, GlimraSession &session, const cv::Mat &bgr, int repeat, YuvFrame &camera,
                  YuvFrame &work, cv::Mat *after, std::string *error)
{
    // Detection works on the original BGR picture, before the conversion to YUV, and all repeats
    // share its faces.
    HostFaces faces = hostFacesFrom(detect(run, bgr), bgr.cols, bgr.rows);
    camera.fromBgr(bgr);
    for (int i = 0; i < repeat; ++i) {
        // The library overwrites `work`, so each repeat needs a fresh copy; otherwise it would
        // retouch a picture that is already retouched.
        work.copyFrom(camera);
        double ms = 0;
        const int32_t result = session.process(work.image(), &faces, &ms);
        // Leaves before the time is added, so the statistics hold successful calls only.
        if (result != 0) return *error = "zeltoGlimraProcess returned " + std::to_string(result), false;
        run.process.add(ms);
    }
    *after = work.toBgr();
    ++run.frames;
    if (faces.count() > 0) {
        ++run.framesWithFaces;
        run.changed = run.changed || faceChanged(camera, work, faces);
    }
    // The first test keeps the opening frame even when it has no face, so that writePictures has
    // something to show. The second needs strictly more faces: with counts 1, 2, 2 the second
    // frame is the one kept.
    if (run.shownBefore.empty() || faces.count() > run.mostFaces) {
        // "Before" is the camera frame itself, after its own trip through NV21, so the
        // two pictures differ only by what the library did.
        run.shownBefore = camera.toBgr();
        // Assigning a cv::Mat shares its pixels. The next frame points `*after` at another result,
        // so this picture lasts as long as toBgr returns a new buffer each time.
        run.shownAfter = *after;
        run.shownFaces = faces;
    }
    // Raised after the comparison above, which needs the maximum of the earlier frames.
    run.mostFaces = std::max(run.mostFaces, faces.count());
    return true;
}

int runPhoto(Run &run, const std::string &output, std::string *error)
{
    const cv::Mat read = cv::imread(run.options.input, cv::IMREAD_COLOR);
    // A side of one pixel would leave nothing once it is rounded down to an even number.
    if (read.empty() || read.cols < 2 || read.rows < 2) {
        return fail("cannot read the picture " + run.options.input + ": not a PNG or JPEG picture that OpenCV decodes");
    }
    const cv::Mat bgr = evenSides(read).clone();
    run.kind = "photo";
    run.size = bgr.size();
    GlimraSession session;
    if (!session.open(run.options.settings, bgr.cols, bgr.rows, error)) return fail(*error);
    YuvFrame camera(bgr.cols, bgr.rows, run.options.settings.format), work(bgr.cols, bgr.rows, run.options.settings.format);
    cv::Mat after;
    if (!processFrame(run, session, bgr, run.options.repeat, camera, work, &after, error)) return fail(*error);
    if (!writePicture(output, after, &run.written)) return fail("cannot write " + output);
    return kOk;
}

// The first frame is read before anything is opened for writing, because it fixes the size for the
// writer, the session and both YUV frames. The loop therefore processes first and reads the next
// frame at its end.
int runVideo(Run &run, const std::string &output, std::string *error)
{
    // FFmpeg's reader only: the same decoding on every machine, whichever other backends
    // OpenCV finds, and no probing of an unreadable file through each of them in turn.
    cv::VideoCapture capture(run.options.input, cv::CAP_FFMPEG);
    cv::Mat read;
    if (!capture.isOpened() || !capture.read(read) || read.cols < 2 || read.rows < 2) {
        // runTool sends a file here when its name says picture but OpenCV does not recognise the
        // content, so the message speaks of a picture.
        if (isPictureName(run.options.input)) {
            return fail("cannot read the picture " + run.options.input + ": not a PNG or JPEG picture that OpenCV decodes");
        }
        return fail("cannot read " + run.options.input + ": not a picture or a video that OpenCV reads");
    }
    // A file may report no rate, while the writer needs a positive one.
    const double fps = capture.get(cv::CAP_PROP_FPS) > 0 ? capture.get(cv::CAP_PROP_FPS) : 25.0;
    long total = static_cast<long>(capture.get(cv::CAP_PROP_FRAME_COUNT));
    // The total serves the progress display. With a limit of 100, a reported 250 or 0 becomes 100,
    // while a reported 60 stays.
    if (run.options.maxFrames > 0 && (total <= 0 || total > run.options.maxFrames)) total = run.options.maxFrames;
    const cv::Size size(read.cols & ~1, read.rows & ~1);
    run.kind = "video";
    run.size = size;

    cv::VideoWriter writer(output, cv::CAP_FFMPEG, videoCodec(output), fps, size);
    if (!writer.isOpened()) return fail("cannot write the video " + output);
    GlimraSession session;
    if (!session.open(run.options.settings, size.width, size.height, error)) return fail(*error);
    YuvFrame camera(size.width, size.height, run.options.settings.format), work(size.width, size.height, run.options.settings.format);
    Progress progress(total);
    cv::Mat after;
    do {
        // Later frames may be larger, in which case the top left part is used; a smaller one would
        // put the crop below outside the picture.
        if (read.cols < size.width || read.rows < size.height) return fail("frame " + std::to_string(run.frames) + " is smaller than the first");
        // The crop is a view that keeps the row step of the full frame; clone packs its rows into
        // pixels of their own.
        if (!processFrame(run, session, read(cv::Rect(cv::Point(0, 0), size)).clone(), 1, camera, work, &after, error)) return fail(*error);
        writer.write(after);
        progress.update(run.frames);
    } while ((run.options.maxFrames == 0 || run.frames < run.options.maxFrames) && capture.read(read));
    progress.finish(run.frames);
    // Finishes the file before it is listed as written and before the summary is printed.
    writer.release();
    run.written.push_back(output);
    return kOk;
}

int writePictures(Run &run, const std::string &output)
{
    const std::string base = stem(output);
    // Without zoom the region is an empty rectangle. The face region comes from the shown frame,
    // so it fits both pictures.
    const cv::Rect region = run.options.zoom ? largestFaceRegion(run.shownFaces, run.shownBefore.size()) : cv::Rect();
    if (!writePicture(base + "_before_after.png", beforeAfter(run.shownBefore, run.shownAfter, region), &run.written)) {
        return fail("cannot write " + base + "_before_after.png");
    }
    return kOk;
}

// A photo has one frame, so mostFaces is its face count; a video gets the number of frames with
// faces as well. The two run counts can differ: a photo with a repeat of 5 has 5 library runs and
// 1 detector run.
void printSummary(const Run &run)
{
    const char *format = run.options.settings.format == kZEImageFormat_NV21 ? "NV21" : "NV12";
    const std::string frames = run.frames == 1 ? "1 frame" : std::to_string(run.frames) + " frames";
    std::string faces = run.kind == "photo" ? std::to_string(run.mostFaces) + (run.mostFaces == 1 ? " face" : " faces")
                                            : std::to_string(run.framesWithFaces) + " with faces, at most " +
                                                  std::to_string(run.mostFaces);
    std::printf("summary: %s %s %dx%d %s, %s, %s; zeltoGlimraProcess %s over %zu run%s; detector %s over %zu frame%s\n",
                run.kind.c_str(), baseName(run.options.input).c_str(), run.size.width, run.size.height, format,
                frames.c_str(), faces.c_str(), run.process.text().c_str(), run.process.count(),
                run.process.count() == 1 ? "" : "s", run.detector.text().c_str(), run.detector.count(),
                run.detector.count() == 1 ? "" : "s");
    for (const std::string &path : run.written) std::printf("wrote %s\n", path.c_str());
    std::fflush(stdout);
}

// The library logs through libzeltolog, which reads ZELTO_LOG_FILE at its first message: unless
// --verbose or the caller named a file, the log goes to OUTPUT's name + "_library.log", new
// for each run. Returns the file, or "" for stderr.
std::string routeLibraryLog(const Options &options, const std::string &output)
{
    if (options.verbose) {
        // A log file named in the caller's environment would otherwise take the log away from
        // stderr.
        unsetenv("ZELTO_LOG_FILE");
        return "";
    }
    const char *named = std::getenv("ZELTO_LOG_FILE");
    // A variable that is set but empty counts as not named.
    if (named != nullptr && named[0] != '\0') return named;
    const std::string file = stem(output) + "_library.log";
    // Opening with trunc does two jobs: it empties the log of an earlier run and shows whether the
    // file can be written.
    if (!std::ofstream(file, std::ios::trunc).good()) return "";  // the library then logs to stderr
    setenv("ZELTO_LOG_FILE", file.c_str(), 1);
    return file;
}

// Runs a photo or video from input check to exit status. The log is routed before the first
// library call, since the variable has no effect on the log once the first message is out.
int runTool(const Options &options)
{
    if (!std::ifstream(options.input).good()) return fail(options.input + ": no such file or not readable");
    // Both the name and the content must say picture. A video with a .png name fails the second
    // test and is read as a video.
    const bool photo = isPictureName(options.input) && cv::haveImageReader(options.input);
    const std::string output = !options.output.empty() ? options.output
                               : stem(baseName(options.input)) + (photo ? "_retouched.png" : "_retouched.avi");
    const std::string log = routeLibraryLog(options, output);
    FaceFinder finder;
    std::string error;
    if (!finder.load(options.landmarkModel, &error)) return fail(error);
    // Looked up before the run but reported at the end: a missing configuration does not stop the
    // run, it changes the exit status.
    const std::string modelProblem = modelDirProblem(options.settings.modelDir);

    const VersionInfo version = zeltoGlimraVersion();
    std::printf("library %s (%s), models %s\n", libraryPath().c_str(), version.versionText,
                options.settings.modelDir.c_str());
    std::printf("library log: %s\n", log.empty() ? "standard error" : log.c_str());
    std::fflush(stdout);
    Run run(options, finder);
    int status = photo ? runPhoto(run, output, &error) : runVideo(run, output, &error);
    // A failure in the main output skips the comparison picture, and a failure in either skips the
    // summary.
    if (status == kOk) status = writePictures(run, output);
    if (status != kOk) return status;
    printSummary(run);

    if (run.mostFaces == 0) {
        std::fprintf(stderr, "glimra-demo: no face found in %s: the frames went through the library without faces\n",
                     options.input.c_str());
    }
    if (!modelProblem.empty()) {
        std::fprintf(stderr, "glimra-demo: error: the model directory %s did not load (%s): the library let the faces pass unretouched\n",
                     options.settings.modelDir.c_str(), modelProblem.c_str());
        return kModelsDidNotLoad;
    }
    const LibrarySettings &s = options.settings;
    // Unchanged faces are a surprise only if there were faces and softening was switched on with a
    // level above 0. The warning leaves the exit status at 0.
    if (run.mostFaces > 0 && s.softenSwitch && s.softenLevel > 0 && !run.changed) {
        std::fprintf(stderr, "glimra-demo: warning: the library left every face unchanged\n");
    }
    return kOk;
}

}  // namespace

int main(int argc, char **argv)
{
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "glimra-demo: %s (glimra-demo --help lists the options)\n", error.c_str());
        return kBadUsage;
    }
    if (options.help) {
        std::printf("%s", usageText(argv[0]).c_str());
        return kOk;
    }
#ifndef __ANDROID__
    // Off the phone the library leaves the scheduling of its threads to this process, unless
    // the caller asks for the real-time policy with ZELTO_GLIMRA_KEEP_SCHEDULING=0.
    setenv("ZELTO_GLIMRA_KEEP_SCHEDULING", "1", 0);
#endif
    try {
        if (options.live) {
            // The log as in the other modes, named after OUTPUT or, without one, the input.
            const std::string named = !options.output.empty() ? options.output : stem(baseName(options.input)) + "_live";
            const std::string log = routeLibraryLog(options, named);
            std::printf("library log: %s\n", log.empty() ? "standard error" : log.c_str());
            std::fflush(stdout);
            return runLive(options);
        }
        return runTool(options);
    } catch (const std::exception &e) {
        return fail(e.what());
    }
}
