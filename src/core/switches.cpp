/*
 * Reads a switch's system property afresh on each call, finding its name by enum value.
 */
#include "core/switches.h"

#include <cstdlib>

#ifdef __ANDROID__
#include <sys/system_properties.h>
#define ZELTO_PROP_VALUE_MAX PROP_VALUE_MAX
#else
#include "zeltoprop.h"
#endif

namespace zelto {
namespace {
// Indexed by Switch, so the order must follow the enum.
const char *const kSwitchProperties[kSwitchCount] = {
    "zelto.glimra.dump.enable",
    "zelto.glimra.dump.is.video",
    "zelto.glimra.keep.scheduling",
};
}  // namespace

const char *switchPropertyName(Switch which) { return kSwitchProperties[which]; }

bool readSwitch(Switch which)
{
    char value[ZELTO_PROP_VALUE_MAX] = {};
    if (__system_property_get(kSwitchProperties[which], value) <= 0 || value[0] == '\0') {
        return false;
    }
    // Text such as "true" parses as 0, hence off; "2x" gives 2, hence on.
    return std::strtol(value, nullptr, 10) > 0;
}

}  // namespace zelto
