// The bands of one piece of work shared by the calling thread and the worker: each thread
// claims the next band nobody has claimed. Every piece of work has its own ticket, and a
// claim made with the ticket of an earlier piece fails, so a worker task that starts late
// finds nothing to do instead of taking the bands of later work.
#pragma once

#include <atomic>
#include <cstdint>

#include "pool/spin_wait.h"

namespace zelto {

class SharedBands {
public:
    // Starts a piece of work of `count` bands (call only when no band of the last piece is
    // still running) and returns its ticket.
    uint32_t begin(int32_t count)
    {
        const uint32_t ticket = nextTicket();
        count_.store(count, std::memory_order_relaxed);
        done_.store(0, std::memory_order_relaxed);
        state_.store(uint64_t{ticket} << 32, std::memory_order_release);
        return ticket;
    }

    // The next band of the work with this ticket, or -1 when every band is claimed or the
    // work is no longer current.
    int32_t claim(uint32_t ticket)
    {
        uint64_t state = state_.load(std::memory_order_acquire);
        for (;;) {
            const int32_t band = static_cast<int32_t>(state & 0xFFFFFFFFu);
            if ((state >> 32) != ticket || band >= count_.load(std::memory_order_relaxed)) {
                return -1;
            }
            if (state_.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel)) {
                return band;
            }
        }
    }

    // The ticket that the next begin will return.
    uint32_t nextTicket() const { return currentTicket() + 1; }
    // Waits until the work with this ticket, or later work, has begun.
    void waitBegun(uint32_t ticket) const
    {
        spinUntil([this, ticket] { return currentTicket() >= ticket; });
    }
    int32_t count() const { return count_.load(std::memory_order_relaxed); }

    // A claimed band is done.
    void finished() { done_.fetch_add(1, std::memory_order_release); }

    // After claim has returned -1 to the thread that began the work: waits until every band
    // is done (each was claimed by a thread that is running it).
    void waitAll() const
    {
        spinUntil([this] { return done_.load(std::memory_order_acquire) >= count(); });
    }

private:
    uint32_t currentTicket() const { return static_cast<uint32_t>(state_.load(std::memory_order_acquire) >> 32); }

    std::atomic<uint64_t> state_{0};  // ticket in the high half, next band in the low half
    std::atomic<int32_t> count_{0};
    std::atomic<int32_t> done_{0};
};

}  // namespace zelto
