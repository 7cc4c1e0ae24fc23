/* A host built outside the project against the installed library only: it reads the
 * portrait (binary PPM), makes an NV21 frame of it, creates a handle, initialises it with the
 * installed default models (CONSUMER_MODEL_DIR), processes the frame with the portrait's face
 * and checks that the library changed the face and left a corner far from it alone. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "portrait_face.h"
#include "zelto_glimra.h"

#ifndef CONSUMER_MODEL_DIR
#error "CONSUMER_MODEL_DIR names the installed model directory"
#endif

/* Pixels are packed R, G, B bytes with no row padding, so pixel (x, y) starts at byte (y * width +
   x) * 3. The rgb pointer stays NULL until readPpm allocates it, and main frees it after the
   report. */
typedef struct Picture {
    int width, height;
    unsigned char *rgb;
} Picture;

/* Returns 1 only when the header parses and the whole raster is read. Each step runs only if the
   ones before it succeeded, so the sizes are known to be positive before they set the allocation. */
static int readPpm(const char *path, Picture *picture)
{
    FILE *file = fopen(path, "rb");
    int maxValue = 0;
    if (file == NULL) return 0;
    /* fscanf stops right after the last digit of the maximum value. The fgetc takes the one
       whitespace byte before the raster; without it every sample would shift by one byte. A
       maximum of 255 means one byte per sample. */
    int ok = fscanf(file, "P6 %d %d %d", &picture->width, &picture->height, &maxValue) == 3 &&
             maxValue == 255 && fgetc(file) != EOF && picture->width > 0 && picture->height > 0;
    if (ok) {
        const size_t size = (size_t)picture->width * (size_t)picture->height * 3;
        picture->rgb = malloc(size);
        ok = picture->rgb != NULL && fread(picture->rgb, 1, size, file) == size;
    }
    fclose(file);
    return ok;
}

/* A plain cast would wrap instead of saturating: 256 would become 0 and -1 would become 255. */
static unsigned char clampByte(int v) { return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v); }

