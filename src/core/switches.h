// The two debug switches, read from system properties at every Init.
#pragma once

namespace zelto {

enum Switch : int { kSwitchDumpEnable = 0, kSwitchDumpIsVideo = 1, kSwitchCount = 2 };

// Property name of a switch: "zelto.glimra.dump.enable" or "zelto.glimra.dump.is.video".
const char *switchPropertyName(Switch which);

// On when the property's value is non-empty and its leading integer is above 0.
bool readSwitch(Switch which);

}  // namespace zelto
