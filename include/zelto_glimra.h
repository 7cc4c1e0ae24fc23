/*
 * libzelto_cpu_beauty_preview: real-time face retouch of NV21/NV12 camera preview frames.
 *
 * The one public header. Every record below crosses the library boundary, so its byte
 * layout is fixed (64-bit pointers, little-endian integers) and checked at compile time.
 */
#ifndef ZELTO_GLIMRA_H
#define ZELTO_GLIMRA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ZELTO_GLIMRA_BUILDING)
#define ZELTO_GLIMRA_API __attribute__((visibility("default")))
#else
#define ZELTO_GLIMRA_API
#endif

/* Picture format codes of Image.format. */
enum {
    kZEImageFormat_Packed24 = 1,  /* packed, 3 bytes per pixel */
    kZEImageFormat_BGR24 = 2,     /* packed B, G, R */
    kZEImageFormat_GRAY = 9,      /* one byte per pixel */
    kZEImageFormat_NV12 = 17,     /* YUV 4:2:0 semi-planar, (U, V) pairs */
    kZEImageFormat_NV21 = 18      /* YUV 4:2:0 semi-planar, (V, U) pairs */
};

/* A picture: a format code, its size, up to four planes and their row strides.
 * For the packed formats the stride counts pixels; otherwise bytes. */
typedef struct Image {
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t reserved;
    uint8_t *data[4];
    int32_t stride[4];
} Image;

/* Argument of zeltoGlimraInit; read during the call only. */
typedef struct InitParam {
    int32_t logLevel;      /* 0 silent, 1..2 errors, 3 and above errors and info */
    int32_t reserved0;
    const char *modelDir;  /* directory holding "RondoConfig.json" and the networks */
    uint8_t reserved1[16];
    int32_t width;         /* frame width in pixels */
    int32_t height;        /* frame height in pixels */
    int32_t stride;        /* luma row stride in bytes */
    int32_t format;        /* 17 (NV12) or 18 (NV21) */
} InitParam;

/* Face rectangle in source-frame pixels; right and bottom are inclusive. */
typedef struct FaceRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} FaceRect;

typedef struct FaceInfo {
    FaceRect *pFaceRects;
    int32_t faceNum;
    int32_t reserved;
    int32_t *pRolls;       /* roll per face in degrees; Process overwrites up to three */
} FaceInfo;

typedef struct FaceOutline {
    int32_t i32FacesNum;
    int32_t reserved0;
    int32_t *ppOutlines;           /* (x, y) pairs, i32OutlineNumOneFace per face */
    int32_t i32OutlineNumOneFace;
    int32_t reserved1;
    float *pConfidences;           /* not read by the library */
    int32_t iConfidenceNumOneFace;
    int32_t reserved2;
    float *pPoses;                 /* three values per face, roll first */
    int32_t iPoseNumOneFace;
    int32_t reserved3;
} FaceOutline;

typedef struct ProcParam {
    FaceInfo faceInfo;
    FaceOutline faceOutline;
    Image *srcImage;
    Image *dstImage;   /* same geometry as srcImage; may share its planes */
} ProcParam;

typedef struct VersionInfo {
    int32_t major;
    int32_t minor;
    int32_t patch;
    int32_t build;
    const char *versionText;
    const char *buildText;
} VersionInfo;

/* Table data passed with the colour-table keys. */
typedef struct TableData {
    const uint8_t *data;
    int32_t length;
} TableData;

/* The record passed with a key: a value, table data or a mask image, fixed by the key. */
typedef union ParamData {
    int32_t value;
    TableData table;
    Image mask;
} ParamData;

