// The harness's pixel and record buffers. Under AddressSanitizer a plain array of exactly the
// claimed size; elsewhere (the arm64 run under qemu) a buffer that ends at an inaccessible
// page, so that a read past its end faults without a sanitizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "support/page_guarded.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZELTO_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELTO_FUZZ_ASAN 1
#endif
#endif

namespace zelto::fuzz {

class HostBuffer {
public:
    explicit HostBuffer(size_t size) : size_(size)
    {
#ifdef ZELTO_FUZZ_ASAN
        array_.reset(new uint8_t[size]);
        data_ = array_.get();
#else
        guarded_ = std::make_unique<zelto::test::PageGuarded>(size);
        data_ = guarded_->data();
#endif
    }
    uint8_t *data() { return data_; }
    size_t size() const { return size_; }

private:
    size_t size_;
    uint8_t *data_ = nullptr;
    std::unique_ptr<uint8_t[]> array_;
    std::unique_ptr<zelto::test::PageGuarded> guarded_;
};

}  // namespace zelto::fuzz
