/*
 * Defines the hnx functions that the program links against and forwards each call to the identity
 * runtime or to a library loaded at run time. One macro list generates the pointer table, the
 * symbol lookups and the forwarding functions, so the three stay in step.
 */
#include "frame/runtime_switch.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame/heap_meter.h"
#include "support/identity_hnx.h"

namespace zelto::bench {

namespace {

// Read on every forwarded call and not remembered per net, so switching while a net is alive would
// hand it to the other runtime.
Runtime gRuntime = Runtime::kIdentity;

struct StandIn {
#define ZELTO_HNX_POINTER(result, name, params, args) result(*name) params = nullptr;
    ZELTO_HNX_FUNCTIONS(ZELTO_HNX_POINTER)
#undef ZELTO_HNX_POINTER
};

const StandIn &standIn()
{
    static const StandIn table = [] {
        StandIn t;
#ifdef ZELTO_HNX_STANDIN_PATH
        // RTLD_LOCAL keeps the library's symbols out of global lookup, where they would share
        // names with the functions defined below.
        void *library = dlopen(ZELTO_HNX_STANDIN_PATH, RTLD_NOW | RTLD_LOCAL);
#else
        void *library = nullptr;  // a build without the stand-in (the Arm cross build)
#endif
        if (library == nullptr) {
            std::fprintf(stderr, "cannot load the stand-in runtime: %s\n", dlerror());
            std::exit(1);
        }
#define ZELTO_HNX_LOOKUP(result, name, params, args) \
    t.name = reinterpret_cast<result(*) params>(dlsym(library, #name));
        ZELTO_HNX_FUNCTIONS(ZELTO_HNX_LOOKUP)
#undef ZELTO_HNX_LOOKUP
        return t;
    }();
    return table;
}

}  // namespace

void useRuntime(Runtime runtime) { gRuntime = runtime; }

const char *runtimeName(Runtime runtime) { return runtime == Runtime::kIdentity ? "identity" : "standin"; }

}  // namespace zelto::bench

extern "C" {
// The temporary UncountedScope lives until the whole return expression ends, so it covers the
// identity call after the comma.
#define ZELTO_HNX_DISPATCH(result, name, params, args)                                   \
    result name params                                                                   \
    {                                                                                    \
        return zelto::bench::gRuntime == zelto::bench::Runtime::kStandIn                 \
                   ? zelto::bench::standIn().name args                                   \
                   : (zelto::bench::UncountedScope(), zelto::test::identity::name args);   \
    }
ZELTO_HNX_FUNCTIONS(ZELTO_HNX_DISPATCH)
#undef ZELTO_HNX_DISPATCH
}
