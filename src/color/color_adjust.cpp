#include "color/color_adjust.h"

#include <cstring>
#include <new>
#include <utility>

#include "color/builtin_tables.h"
#include "core/log.h"
#include "image/blend.h"
#include "image/color_convert.h"
#include "image/image.h"
#include "image/lut3d.h"
#include "image/resize.h"

namespace zelto {
namespace {

constexpr size_t kEntries = kColorTableBytes / 4;

bool levelInRange(int32_t level) { return static_cast<uint32_t>(level) <= 100; }

bool validRegion(int32_t region) { return region >= 0 && region < kFuseRegions; }

// Builds the table for `level` when the level changed or the object holds none yet; the
// built table, or null when the build failed.
const Image *tableFor(ColorLut &lut, int32_t level, int32_t *builtLevel)
{
    if (level != *builtLevel || lut.outputImage() == nullptr) {
        if (lut.buildTable(level) != kLutOk) {
            return nullptr;
        }
        *builtLevel = level;
    }
    return lut.outputImage();
}

}  // namespace

ColorAdjust::~ColorAdjust()
{
    for (Image *&table : mRegionTables) {
        if (table != nullptr) {
            releaseImage(table);
            table = nullptr;
        }
    }
}

int ColorAdjust::init(MaskSource *masks, PictureDump *dumper)
{
    mTemperatureLut = std::make_unique<TemperatureLut>();
    mSkinColorLut = std::make_unique<SkinColorLut>();
    mSkinWhiteLut = std::make_unique<SkinWhiteLut>();
    mRegionFilled.fill(false);
    mMasks = masks;
    mDumper = dumper;
    return 0;
}

int ColorAdjust::setParam(int32_t key, const ParamData *data)
{
    switch (key) {
    case kZEzglm_skinColor_switch: mSkinColorOn = data->value > 0; break;
    case kZEzglm_color_level: mColorLevel = data->value; break;
    case kZEzglm_white_level: mWhiteLevel = data->value; break;
    case kZEzglm_colorlut_fuse_region:
    case kZEzglm_whitelut_fuse_region:
        // There are five region tables; another value would index past them.
        if (!validRegion(data->value)) {
            GLM_LOGE("invalid param, fuse region = %d, need 0 to 4, region kept", data->value);
            return 3;
        }
        (key == kZEzglm_colorlut_fuse_region ? mColorRegion : mWhiteRegion) = data->value;
        break;
    case kZEzglm_skinColor_lut:
        if (mSkinColorLut == nullptr) {
            GLM_LOGE("create skincolor lut please");
            return 3;
        }
        return mSkinColorLut->setData(data);
    case kZEzglm_skinWhite_lut:
        if (mSkinWhiteLut == nullptr) {
            GLM_LOGE("create skinwhite lut please");
            return 3;
        }
        return mSkinWhiteLut->setData(data);
    case kZEzglm_temperature_lut:
        if (mTemperatureLut == nullptr) {
            GLM_LOGE("create temperature lut please");
            return 3;
        }
        return mTemperatureLut->setData(data);
    default: break;  // other keys of the colour range are ignored
    }
    return 0;
}

int ColorAdjust::process(FrameContext *ctx)
{
    if (!levelInRange(mColorLevel) || !levelInRange(mWhiteLevel)) {
        GLM_LOGE("param out of range, whiteLevel = %d, colorLevel = %d", mWhiteLevel, mColorLevel);
        return 3;
    }
    if (!mSkinColorOn) {
        GLM_LOGI("color adjust not enable");
        return 0;
    }
    if (mColorLevel >= 44 && mColorLevel <= 56 && mWhiteLevel <= 4) {
        GLM_LOGI("no need skin color adjust, skincolor(%d), skinwhite(%d)", mColorLevel, mWhiteLevel);
        return 0;
    }
    GLM_LOGI("skincolor = %d, skinWhite = %d", mColorLevel, mWhiteLevel);
    if (ctx->src == nullptr || ctx->smallInput == nullptr || ctx->smallWork == nullptr) {
        GLM_LOGE("Invalid param, check(src && smallInput && smallWork)failed");
        return 3;
    }

    const Image &smallInput = *ctx->smallInput;
    Image &smallWork = *ctx->smallWork;
    // The buffer comes before the region assembly, so that a frame that stops here leaves no
    // region marked filled for the next one.
    if (!prepareWorkBuffer(smallInput, smallWork)) {
        GLM_LOGE("Invalid param, checkmProcBuff != nullptrfailed");
        return 5;
    }
    assembleRegions();

    // Without an earlier small-scale stage, the work starts from the frame itself.
    const Image *source = &smallWork;
    if (!ctx->processed) {
        resizeYuv420(ctx->src, ctx->smallInput);
        source = &smallInput;
    }
    const int32_t width = smallWork.width;
    const int32_t height = smallWork.height;
    const int32_t bgrStride = 3 * smallInput.width;
    uint8_t *current = mProcBuff.get();
    uint8_t *spare = current + mProcBytes / 2;
    auto toBgr = ctx->src->format == kZEImageFormat_NV21 ? nv21ToBgr : nv12ToBgr;
    toBgr(source->data[0], source->data[1], source->stride[0], source->stride[1], current, bgrStride, width, height);
    for (int32_t region = 0; region < kFuseRegions; ++region) {
        if (mRegionFilled[region]) {
            applyRegion(region, current, spare, width, height);
            std::swap(current, spare);
        }
    }
    auto toYuv = smallInput.format == kZEImageFormat_NV12 ? bgrToNv12 : bgrToNv21;
    toYuv(current, bgrStride, smallWork.data[0], smallWork.data[1], smallWork.stride[0], smallWork.stride[1], width,
          height);
    ctx->processed = true;
    mRegionFilled.fill(false);
    return 0;
}

// The colour table first, then the white table, each in its fuse region.
void ColorAdjust::assembleRegions()
{
    if (mColorLevel != 50 && mSkinColorLut != nullptr) {
        if (const Image *table = tableFor(*mSkinColorLut, mColorLevel, &mBuiltColorLevel)) {
            addToRegion(*table, mColorRegion);
        }
    }
    if (mWhiteLevel != 0 && mSkinWhiteLut != nullptr) {
        if (const Image *table = tableFor(*mSkinWhiteLut, mWhiteLevel, &mBuiltWhiteLevel)) {
            addToRegion(*table, mWhiteRegion);
        }
    }
}

void ColorAdjust::addToRegion(const Image &table, int32_t region)
{
    Image *&regionTable = mRegionTables[region];
    if (regionTable == nullptr) {
        regionTable = createImage(table.width, table.height, table.stride[0], kZEImageFormat_Packed24);
        if (regionTable == nullptr) {
            return;  // logged by createImage; the table stays out of this frame
        }
    }
    if (!mRegionFilled[region]) {
        std::memcpy(regionTable->data[0], table.data[0], static_cast<size_t>(table.height) * table.stride[0]);
        mRegionFilled[region] = true;
    } else {
        mergeInto(regionTable->data[0], table.data[0]);
    }
}

// Every entry's colour is looked up in the new table, so that the region table stands for
// its earlier table followed by the new one; the fourth bytes stay.
void ColorAdjust::mergeInto(uint8_t *regionTable, const uint8_t *table)
{
    uint8_t *colours = mMergeEntries.data();
    for (size_t e = 0; e < kEntries; ++e) {
        std::memcpy(colours + 3 * e, regionTable + 4 * e, 3);
    }
    applyLut3d(colours, colours, table, static_cast<int32_t>(kEntries), 1);
    for (size_t e = 0; e < kEntries; ++e) {
        std::memcpy(regionTable + 4 * e, colours + 3 * e, 3);
    }
}

// Two packed BGR images of the working size, allocated on the first frame and kept.
bool ColorAdjust::prepareWorkBuffer(const Image &smallInput, const Image &smallWork)
{
    const size_t bytes = 2 * 3 * static_cast<size_t>(smallInput.width) * static_cast<size_t>(smallWork.height);
    if (mProcBuff == nullptr || mProcBytes < bytes) {
        mProcBuff.reset(new (std::nothrow) uint8_t[bytes]);
        mProcBytes = mProcBuff != nullptr ? bytes : 0;
    }
    return mProcBuff != nullptr;
}

void ColorAdjust::applyRegion(int32_t region, const uint8_t *current, uint8_t *spare, int32_t width, int32_t height)
{
    applyLut3d(current, spare, mRegionTables[region]->data[0], width, height);
    if (region == kZElutFuseRegion_fullscale) {
        return;
    }
    // The skin region has no mask source: its table acts on the whole image.
    const uint8_t *mask = region == kZElutFuseRegion_skin ? nullptr : regionMask(region, width, height);
    if (mask == nullptr) {
        GLM_LOGE("invalid param, mask(%p), fuse region = %d", static_cast<const void *>(nullptr), region);
        return;
    }
    if (region == kZElutFuseRegion_body) {
        blendInsideMask(spare, current, spare, mask, width, height);
    } else {
        blendOutsideMask(spare, current, spare, mask, width, height);
    }
}

// The body mask for regions 1 and 3, the skin mask for region 2; null when there is none
// or when it does not cover the working image byte for byte.
const uint8_t *ColorAdjust::regionMask(int32_t region, int32_t width, int32_t height)
{
    if (mMasks == nullptr) {
        return nullptr;
    }
    const Image *mask = region == kZElutFuseRegion_exceptskin ? mMasks->getSkinMask() : mMasks->getBodyMask();
    if (mask == nullptr || mask->data[0] == nullptr) {
        return nullptr;
    }
    if (mask->width != width || mask->height != height || mask->stride[0] != width) {
        GLM_LOGE("mask size (%d x %d, stride %d) differs from the working image (%d x %d), fuse region = %d",
                 mask->width, mask->height, mask->stride[0], width, height, region);
        return nullptr;
    }
    return mask->data[0];
}

void ColorAdjust::releaseRegionTables()
{
    for (Image *&table : mRegionTables) {
        releaseImage(table);
        table = nullptr;
    }
}

int ColorAdjust::uninit()
{
    mTemperatureLut.reset();
    mSkinColorLut.reset();
    mSkinWhiteLut.reset();
    mProcBuff.reset();
    mProcBytes = 0;
    releaseRegionTables();
    mMasks = nullptr;
    mDumper = nullptr;
    return 0;
}

}  // namespace zelto
