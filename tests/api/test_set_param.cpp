// SetParam: the info line, routing by key bits (first match wins) and what each module keeps.
#include <gtest/gtest.h>

#include <string>

#include "api/beauty_handle.h"
#include "core/log.h"
#include "support/log_capture.h"

using namespace zelto;
using namespace zelto::test;

namespace {

// Sends keys and values through zeltoGlimraSetParam and checks the log lines and the state the
// modules hold afterwards. The RouteCase rows are run by SetParamLog once per log level, while
// SetParamRouting reads the modules through the handle. Neither fixture calls Init, so settings
// must be accepted on a handle that was only created. A key or value that is refused further down
// still returns 0; a null handle or record returns 3.
struct RouteCase {
    int32_t key;
    const char *name;   // name printed by the info line
    const char *error;  // error line, or "" for none
};

// The printed name and the routing are independent. Key 3 has a name but no routing bit and is
// invalid, while 0x104 has no name and is still accepted. 0x301 carries bits 0x100 and 0x200, and
// its error shows the whole key in decimal, 769.
const RouteCase kRouteCases[] = {
    {0x401, "kZEzglm_filmlut_switch", "Invalid key = 1025"},
    {3, "kZElutFuseRegion_body", "Invalid key = 3"},
    {0x104, "unknow key", ""},
    {0x102, "kZEzglm_skinSoften_level", ""},
    {0x301, "unknow key", "Invalid param, key = 769"},
    {0x303, "unknow key", "Invalid param, key = 771"},
    {0xA01, "unknow key", ""},
    {0x204, "unknow key", ""},
    {0x209, "kZEzglm_whitelut_fuse_region", "invalid param, fuse region = 42, need 0 to 4, region kept"},
    {0x803, "kZezglm_mask_bindi_protect", ""},
    {0x800, "unknow key", ""},
};

class SetParamLog : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        handle_ = zeltoGlimraCreate();
        setLogLevel(GetParam());
        clearLog();
    }
    void TearDown() override
    {
        zeltoGlimraDestroy(handle_);
        setLogLevel(0);
    }
    BeautyHandle *handle_ = nullptr;
};

TEST_P(SetParamLog, InfoLineAndErrorFollowTheLevel)
{
    const int level = GetParam();
    for (const RouteCase &c : kRouteCases) {
        clearLog();
        ParamData data{};
        // 42 lies outside the fuse regions 0 to 4, which is what brings out the error for 0x209;
        // the other rows do not depend on it.
        data.value = 42;
        EXPECT_EQ(zeltoGlimraSetParam(handle_, c.key, &data), 0) << c.key;
        const std::string info = std::string("zeltoGlimraSetParam, key = ") + c.name + ", value = 42";
        EXPECT_EQ(logContains(kLogInfo, "glimra", info), level >= 3) << info;
        if (*c.error != '\0') {
            EXPECT_EQ(logContains(kLogError, "glimra", c.error), level >= 1) << c.error;
        }
        // Counting the lines catches unexpected ones. For 0x209 this gives two lines at level 3,
        // one at level 2 and none at level 0.
        const size_t expectedLines = (level >= 3 ? 1u : 0u) + (*c.error != '\0' && level >= 1 ? 1u : 0u);
        EXPECT_EQ(capturedLog().size(), expectedLines) << "key " << c.key << " at level " << level;
    }
}

// Level 0 prints nothing, 2 prints errors only and 3 adds the info line.
INSTANTIATE_TEST_SUITE_P(Levels, SetParamLog, ::testing::Values(0, 2, 3));

class SetParamRouting : public ::testing::Test {
protected:
    void SetUp() override { handle_ = zeltoGlimraCreate(); }
    void TearDown() override { zeltoGlimraDestroy(handle_); }
    // Returns void because ASSERT_EQ can only be used in such a function. A refused value passes
    // as well, since the call returns 0 for it.
    void set(int32_t key, int32_t value)
    {
        ParamData data{};
        data.value = value;
        ASSERT_EQ(zeltoGlimraSetParam(handle_, key, &data), 0);
    }
    BeautyHandle *handle_ = nullptr;
};

