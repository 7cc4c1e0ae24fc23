// Test log: this program's own __z_android_log_print takes the place of libzeltolog's, so
// tests can read every message that the library printed.
#pragma once

#include <string>
#include <vector>

namespace zelto::test {

struct LogLine {
    int priority;
    std::string tag;
    std::string text;
};

// Starts a fresh capture; messages are kept until the next clear.
void clearLog();
std::vector<LogLine> capturedLog();
// True when some captured line has exactly this priority, tag and text.
bool logContains(int priority, const std::string &tag, const std::string &text);
// Number of captured lines with this text, whatever their priority and tag.
int logCount(const std::string &text);

}  // namespace zelto::test
