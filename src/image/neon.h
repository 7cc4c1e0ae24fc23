// NEON intrinsics: the real ones on Arm, SIMDe's translation on other processors, so one
// source serves every host.
#pragma once

#if defined(__aarch64__) || defined(__ARM_NEON)
#include <arm_neon.h>
#else
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/arm/neon.h>
#endif
