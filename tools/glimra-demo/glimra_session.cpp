/*
 * Wraps one library handle from creation to release, turning tool settings into parameter calls
 * and frames into timed process calls. Opening a session runs a fixed sequence that stops at the
 * first refusal and leaves the reason in the caller's error text. Value, mask and table settings
 * share one parameter call but differ in how long their data must live. A session must open
 * successfully before it processes frames, and its destructor releases whatever stage was reached.
 * Two free helpers check the model directory and locate the loaded library.
 */
#include "glimra_session.h"

#include <dlfcn.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include <opencv2/imgcodecs.hpp>

namespace glimra_demo {

namespace {

// Stream-buffer iterators take the bytes raw, where formatted extraction would skip whitespace
// values. A file that opens but holds nothing counts as success with zero bytes.
bool readBytes(const std::string &file, std::vector<uint8_t> *bytes)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

// A failed open can leave a handle that was created but not initialised, so Uninit depends on the
// flag while Destroy runs for every non-null handle.
GlimraSession::~GlimraSession()
{
    if (handle_ == nullptr) return;
    if (initialised_) zeltoGlimraUninit(handle_);
    zeltoGlimraDestroy(handle_);
}

bool GlimraSession::setValue(int32_t key, int32_t value, std::string *error)
{
    ParamData data{};
    data.value = value;
    const int32_t result = zeltoGlimraSetParam(handle_, key, &data);
    // The key is printed in hexadecimal, so key 16 reads 0x10, and the result in decimal.
    if (result != 0) *error = "zeltoGlimraSetParam(0x" + cv::format("%x", key) + ") returned " + std::to_string(result);
    return result == 0;
}

bool GlimraSession::setMask(int32_t key, const std::string &file, cv::Mat *kept, std::string *error)
{
    // An empty file name means the setting was not requested, which counts as success so that the
    // chain in open goes on.
    if (file.empty()) return true;
    *kept = cv::imread(file, cv::IMREAD_GRAYSCALE);
    // The comma operator assigns the message first and then yields false as the return value.
    if (kept->empty()) return *error = "cannot read the mask picture " + file, false;
    ParamData data{};
    data.mask.format = kZEImageFormat_GRAY;
    data.mask.width = kept->cols;
    data.mask.height = kept->rows;
    // The record borrows the pixels of the session's member picture, so that picture must not be
    // reassigned or released while the library may still read it.
    data.mask.data[0] = kept->data;
    // The row step is in bytes, which for this one-channel 8-bit picture is also a count of
    // pixels.
    data.mask.stride[0] = static_cast<int32_t>(kept->step[0]);
    const int32_t result = zeltoGlimraSetParam(handle_, key, &data);
    if (result != 0) *error = "zeltoGlimraSetParam for the mask " + file + " returned " + std::to_string(result);
    return result == 0;
}

bool GlimraSession::setTable(int32_t key, const std::string &file, std::string *error)
{
    if (file.empty()) return true;
    std::vector<uint8_t> bytes;
    if (!readBytes(file, &bytes)) return *error = "cannot read the table file " + file, false;
    ParamData data{};
    // This points into a local buffer that is freed on return.
    data.table.data = bytes.data();
    data.table.length = static_cast<int32_t>(bytes.size());
    // The library copies the table during the call.
    const int32_t result = zeltoGlimraSetParam(handle_, key, &data);
    if (result != 0) *error = "zeltoGlimraSetParam for the table " + file + " returned " + std::to_string(result);
    return result == 0;
}

bool GlimraSession::open(const LibrarySettings &s, int width, int height, std::string *error)
{
    handle_ = zeltoGlimraCreate();
    if (handle_ == nullptr) return *error = "zeltoGlimraCreate returned no handle", false;
    // The template of the face mask is chosen at Init, so the bindi switch comes first.
    if (!setValue(kZezglm_mask_bindi_protect, s.bindiProtect ? 1 : 0, error)) return false;

    InitParam init{};
    init.logLevel = s.logLevel;
    init.modelDir = s.modelDir.c_str();
    init.width = width;
    init.height = height;
    // Rows are declared without padding: a 1920-pixel-wide frame has a stride of 1920, and the
    // frames given to process must match.
    init.stride = width;
    init.format = s.format;
    const int32_t result = zeltoGlimraInit(handle_, &init);
    if (result != 0) return *error = "zeltoGlimraInit returned " + std::to_string(result), false;
    // Set before the remaining settings, so if one of them is refused the destructor still runs
    // Uninit ahead of Destroy.
    initialised_ = true;

    // Host masks go in after Init: the library sizes its mask slots there.
    return setValue(kZEzglm_skinSoften_switch, s.softenSwitch ? 1 : 0, error) &&
           setValue(kZEzglm_skinSoften_level, s.softenLevel, error) &&
           setValue(kZEzglm_despot_level, s.despotLevel, error) &&
           setValue(kZEzglm_underEye_level, s.underEyeLevel, error) &&
           setValue(kZEzglm_skinColor_switch, s.colorSwitch ? 1 : 0, error) &&
           setValue(kZEzglm_color_level, s.colorLevel, error) &&
           setValue(kZEzglm_white_level, s.whiteLevel, error) &&
           setValue(kZEzglm_colorlut_fuse_region, s.colorRegion, error) &&
           setValue(kZEzglm_whitelut_fuse_region, s.whiteRegion, error) &&
           setValue(kZEzglm_lipColor, s.lipColor, error) && setValue(kZEzglm_lip_level, s.lipLevel, error) &&
           setValue(kZEzglm_blushColor, s.blushColor, error) && setValue(kZEzglm_blush_level, s.blushLevel, error) &&
           setValue(kZEzglm_teethWhite_level, s.teethLevel, error) &&
           setTable(kZEzglm_skinColor_lut, s.colorLutFile, error) &&
           setTable(kZEzglm_skinWhite_lut, s.whiteLutFile, error) &&
           setTable(kZEzglm_temperature_lut, s.temperatureLutFile, error) &&
           setMask(kZEzglm_host_skin_mask, s.skinMaskFile, &skinMask_, error) &&
           setMask(kZEzglm_host_body_mask, s.bodyMaskFile, &bodyMask_, error) &&
           setValue(kZEzglm_faceSlim_level, s.faceSlim, error) &&
           setValue(kZEzglm_eyeEnlarge_level, s.eyeEnlarge, error) &&
           setValue(kZEzglm_noseSlim_level, s.noseSlim, error) && setValue(kZEzglm_chin_level, s.chin, error);
}

int32_t GlimraSession::process(Image *frame, HostFaces *faces, double *ms)
{
    ProcParam param{};
    // The record only points into the faces object, which must therefore stay alive and unmodified
    // until the process call returns.
    faces->describe(&param);
    param.srcImage = frame;
    param.dstImage = frame;
    // The clock starts after the record is filled, so the time covers the library call alone, and
    // it is reported for a failed call too.
    const auto start = std::chrono::steady_clock::now();
    const int32_t result = zeltoGlimraProcess(handle_, &param);
    *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}

std::string modelDirProblem(const std::string &modelDir)
{
    const std::string config = modelDir + "/RondoConfig.json";
    // Only opening the file is tested, not its contents, so an empty answer does not prove that
    // the models load.
    if (!std::ifstream(config).good()) return "no readable " + config;
    return "";
}

std::string libraryPath()
{
    Dl_info info{};
    // dladdr returns 0 when no loaded object contains the address; that case and a missing name
    // both give a question mark, so the caller always has text to print.
    if (dladdr(reinterpret_cast<void *>(&zeltoGlimraProcess), &info) == 0 || info.dli_fname == nullptr) return "?";
    return info.dli_fname;
}

}  // namespace glimra_demo
