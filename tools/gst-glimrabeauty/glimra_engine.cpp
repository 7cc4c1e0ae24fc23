#include "glimra_engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "face_skin_mask.h"
#include "library_log.h"
#include "live_faces.h"
#include "zelto_glimra.h"
#include "zeltoprop.h"

struct GlimraEngine {
    explicit GlimraEngine(const glimra_tracking::LiveConfig &config) : faces(config) {}
    ~GlimraEngine()
    {
        if (handle == nullptr) return;
        if (initialised) zeltoGlimraUninit(handle);
        zeltoGlimraDestroy(handle);
    }
    BeautyHandle *handle = nullptr;
    bool initialised = false;
    Image frame{};
    glimra_tracking::LiveFaces faces;
    // A colour table acts on the faces' skin: the library's body region under this mask.
    bool onFaceSkin = false;
    glimra_element::FaceSkinMask skinMask;
};

namespace {

bool setValue(BeautyHandle *handle, int32_t key, int32_t value)
{
    ParamData data{};
    data.value = value;
    return zeltoGlimraSetParam(handle, key, &data) == 0;
}

struct InitResult {
    int32_t status = 0;
    bool modelsLoaded = false;
    std::string problems;  // what the library reported wrong with the models
};

// Init with the real-time policy and the pinning of its threads, or with the host's
// scheduling left alone, and what it said about the models. The switch is a property of the
// whole process, read by Init, and the messages are gathered one Init at a time: the lock
// keeps another element's Init from coming between.
InitResult initScheduled(BeautyHandle *handle, const InitParam &init, bool realtime)
{
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    __system_property_set("zelto.glimra.keep.scheduling", realtime ? "0" : "1");
    glimra_element::InitMessages messages;
    InitResult result;
    result.status = zeltoGlimraInit(handle, &init);
    result.modelsLoaded = messages.modelsLoaded();
    result.problems = messages.problems();
    return result;
}

// What is wrong with a model directory before the library reads it, or "".
std::string modelDirProblem(const std::string &dir)
{
    struct stat info {};
    if (stat(dir.c_str(), &info) != 0) return "model directory " + dir + " does not exist";
    if (!S_ISDIR(info.st_mode)) return "model directory " + dir + " is not a directory";
    if (access((dir + "/RondoConfig.json").c_str(), R_OK) != 0) {
        return "model directory " + dir + " holds no readable RondoConfig.json";
    }
    return "";
}

bool fail(const std::string &reason, char *error, int errorSize)
{
    std::snprintf(error, static_cast<size_t>(errorSize), "%s", reason.c_str());
    return false;
}

// Creates and initialises the handle; false with the reason when it cannot or when the
// models did not load (the library then goes on without its network).
bool startLibrary(GlimraEngine &engine, const GlimraStart &s, char *error, int errorSize)
{
    const std::string problem = modelDirProblem(s.modelDir);
    if (!problem.empty()) return fail(problem, error, errorSize);
    engine.handle = zeltoGlimraCreate();
    InitParam init{};
    init.logLevel = std::max(1, s.logLevel);  // the engine's report of its models is an error-level line
    init.modelDir = s.modelDir;
    init.width = s.width;
    init.height = s.height;
    init.stride = s.stride;
    init.format = s.format;
    const InitResult result = engine.handle != nullptr ? initScheduled(engine.handle, init, s.realtime != 0) : InitResult{3, false, ""};
    if (result.status != 0) {
        return fail("the library refused frames of " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                        " in format " + std::to_string(s.format),
                    error, errorSize);
    }
    engine.initialised = true;
    // Until a face is tracked, the faces' skin is nowhere (without a mask the library's body
    // region would take the whole picture).
    engine.skinMask.build({}, s.width, s.height);
    ParamData mask{};
    mask.mask = engine.skinMask.image();
    zeltoGlimraSetParam(engine.handle, kZEzglm_host_body_mask, &mask);
    if (!result.modelsLoaded) {
        return fail("the models in " + std::string(s.modelDir) + " did not load: " + result.problems, error, errorSize);
    }
    return true;
}

}  // namespace

GlimraEngine *glimra_engine_new(const GlimraStart *s, char *error, int errorSize)
{
    glimra_tracking::LiveConfig config;
    config.tracker.frameSeconds = s->frameSeconds;
    config.detectInBackground = s->detectInBackground != 0;
    auto engine = std::make_unique<GlimraEngine>(config);
    std::string reason;
    if (!engine->faces.load(s->landmarkModel, &reason)) {
        fail(reason, error, errorSize);
        return nullptr;
    }
    if (!startLibrary(*engine, *s, error, errorSize)) return nullptr;
    engine->frame.format = s->format;
    engine->frame.width = s->width;
    engine->frame.height = s->height;
    return engine.release();
}

