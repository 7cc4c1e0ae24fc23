// The log gating by level and the property switches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/log.h"
#include "core/switches.h"
#include "support/log_capture.h"

using namespace zelto;
using namespace zelto::test;

namespace {

// The tests set a log level or an environment variable, then check the captured log lines or what
// readSwitch returns. Both settings outlive a test within the process, so the log tests end at
// level 0 and the switch tests unset their variables.
TEST(LogLevel, GatesTheGlimraTagOnly)
{
    // Errors pass from level 1 and info from level 3; -1 acts like 0, and 9 like 3.
    struct { int level; bool error; bool info; } cases[] = {
        {-1, false, false}, {0, false, false}, {1, true, false}, {2, true, false}, {3, true, true}, {9, true, true},
    };
    for (const auto &c : cases) {
        setLogLevel(c.level);
        clearLog();
        GLM_LOGE("error %d", c.level);
        GLM_LOGI("info %d", c.level);
        AISKIN_LOGE("engine %d", c.level);
        const std::string n = std::to_string(c.level);
        EXPECT_EQ(logContains(kLogError, "glimra", "error " + n), c.error) << c.level;
        EXPECT_EQ(logContains(kLogInfo, "glimra", "info " + n), c.info) << c.level;
        EXPECT_TRUE(logContains(kLogError, "ZELTO_AISKIN", "engine " + n)) << c.level;
    }
    setLogLevel(0);
}

TEST(LogLevel, FilteredMessagesDoNotEvaluateTheirArguments)
{
    setLogLevel(2);
    int evaluated = 0;
    // Level 2 drops info lines, so the increment must not run; a plain function call would leave
    // evaluated at 1.
    GLM_LOGI("%d", ++evaluated);
    EXPECT_EQ(evaluated, 0);
    setLogLevel(0);
}

TEST(Switches, LeadingIntegerAboveZeroSwitchesOn)
{
    // Parsing stops at the first non-digit: "7abc" gives 7 and is on, "0x10" gives 0 and is off.
    struct { const char *value; bool on; } cases[] = {
        {"1", true},     {"2", true},    {"7abc", true}, {" 5", true},   {"+3", true},
        {"0", false},    {"-1", false},  {"true", false}, {"0x10", false}, {"", false},
    };
    for (const auto &c : cases) {
        setenv("ZELTO_GLIMRA_DUMP_ENABLE", c.value, 1);
        EXPECT_EQ(readSwitch(kSwitchDumpEnable), c.on) << "'" << c.value << "'";
    }
    unsetenv("ZELTO_GLIMRA_DUMP_ENABLE");
    EXPECT_FALSE(readSwitch(kSwitchDumpEnable));
}

TEST(Switches, NamesAndTheValueLimit)
{
    EXPECT_STREQ(switchPropertyName(kSwitchDumpEnable), "zelto.glimra.dump.enable");
    EXPECT_STREQ(switchPropertyName(kSwitchDumpIsVideo), "zelto.glimra.dump.is.video");
    EXPECT_STREQ(switchPropertyName(kSwitchKeepScheduling), "zelto.glimra.keep.scheduling");
    // A property value holds at most 91 characters: the digit at position 92 is cut off.
    std::string value(91, '0');
    // Read whole, these 92 characters would give 1, so an off result shows the cut.
    value += "1";
    setenv("ZELTO_GLIMRA_DUMP_IS_VIDEO", value.c_str(), 1);
    EXPECT_FALSE(readSwitch(kSwitchDumpIsVideo));
    // Here the 1 is character 91, the last one kept.
    value = std::string(90, ' ') + "1";
    setenv("ZELTO_GLIMRA_DUMP_IS_VIDEO", value.c_str(), 1);
    EXPECT_TRUE(readSwitch(kSwitchDumpIsVideo));
    unsetenv("ZELTO_GLIMRA_DUMP_IS_VIDEO");
}

}  // namespace
