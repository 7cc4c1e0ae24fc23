// This program's hnx* functions take the place of libhnx's: the identity runtime, so a frame's
// allocations are the library's own (the stand-in on OpenCV allocates in every run).
#include "support/identity_hnx.h"

extern "C" {
#define ZELTO_HNX_EXPORT(result, name, params, args) \
    result name params { return zelto::test::identity::name args; }
ZELTO_HNX_FUNCTIONS(ZELTO_HNX_EXPORT)
#undef ZELTO_HNX_EXPORT
}
