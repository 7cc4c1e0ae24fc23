#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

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
    // "Glimra: Compiled on Sep  4 2026 at 14:29:09": month abbreviation, the day padded with a
    // blank to two characters, year, then the time.
    const std::string text = info.buildText;
    const std::string prefix = "Glimra: Compiled on ";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    ASSERT_EQ(text.size(), prefix.size() + 23) << text;
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const size_t month = months.find(text.substr(prefix.size(), 3));
    EXPECT_TRUE(month != std::string::npos && month % 3 == 0) << text;
    int day = 0, year = 0, hours = 0, minutes = 0, seconds = 0;
    EXPECT_EQ(std::sscanf(text.c_str() + prefix.size() + 4, "%2d %4d at %2d:%2d:%2d", &day, &year, &hours, &minutes,
                          &seconds), 5) << text;
    EXPECT_TRUE(day >= 1 && day <= 31 && year >= 2026 && hours < 24 && minutes < 60 && seconds < 60) << text;
    EXPECT_EQ(text[prefix.size() + 4] == ' ', day < 10) << text;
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
