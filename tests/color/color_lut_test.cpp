// The colour table objects: the level bands, the mix weights at hand-computed levels, host
// data in place of the built-in tables, refused data that keeps the previous tables, the
// temperature set, and the messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "color/builtin_tables.h"
#include "color/color_lut.h"
#include "color/table_mix.h"
#include "core/log.h"
#include "support/log_capture.h"

namespace zelto {
namespace {

using test::capturedLog;
using test::clearLog;
using test::logContains;
using test::logCount;

// Copies the built table as one flat block, which is valid because rows have no padding: 289 rows
// of 68 bytes are exactly kColorTableBytes, 19652. The copy lets a test compare whole tables with
// a single EXPECT_EQ.
std::vector<uint8_t> tableBytes(const ColorLut &lut)
{
    const Image *out = lut.outputImage();
    // Before any build there is no image. The empty vector can't equal a full table, so a
    // comparison fails instead of reading through null.
    if (out == nullptr) {
        return {};
    }
    return std::vector<uint8_t>(out->data[0], out->data[0] + kColorTableBytes);
}

// The pointer must have kColorTableBytes readable bytes after it. Tests also pass an offset into a
// host buffer to pick its second table.
std::vector<uint8_t> bytesOf(const uint8_t *table) { return std::vector<uint8_t>(table, table + kColorTableBytes); }

// ((256 - a) x first + a x second) >> 8 for every byte.
std::vector<uint8_t> mixed(const uint8_t *first, const uint8_t *second, int a)
{
    std::vector<uint8_t> out(kColorTableBytes);
    for (size_t n = 0; n < kColorTableBytes; ++n) {
        // The weight runs from 0 to 256, not 255, so 0 returns first and 256 returns second
        // exactly. The shift truncates: bytes 10 and 20 with a = 51 give (2050 + 1020) >> 8 = 11,
        // although the true value is nearly 12.
        out[n] = static_cast<uint8_t>(((256 - a) * first[n] + a * second[n]) >> 8);
    }
    return out;
}

// A fixed seed gives the same bytes on every run, so a failure can be repeated. Tests use
// different seeds to keep their tables distinguishable.
std::vector<uint8_t> randomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t &b : bytes) {
        b = static_cast<uint8_t>(rng());
    }
    return bytes;
}

// The record only borrows the pointer, so the buffer must outlive the setData call. The length is
// separate from the real buffer size, which lets tests declare short, zero or negative lengths
// over a valid buffer.
ParamData tableRecord(const uint8_t *data, int32_t length)
{
    ParamData record{};
    record.table.data = data;
    record.table.length = length;
    return record;
}

// Builds the expected text with %p because the printed form of a pointer, null included, depends
// on the C library. The spelling has to match the logged message letter for letter.
std::string dataMessage(const void *data, int32_t length)
{
    char text[128];
    std::snprintf(text, sizeof text, "invalid param, temprature data = %p, len = %d", data, length);
    return text;
}

class ColorLutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The captured log is shared between tests, so it is emptied here. Tests that count lines
        // can then start from zero.
        setLogLevel(3);
        clearLog();
    }
    void TearDown() override { setLogLevel(0); }
};

TEST_F(ColorLutTest, OutputIsNullUntilTheFirstBuildThenATableImage)
{
    SkinColorLut color;
    SkinWhiteLut white;
    EXPECT_EQ(color.outputImage(), nullptr);
    EXPECT_EQ(white.outputImage(), nullptr);
    ASSERT_EQ(color.buildTable(20), 0);
    ASSERT_EQ(white.buildTable(20), 0);
    // The casts give the braced list one element type; pointers to two different classes would not
    // deduce.
    for (const ColorLut *lut : {static_cast<const ColorLut *>(&color), static_cast<const ColorLut *>(&white)}) {
        const Image *out = lut->outputImage();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->width, 17);
        EXPECT_EQ(out->height, 289);
        // 17 entries of 4 bytes make 68, so rows follow each other without gaps. tableBytes
        // depends on this.
        EXPECT_EQ(out->stride[0], 68);
    }
}

