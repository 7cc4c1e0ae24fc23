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

/* How the handle starts: the frames, the models and the host's choices. */
typedef struct GlimraStart {
    int width, height, stride, format; /* format 17 (NV12) or 18 (NV21) */
    const char *modelDir;
    const char *landmarkModel;         /* dlib's 68-point model */
    double frameSeconds;               /* the time of a frame when a buffer gives none */
    int detectInBackground;            /* the face detector on a thread of its own, not in line */
    int realtime;                      /* the phone's real-time policy and processors 4 to 7 for
                                          the calling thread and the library's worker */
    int logLevel;                      /* InitParam logLevel (at least 1 is used) */
} GlimraStart;

/* A handle initialised for `start`'s frames with its models, and the landmark model loaded;
 * NULL with the reason in `error` (of `errorSize` bytes) when the model directory is missing
 * or its models do not load, or the landmark model does not load. */
GlimraEngine *glimra_engine_new(const GlimraStart *start, char *error, int errorSize);

/* Gives the library every setting (at once, on the calling thread). */
int glimra_engine_set(GlimraEngine *engine, const GlimraSettings *settings);

/* True when every level is at its value of no change, so a frame would leave as it came. */
int glimra_settings_neutral(const GlimraSettings *settings);

/* Follows the faces into the frame (only its luma is read), `seconds` after the previous one
 * (0: the frame time); returns the number of faces to retouch. */
int glimra_engine_track(GlimraEngine *engine, const uint8_t *luma, int lumaStride, double seconds);

/* Retouches the faces that the last glimra_engine_track found, in place, in that same frame.
 * Returns the number of faces retouched, or -1 when the library refused the frame. */
int glimra_engine_retouch(GlimraEngine *engine, uint8_t *luma, int lumaStride, uint8_t *chroma, int chromaStride);

/* Forgets the faces followed (after a flush or a new segment). */
void glimra_engine_reset(GlimraEngine *engine);

void glimra_engine_free(GlimraEngine *engine);

/* Routes the library's log, every message of every engine, to `print` (NULL: back to the
 * platform log). */
typedef void (*GlimraLogPrint)(int prio, const char *tag, const char *message);
void glimra_engine_route_log(GlimraLogPrint print);

#ifdef __cplusplus
}
#endif

#endif
