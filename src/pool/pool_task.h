// A move-only callable with its state held inline, so queuing a task never allocates.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace zelto {

class PoolTask {
public:
    // Room for the captures of every task the library queues (a few pointers and sizes).
    static constexpr std::size_t kCapacity = 96;

    PoolTask() = default;

    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, PoolTask>>>
    PoolTask(F &&f)  // NOLINT: implicit, so lambdas pass where a task is expected
    {
        using Fn = std::decay_t<F>;
        static_assert(sizeof(Fn) <= kCapacity, "task captures too much state to be held inline");
        static_assert(alignof(Fn) <= alignof(std::max_align_t), "task state over-aligned");
        ::new (static_cast<void *>(storage_)) Fn(std::forward<F>(f));
        ops_ = &kOps<Fn>;
    }

    PoolTask(PoolTask &&other) noexcept { takeFrom(other); }
    PoolTask &operator=(PoolTask &&other) noexcept
    {
        if (this != &other) {
            reset();
            takeFrom(other);
        }
        return *this;
    }
    PoolTask(const PoolTask &) = delete;
    PoolTask &operator=(const PoolTask &) = delete;
    ~PoolTask() { reset(); }

    void operator()() { ops_->invoke(storage_); }
    explicit operator bool() const { return ops_ != nullptr; }
    // The same for every task made from one callable type (one lambda of the source).
    const void *kind() const { return ops_; }

    void reset()
    {
        if (ops_ != nullptr) {
            ops_->destroy(storage_);
            ops_ = nullptr;
        }
    }

private:
    struct Ops {
        void (*invoke)(void *);
        void (*destroy)(void *);
        void (*move)(void *to, void *from);  // move-constructs into `to`, destroys `from`
    };
    template <class Fn>
    static constexpr Ops kOps = {
        [](void *p) { (*static_cast<Fn *>(p))(); },
        [](void *p) { static_cast<Fn *>(p)->~Fn(); },
        [](void *to, void *from) {
            ::new (to) Fn(std::move(*static_cast<Fn *>(from)));
            static_cast<Fn *>(from)->~Fn();
        },
    };

    void takeFrom(PoolTask &other) noexcept
    {
        if (other.ops_ != nullptr) {
            other.ops_->move(storage_, other.storage_);
            ops_ = other.ops_;
            other.ops_ = nullptr;
        }
    }

    alignas(std::max_align_t) unsigned char storage_[kCapacity];
    const Ops *ops_ = nullptr;
};

}  // namespace zelto
