#include <gtest/gtest.h>

#include <regex>

#include "zelto_glimra.h"

namespace {

// Called before any handle exists: the version needs none.
TEST(Version, NumbersAndTextsWithoutAHandle)
{
    const VersionInfo info = zeltoGlimraVersion();
    EXPECT_EQ(info.major, 1);
    EXPECT_EQ(info.minor, 0);
    EXPECT_EQ(info.patch, 1);
    EXPECT_EQ(info.build, 43);
    EXPECT_STREQ(info.versionText, "Glimra: V1.0.1.43");
    // "Sep  4 2026 at 14:29:09": month abbreviation, day padded with a blank, year, time.
    const std::regex built(R"(Glimra: Compiled on [A-Z][a-z]{2} [ 123][0-9] [0-9]{4} at [0-2][0-9]:[0-5][0-9]:[0-5][0-9])");
    EXPECT_TRUE(std::regex_match(info.buildText, built)) << info.buildText;
    // The texts are constants that live as long as the library.
    EXPECT_EQ(zeltoGlimraVersion().versionText, info.versionText);
}

TEST(Version, GetParamDoesNothing)
{
    ParamData data{};
    data.value = 77;
    EXPECT_EQ(zeltoGlimraGetParam(nullptr, 0, nullptr), 0);
    EXPECT_EQ(zeltoGlimraGetParam(nullptr, 0x102, &data), 0);
    EXPECT_EQ(data.value, 77);
}

}  // namespace
