// The harness's pixel and record buffers, each exactly the size its record claims. Under
// AddressSanitizer the bytes before and after a buffer are poisoned; elsewhere (the arm64 run
// under qemu) the buffer ends where an inaccessible page begins. Either way a read or write
// past its end is caught at the first byte.
//
// The memory is recycled from buffer to buffer and from input to input: fresh pages and
// unmapping for every frame would otherwise be a large share of a run's time. A buffer given
// back is poisoned (or, with guard pages, left as it is) until it is handed out again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelto::fuzz {

class HostBuffer {
public:
    explicit HostBuffer(size_t size);
    ~HostBuffer();
    HostBuffer(const HostBuffer &) = delete;
    HostBuffer &operator=(const HostBuffer &) = delete;

    uint8_t *data() { return data_; }
    size_t size() const { return size_; }

    struct Block;

private:
    size_t size_;
    Block *block_;
    uint8_t *data_;
};

}  // namespace zelto::fuzz
