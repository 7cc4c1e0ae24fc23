/*
 * Answers two separate questions about a parameter key: what to print for it and which module
 * receives it. The name needs an exact match in a constant table, while the route looks only at
 * single bits, so a key missing from the table can still reach a module. A new key therefore needs
 * the right bit to work, and a table entry only to be readable in the log.
 */
#include "api/param_keys.h"

#include <map>

#include "zelto_glimra.h"

namespace zelto {
namespace {
// The named keys and the fuse-region values share one table, so a region value passed as a
// key prints its region name.
const std::map<int32_t, const char *> &nameTable()
{
    // The values are string literals, so a pointer handed out by keyName stays valid and is not
    // freed by the caller.
    static const std::map<int32_t, const char *> table = {
        {kZElutFuseRegion_fullscale, "kZElutFuseRegion_fullscale"},
        {kZELutFuseRegion_exceptbody, "kZELutFuseRegion_exceptbody"},
        {kZElutFuseRegion_exceptskin, "kZElutFuseRegion_exceptskin"},
        {kZElutFuseRegion_body, "kZElutFuseRegion_body"},
        {kZElutFuseRegion_skin, "kZElutFuseRegion_skin"},
        {kZEzglm_skinSoften_switch, "kZEzglm_skinSoften_switch"},
        {kZEzglm_skinSoften_level, "kZEzglm_skinSoften_level"},
        {kZEzglm_underEye_level, "kZEzglm_underEye_level"},
        {kZEzglm_skinColor_switch, "kZEzglm_skinColor_switch"},
        {kZEzglm_color_level, "kZEzglm_color_level"},
        {kZEzglm_white_level, "kZEzglm_white_level"},
        {kZEzglm_colorlut_fuse_region, "kZEzglm_colorlut_fuse_region"},
        {kZEzglm_whitelut_fuse_region, "kZEzglm_whitelut_fuse_region"},
        {kZEzglm_filmlut_switch, "kZEzglm_filmlut_switch"},
        {kZezglm_mask_bindi_protect, "kZezglm_mask_bindi_protect"},
        // Face shape.
        {kZEzglm_faceSlim_level, "kZEzglm_faceSlim_level"},
        {kZEzglm_eyeEnlarge_level, "kZEzglm_eyeEnlarge_level"},
        {kZEzglm_noseSlim_level, "kZEzglm_noseSlim_level"},
        {kZEzglm_chin_level, "kZEzglm_chin_level"},
        // make-up
        {kZEzglm_lipColor, "kZEzglm_lipColor"},
        {kZEzglm_lip_level, "kZEzglm_lip_level"},
        {kZEzglm_blushColor, "kZEzglm_blushColor"},
        {kZEzglm_blush_level, "kZEzglm_blush_level"},
        {kZEzglm_teethWhite_level, "kZEzglm_teethWhite_level"},
    };
    return table;
}
// Built when the library is loaded, never changed afterwards.
const auto &gNameTable = nameTable();
}  // namespace

const char *keyName(int32_t key)
{
    // A lookup only reads the table, so concurrent callers need no lock.
    auto entry = gNameTable.find(key);
    return entry == gNameTable.end() ? "unknow key" : entry->second;
}

KeyRoute routeKey(int32_t key)
{
    // The order of the tests decides when several bits are set: 0x300 goes to SkinSoften, and
    // 0x1200 to ColorAdjust.
    if (key & 0x100) return KeyRoute::SkinSoften;
    if (key & 0x200) return KeyRoute::ColorAdjust;
    if (key & 0x800) return KeyRoute::FacialMask;
    if (key & 0x1000) return KeyRoute::FaceShape;
    if (key & 0x2000) return KeyRoute::MakeUp;
    // For example 0x400 or 0 ends here, and routeParam then logs the key and drops it.
    return KeyRoute::None;
}

}  // namespace zelto