// Mix weights from the levels' hand-computed single-precision products, truncated.
struct ColorCase {
    int level;
    // Selects the pair of tables and their order. For "identity" the weight is not used.
    const char *expect;  // "identity", "lower" (mix with a), "upper" (mix with a)
    // Weight of the second table in the mix, so its meaning changes with the band. In "lower" it
    // is the share of identity: level 10 gives 10 x 5.12 = 51.2, cut to 51. In "upper" it is the
    // share of the upper table: level 58 gives 8 x 5.12 = 40.96, cut to 40.
    int a;
};
// Levels 42, 43, 57 and 58 sit on both sides of the identity band's edges. Level 100 must stay
// last, because the test checks the table left by the final build.
const ColorCase kColorCases[] = {
    {50, "identity", 0}, {43, "identity", 0}, {57, "identity", 0},  {0, "lower", 0},
    {10, "lower", 51},   {25, "lower", 128},  {42, "lower", 215},   {58, "upper", 40},
    {75, "upper", 128},  {99, "upper", 250},  {100, "upper", 256},
};

TEST_F(ColorLutTest, SkinColourLevelsMixIdentityWithTheLowerOrUpperTable)
{
    // One object goes through every level, so a build that depended on the previous result would
    // show up.
    SkinColorLut lut;
    for (const ColorCase &c : kColorCases) {
        ASSERT_EQ(lut.buildTable(c.level), 0) << c.level;
        std::vector<uint8_t> expected;
        // Converted to std::string because comparing two char pointers would compare addresses,
        // not text.
        if (std::string(c.expect) == "identity") {
            expected = bytesOf(kIdentityTable);
        } else if (std::string(c.expect) == "lower") {
            // The lower table comes first here, so weight 0 at level 0 is the pure lower table and
            // rising levels move towards identity.
            expected = mixed(kSkinColorLowerTable, kIdentityTable, c.a);
        } else {
            expected = mixed(kIdentityTable, kSkinColorUpperTable, c.a);
        }
        EXPECT_EQ(tableBytes(lut), expected) << "level " << c.level;
    }
    EXPECT_EQ(tableBytes(lut), bytesOf(kSkinColorUpperTable)) << "level 100 is the upper table itself";
    ASSERT_EQ(lut.buildTable(0), 0);
    EXPECT_EQ(tableBytes(lut), bytesOf(kSkinColorLowerTable)) << "level 0 is the lower table itself";
}

TEST_F(ColorLutTest, SkinWhiteLevelsMixIdentityWithTheWhiteTable)
{
    // The weight is level x 2.56, truncated: level 6 gives 15.36, cut to 15, and level 99 gives
    // 253.44, cut to 253. Levels 0 and 5 expect plain identity, and -1 marks that apart from a
    // real weight. Level 100 stays last for the check after the loop.
    const struct {
        int level;
        int a;  // -1: identity
    } cases[] = {{0, -1}, {5, -1}, {6, 15}, {25, 64}, {50, 128}, {99, 253}, {100, 256}};
    SkinWhiteLut lut;
    for (const auto &c : cases) {
        ASSERT_EQ(lut.buildTable(c.level), 0);
        const std::vector<uint8_t> expected =
            c.a < 0 ? bytesOf(kIdentityTable) : mixed(kIdentityTable, kSkinWhiteTable, c.a);
        EXPECT_EQ(tableBytes(lut), expected) << "level " << c.level;
    }
    EXPECT_EQ(tableBytes(lut), bytesOf(kSkinWhiteTable));
}

