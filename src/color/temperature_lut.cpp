// The temperature table set: a header of five int32 (num, width, height, stride, format),
// num int32 temperatures, then num tables of `height` rows of `stride` bytes holding 3-byte
// entries. The set is kept with the entries widened to 4 bytes (the fourth 255).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "color/color_lut.h"
#include "core/log.h"

namespace zelto {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the host's header is read as little-endian int32");

constexpr int32_t kHeaderBytes = 5 * 4;

struct Header {
    int32_t num, width, height, stride, format;
};

Header readHeader(const uint8_t *bytes)
{
    Header h;
    std::memcpy(&h, bytes, sizeof h);
    return h;
}

// True when the header describes a set that the data holds in full; logs why not otherwise.
bool setFits(const Header &h, int32_t length)
{
    if (h.num < 1 || h.num > TemperatureLut::kMaxTables) {
        GLM_LOGE("invalid param, temperature lut num = %d, need 1 to %d", h.num, TemperatureLut::kMaxTables);
        return false;
    }
    const int64_t rowEntries = h.stride / 3;
    const int64_t tableBytes = static_cast<int64_t>(h.height) * h.stride;
    if (h.width < 1 || h.height < 1 || rowEntries < h.width || tableBytes > INT32_MAX ||
        4 * rowEntries > INT32_MAX) {
        GLM_LOGE("invalid param, temperature lut width = %d, height = %d, stride = %d", h.width, h.height, h.stride);
        return false;
    }
    const int64_t need = kHeaderBytes + 4 * static_cast<int64_t>(h.num) + h.num * tableBytes;
    if (need > length) {
        GLM_LOGE("invalid param, temperature lut data len = %d, need %lld", length, static_cast<long long>(need));
        return false;
    }
    return true;
}

// Row by row, so that bytes past the last whole entry of a row are skipped.
void widenEntries(const uint8_t *from, const Header &h, int32_t stride4, uint8_t *to)
{
    const int64_t rows = static_cast<int64_t>(h.num) * h.height;
    const int32_t rowEntries = h.stride / 3;
    for (int64_t row = 0; row < rows; ++row) {
        const uint8_t *in = from + row * h.stride;
        uint8_t *out = to + row * stride4;
        for (int32_t e = 0; e < rowEntries; ++e) {
            out[4 * e] = in[3 * e];
            out[4 * e + 1] = in[3 * e + 1];
            out[4 * e + 2] = in[3 * e + 2];
            out[4 * e + 3] = 255;
        }
    }
}

}  // namespace

int TemperatureLut::setData(const ParamData *data)
{
    std::unique_ptr<uint8_t[]> copy;
    const int status = checkAndCopy(data, kHeaderBytes, "temperature lut", &copy);
    if (status != kLutOk) {
        return status;
    }
    const int32_t length = data->table.length;
    const Header h = readHeader(copy.get());
    if (!setFits(h, length)) {
        return kLutBadArgument;
    }
    const int32_t stride4 = h.stride / 3 * 4;
    GLM_LOGI("temperature num = %d width = %d, height = %d, stride = %d", h.num, h.width, h.height, stride4);
    const size_t bytes = static_cast<size_t>(h.num) * static_cast<size_t>(h.height) * static_cast<size_t>(stride4);
    auto *tables = static_cast<uint8_t *>(std::malloc(bytes));
    if (tables == nullptr) {
        GLM_LOGE("temperature lut malloc out of memroy");
        return kLutNoMemory;
    }
    std::memcpy(mTemperatures.data(), copy.get() + kHeaderBytes, 4 * static_cast<size_t>(h.num));
    widenEntries(copy.get() + kHeaderBytes + 4 * h.num, h, stride4, tables);
    std::free(mSrcLut.data[0]);
    mSrcLut = Image{};
    mSrcLut.format = h.format;
    mSrcLut.width = h.width;
    mSrcLut.height = h.height;
    mSrcLut.stride[0] = stride4;
    mSrcLut.data[0] = tables;
    mNum = h.num;
    keepHostData(std::move(copy), length);
    return kLutOk;
}

// The set is kept for the host; no frame step asks for a table built from it.
int TemperatureLut::buildTable(int32_t) { return kLutBadArgument; }

}  // namespace zelto
