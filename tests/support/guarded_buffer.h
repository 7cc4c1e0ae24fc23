// Byte buffers with guard zones before and after, filled with a known pattern, so that a
// write past the end of a row or a plane fails a test even without a sanitizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "zelto_glimra.h"

namespace zelto::test {

class GuardedBuffer {
public:
    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kPattern = 0xA5;

    explicit GuardedBuffer(size_t size = 0) { resize(size); }
    void resize(size_t size);
    uint8_t *data() { return storage_.data() + kGuard; }
    const uint8_t *data() const { return storage_.data() + kGuard; }
    size_t size() const { return size_; }
    void fill(uint8_t value);
    void fillRandom(std::mt19937 &rng);
    // True when both guard zones still hold the pattern.
    bool guardsIntact() const;

private:
    std::vector<uint8_t> storage_;
    size_t size_ = 0;
};

// A YUV 4:2:0 or single-plane picture whose planes are separate guarded buffers.
struct GuardedImage {
    GuardedBuffer plane0;
    GuardedBuffer plane1;
    Image image{};

    // format 17/18: luma stride x height, chroma stride x ceil(height / 2), the chroma stride
    // that of the luma unless given; 9: one plane; 2: packed, stride in pixels.
    GuardedImage(int32_t width, int32_t height, int32_t stride, int32_t format, int32_t chromaStride = 0);
    bool guardsIntact() const { return plane0.guardsIntact() && plane1.guardsIntact(); }
};

}  // namespace zelto::test