/* Parameter keys. The bits 0x100, 0x200, 0x800, 0x1000 and 0x2000 route a key to its module. */
enum {
    kZEzglm_skinSoften_switch = 0x101,
    kZEzglm_skinSoften_level = 0x102,
    /* Spot removal, 0-100, default 0 (off: the frame is not touched by it). Small dark
       blobs of the face's skin (about 1/150 to 1/25 of the face's width; never on the eyes,
       brows, lips, nostrils or the face's edge) are filled from the skin around them before
       the retouch network runs. Higher levels take fainter spots (at 100, those more than 3
       levels below their surroundings; at 1, more than 9) and fill them more fully (40 % at
       1, all at 100). Needs the 103-point outline. */
    kZEzglm_despot_level = 0x103,
    kZEzglm_skinSoften_level4 = 0x104,
    /* Under-eye lightening, 0-100, default 0 (off). Below each eye, from the lower lid to
       about a third of the way to the nose tip, the luma is lifted and the chroma drawn
       toward those of the cheek below, by level % of the difference, fading smoothly to
       nothing at the region's edge; texture and lashes are kept. Needs the outline. */
    kZEzglm_underEye_level = 0x105,
    kZEzglm_skinColor_switch = 0x201,
    kZEzglm_color_level = 0x202,
    kZEzglm_white_level = 0x203,
    kZEzglm_skinColor_lut = 0x205,
    kZEzglm_skinWhite_lut = 0x206,
    kZEzglm_temperature_lut = 0x207,
    kZEzglm_colorlut_fuse_region = 0x208,
    kZEzglm_whitelut_fuse_region = 0x209,
    kZEzglm_filmlut_switch = 0x401,
    kZEzglm_host_skin_mask = 0x801,
    kZEzglm_host_body_mask = 0x802,
    kZezglm_mask_bindi_protect = 0x803
};

/* Face shape keys (bit 0x1000), value form, default 0. At 0 a control does nothing; with all
 * four at 0 the frame is not touched. A value outside the range acts as the nearest end.
 * - faceSlim_level, 0..100: draws the cheeks and lower jaw toward the face's axis; at 100 the
 *   jaw's width at the mouth line is about 8 % smaller.
 * - eyeEnlarge_level, 0..100: magnifies each eye about its centre, about 1.25 x in the middle
 *   at 100, falling off to 1 at twice the eye's width.
 * - noseSlim_level, 0..100: draws the nose's wings toward the axis, by about 16 % at 100.
 * - chin_level, -100..100: moves the chin along the face's axis, shorter below 0, longer
 *   above; at +-100 by a tenth of the chin's distance from the mouth. */
enum {
    kZEzglm_faceSlim_level = 0x1001,
    kZEzglm_eyeEnlarge_level = 0x1002,
    kZEzglm_noseSlim_level = 0x1003,
    kZEzglm_chin_level = 0x1004
};

/* Make-up keys (bit 0x2000), all of the value form. Levels are 0 to 100; a level outside that
 * range acts as the nearer end. Colours are 0xRRGGBB in the low 24 bits of the value (the
 * higher bits are ignored). Every level is 0 by default, and at level 0 the effect leaves the
 * frame byte for byte as it was and costs nothing. The make-up acts on the output frame at
 * full resolution, after the retouch, from each face's 103 outline points.
 *  - lip colour (default 0xB4283C): the target colour of the lips.
 *  - lip level: the colour's opacity. On the lips between the outer and the inner contour
 *    (points 75 to 86 and 87 to 94; the mouth opening stays as it is) the chroma moves toward
 *    the target's (all the way at 100) and the luma by up to half the gap between the
 *    target's luma and the lips' mean, evenly, so their own shading and fine lines stay. The
 *    edge is feathered over about a tenth of the lip height.
 *  - blush colour (default 0xE8707A): the colour laid on the cheekbones.
 *  - blush level: a soft ellipse on each cheekbone, placed from the eye's outer corner, the
 *    nose wing and the jaw, tinted mostly in chroma. At 100 the cheek's chroma moves by 30 %
 *    of its gap to the colour's at the centre (its luma by a quarter of that), fading smoothly
 *    to nothing at the rim; the skin keeps its own texture. On small faces the share is
 *    lower, so that the change never grows by more than one level from pixel to pixel.
 *  - teeth white level: inside the inner lip contour, the bright pixels of low saturation
 *    (teeth, not tongue or gums) move toward neutral chroma (7/8 of the way at 100) and up in
 *    luma (14 levels at 100), with a soft edge along the contour. */