TEST_F(ColorLutTest, HostSkinColourTablesReplaceTheBuiltInOnesUntilALengthOfZero)
{
    // Two tables back to back: the first 19652 bytes serve as the lower table and the rest as the
    // upper one. Levels 0 and 100 each return one of them unmixed.
    const std::vector<uint8_t> host = randomBytes(2 * kColorTableBytes, 1);
    SkinColorLut lut;
    ASSERT_EQ(lut.buildTable(0), 0);
    EXPECT_EQ(logCount("use default skincolor lut"), 1);
    ParamData record = tableRecord(host.data(), static_cast<int32_t>(host.size()));
    ASSERT_EQ(lut.setData(&record), 0);
    EXPECT_EQ(lut.hostLength(), 39304);
    // Drops the earlier lines so that the count of 2 below comes only from the next two builds.
    clearLog();
    ASSERT_EQ(lut.buildTable(0), 0);
    EXPECT_EQ(tableBytes(lut), bytesOf(host.data()));
    ASSERT_EQ(lut.buildTable(100), 0);
    EXPECT_EQ(tableBytes(lut), bytesOf(host.data() + kColorTableBytes));
    EXPECT_EQ(logCount("use setted skincolor lut"), 2) << "one line on every build";
    EXPECT_TRUE(logContains(kLogError, "glimra", "use setted skincolor lut"));

    // A zero length is answered with 3, the same code as a refusal, yet it does change the state:
    // the host tables are dropped. The return code alone doesn't tell whether the old data
    // survived.
    ParamData empty = tableRecord(host.data(), 0);
    EXPECT_EQ(lut.setData(&empty), 3);
    EXPECT_EQ(lut.hostLength(), 0);
    clearLog();
    ASSERT_EQ(lut.buildTable(100), 0);
    EXPECT_EQ(tableBytes(lut), bytesOf(kSkinColorUpperTable));
    EXPECT_TRUE(logContains(kLogError, "glimra", "use default skincolor lut"));
}

TEST_F(ColorLutTest, HostWhiteTableReplacesTheBuiltInOne)
{
    const std::vector<uint8_t> host = randomBytes(kColorTableBytes, 2);
    SkinWhiteLut lut;
    ParamData record = tableRecord(host.data(), static_cast<int32_t>(host.size()));
    ASSERT_EQ(lut.setData(&record), 0);
    ASSERT_EQ(lut.buildTable(100), 0);
    EXPECT_EQ(tableBytes(lut), bytesOf(host.data()));
    EXPECT_TRUE(logContains(kLogError, "glimra", "use setted skinwhite lut"));
    // Level 50 gives 50 x 2.56 = 128, an even mix, which shows that the host table replaces only
    // the white side and identity stays built in.
    ASSERT_EQ(lut.buildTable(50), 0);
    EXPECT_EQ(tableBytes(lut), mixed(kIdentityTable, host.data(), 128));
}

// The object keeps its own copy: changing the host buffer after the call changes nothing.
TEST_F(ColorLutTest, HostDataIsCopiedDuringTheCall)
{
    std::vector<uint8_t> host = randomBytes(kColorTableBytes, 3);
    const std::vector<uint8_t> original = host;
    SkinWhiteLut lut;
    ParamData record = tableRecord(host.data(), static_cast<int32_t>(host.size()));
    ASSERT_EQ(lut.setData(&record), 0);
    // Wiped between setData and the build, so an object that had kept only the pointer would
    // produce zeros. Level 100 then returns the stored table unmixed for an exact comparison.
    std::fill(host.begin(), host.end(), 0);
    ASSERT_EQ(lut.buildTable(100), 0);
    EXPECT_EQ(tableBytes(lut), original);
}

// Data shorter than the layout is refused and the previous host tables stay in use.
TEST_F(ColorLutTest, ShortHostDataIsRefusedAndThePreviousTablesKept)
{
    const std::vector<uint8_t> first = randomBytes(2 * kColorTableBytes, 4);
    const std::vector<uint8_t> second = randomBytes(2 * kColorTableBytes, 5);
    SkinColorLut color;
    ParamData good = tableRecord(first.data(), 39304);
    ASSERT_EQ(color.setData(&good), 0);
    clearLog();
    // The buffer really holds 39304 bytes and only the declared length is one short. This tests
    // the boundary of the length check without risking a read past the end.
    ParamData shortColor = tableRecord(second.data(), 39303);
    EXPECT_EQ(color.setData(&shortColor), 3);
    EXPECT_TRUE(logContains(kLogError, "glimra", "invalid param, skincolor lut data len = 39303, need at least 39304"));
    EXPECT_EQ(color.hostLength(), 39304);
    ASSERT_EQ(color.buildTable(100), 0);
    EXPECT_EQ(tableBytes(color), bytesOf(first.data() + kColorTableBytes));

    // This object has never held host data, so after the refusal its length stays 0 and the
    // built-in white table is used.
    SkinWhiteLut white;
    ParamData shortWhite = tableRecord(second.data(), 19651);
    EXPECT_EQ(white.setData(&shortWhite), 3);
    EXPECT_TRUE(logContains(kLogError, "glimra", "invalid param, skinwhite lut data len = 19651, need at least 19652"));
    EXPECT_EQ(white.hostLength(), 0);
    ASSERT_EQ(white.buildTable(100), 0);
    EXPECT_EQ(tableBytes(white), bytesOf(kSkinWhiteTable));
}

