// The switches read from system properties at every Init: the two debug switches, and the
// host's wish to keep its threads' scheduling (off: Init gives the calling thread and the
// worker the real-time policy and pins them to processors 4 to 7, as a phone's camera wants).
#pragma once

namespace zelto {

enum Switch : int { kSwitchDumpEnable = 0, kSwitchDumpIsVideo = 1, kSwitchKeepScheduling = 2, kSwitchCount = 3 };

// Property name of a switch: "zelto.glimra.dump.enable", "zelto.glimra.dump.is.video" or
// "zelto.glimra.keep.scheduling".
const char *switchPropertyName(Switch which);

// On when the property's value is non-empty and its leading integer is above 0.
bool readSwitch(Switch which);

}  // namespace zelto
