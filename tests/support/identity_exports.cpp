// A program that links this file has hnx* functions of its own that take the place of
// libhnx's: the identity runtime. A frame then costs the library's own work and allocations
// alone, and the network changes nothing that it is given.
#include "support/identity_hnx.h"

extern "C" {
#define ZELTO_HNX_EXPORT(result, name, params, args) \
    result name params { return zelto::test::identity::name args; }
ZELTO_HNX_FUNCTIONS(ZELTO_HNX_EXPORT)
#undef ZELTO_HNX_EXPORT
}
