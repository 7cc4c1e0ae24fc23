/* The work of the glimrabeauty element behind a C interface: one beauty handle of the
 * library (public API only) and the face tracking of tools/tracking, fed one NV12 or NV21
 * frame at a time from the element's streaming thread. */
#ifndef GLIMRA_ENGINE_H
#define GLIMRA_ENGINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GlimraEngine GlimraEngine;

/* The settings a host gives the library, as the element's properties hold them. */
typedef struct GlimraSettings {
    int32_t soften;       /* kZEzglm_skinSoften_level, 0-100 */
    int32_t despot;       /* kZEzglm_despot_level, 0-100 */
    int32_t underEye;     /* kZEzglm_underEye_level, 0-100 */
    int32_t color;        /* kZEzglm_color_level, 0-100, 50 no change */
    int32_t white;        /* kZEzglm_white_level, 0-100 */
    int32_t colorRegion;  /* kZEzglm_colorlut_fuse_region, 0-4 */
    int32_t whiteRegion;  /* kZEzglm_whitelut_fuse_region, 0-4 */
    /* Face shape. */
    int32_t faceSlim;     /* kZEzglm_faceSlim_level, 0-100 */
    int32_t eyeEnlarge;   /* kZEzglm_eyeEnlarge_level, 0-100 */
    int32_t noseSlim;     /* kZEzglm_noseSlim_level, 0-100 */
    int32_t chin;         /* kZEzglm_chin_level, -100-100 */
    /* make-up */
    int32_t lipColor;     /* kZEzglm_lipColor, 0xRRGGBB */
    int32_t lip;          /* kZEzglm_lip_level, 0-100 */
    int32_t blushColor;   /* kZEzglm_blushColor, 0xRRGGBB */
    int32_t blush;        /* kZEzglm_blush_level, 0-100 */
    int32_t teeth;        /* kZEzglm_teethWhite_level, 0-100 */
} GlimraSettings;

/* A handle initialised for frames of width x height (luma row stride `stride`) in format
 * 17 (NV12) or 18 (NV21) with the models of `modelDir`, and the landmark model loaded; NULL
 * with a reason in `error` (of `errorSize` bytes) when either fails. `detectInBackground`:
 * the face detector on a thread of its own rather than in line. `realtime`: the library gives
 * the calling thread and its worker the real-time policy and processors 4 to 7, as on a
 * phone; otherwise it leaves their scheduling alone. */
GlimraEngine *glimra_engine_new(int width, int height, int stride, int format, const char *modelDir,
                                const char *landmarkModel, double frameSeconds, int detectInBackground, int realtime,
                                char *error, int errorSize);

/* Gives the library every setting (at once, on the calling thread). */
int glimra_engine_set(GlimraEngine *engine, const GlimraSettings *settings);

/* Tracks the faces into the frame and retouches it in place. Returns the number of faces
 * retouched, or -1 when the library refused the frame. */
int glimra_engine_process(GlimraEngine *engine, uint8_t *luma, int lumaStride, uint8_t *chroma, int chromaStride,
                          double seconds);

void glimra_engine_free(GlimraEngine *engine);

#ifdef __cplusplus
}
#endif

#endif
