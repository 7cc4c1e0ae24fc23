// The eight exported functions. No exception leaves them: every entry point catches all.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "api/beauty_handle.h"
#include "api/frame_check.h"
#include "core/log.h"
#include "core/stage_times.h"
#include "core/switches.h"
#include "api/param_keys.h"
#include "api/thread_setup.h"

using namespace zelto;

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kInvalid = 3;
constexpr int kMaxRollFaces = 3;
const char *const kDumpDir = "/data/vendor/camera/glimra";

// Truncates toward zero; values that do not fit an int32 (and NaN) become 0 rather than
// undefined behaviour, since they come straight from the host's detector.
int32_t rollFromPose(float pose)
{
    if (!std::isfinite(pose) || pose >= 2147483648.0f || pose < -2147483648.0f) {
        return 0;
    }
    return static_cast<int32_t>(pose);
}

// The outline's roll angles replace the first (up to three) rolls of the face information.
// Face k's roll is the first of its pose values, pPoses[k * iPoseNumOneFace]; only faces that
// the outline holds are read, so a host array of i32FacesNum * iPoseNumOneFace values is never
// read past its end. With three pose values per face this is pPoses[3k].
void writeBackRolls(ProcParam &param)
{
    FaceInfo &info = param.faceInfo;
    const FaceOutline &outline = param.faceOutline;
    if (outline.i32FacesNum < 1 || outline.iPoseNumOneFace < 1 || info.faceNum < 1 ||
        info.pRolls == nullptr || outline.pPoses == nullptr) {
        return;
    }
    GLM_LOGI("faceInfo roll = %d, outline roll = %f.2", info.pRolls[0], outline.pPoses[0]);
    const int faces = std::min({info.faceNum, outline.i32FacesNum, kMaxRollFaces});
    const size_t posesPerFace = static_cast<size_t>(outline.iPoseNumOneFace);
    for (int k = 0; k < faces; ++k) {
        info.pRolls[k] = rollFromPose(outline.pPoses[static_cast<size_t>(k) * posesPerFace]);
    }
}

// Checks both frames; logs the first failed condition.
bool framesUsable(const BeautyHandle &handle, const Image &src, const Image &dst)
{
    for (const Image *image : {&src, &dst}) {
        if (const char *failed = checkFrame(*image, handle.geometry)) {
            GLM_LOGE("Invalid param, check(%s %s)failed", image == &src ? "srcImage" : "dstImage", failed);
            return false;
        }
    }
    if (src.stride[1] != dst.stride[1]) {
        GLM_LOGE("Invalid param, check(srcImage->stride[1] == dstImage->stride[1])failed");
        return false;
    }
    return true;
}

void uninitHandle(BeautyHandle &handle)
{
    handle.workerPool->stop();
    handle.colorAdjust->uninit();
    handle.skinSoften->uninit();
    handle.facialMask->uninit();
    handle.faceShape->uninit();
    handle.frameDumper->uninit();
    handle.imageBundle->release(&handle.frameContext);
    handle.makeUp->uninit();
    handle.initialised = false;
}

void routeParam(BeautyHandle &handle, int32_t key, const ParamData *data)
{
    switch (routeKey(key)) {
    case KeyRoute::SkinSoften: handle.skinSoften->setParam(key, data); break;
    case KeyRoute::ColorAdjust: handle.colorAdjust->setParam(key, data); break;
    case KeyRoute::FacialMask: handle.facialMask->setParam(key, data); break;
    case KeyRoute::FaceShape: handle.faceShape->setParam(key, data); break;
    case KeyRoute::MakeUp: handle.makeUp->setParam(key, data); break;
    case KeyRoute::None: GLM_LOGE("Invalid key = %d", key); break;
    }
}

// Frames come tens of milliseconds apart and a host calls SetParam between them: once a call
// has queued its last task, the worker sleeps as soon as its queue is empty instead of
// watching for more work that is not coming.
void restWorker(BeautyHandle &handle)
{
    if (handle.workerPool != nullptr) {
        handle.workerPool->rest();
    }
}