enum {
    kZEzglm_lipColor = 0x2001,
    kZEzglm_lip_level = 0x2002,
    kZEzglm_blushColor = 0x2003,
    kZEzglm_blush_level = 0x2004,
    kZEzglm_teethWhite_level = 0x2005
};

/* Fuse regions: where a colour table acts (value of keys 0x208 and 0x209). */
enum {
    kZElutFuseRegion_fullscale = 0,
    kZELutFuseRegion_exceptbody = 1,
    kZElutFuseRegion_exceptskin = 2,
    kZElutFuseRegion_body = 3,
    kZElutFuseRegion_skin = 4
};

typedef struct BeautyHandle BeautyHandle;

/* All functions but Create and Version return 0 on success and 3 for an invalid argument.
 *
 * Threads: the calls on one handle must not overlap. Init, SetParam, Process, Uninit and
 * Destroy of a handle are made by one thread at a time, each returning before the next one
 * starts; the library takes no lock of its own. SetParam while Process runs on another thread
 * races on the levels, and a colour table set then (keys 0x205 to 0x207) frees the table that
 * the running frame still reads. A host whose settings come from a UI thread keeps them in a
 * record of its own under its own lock and has its frame thread pass them to SetParam between
 * two Process calls, as the GStreamer element does under its object lock. Different handles
 * may be used from different threads at the same time. */
ZELTO_GLIMRA_API BeautyHandle *zeltoGlimraCreate(void);
/* Init starts the handle's worker thread and, as a phone's camera wants, gives it and the
 * calling thread the first-in-first-out real-time policy at the highest priority and pins both
 * to processors 4 to 7. A host that schedules its own threads says no with the system property
 * "zelto.glimra.keep.scheduling" at 1 (read at every Init, like the dump switches): then Init
 * leaves the policy, priority and processors of both threads as they are. Off the phone the
 * platform's property library reads the property from this process's own
 * __system_property_set, else from the environment variable ZELTO_GLIMRA_KEEP_SCHEDULING. */
