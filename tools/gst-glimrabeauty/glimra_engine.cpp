/*
 * Ties the face tracker to one handle of the library. Creation loads the landmark model first,
 * then makes and initialises the handle; settings go to that handle, and each processed frame
 * passes through the tracker both before and after the library works on it. The frame descriptor
 * lives in the engine: its size and format are fixed at creation, its plane pointers and strides
 * are replaced per call. No lock guards an engine, so calls on the same one must not overlap.
 */
#include "glimra_engine.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "live_faces.h"
#include "zelto_glimra.h"
#include "zeltoprop.h"

struct GlimraEngine {
    explicit GlimraEngine(const glimra_tracking::LiveConfig &config) : faces(config) {}
    ~GlimraEngine()
    {
        // Still null when the landmark model failed to load, since the handle is made after it.
        if (handle == nullptr) return;
        // Uninit is paired with a successful Init; a handle whose Init failed is just destroyed.
        if (initialised) zeltoGlimraUninit(handle);
        zeltoGlimraDestroy(handle);
    }
    BeautyHandle *handle = nullptr;
    bool initialised = false;
    Image frame{};
    glimra_tracking::LiveFaces faces;
};

namespace {

bool setValue(BeautyHandle *handle, int32_t key, int32_t value)
{
    ParamData data{};
    data.value = value;
    return zeltoGlimraSetParam(handle, key, &data) == 0;
}

// Init with the real-time policy and the pinning of its threads, or with the host's
// scheduling left alone. The switch is a property of the whole process, read by Init: the
// lock keeps another element's choice from coming between the two.
int32_t initScheduled(BeautyHandle *handle, const InitParam &init, bool realtime)
{
    // A function-local static, so all engines in the process share this one lock.
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    __system_property_set("zelto.glimra.keep.scheduling", realtime ? "0" : "1");
    return zeltoGlimraInit(handle, &init);
}

}  // namespace

GlimraEngine *glimra_engine_new(int width, int height, int stride, int format, const char *modelDir,
                                const char *landmarkModel, double frameSeconds, int detectInBackground, int realtime,
                                char *error, int errorSize)
{
    glimra_tracking::LiveConfig config;
    config.tracker.frameSeconds = frameSeconds;
    config.detectInBackground = detectInBackground != 0;
    auto engine = std::make_unique<GlimraEngine>(config);
    std::string reason;
    if (!engine->faces.load(landmarkModel, &reason)) {
        std::snprintf(error, static_cast<size_t>(errorSize), "%s", reason.c_str());
        return nullptr;
    }
    engine->handle = zeltoGlimraCreate();
    InitParam init{};
    init.modelDir = modelDir;
    init.width = width;
    init.height = height;
    init.stride = stride;
    init.format = format;
    // Either failure leaves through the unique_ptr, whose destructor releases whatever exists by
    // then.
    if (engine->handle == nullptr || initScheduled(engine->handle, init, realtime != 0) != 0) {
        std::snprintf(error, static_cast<size_t>(errorSize), "the library refused frames of %dx%d in format %d", width,
                      height, format);
        return nullptr;
    }
    engine->initialised = true;
    engine->frame.format = format;
    engine->frame.width = width;
    engine->frame.height = height;
    return engine.release();
}

int glimra_engine_set(GlimraEngine *engine, const GlimraSettings *s)
{
    BeautyHandle *h = engine->handle;
    // The chain stops at the first refused value; the ones before it have already been sent.
    const bool ok = setValue(h, kZEzglm_skinSoften_switch, 1) && setValue(h, kZEzglm_skinSoften_level, s->soften) &&
                    setValue(h, kZEzglm_despot_level, s->despot) && setValue(h, kZEzglm_underEye_level, s->underEye) &&
                    setValue(h, kZEzglm_skinColor_switch, 1) &&
                    setValue(h, kZEzglm_color_level, s->color) && setValue(h, kZEzglm_white_level, s->white) &&
                    setValue(h, kZEzglm_colorlut_fuse_region, s->colorRegion) &&
                    setValue(h, kZEzglm_whitelut_fuse_region, s->whiteRegion) &&
                    setValue(h, kZEzglm_lipColor, s->lipColor) && setValue(h, kZEzglm_lip_level, s->lip) &&
                    setValue(h, kZEzglm_blushColor, s->blushColor) && setValue(h, kZEzglm_blush_level, s->blush) &&
                    setValue(h, kZEzglm_teethWhite_level, s->teeth);
    // Sent even when a value above was refused, because this chain does not test ok.
    const bool shaped = setValue(h, kZEzglm_faceSlim_level, s->faceSlim) &&
                        setValue(h, kZEzglm_eyeEnlarge_level, s->eyeEnlarge) &&
                        setValue(h, kZEzglm_noseSlim_level, s->noseSlim) && setValue(h, kZEzglm_chin_level, s->chin);
    return ok && shaped ? 0 : -1;
}

int glimra_engine_process(GlimraEngine *engine, uint8_t *luma, int lumaStride, uint8_t *chroma, int chromaStride,
                          double seconds)
{
    Image &frame = engine->frame;
    frame.data[0] = luma;
    frame.data[1] = chroma;
    frame.stride[0] = lumaStride;
    frame.stride[1] = chromaStride;
    engine->faces.track(frame, seconds);
    // Both tracker steps come before Process: source and destination are the same frame, so its
    // input pixels are overwritten there.
    engine->faces.keep(frame);
    ProcParam param{};
    engine->faces.faces().describe(&param);
    param.srcImage = &frame;
    param.dstImage = &frame;
    if (zeltoGlimraProcess(engine->handle, &param) != 0) return -1;
    // Works on the retouched pixels, so a refused frame returns before it.
    engine->faces.mix(&frame);
    return engine->faces.faces().count();
}

// Accepts NULL, which the element relies on when it has no engine.
void glimra_engine_free(GlimraEngine *engine) { delete engine; }