void processFrame(BeautyHandle &handle, ProcParam &param)
{
    ZELTO_FRAME_TIMES(handle.workerPool->taskTime());
    FrameContext &ctx = handle.frameContext;
    ctx.processed = false;
    writeBackRolls(param);
    // Counting wraps around instead of overflowing.
    handle.frameCount = static_cast<int32_t>(static_cast<uint32_t>(handle.frameCount) + 1u);

    handle.imageBundle->stage(param.srcImage, param.dstImage, &ctx);
    handle.frameDumper->onFrame(handle.frameCount);
    ZELTO_STAGE_DONE(kSetup);
    handle.facialMask->updateFaceRoi(param.srcImage, &param.faceInfo);
    const bool colorOn = handle.colorAdjust->isEnabled();
    const bool softenOn = handle.skinSoften->isEnabled();
    handle.facialMask->calcSkinMask(&ctx, &param.faceOutline, colorOn || softenOn);
    ZELTO_STAGE_DONE(kMasks);
    handle.skinSoften->process(&ctx);
    ZELTO_STAGE_DONE(kSoften);
    handle.colorAdjust->process(&ctx);
    ZELTO_STAGE_DONE(kColor);
    handle.imageBundle->finish(&ctx);
    ZELTO_STAGE_DONE(kFinish);
    // The make-up paints the finished output frame; at level 0 it returns at once.
    handle.makeUp->process(param.dstImage, &param.faceOutline);
    // The face shape warps the finished output frame, last.
    if (handle.faceShape->isEnabled()) {
        handle.faceShape->process(param.dstImage, &param.faceOutline);
    }
}

}  // namespace

