// A program that links this file has hnx* functions of its own that take the place of
// libhnx's: the identity runtime. A frame then costs the library's own work and allocations
// alone, and the network changes nothing that it is given.
//
// Like a real runtime's, these C functions never throw: a failed allocation inside one is
// reported as the function's failure (a null object, -1, a zero size), and so is a call that a
// program asked to fail (failRuntimeCall).
#include <type_traits>

#include "support/identity_hnx.h"

namespace {

template <typename Result>
Result failure()
{
    if constexpr (std::is_pointer_v<Result>) {
        return nullptr;
    } else if constexpr (std::is_signed_v<Result>) {
        return -1;
    } else {
        return 0;
    }
}

template <typename Result, typename Call>
Result guarded(Call call)
{
    if constexpr (std::is_void_v<Result>) {
        try {
            call();
        } catch (...) {
        }
    } else {
        if (zelto::test::identity::injectedFailure()) return failure<Result>();
        try {
            return call();
        } catch (...) {
            return failure<Result>();
        }
    }
}

}  // namespace

extern "C" {
#define ZELTO_HNX_EXPORT(result, name, params, args) \
    result name params { return guarded<result>([&] { return zelto::test::identity::name args; }); }
ZELTO_HNX_FUNCTIONS(ZELTO_HNX_EXPORT)
#undef ZELTO_HNX_EXPORT
}