TEST_F(SetParamRouting, EachModuleKeepsItsKeys)
{
    set(0x101, 0);
    set(0x102, 60);
    set(0x103, -7);
    set(0x104, 1000);
    set(0x201, 0);
    set(0x202, 55);
    set(0x203, 12);
    set(0x208, 3);
    set(0x209, 4);
    set(0x209, 9);  // outside the five regions: refused, 4 kept
    set(0x803, 1);
    // The levels -7 and 1000 come back unchanged, so SkinSoften stores them without a range check.
    const SkinSoften &soften = *handle_->skinSoften;
    EXPECT_FALSE(soften.softenOn());
    EXPECT_EQ(soften.softenLevel(), 60);
    EXPECT_EQ(soften.despotLevel(), -7);
    EXPECT_EQ(soften.fourthLevel(), 1000);
    const ColorAdjust &color = *handle_->colorAdjust;
    EXPECT_FALSE(color.isEnabled());
    EXPECT_EQ(color.colorLevel(), 55);
    EXPECT_EQ(color.whiteLevel(), 12);
    EXPECT_EQ(color.colorRegion(), 3);
    EXPECT_EQ(color.whiteRegion(), 4);
    EXPECT_TRUE(handle_->facialMask->bindiProtect());
    set(0x803, -1);
    // -1 switches the protection off although it is not zero, so this is no plain test for
    // nonzero.
    EXPECT_FALSE(handle_->facialMask->bindiProtect());
}

// The routing bits are tried in the order 0x100, 0x200, 0x800 and the search ends at the first one
// set, so a key with two of them reaches a single module.
TEST_F(SetParamRouting, FirstRoutingBitWins)
{
    set(0x202, 30);
    set(0x303, 99);  // bits 0x100 and 0x200: SkinSoften rejects it, ColorAdjust never sees it
    EXPECT_EQ(handle_->colorAdjust->colorLevel(), 30);
    set(0xA02, 77);  // bits 0x200 and 0x800: ColorAdjust ignores key 0xA02
    EXPECT_EQ(handle_->colorAdjust->colorLevel(), 30);
    EXPECT_FALSE(handle_->facialMask->bindiProtect());
}

TEST_F(SetParamRouting, SwitchOnNeedsALevelToEnableSoften)
{
    EXPECT_FALSE(handle_->skinSoften->isEnabled());  // switch on, all levels 0
    set(0x104, 1);
    // The fourth level alone is enough, even at 1, while the other levels are still 0.
    EXPECT_TRUE(handle_->skinSoften->isEnabled());
    set(0x101, 0);
    EXPECT_FALSE(handle_->skinSoften->isEnabled());
}

TEST_F(SetParamRouting, NullRecordOrHandleIsRejected)
{
    // At level 3 an info line printed before the null check would be captured and make the total
    // below 3.
    setLogLevel(3);
    clearLog();
    EXPECT_EQ(zeltoGlimraSetParam(handle_, 0x102, nullptr), 3);
    ParamData data{};
    EXPECT_EQ(zeltoGlimraSetParam(nullptr, 0x102, &data), 3);
    EXPECT_EQ(logCount("Invalid param, check(handle != nullptr && data != nullptr)failed"), 2);
    EXPECT_EQ(capturedLog().size(), 2u);  // no info line for a rejected call
    setLogLevel(0);
}

TEST_F(SetParamRouting, TableKeyPrintsTheLowBitsOfItsPointer)
{
    setLogLevel(3);
    clearLog();
    static uint8_t bytes[4];
    ParamData data{};
    data.table.data = bytes;
    data.table.length = 0;
    EXPECT_EQ(zeltoGlimraSetParam(handle_, 0x205, &data), 0);
    // The record's value shares its storage with the table pointer, so the info line shows the low
    // 32 bits as a signed number: low bits of 0x90000000 print as -1879048192.
    const int32_t low = static_cast<int32_t>(reinterpret_cast<uintptr_t>(bytes) & 0xffffffffu);
    EXPECT_TRUE(logContains(kLogInfo, "glimra", "zeltoGlimraSetParam, key = unknow key, value = " + std::to_string(low)));
    setLogLevel(0);
}

}  // namespace