ZELTO_GLIMRA_API int32_t zeltoGlimraInit(BeautyHandle *handle, const InitParam *initParam);
ZELTO_GLIMRA_API int32_t zeltoGlimraSetParam(BeautyHandle *handle, int32_t key, const ParamData *data);
ZELTO_GLIMRA_API int32_t zeltoGlimraGetParam(BeautyHandle *handle, int32_t key, ParamData *data);
ZELTO_GLIMRA_API int32_t zeltoGlimraProcess(BeautyHandle *handle, ProcParam *procParam);
ZELTO_GLIMRA_API int32_t zeltoGlimraUninit(BeautyHandle *handle);
ZELTO_GLIMRA_API int32_t zeltoGlimraDestroy(BeautyHandle *handle);
ZELTO_GLIMRA_API VersionInfo zeltoGlimraVersion(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Fixed byte layouts. */
#ifdef __cplusplus
#define ZELTO_STATIC_ASSERT static_assert
#else
#define ZELTO_STATIC_ASSERT _Static_assert
#endif
ZELTO_STATIC_ASSERT(sizeof(Image) == 64, "Image is 64 bytes");
ZELTO_STATIC_ASSERT(offsetof(Image, format) == 0, "Image.format");
ZELTO_STATIC_ASSERT(offsetof(Image, width) == 4, "Image.width");
ZELTO_STATIC_ASSERT(offsetof(Image, height) == 8, "Image.height");
ZELTO_STATIC_ASSERT(offsetof(Image, data) == 16, "Image.data");
ZELTO_STATIC_ASSERT(offsetof(Image, stride) == 48, "Image.stride");
ZELTO_STATIC_ASSERT(sizeof(InitParam) == 48, "InitParam is 48 bytes");
ZELTO_STATIC_ASSERT(offsetof(InitParam, logLevel) == 0, "InitParam.logLevel");
ZELTO_STATIC_ASSERT(offsetof(InitParam, modelDir) == 8, "InitParam.modelDir");
ZELTO_STATIC_ASSERT(offsetof(InitParam, width) == 32, "InitParam.width");
ZELTO_STATIC_ASSERT(offsetof(InitParam, height) == 36, "InitParam.height");
ZELTO_STATIC_ASSERT(offsetof(InitParam, stride) == 40, "InitParam.stride");
ZELTO_STATIC_ASSERT(offsetof(InitParam, format) == 44, "InitParam.format");
ZELTO_STATIC_ASSERT(sizeof(FaceRect) == 16, "FaceRect is 16 bytes");
ZELTO_STATIC_ASSERT(sizeof(FaceInfo) == 24, "FaceInfo is 24 bytes");
ZELTO_STATIC_ASSERT(offsetof(FaceInfo, pFaceRects) == 0, "FaceInfo.pFaceRects");
ZELTO_STATIC_ASSERT(offsetof(FaceInfo, faceNum) == 8, "FaceInfo.faceNum");
ZELTO_STATIC_ASSERT(offsetof(FaceInfo, pRolls) == 16, "FaceInfo.pRolls");
ZELTO_STATIC_ASSERT(sizeof(FaceOutline) == 56, "FaceOutline is 56 bytes");
ZELTO_STATIC_ASSERT(offsetof(FaceOutline, i32FacesNum) == 0, "FaceOutline.i32FacesNum");
ZELTO_STATIC_ASSERT(offsetof(FaceOutline, ppOutlines) == 8, "FaceOutline.ppOutlines");
ZELTO_STATIC_ASSERT(offsetof(FaceOutline, i32OutlineNumOneFace) == 16, "FaceOutline.i32OutlineNumOneFace");
ZELTO_STATIC_ASSERT(offsetof(FaceOutline, pConfidences) == 24, "FaceOutline.pConfidences");
ZELTO_STATIC_ASSERT(offsetof(FaceOutline, iConfidenceNumOneFace) == 32, "FaceOutline.iConfidenceNumOneFace");
ZELTO_STATIC_ASSERT(offsetof(FaceOutline, pPoses) == 40, "FaceOutline.pPoses");
ZELTO_STATIC_ASSERT(offsetof(FaceOutline, iPoseNumOneFace) == 48, "FaceOutline.iPoseNumOneFace");
ZELTO_STATIC_ASSERT(sizeof(ProcParam) == 96, "ProcParam is 96 bytes");
ZELTO_STATIC_ASSERT(offsetof(ProcParam, faceInfo) == 0, "ProcParam.faceInfo");
ZELTO_STATIC_ASSERT(offsetof(ProcParam, faceOutline) == 24, "ProcParam.faceOutline");
ZELTO_STATIC_ASSERT(offsetof(ProcParam, srcImage) == 80, "ProcParam.srcImage");
ZELTO_STATIC_ASSERT(offsetof(ProcParam, dstImage) == 88, "ProcParam.dstImage");
ZELTO_STATIC_ASSERT(sizeof(VersionInfo) == 32, "VersionInfo is 32 bytes");
ZELTO_STATIC_ASSERT(offsetof(VersionInfo, versionText) == 16, "VersionInfo.versionText");
ZELTO_STATIC_ASSERT(offsetof(VersionInfo, buildText) == 24, "VersionInfo.buildText");
ZELTO_STATIC_ASSERT(sizeof(TableData) == 16, "TableData is 16 bytes");
ZELTO_STATIC_ASSERT(offsetof(TableData, length) == 8, "TableData.length");
ZELTO_STATIC_ASSERT(sizeof(ParamData) == 64, "ParamData holds an Image");
#undef ZELTO_STATIC_ASSERT

#endif /* ZELTO_GLIMRA_H */