// Every class says "temprature" in these messages.
TEST_F(ColorLutTest, NullRecordAndNullOrEmptyDataAreRefusedByEveryClass)
{
    const std::vector<uint8_t> host = randomBytes(2 * kColorTableBytes, 6);
    SkinColorLut color;
    SkinWhiteLut white;
    TemperatureLut temperature;
    for (ColorLut *lut : {static_cast<ColorLut *>(&color), static_cast<ColorLut *>(&white),
                          static_cast<ColorLut *>(&temperature)}) {
        // Cleared for each class, so the size check below proves that each of the three refusals
        // logs exactly one line.
        clearLog();
        EXPECT_EQ(lut->setData(nullptr), 3);
        EXPECT_TRUE(logContains(kLogError, "glimra", "invalid param, temprature is nullptr"));
        // A positive length with a null pointer isolates the pointer check; the next record does
        // the reverse, a valid pointer with a negative length.
        ParamData nullData = tableRecord(nullptr, 100);
        EXPECT_EQ(lut->setData(&nullData), 3);
        EXPECT_TRUE(logContains(kLogError, "glimra", dataMessage(nullptr, 100)));
        ParamData negative = tableRecord(host.data(), -1);
        EXPECT_EQ(lut->setData(&negative), 3);
        EXPECT_TRUE(logContains(kLogError, "glimra", dataMessage(host.data(), -1)));
        EXPECT_EQ(capturedLog().size(), 3u);
        EXPECT_EQ(lut->hostLength(), 0);
    }
}

TEST_F(ColorLutTest, NegativeLengthKeepsHostDataWhileZeroDropsIt)
{
    const std::vector<uint8_t> host = randomBytes(kColorTableBytes, 7);
    SkinWhiteLut lut;
    ParamData good = tableRecord(host.data(), 19652);
    ASSERT_EQ(lut.setData(&good), 0);
    ParamData negative = tableRecord(host.data(), -5);
    EXPECT_EQ(lut.setData(&negative), 3);
    EXPECT_EQ(lut.hostLength(), 19652);
    // The pointer is null as well, yet the host data still goes: a zero length drops it even
    // without a valid pointer, and the message is logged too.
    ParamData nullEmpty = tableRecord(nullptr, 0);
    EXPECT_EQ(lut.setData(&nullEmpty), 3);
    EXPECT_TRUE(logContains(kLogError, "glimra", dataMessage(nullptr, 0)));
    EXPECT_EQ(lut.hostLength(), 0);
}

// The host's temperature set: header, temperatures, then tables of 3-byte entries.
std::vector<uint8_t> temperatureSet(int32_t num, int32_t width, int32_t height, int32_t stride,
                                    const std::vector<int32_t> &temperatures, size_t tableBytesEach)
{
    // The 20 bytes are the five 32-bit header fields. The table size is passed apart from width,
    // height and stride, so a set can declare huge or negative sizes without allocating them.
    std::vector<uint8_t> data(20 + 4 * temperatures.size() + num * tableBytesEach);
    const int32_t header[5] = {num, width, height, stride, 1};
    std::memcpy(data.data(), header, sizeof header);
    // An empty vector may return a null pointer, and memcpy must not be given null even for zero
    // bytes.
    if (!temperatures.empty()) {
        std::memcpy(data.data() + 20, temperatures.data(), 4 * temperatures.size());
    }
    // Adjacent bytes differ by 13 and the pattern repeats only after 256 bytes, so a copy shifted
    // by a byte or a channel is noticed. With four temperatures the first table byte is at 36: 36
    // x 13 + 5 = 473, stored as 217.
    for (size_t n = 20 + 4 * temperatures.size(); n < data.size(); ++n) {
        data[n] = static_cast<uint8_t>(n * 13 + 5);
    }
    return data;
}

