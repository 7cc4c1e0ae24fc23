// A byte buffer that ends exactly where an inaccessible page begins, with another
// inaccessible page before it: a read or write past the last byte faults at once, with or
// without a sanitizer.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zelto::test {

class PageGuarded {
public:
    explicit PageGuarded(size_t size) : size_(size)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t dataPages = (size + page - 1) / page;
        mappedBytes_ = (dataPages + 2) * page;
        void *base = mmap(nullptr, mappedBytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) {
            return;
        }
        base_ = static_cast<uint8_t *>(base);
        if (dataPages > 0 && mprotect(base_ + page, dataPages * page, PROT_READ | PROT_WRITE) != 0) {
            munmap(base_, mappedBytes_);
            base_ = nullptr;
            return;
        }
        data_ = base_ + page + dataPages * page - size;
    }
    ~PageGuarded()
    {
        if (base_ != nullptr) {
            munmap(base_, mappedBytes_);
        }
    }
    PageGuarded(const PageGuarded &) = delete;
    PageGuarded &operator=(const PageGuarded &) = delete;

    // Null when the mapping failed.
    uint8_t *data() { return data_; }
    size_t size() const { return size_; }
    void fill(uint8_t value)
    {
        if (data_ != nullptr) std::memset(data_, value, size_);
    }

private:
    size_t size_;
    size_t mappedBytes_ = 0;
    uint8_t *base_ = nullptr;
    uint8_t *data_ = nullptr;
};

}  // namespace zelto::test
