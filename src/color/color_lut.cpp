/*
 * Builds a colour table for a level by mixing the identity table with an end table, which comes
 * from the host's data if held and from the built-in tables otherwise. Setting data only checks
 * and copies it; the output table changes at the next build, which rewrites the same buffer.
 */
#include "color/color_lut.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "color/builtin_tables.h"
#include "color/table_mix.h"
#include "core/log.h"

namespace zelto {
namespace {

// The 17 x 17 x 17 cube is stored as an image of 17 entries by 17 x 17 = 289 rows; 289 rows of 68
// bytes make the 19652 bytes of a table.
constexpr int32_t kTableWidth = 17;
constexpr int32_t kTableHeight = 289;
constexpr int32_t kTableStride = 68;
// The lookup reads 8 bytes at each corner entry, so table buffers have 8 spare bytes.
constexpr size_t kTableBuffer = kColorTableBytes + 8;

// floor(level x step) in single precision, limited to 0..256.
int32_t mixWeight(int64_t level, float step)
{
    // Limiting comes before the cast, so the conversion always fits: level 30 at step 5.12 gives
    // 153.6, hence 153, and a negative level gives 0.
    const float a = static_cast<float>(level) * step;
    return static_cast<int32_t>(std::min(std::max(a, 0.0f), 256.0f));
}

}  // namespace

ColorLut::~ColorLut()
{
    mHostData.reset();
    mHostLength = 0;
    // The output buffer comes from malloc in prepareOutput, so it must go back through free, not
    // delete.
    std::free(mDstLut.data[0]);
    std::free(mSrcLut.data[0]);
    mDstLut = Image{};
    mSrcLut = Image{};
}

int ColorLut::checkAndCopy(const ParamData *data, int32_t leastLength, const char *what,
                           std::unique_ptr<uint8_t[]> *copy)
{
    if (data == nullptr) {
        GLM_LOGE("invalid param, temprature is nullptr");
        return kLutBadArgument;
    }
    const TableData &table = data->table;
    if (table.data == nullptr || table.length < 1) {
        GLM_LOGE("invalid param, temprature data = %p, len = %d", static_cast<const void *>(table.data),
                 table.length);
        // A length of exactly 0 drops the held host data, although the call still returns
        // kLutBadArgument. A negative length, or a null pointer with a positive length, leaves it
        // in place.
        if (table.length == 0) {
            keepHostData(nullptr, 0);
        }
        return kLutBadArgument;
    }
    // Shorter data would make the builds read past the host's bytes; the previous data stays.
    if (table.length < leastLength) {
        GLM_LOGE("invalid param, %s data len = %d, need at least %d", what, table.length, leastLength);
        return kLutBadArgument;
    }
    // The copy goes to the caller's local pointer, so a failed allocation leaves the held data
    // untouched.
    copy->reset(new (std::nothrow) uint8_t[table.length]);
    if (*copy == nullptr) {
        GLM_LOGE("%s data malloc out of memory", what);
        return kLutNoMemory;
    }
    std::memcpy(copy->get(), table.data, static_cast<size_t>(table.length));
    return kLutOk;
}

void ColorLut::keepHostData(std::unique_ptr<uint8_t[]> copy, int32_t length)
{
    mHostData = std::move(copy);
    mHostLength = length;
}

bool ColorLut::prepareOutput()
{
    mDstLut.width = kTableWidth;
    mDstLut.height = kTableHeight;
    mDstLut.stride[0] = kTableStride;
    // Allocated by the first build and reused by later ones; a failed allocation is tried again at
    // the next build.
    if (mDstLut.data[0] == nullptr) {
        mDstLut.data[0] = static_cast<uint8_t *>(std::malloc(kTableBuffer));
    }
    return mDstLut.data[0] != nullptr;
}

int SkinColorLut::setData(const ParamData *data)
{
    std::unique_ptr<uint8_t[]> copy;
    // Two tables back to back, 39304 bytes at least: the lower one first, then the upper.
    const int status = checkAndCopy(data, 2 * static_cast<int32_t>(kColorTableBytes), "skincolor lut", &copy);
    if (status == kLutOk) {
        keepHostData(std::move(copy), data->table.length);
    }
    return status;
}

int SkinColorLut::buildTable(int32_t level)
{
    const uint8_t *host = hostTables();
    GLM_LOGE(host != nullptr ? "use setted skincolor lut" : "use default skincolor lut");
    const uint8_t *lower = host != nullptr ? host : kSkinColorLowerTable;
    const uint8_t *upper = host != nullptr ? host + kColorTableBytes : kSkinColorUpperTable;
    if (!prepareOutput()) {
        GLM_LOGE("skin color lut out of memory");
        return kLutNoMemory;
    }
    uint8_t *out = mDstLut.data[0];
    // Widened to 64 bits so that a level near the int32 minimum cannot overflow in the
    // subtraction.
    const int64_t fromNeutral = static_cast<int64_t>(level) - 50;
    // Levels 43 to 57 give the plain identity table. The mix therefore starts with a step: level
    // 58 already has weight 40 (8 x 5.12 = 40.96).
    if (std::abs(fromNeutral) <= 7) {
        std::memcpy(out, kIdentityTable, kColorTableBytes);
    } else if (level <= 42) {
        // The weight counts up from level 0, not from 50, so the lower table is the first argument
        // here: level 0 gives weight 0, level 42 gives 215.
        mixTables(lower, kIdentityTable, mixWeight(level, 5.12f), out, kColorTableBytes);
    } else {
        mixTables(kIdentityTable, upper, mixWeight(fromNeutral, 5.12f), out, kColorTableBytes);
    }
    return kLutOk;
}

int SkinWhiteLut::setData(const ParamData *data)
{
    std::unique_ptr<uint8_t[]> copy;
    const int status = checkAndCopy(data, static_cast<int32_t>(kColorTableBytes), "skinwhite lut", &copy);
    if (status == kLutOk) {
        keepHostData(std::move(copy), data->table.length);
    }
    return status;
}

int SkinWhiteLut::buildTable(int32_t level)
{
    const uint8_t *host = hostTables();
    GLM_LOGE(host != nullptr ? "use setted skinwhite lut" : "use default skinwhite lut");
    const uint8_t *white = host != nullptr ? host : kSkinWhiteTable;
    if (!prepareOutput()) {
        GLM_LOGE("color lut out of memory");
        return kLutNoMemory;
    }
    uint8_t *out = mDstLut.data[0];
    // Negative levels land here too. Level 6 is the first to mix, with weight 15 (15.36), and
    // level 100 reaches the full 256.
    if (level <= 5) {
        std::memcpy(out, kIdentityTable, kColorTableBytes);
    } else {
        mixTables(kIdentityTable, white, mixWeight(level, 2.56f), out, kColorTableBytes);
    }
    return kLutOk;
}

}  // namespace zelto