TEST_F(ColorLutTest, TemperatureSetOfFourTablesIsWidenedToFourByteEntries)
{
    const std::vector<int32_t> temps = {2800, 4000, 5500, 7500};
    // Each row is 17 x 3 = 51 bytes with nothing spare. The log line and the stored image report
    // 68 instead, the stride after widening to 4 bytes.
    const std::vector<uint8_t> set = temperatureSet(4, 17, 289, 51, temps, 289 * 51);
    TemperatureLut lut;
    ParamData record = tableRecord(set.data(), static_cast<int32_t>(set.size()));
    ASSERT_EQ(lut.setData(&record), 0);
    EXPECT_TRUE(logContains(kLogInfo, "glimra", "temperature num = 4 width = 17, height = 289, stride = 68"));
    EXPECT_EQ(lut.tableCount(), 4);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(lut.temperature(t), temps[t]);
    }
    const Image &src = lut.sourceTables();
    EXPECT_EQ(src.width, 17);
    EXPECT_EQ(src.height, 289);
    EXPECT_EQ(src.stride[0], 68);
    EXPECT_EQ(src.format, 1);
    // Skips the 20-byte header and four 4-byte temperatures to reach the first table.
    const uint8_t *in = set.data() + 20 + 16;
    // Mismatches are counted and checked once, so a broken copy gives one failure instead of tens
    // of thousands.
    int wrong = 0;
    // A single running index covers all four tables because neither side has gaps between rows or
    // tables. Entry e is at 3 x e in the input and 4 x e in the result, whose added fourth byte is
    // 255.
    for (size_t e = 0; e < 4u * 289 * 17; ++e) {  // 4 x 289 x 68 bytes in all
        for (int c = 0; c < 3; ++c) {
            wrong += src.data[0][4 * e + c] != in[3 * e + c];
        }
        wrong += src.data[0][4 * e + 3] != 255;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(lut.outputImage(), nullptr) << "no table is built from the set";
}

// A stride with a spare byte after the entries of each row: rows start at multiples of it.
TEST_F(ColorLutTest, TemperatureRowsWithSpareBytesAreReadRowByRow)
{
    // Two entries use 6 of each row's 7 bytes. A reader that ignored the stride would drift by one
    // byte per row and go wrong from the second row on.
    const std::vector<uint8_t> set = temperatureSet(2, 2, 3, 7, {3000, 6000}, 3 * 7);
    TemperatureLut lut;
    ParamData record = tableRecord(set.data(), static_cast<int32_t>(set.size()));
    ASSERT_EQ(lut.setData(&record), 0);
    const Image &src = lut.sourceTables();
    // The spare byte is not carried over: 2 x 4 = 8. It is an ASSERT because the loop below
    // indexes with that stride.
    ASSERT_EQ(src.stride[0], 8);
    // 20 header bytes plus two 4-byte temperatures.
    const uint8_t *in = set.data() + 28;
    // Two tables of three rows, stored one after the other. For row 1, entry 1, channel 0, result
    // byte 8 + 4 = 12 must equal input byte 7 + 3 = 10.
    for (int row = 0; row < 6; ++row) {
        for (int e = 0; e < 2; ++e) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(src.data[0][8 * row + 4 * e + c], in[7 * row + 3 * e + c]) << row << "," << e;
            }
        }
    }
}

