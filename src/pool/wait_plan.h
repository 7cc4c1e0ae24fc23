// How one thread waits for another, learnt per kind of hand-off.
//
// Watching instead of sleeping saves the wake-up of a sleeping thread (tens of microseconds)
// when the other thread is about to finish or to hand over, and burns the processor for as
// long as it lasts. A hand-off is known by the task that comes before it (each task is a
// lambda of its own type), and a frame repeats the hand-offs of the frame before: the wait
// after the same task last time predicts this one. A wait that ended within kWorthNs is
// watched for half as long again and 10 us more. A longer one is slept through up to kMarginNs
// before its predicted end, then watched for up to twice that margin: the wake-up comes while
// the other thread is still busy. Every kProbeUses-th wait of a kind is watched briefly
// first, so that a wait that became short is found again.
#pragma once

#include <cstdint>

namespace zelto {

class WaitPlan {
public:
    static constexpr int64_t kWorthNs = 100'000;
    static constexpr int64_t kFirstWatchNs = 50'000;  // a kind not seen yet, or a probe
    static constexpr int64_t kMarginNs = 25'000;
    static constexpr int64_t kLongestSleepNs = 20'000'000;  // beyond: no timed wake-up
    static constexpr unsigned kProbeUses = 16;

    // First sleep for sleepNs (0: not at all), then watch for watchNs (0: sleep until woken).
    struct Wait {
        int64_t sleepNs, watchNs;
    };

    Wait planFor(const void *kind)
    {
        Slot &slot = slotOf(kind);
        if (slot.kind != kind || ++slot.uses % kProbeUses == 0) {
            return {0, kFirstWatchNs};
        }
        if (slot.lastNs <= kWorthNs) {
            return {0, slot.lastNs + slot.lastNs / 2 + 10'000};
        }
        if (slot.lastNs > kLongestSleepNs) {
            return {0, 0};
        }
        return {slot.lastNs - kMarginNs, 2 * kMarginNs};
    }
    // How long a wait of this kind took.
    void record(const void *kind, int64_t waitedNs)
    {
        Slot &slot = slotOf(kind);
        if (slot.kind != kind) {
            slot = {kind, waitedNs, 0};
        } else {
            slot.lastNs = waitedNs;
        }
    }

private:
    static constexpr int kSlots = 32;
    struct Slot {
        const void *kind;
        int64_t lastNs;
        unsigned uses;
    };
    Slot &slotOf(const void *kind) { return slots_[(reinterpret_cast<uintptr_t>(kind) >> 4) % kSlots]; }

    Slot slots_[kSlots] = {};
};

}  // namespace zelto
