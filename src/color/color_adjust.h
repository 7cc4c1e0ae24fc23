// Skin colour and whitening inside fuse regions, at 1/8 scale.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "color/color_lut.h"
#include "core/frame_context.h"
#include "core/mask_source.h"
#include "core/picture_dump.h"
#include "zelto_glimra.h"

namespace zelto {

constexpr int kFuseRegions = 5;

class ColorAdjust {
public:
    ColorAdjust() = default;
    ColorAdjust(const ColorAdjust &) = delete;
    ColorAdjust &operator=(const ColorAdjust &) = delete;
    virtual ~ColorAdjust();
    int init(MaskSource *masks, PictureDump *dumper);
    int setParam(int32_t key, const ParamData *data);
    bool isEnabled() const { return mSkinColorOn; }
    // 0 done or nothing to do, 3 a level out of range or a missing working image, 5 no work buffer.
    int process(FrameContext *ctx);
    int uninit();

    int32_t colorLevel() const { return mColorLevel; }
    int32_t whiteLevel() const { return mWhiteLevel; }
    int32_t colorRegion() const { return mColorRegion; }
    int32_t whiteRegion() const { return mWhiteRegion; }

private:
    void assembleRegions();
    // Adds a built table to its region's table for this frame: copied if it is the region's
    // first, otherwise merged behind what the region holds.
    void addToRegion(const Image &table, int32_t region);
    void mergeInto(uint8_t *regionTable, const uint8_t *table);
    bool prepareWorkBuffer(const Image &smallInput, const Image &smallWork);
    // Looks `current` up in region r's table into `spare` and blends under the region's mask.
    void applyRegion(int32_t region, const uint8_t *current, uint8_t *spare, int32_t width, int32_t height);
    const uint8_t *regionMask(int32_t region, int32_t width, int32_t height);
    void releaseRegionTables();

    bool mSkinColorOn = true;
    int32_t mColorLevel = 0;
    int32_t mWhiteLevel = 0;
    int32_t mColorRegion = 0;
    int32_t mWhiteRegion = 0;
    int32_t mBuiltColorLevel = 50;
    int32_t mBuiltWhiteLevel = 0;
    std::unique_ptr<TemperatureLut> mTemperatureLut;
    std::unique_ptr<SkinColorLut> mSkinColorLut;
    std::unique_ptr<SkinWhiteLut> mSkinWhiteLut;
    std::array<Image *, kFuseRegions> mRegionTables{};
    std::array<bool, kFuseRegions> mRegionFilled{};
    std::unique_ptr<uint8_t[]> mProcBuff;
    size_t mProcBytes = 0;
    std::array<uint8_t, 4913 * 3> mMergeEntries{};  // a region table's entries as packed BGR
    MaskSource *mMasks = nullptr;
    PictureDump *mDumper = nullptr;
};

}  // namespace zelto