TEST_F(ColorLutTest, BadTemperatureSetsAreRefusedAndThePreviousSetKept)
{
    const std::vector<uint8_t> good = temperatureSet(2, 17, 289, 51, {3000, 6000}, 289 * 51);
    TemperatureLut lut;
    ParamData record = tableRecord(good.data(), static_cast<int32_t>(good.size()));
    ASSERT_EQ(lut.setData(&record), 0);
    // Kept as a value for the later comparison, because the object may change what lies behind the
    // pointer.
    const uint8_t firstByte = lut.sourceTables().data[0][0];

    const std::vector<int32_t> many(51, 5000);
    // Each case breaks one rule. A valid set needs 20 + 8 + 2 x 14739 = 29506 bytes, so dropping
    // one leaves 29505. In the overflow case 4 x 2^30 x 2^30 wraps to 0 in 32 bits, which would
    // make the 36 bytes supplied look like the right length. Stride 50 is one below the 51 that 17
    // entries need.
    struct Bad {
        const char *what;
        std::vector<uint8_t> data;
        const char *message;
    } cases[] = {
        {"shorter than the header", std::vector<uint8_t>(19, 1),
         "invalid param, temperature lut data len = 19, need at least 20"},
        {"51 temperatures", temperatureSet(51, 2, 2, 6, many, 12), "invalid param, temperature lut num = 51, need 1 to 50"},
        {"no table", temperatureSet(0, 17, 289, 51, {}, 0), "invalid param, temperature lut num = 0, need 1 to 50"},
        {"one byte short", [&] { auto d = good; d.pop_back(); return d; }(),
         "invalid param, temperature lut data len = 29505, need 29506"},
        {"sizes that overflow", temperatureSet(4, 1, 1 << 30, 1 << 30, {1, 2, 3, 4}, 0),
         "invalid param, temperature lut width = 1, height = 1073741824, stride = 1073741824"},
        {"stride below the width", temperatureSet(1, 17, 289, 50, {1}, 289 * 50),
         "invalid param, temperature lut width = 17, height = 289, stride = 50"},
        {"negative height", temperatureSet(1, 17, -1, 51, {1}, 0),
         "invalid param, temperature lut width = 17, height = -1, stride = 51"},
    };
    // The same object takes every bad set in turn, so the good set has to survive all the
    // refusals. Count, temperature, stride, first byte and length are checked together to catch a
    // partial update.
    for (const Bad &bad : cases) {
        clearLog();
        ParamData r = tableRecord(bad.data.data(), static_cast<int32_t>(bad.data.size()));
        EXPECT_EQ(lut.setData(&r), 3) << bad.what;
        EXPECT_TRUE(logContains(kLogError, "glimra", bad.message)) << bad.what;
        EXPECT_EQ(lut.tableCount(), 2) << bad.what;
        EXPECT_EQ(lut.temperature(1), 6000) << bad.what;
        EXPECT_EQ(lut.sourceTables().stride[0], 68) << bad.what;
        EXPECT_EQ(lut.sourceTables().data[0][0], firstByte) << bad.what;
        EXPECT_EQ(lut.hostLength(), static_cast<int32_t>(good.size())) << bad.what;
    }
}

TEST(TableMix, VectorPathMatchesTheReferenceAtEveryWeight)
{
    const std::vector<uint8_t> a = randomBytes(kColorTableBytes, 8);
    const std::vector<uint8_t> b = randomBytes(kColorTableBytes, 9);
    std::vector<uint8_t> vec(kColorTableBytes), ref(kColorTableBytes);
    // Runs through 256 inclusive, the weight that selects the second table alone. A table of 19652
    // bytes is not a multiple of 8 or 16, so bytes left over after blocks of those sizes are
    // compared too.
    for (int w = 0; w <= 256; ++w) {
        mixTables(a.data(), b.data(), w, vec.data(), kColorTableBytes);
        mixTablesRef(a.data(), b.data(), w, ref.data(), kColorTableBytes);
        ASSERT_EQ(vec, ref) << "weight " << w;
    }
    // The loop proves only that the two functions agree. These end points tie the reference itself
    // to known results: weight 0 returns the first input unchanged and weight 256 the second.
    mixTablesRef(a.data(), b.data(), 0, ref.data(), kColorTableBytes);
    EXPECT_EQ(ref, a);
    mixTablesRef(a.data(), b.data(), 256, ref.data(), kColorTableBytes);
    EXPECT_EQ(ref, b);
}

}  // namespace
}  // namespace zelto
