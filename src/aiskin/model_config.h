// The model configuration: the file "RondoConfig.json" in the model directory names the two
// retouch networks and how to run them; the runtime must be at least version 1.0.10.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelto {

struct ModelEntry {
    std::string modelPath;
    std::string inputNodeName;
    std::string outputNodeName;
    int32_t device = 0;
    int32_t powerlevel = 0;
    int32_t nodeInfo2Value = 0;
    float nodeInfo1Value = 0.0f;
};

// Entry 0 is "model01" (256 × 256, one face), entry 1 "model02" (192 × 192, two or more).
struct AISkinModelConfig {
    ModelEntry entries[2];
};

// Reads modelDir/RondoConfig.json into config; 0 on success, -1 on any failure. Entries
// filled before a failure keep what they received.
int32_t parseAISkinModelJsonConfig(const char *modelDir, AISkinModelConfig *config);

// True when the runtime reports a version of at least 1.0.10.
bool checkRuntimeVersion();

// Decimal value of the text before its first '.', 0 when it has no leading digits.
int32_t leadingNumber(const std::string &text);
// The parts of text between the separators; "1.0.10" gives "1", "0", "10".
std::vector<std::string> splitString(const std::string &text, char separator);

}  // namespace zelto