extern "C" {

BeautyHandle *zeltoGlimraCreate(void)
{
    try {
        auto handle = std::make_unique<BeautyHandle>();
        handle->facialMask = std::make_unique<FacialMask>();
        handle->colorAdjust = std::make_unique<ColorAdjust>();
        handle->skinSoften = std::make_unique<SkinSoften>();
        handle->frameDumper = std::make_unique<FrameDumper>();
        handle->imageBundle = std::make_unique<ImageBundle>(8);
        handle->workerPool = std::make_unique<WorkerPool>("glimra");
        handle->faceShape = std::make_unique<FaceShape>();
        handle->imageBundle->setPool(handle->workerPool.get());
        handle->makeUp = std::make_unique<MakeUp>();
        return handle.release();
    } catch (...) {
        GLM_LOGE("create handle failed, out of memory");
        return nullptr;
    }
}

int32_t zeltoGlimraInit(BeautyHandle *handle, const InitParam *initParam)
{
    if (handle == nullptr) {
        GLM_LOGE("Invalid param, check(glmHandle != nullptr)failed");
        return kInvalid;
    }
    if (initParam == nullptr) {
        GLM_LOGE("Invalid param, check(initParam != nullptr)failed");
        return kInvalid;
    }
    // The level first, so that a refusal below is printed under the level the host asked for.
    setLogLevel(initParam->logLevel);
    if (const char *failed = checkInitGeometry(*initParam)) {
        GLM_LOGE("Invalid param, check(%s)failed, width = %d, height = %d, stride = %d", failed,
                 initParam->width, initParam->height, initParam->stride);
        return kInvalid;
    }
    try {
        if (handle->initialised) {
            uninitHandle(*handle);  // a second Init starts from a clean module state
        }
        handle->frameDumper->init(kDumpDir);
        handle->workerPool->start();
        if (!readSwitch(kSwitchKeepScheduling)) {
            setRealtimePriority(handle->workerPool->nativeHandle());
            pinToProcessors4To7(handle->workerPool->nativeHandle());
            pinToProcessors4To7(pthread_self());
            setRealtimePriority(pthread_self());
        }
        handle->frameCount = 0;
        const InitParam &p = *initParam;
        handle->skinSoften->init(p.width, p.height, p.stride, p.format, p.modelDir, handle->facialMask.get(),
                                 handle->frameDumper.get(), handle->workerPool.get());
        handle->colorAdjust->init(handle->facialMask.get(), handle->frameDumper.get());
        handle->facialMask->init(p.width, p.height, handle->frameDumper.get(), handle->workerPool.get());
        handle->faceShape->init(p.width, p.height, handle->workerPool.get());
        handle->makeUp->init(p.width, handle->workerPool.get());
        FrameContext &ctx = handle->frameContext;
        ctx.smallInput = ctx.smallWork = ctx.smallBgr = ctx.detailWeight = nullptr;
        handle->geometry = {p.width, p.height, p.stride, p.format};
        handle->initialised = true;
    } catch (...) {
        GLM_LOGE("init failed: out of memory or thread creation failed");
        // What the modules made before the failure is released, so the handle is as after
        // Uninit and the next Init does not allocate over it.
        uninitHandle(*handle);
    }
    restWorker(*handle);
    return kOk;
}

int32_t zeltoGlimraSetParam(BeautyHandle *handle, int32_t key, const ParamData *data)
{
    if (handle == nullptr || data == nullptr) {
        GLM_LOGE("Invalid param, check(handle != nullptr && data != nullptr)failed");
        return kInvalid;
    }
    GLM_LOGI("zeltoGlimraSetParam, key = %s, value = %d", keyName(key), data->value);
    try {
        routeParam(*handle, key, data);
    } catch (...) {
        GLM_LOGE("set param failed, key = %d", key);
    }
    restWorker(*handle);
    return kOk;
}

int32_t zeltoGlimraGetParam(BeautyHandle *, int32_t, ParamData *) { return kOk; }

int32_t zeltoGlimraProcess(BeautyHandle *handle, ProcParam *procParam)
{
    if (handle == nullptr) {
        GLM_LOGE("Invalid param, checkglmHandle != nullptrfailed");
        return kInvalid;
    }
    if (procParam == nullptr) {
        GLM_LOGE("Invalid param, check(procParam != nullptr)failed");
        return kInvalid;
    }
    if (procParam->srcImage == nullptr || procParam->dstImage == nullptr) {
        GLM_LOGE("Invalid param, check(procParam.srcImage != nullptr && procParam.dstImage != nullptr)failed");
        return kInvalid;
    }
    if (!handle->initialised) {
        GLM_LOGE("Invalid param, check(handle is initialised)failed");
        return kInvalid;
    }
    if (!framesUsable(*handle, *procParam->srcImage, *procParam->dstImage)) {
        return kInvalid;
    }
    try {
        processFrame(*handle, *procParam);
    } catch (...) {
        GLM_LOGE("process failed, frame %d", handle->frameCount);
    }
    restWorker(*handle);
    return kOk;
}

int32_t zeltoGlimraUninit(BeautyHandle *handle)
{
    if (handle == nullptr) {
        GLM_LOGE("Invalid param, checkglmHandle != nullptrfailed");
        return kInvalid;
    }
    uninitHandle(*handle);
    return kOk;
}

int32_t zeltoGlimraDestroy(BeautyHandle *handle)
{
    if (handle == nullptr) {
        GLM_LOGE("Invalid param, checkglmHandle != nullptrfailed");
        return kInvalid;
    }
    // Nothing that Init made may outlive the handle.
    if (handle->initialised) {
        uninitHandle(*handle);
    }
    handle->facialMask.reset();
    handle->skinSoften.reset();
    handle->colorAdjust.reset();
    handle->frameDumper.reset();
    handle->imageBundle.reset();
    handle->faceShape.reset();
    handle->workerPool.reset();
    handle->makeUp.reset();
    delete handle;
    return kOk;
}

VersionInfo zeltoGlimraVersion(void)
{
    static const char kVersionText[] = "Glimra: V1.0.1.43";
    static const char kBuildText[] = "Glimra: Compiled on " __DATE__ " at " __TIME__;
    return VersionInfo{1, 0, 1, 43, kVersionText, kBuildText};
}

}  // extern "C"