/* BT.601 studio range; V and U of each 2 x 2 block from its top-left pixel. */
static void rgbToNv21(const Picture *p, unsigned char *luma, unsigned char *chroma)
{
    for (int y = 0; y < p->height; ++y) {
        for (int x = 0; x < p->width; ++x) {
            const unsigned char *px = p->rgb + ((size_t)y * p->width + x) * 3;
            const int r = px[0], g = px[1], b = px[2];
            /* White gives (220 * 255 + 128) >> 8 = 219, plus 16 is 235; black gives 16. */
            luma[(size_t)y * p->width + x] = clampByte(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
            /* The lowest bit of x | y is clear only when both are even. Since x is even, it is
               also the byte offset of the V, U pair: pixel (6, 4) writes bytes 6 and 7 of chroma
               row 2. */
            if ((x | y) % 2 == 0) {
                unsigned char *vu = chroma + (size_t)(y / 2) * p->width + x;
                vu[0] = clampByte(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
                vu[1] = clampByte(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            }
        }
    }
}

/* Compares two planes of the same stride over a rectangle whose four bounds are all inclusive. The
   count is returned, and the sum of absolute differences goes out through sumOfChanges. */
static int changedPixels(const unsigned char *a, const unsigned char *b, int stride, int left, int top, int right,
                         int bottom, long *sumOfChanges)
{
    int changed = 0;
    *sumOfChanges = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const int d = a[(size_t)y * stride + x] - b[(size_t)y * stride + x];
            changed += d != 0;
            *sumOfChanges += d < 0 ? -d : d;
        }
    }
    return changed;
}

static int fail(const char *what)
{
    fprintf(stderr, "consumer: FAILED: %s\n", what);
    return 1;
}

/* Turns the library's 0 for success into a true result, so that main can chain the calls with ||. */
static int setValue(BeautyHandle *handle, int32_t key, int32_t value)
{
    ParamData data;
    memset(&data, 0, sizeof data);
    data.value = value;
    return zeltoGlimraSetParam(handle, key, &data) == 0;
}

int main(int argc, char **argv)
{
    Picture portrait = {0, 0, NULL};
    if (argc != 2 || !readPpm(argv[1], &portrait)) return fail("usage: consumer PORTRAIT.ppm (a binary PPM)");
    const int w = portrait.width, h = portrait.height;
    if (w % 2 != 0 || h % 2 != 0) return fail("a 4:2:0 frame needs a portrait of even sides");
    /* Keeps the 64 x 64 corner checked at the end clear of the face: with right = 272 the width
       must exceed 336, so the corner starts at column 273 or later. */
    if (kPortraitFace.right + 64 >= w || kPortraitFace.bottom + 64 >= h) return fail("the portrait is too small");
    const size_t lumaSize = (size_t)w * h;
    /* One block holds the luma plane and, right after it, the chroma plane of half its size. The
       copy needs luma only, as both checks compare luma. */
    unsigned char *frame = malloc(lumaSize * 3 / 2), *before = malloc(lumaSize);
    if (frame == NULL || before == NULL) return fail("out of memory");
    rgbToNv21(&portrait, frame, frame + lumaSize);
    memcpy(before, frame, lumaSize);

    const VersionInfo version = zeltoGlimraVersion();
    if (version.major != 1) return fail("the library is not version 1");
    BeautyHandle *handle = zeltoGlimraCreate();
    if (handle == NULL) return fail("zeltoGlimraCreate gave no handle");
    InitParam init;
    memset(&init, 0, sizeof init);
    init.modelDir = CONSUMER_MODEL_DIR;
    init.width = w;
    init.height = h;
    init.stride = w;
    init.format = kZEImageFormat_NV21;
    if (zeltoGlimraInit(handle, &init) != 0) return fail("zeltoGlimraInit");
    /* Soften on at 70; colour level 50 and white level 0 leave the colours alone, so only
     * the face changes. */
    if (!setValue(handle, kZEzglm_skinSoften_switch, 1) || !setValue(handle, kZEzglm_skinSoften_level, 70) ||
        !setValue(handle, kZEzglm_color_level, 50) || !setValue(handle, kZEzglm_white_level, 0)) {
        return fail("zeltoGlimraSetParam");
    }

    Image image;
    memset(&image, 0, sizeof image);
    image.format = kZEImageFormat_NV21;
    image.width = w;
    image.height = h;
    image.data[0] = frame;
    image.data[1] = frame + lumaSize;
    image.stride[0] = image.stride[1] = w;
    /* The parameter record holds only the addresses of these locals, so they must stay in scope
       until Process returns. */
    FaceRect rect = kPortraitFace;
    int32_t roll = (int32_t)kPortraitRoll, outline[2 * kOutlinePoints];
    float confidences[kOutlinePoints], poses[3] = {kPortraitRoll, 0.0f, 0.0f};
    memcpy(outline, kPortraitOutline, sizeof outline);
    for (int i = 0; i < kOutlinePoints; ++i) confidences[i] = 1.0f;
    ProcParam param;
    memset(&param, 0, sizeof param);
    param.faceInfo.pFaceRects = &rect;
    param.faceInfo.faceNum = 1;
    param.faceInfo.pRolls = &roll;
    param.faceOutline.i32FacesNum = 1;
    param.faceOutline.ppOutlines = outline;
    /* Counted in points, not values: the array holds 206 integers, an x and a y for each of the
       103 points. */
    param.faceOutline.i32OutlineNumOneFace = kOutlinePoints;
    param.faceOutline.pConfidences = confidences;
    param.faceOutline.iConfidenceNumOneFace = kOutlinePoints;
    param.faceOutline.pPoses = poses;
    param.faceOutline.iPoseNumOneFace = 3;
    param.srcImage = &image;
    /* Source and destination are the same record, so the result overwrites the frame; this is why
       the luma was copied beforehand. */
    param.dstImage = &image;
    if (zeltoGlimraProcess(handle, &param) != 0) return fail("zeltoGlimraProcess");
    zeltoGlimraUninit(handle);
    zeltoGlimraDestroy(handle);

    long faceSum = 0, cornerSum = 0;
    const FaceRect f = kPortraitFace;
    const int faceChanged = changedPixels(before, frame, w, f.left, f.top, f.right, f.bottom, &faceSum);
    /* The bounds are inclusive, hence the + 1: 95 columns by 121 rows make 11495 pixels. */
    const int facePixels = (f.right + 1 - f.left) * (f.bottom + 1 - f.top);
    const int cornerChanged = changedPixels(before, frame, w, w - 64, h - 64, w - 1, h - 1, &cornerSum);
    printf("consumer: %s, models %s\n", version.versionText, CONSUMER_MODEL_DIR);
    printf("consumer: %d of %d luma pixels of the face changed (mean change %.2f), %d of 4096 in the far corner\n",
           faceChanged, facePixels, (double)faceSum / facePixels, cornerChanged);
    free(frame);
    free(before);
    free(portrait.rgb);
    /* Soften 70 retouches the skin of the face: far more than a few stray pixels change. */
    if (faceChanged * 10 < facePixels) return fail("the face did not change");
    if (cornerChanged != 0) return fail("pixels far from the face changed");
    printf("consumer: ok\n");
    return 0;
}
