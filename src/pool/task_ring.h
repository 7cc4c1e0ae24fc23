// First-in-first-out queue of pool tasks in one ring of slots. The ring is made once and only
// grows when more tasks are queued at once than ever before, so a steady frame rate queues
// without allocating.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "pool/pool_task.h"

namespace zelto {

class TaskRing {
public:
    explicit TaskRing(std::size_t capacity) : slots_(capacity) {}

    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }

    void push(PoolTask task)
    {
        if (count_ == slots_.size()) {
            grow();
        }
        slots_[(head_ + count_) % slots_.size()] = std::move(task);
        ++count_;
    }

    PoolTask pop()
    {
        PoolTask task = std::move(slots_[head_]);
        head_ = (head_ + 1) % slots_.size();
        --count_;
        return task;
    }

    void clear()
    {
        while (!empty()) {
            pop();
        }
    }

private:
    void grow()
    {
        std::vector<PoolTask> larger(slots_.size() * 2);
        for (std::size_t i = 0; i < count_; ++i) {
            larger[i] = std::move(slots_[(head_ + i) % slots_.size()]);
        }
        slots_.swap(larger);
        head_ = 0;
    }

    std::vector<PoolTask> slots_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

}  // namespace zelto
