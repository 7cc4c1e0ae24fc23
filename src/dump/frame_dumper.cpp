/*
 * Writes raw picture bytes to files whose names carry the picture's name, frame number, time, size
 * and format. init sets the directory and the switches, and onFrame sets the number and time that
 * later dump calls put into new file names, so it has to run before the dumps of its frame.
 * Outside video mode each dump builds a fresh name; in video mode the first name built for a
 * picture is remembered and reused until uninit.
 */
#include "dump/frame_dumper.h"

#include <sys/time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/switches.h"

namespace zelto {
namespace {

FrameDumper::WallTime systemClock()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    const long long ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_usec / 1000;
    return {std::time(nullptr), static_cast<int>(ms % 1000)};
}

const char *extensionOf(int32_t format)
{
    switch (format) {
    case kZEImageFormat_BGR24: return "RGB24";
    case kZEImageFormat_GRAY: return "gray";
    case kZEImageFormat_NV12: return "nv12";
    case kZEImageFormat_NV21: return "nv21";
    default: return nullptr;
    }
}

// Bytes of the first plane as they lie in memory; for 4:2:0 the chroma follows the luma.
size_t byteCount(const Image &picture)
{
    const long long plane = static_cast<long long>(picture.stride[0]) * picture.height;
    // A zero or negative stride or height gives 0 bytes: the file is still opened, but nothing
    // goes into it and no write error is logged.
    if (plane <= 0) {
        return 0;
    }
    switch (picture.format) {
    case kZEImageFormat_BGR24: return static_cast<size_t>(3 * plane);
    case kZEImageFormat_NV12:
    // The half-height chroma adds 50 percent: stride 640 and height 480 give 307200 + 153600 =
    // 460800 bytes.
    case kZEImageFormat_NV21: return static_cast<size_t>(3 * plane / 2);
    default: return static_cast<size_t>(plane);
    }
}

void writePicture(const std::string &path, const char *mode, const Image &picture)
{
    FILE *file = std::fopen(path.c_str(), mode);
    if (file == nullptr) {
        // Copied at once, because later calls may overwrite errno before the message is formed.
        const int error = errno;
        GLM_LOGE("open file(%s) failed, error : %s", path.c_str(), std::strerror(error));
        return;
    }
    const size_t bytes = byteCount(picture);
    if (std::fwrite(picture.data[0], 1, bytes, file) < bytes) {
        GLM_LOGE("write file failed");
    }
    std::fclose(file);
}

}  // namespace

FrameDumper::FrameDumper() : clock_(systemClock) {}

void FrameDumper::init(const char *dumpPath)
{
    dumpPath_.clear();
    if (dumpPath == nullptr) {
        GLM_LOGE("dumpPath is not avilable");
    } else {
        dumpPath_.assign(dumpPath, strnlen(dumpPath, kTextSize - 1));
    }
    dumpEnable_ = readSwitch(kSwitchDumpEnable);
    dumpIsVideo_ = readSwitch(kSwitchDumpIsVideo);
}

void FrameDumper::onFrame(int32_t frameNum)
{
    frameNum_ = static_cast<uint64_t>(frameNum);
    const WallTime now = clock_();
    std::tm utc{};
    gmtime_r(&now.seconds, &utc);
    // The time is UTC. The milliseconds are not padded, so a four-digit year gives a text of 15 to
    // 17 characters.
    std::snprintf(timeStamp_, sizeof timeStamp_, "%d%02d%02d%02d%02d%02d%d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, now.milliseconds);
    GLM_LOGI("frameNum = %d, timeStamp = %s", frameNum, timeStamp_);
}

std::string FrameDumper::fileName(const char *name, const Image &picture) const
{
    const char *extension = extensionOf(picture.format);
    if (extension == nullptr) {
        GLM_LOGE("invalid image format");
        return {};
    }
    // Cut to fit: a longer name is truncated, as the dump of the original length would be.
    char path[kTextSize];
    const int length = std::snprintf(path, sizeof path, "%s/%s_%llu_%s_%dx%d.%s", dumpPath_.c_str(), name,
                  static_cast<unsigned long long>(frameNum_), timeStamp_, picture.width,
                  picture.height, extension);
    // snprintf returns the length the full text would have had, so a truncated name still counts
    // as success; only a formatting failure yields the empty string.
    return length < 0 ? std::string() : std::string(path);
}

void FrameDumper::dump(const char *name, const uint8_t *pixels, int32_t width, int32_t height, int32_t stride,
                       int32_t format)
{
    if (!dumpEnable_ || name == nullptr || pixels == nullptr) {
        return;
    }
    Image picture{};
    picture.format = format;
    picture.width = width;
    picture.height = height;
    // Image holds non-const pointers, hence the cast; writePicture only reads the pixels.
    picture.data[0] = const_cast<uint8_t *>(pixels);
    picture.stride[0] = stride;
    if (!dumpIsVideo_) {
        const std::string path = fileName(name, picture);
        if (!path.empty()) {
            writePicture(path, "wb+", picture);
        }
        return;
    }
    auto entry = fileNames_.find(name);
    if (entry == fileNames_.end()) {
        std::string path = fileName(name, picture);
        if (path.empty()) {
            return;
        }
        // The stored path keeps the frame number, time, size and extension of the first picture,
        // even if later pictures of this name differ. An unsupported format stores nothing, so a
        // later picture can still start the file.
        entry = fileNames_.emplace(name, std::move(path)).first;
    }
    writePicture(entry->second, "ab", picture);
}

void FrameDumper::uninit() { fileNames_.clear(); }

}  // namespace zelto
