// Colour table objects: each keeps a copy of the table data that the host last sent and
// builds from it, or from the built-in tables, one 17 x 17 x 17 colour table for a level.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "zelto_glimra.h"

namespace zelto {

// Status codes of the table operations.
constexpr int kLutOk = 0;
constexpr int kLutBadArgument = 3;
constexpr int kLutNoMemory = 5;

class ColorLut {
public:
    ColorLut() = default;
    ColorLut(const ColorLut &) = delete;
    ColorLut &operator=(const ColorLut &) = delete;
    virtual ~ColorLut();
    // Takes a copy of the host's table data (pointer and byte length). A length of 0 drops
    // the host data, so that the built-in tables serve again.
    virtual int setData(const ParamData *data) = 0;
    virtual int buildTable(int32_t level) = 0;
    // The built table (17 entries wide, 289 rows of 68 bytes), or null before the first build.
    virtual const Image *outputImage() const = 0;

    int32_t hostLength() const { return mHostLength; }

protected:
    // Checks the record and its length against the least that the layout needs (messages
    // name `what`); on success the bytes are returned in `copy` for the class to keep.
    int checkAndCopy(const ParamData *data, int32_t leastLength, const char *what,
                     std::unique_ptr<uint8_t[]> *copy);
    void keepHostData(std::unique_ptr<uint8_t[]> copy, int32_t length);
    const uint8_t *hostTables() const { return mHostLength != 0 ? mHostData.get() : nullptr; }
    // Gives the output its table geometry and, on the first build, its buffer.
    bool prepareOutput();
    const Image *builtTable() const { return mDstLut.data[0] != nullptr ? &mDstLut : nullptr; }

    std::unique_ptr<uint8_t[]> mHostData;
    int32_t mHostLength = 0;
    Image mSrcLut{};  // the temperature set; its data[0] is owned
    Image mDstLut{};  // the built table; its data[0] is owned
};

// Identity mixed with the lower (paler, cooler) table below level 50 and with the upper
// (rosier) table above it; host data is the lower table followed by the upper one.
class SkinColorLut : public ColorLut {
public:
    int setData(const ParamData *data) override;
    int buildTable(int32_t level) override;
    const Image *outputImage() const override { return builtTable(); }
};

// Identity mixed with the white table in proportion to the level; host data is one table.
class SkinWhiteLut : public ColorLut {
public:
    int setData(const ParamData *data) override;
    int buildTable(int32_t level) override;
    const Image *outputImage() const override { return builtTable(); }
};

// The host's set of tables, one per colour temperature, kept with 4-byte entries. No table is
// built from it.
class TemperatureLut : public ColorLut {
public:
    static constexpr int32_t kMaxTables = 50;

    int setData(const ParamData *data) override;
    int buildTable(int32_t level) override;
    const Image *outputImage() const override { return builtTable(); }

    int32_t tableCount() const { return mNum; }
    int32_t temperature(int32_t index) const { return mTemperatures[index]; }
    // The unpacked set: num tables of `height` rows, `stride`[0] bytes per row.
    const Image &sourceTables() const { return mSrcLut; }

private:
    std::array<int32_t, kMaxTables> mTemperatures{};
    int32_t mNum = 0;
};

}  // namespace zelto
