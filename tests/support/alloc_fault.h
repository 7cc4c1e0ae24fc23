// Allocation failures on demand, for the library's out-of-memory paths: while a failure is
// armed on a thread, that thread's n-th allocation from then on fails (operator new throws
// std::bad_alloc or returns null for nothrow, the C allocator returns null), and with
// `persist` every allocation after it too, as when memory has run out. Other threads (the
// library's worker) allocate as usual, so a program fails the same allocation in every run.
//
// Programs that link alloc_fault.cpp replace the global operator new and are linked with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=posix_memalign,--wrap=aligned_alloc.
#pragma once

#include <cstdint>

namespace zelto::test {

void armAllocationFailure(uint32_t nth, bool persist);
// Ends the armed failure; true when it happened (the thread made at least n allocations).
bool disarmAllocationFailure();

// Arms a failure for its lifetime if one was asked for, and clears the request.
class AllocationFailureScope {
public:
    struct Request {
        bool pending = false;
        uint32_t nth = 0;
        bool persist = false;
    };
    explicit AllocationFailureScope(Request &request) : armed_(request.pending)
    {
        if (armed_) armAllocationFailure(request.nth, request.persist);
        request.pending = false;
    }
    ~AllocationFailureScope()
    {
        if (armed_) disarmAllocationFailure();
    }
    AllocationFailureScope(const AllocationFailureScope &) = delete;
    AllocationFailureScope &operator=(const AllocationFailureScope &) = delete;

private:
    bool armed_;
};

}  // namespace zelto::test