namespace {

// The library's own skin region acts on the whole picture (it has no mask of its own); the
// element's means the faces' skin: the body region under the element's mask of it.
int32_t libraryRegion(int32_t region)
{
    return region == kZElutFuseRegion_skin ? kZElutFuseRegion_body : region;
}

}  // namespace

int glimra_engine_set(GlimraEngine *engine, const GlimraSettings *s)
{
    BeautyHandle *h = engine->handle;
    const bool ok = setValue(h, kZEzglm_skinSoften_switch, 1) && setValue(h, kZEzglm_skinSoften_level, s->soften) &&
                    setValue(h, kZEzglm_despot_level, s->despot) && setValue(h, kZEzglm_underEye_level, s->underEye) &&
                    setValue(h, kZEzglm_skinColor_switch, 1) &&
                    setValue(h, kZEzglm_color_level, s->color) && setValue(h, kZEzglm_white_level, s->white) &&
                    setValue(h, kZEzglm_colorlut_fuse_region, libraryRegion(s->colorRegion)) &&
                    setValue(h, kZEzglm_whitelut_fuse_region, libraryRegion(s->whiteRegion));
    const bool madeUp = setValue(h, kZEzglm_lipColor, s->lipColor) && setValue(h, kZEzglm_lip_level, s->lip) &&
                        setValue(h, kZEzglm_blushColor, s->blushColor) && setValue(h, kZEzglm_blush_level, s->blush) &&
                        setValue(h, kZEzglm_teethWhite_level, s->teeth);
    const bool shaped = setValue(h, kZEzglm_faceSlim_level, s->faceSlim) &&
                        setValue(h, kZEzglm_eyeEnlarge_level, s->eyeEnlarge) &&
                        setValue(h, kZEzglm_noseSlim_level, s->noseSlim) && setValue(h, kZEzglm_chin_level, s->chin);
    engine->onFaceSkin = s->colorRegion == kZElutFuseRegion_skin || s->whiteRegion == kZElutFuseRegion_skin;
    return ok && madeUp && shaped ? 0 : -1;
}

int glimra_settings_neutral(const GlimraSettings *s)
{
    // One line per level, at the value that changes nothing.
    return s->soften == 0 && s->despot == 0 && s->underEye == 0 && s->color == 50 && s->white == 0 &&
           s->faceSlim == 0 && s->eyeEnlarge == 0 && s->noseSlim == 0 && s->chin == 0 &&
           s->lip == 0 && s->blush == 0 && s->teeth == 0;
}

int glimra_engine_track(GlimraEngine *engine, const uint8_t *luma, int lumaStride, double seconds)
{
    Image &frame = engine->frame;
    frame.data[0] = const_cast<uint8_t *>(luma);  // read only: the tracker looks at the luma
    frame.stride[0] = lumaStride;
    engine->faces.track(frame, seconds);
    return engine->faces.faces().count();
}

int glimra_engine_retouch(GlimraEngine *engine, uint8_t *luma, int lumaStride, uint8_t *chroma, int chromaStride)
{
    Image &frame = engine->frame;
    frame.data[0] = luma;
    frame.data[1] = chroma;
    frame.stride[0] = lumaStride;
    frame.stride[1] = chromaStride;
    engine->faces.keep(frame);
    if (engine->onFaceSkin) {
        // The library copies the mask at once and takes it up at the start of a frame once its
        // worker has brought it to size: a frame may still use the mask of the frame before.
        engine->skinMask.build(engine->faces.tracker().shown(), frame.width, frame.height);
        ParamData mask{};
        mask.mask = engine->skinMask.image();
        if (zeltoGlimraSetParam(engine->handle, kZEzglm_host_body_mask, &mask) != 0) return -1;
    }
    ProcParam param{};
    engine->faces.faces().describe(&param);
    param.srcImage = &frame;
    param.dstImage = &frame;
    if (zeltoGlimraProcess(engine->handle, &param) != 0) return -1;
    engine->faces.mix(&frame);
    return engine->faces.faces().count();
}

void glimra_engine_reset(GlimraEngine *engine) { engine->faces.reset(); }

void glimra_engine_free(GlimraEngine *engine) { delete engine; }

void glimra_engine_route_log(GlimraLogPrint print) { glimra_element::routeLibraryLog(print); }
