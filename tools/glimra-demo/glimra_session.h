// One beauty handle driven as a camera host drives it: Create, the bindi switch, Init with
// the frame geometry and the model directory, every other setting, then Process per frame,
// and Uninit and Destroy at the end.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "host_faces.h"
#include "options.h"
#include "zelto_glimra.h"

namespace glimra_demo {

class GlimraSession {
public:
    GlimraSession() = default;
    ~GlimraSession();
    GlimraSession(const GlimraSession &) = delete;
    GlimraSession &operator=(const GlimraSession &) = delete;

    // Reads the host mask and table files, then creates and initialises the handle for
    // frames of width x height and gives it the settings. False with the reason in `error`
    // when a file cannot be read or the library refuses a call.
    bool open(const LibrarySettings &settings, int width, int height, std::string *error);

    // Runs zeltoGlimraProcess on `frame` in place (source and destination share the planes,
    // so the whole result lands in `frame`); returns its result and puts its wall time in
    // milliseconds into `ms`.
    int32_t process(Image *frame, HostFaces *faces, double *ms);

private:
    bool setValue(int32_t key, int32_t value, std::string *error);
    bool setMask(int32_t key, const std::string &file, cv::Mat *kept, std::string *error);
    bool setTable(int32_t key, const std::string &file, std::string *error);

    BeautyHandle *handle_ = nullptr;
    bool initialised_ = false;
    // The library stores a host mask on its worker thread after SetParam returns, so the
    // pixels stay here for the life of the handle.
    cv::Mat skinMask_, bodyMask_;
};

// Why the library will not load this model directory, or an empty text when it has the
// configuration file it reads first.
std::string modelDirProblem(const std::string &modelDir);

// Path of the shared library that provides zeltoGlimraProcess in this process.
std::string libraryPath();

}  // namespace glimra_demo
