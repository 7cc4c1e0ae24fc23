// Command line of glimra-demo: the input, the outputs, the detector and every setting a
// camera host can give the library.
#pragma once

#include <cstdint>
#include <string>

#include "zelto_glimra.h"

namespace glimra_demo {

// What the library is given: InitParam and the parameter keys.
struct LibrarySettings {
    int32_t logLevel = 0;
    std::string modelDir;            // default: defaultModelDir()
    int32_t format = kZEImageFormat_NV21;
    bool softenSwitch = true;        // kZEzglm_skinSoften_switch
    int32_t softenLevel = 70;        // kZEzglm_skinSoften_level
    int32_t despotLevel = 0;         // kZEzglm_despot_level
    int32_t underEyeLevel = 0;       // kZEzglm_underEye_level
    bool colorSwitch = true;         // kZEzglm_skinColor_switch
    int32_t colorLevel = 50;         // kZEzglm_color_level, 50 leaves the colour as it is
    int32_t whiteLevel = 0;          // kZEzglm_white_level
    int32_t colorRegion = kZElutFuseRegion_fullscale;  // kZEzglm_colorlut_fuse_region
    int32_t whiteRegion = kZElutFuseRegion_fullscale;  // kZEzglm_whitelut_fuse_region
    bool bindiProtect = false;       // kZezglm_mask_bindi_protect, taken at Init
    std::string skinMaskFile;        // grey picture for kZEzglm_host_skin_mask
    std::string bodyMaskFile;        // grey picture for kZEzglm_host_body_mask
    std::string colorLutFile;        // raw bytes for kZEzglm_skinColor_lut
    std::string whiteLutFile;        // raw bytes for kZEzglm_skinWhite_lut
    std::string temperatureLutFile;  // raw bytes for kZEzglm_temperature_lut
    // Face shape.
    int32_t faceSlim = 0;            // kZEzglm_faceSlim_level
    int32_t eyeEnlarge = 0;          // kZEzglm_eyeEnlarge_level
    int32_t noseSlim = 0;            // kZEzglm_noseSlim_level
    int32_t chin = 0;                // kZEzglm_chin_level
    // Make-up: colours 0xRRGGBB, levels 0 (off) to 100.
    int32_t lipColor = 0xB4283C;     // kZEzglm_lipColor
    int32_t lipLevel = 0;            // kZEzglm_lip_level
    int32_t blushColor = 0xE8707A;   // kZEzglm_blushColor
    int32_t blushLevel = 0;          // kZEzglm_blush_level
    int32_t teethLevel = 0;          // kZEzglm_teethWhite_level
};

struct Options {
    std::string input;
    std::string output;              // default: <input name>_retouched.png or .avi
    std::string landmarkModel;
    int32_t upsample = 0;            // doublings of the picture before face detection
    double minScore = 0;             // detections scored at or below this are dropped
    int32_t repeat = 10;             // Process runs on a photo, for the timing
    int32_t maxFrames = 0;           // video frames to process, 0 for all
    bool verbose = false;            // the library's log on stderr instead of a file
    bool zoom = false;               // before/after of the largest face's region only
    bool help = false;
    bool live = false;               // --live: a video or camera at its pace, faces tracked
    LibrarySettings settings;
};

// Parses argv into `options`; on a bad command line returns false with the reason.
bool parseOptions(int argc, char **argv, Options *options, std::string *error);

std::string usageText(const char *program);

// The default networks installed beside this program (<prefix>/share/zelto-glimra/models/default
// for <prefix>/bin/glimra-demo) when they are there, else those of the source tree it was
// built from.
std::string defaultModelDir();

// The fuse region named by a number 0-4 or by its name without the prefix ("skin", "body",
// "exceptskin", "exceptbody", "fullscale"); -1 for anything else.
int32_t fuseRegionFromText(const std::string &text);

}  // namespace glimra_demo
