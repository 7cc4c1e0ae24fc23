// Reads a fuzz input front to back; every read past the end gives zeros, so any input is a
// complete program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zelto::fuzz {

class ByteReader {
public:
    ByteReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Little-endian. Each byte is read in its own statement: the operands of | may be evaluated
    // in either order, and GCC and Clang differ, which made the replay of the committed
    // inputs in the GCC builds decode other programs than the fuzzer had run.
    uint16_t u16()
    {
        const uint16_t low = u8();
        return static_cast<uint16_t>(low | (u8() << 8));
    }
    uint32_t u32()
    {
        const uint32_t low = u16();
        return low | (static_cast<uint32_t>(u16()) << 16);
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    // At most n bytes of the input, as they stand; fewer at its end.
    size_t bytes(size_t n, const uint8_t **out)
    {
        const size_t left = size_ - (pos_ < size_ ? pos_ : size_);
        const size_t taken = n < left ? n : left;
        *out = data_ + pos_;
        pos_ += taken;
        return taken;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

// Fills buffers cheaply from a seed taken from the input, so that large pictures need no
// large inputs.
class Filler {
public:
    explicit Filler(uint32_t seed) : state_(seed | 1u) {}
    uint32_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Random bytes; a large buffer repeats its first 4 KiB, which keeps big frames cheap.
    void fill(uint8_t *out, size_t n)
    {
        const size_t head = n < 4096 ? n : 4096;
        for (size_t i = 0; i < head; ++i) {
            out[i] = static_cast<uint8_t>(next() >> 24);
        }
        for (size_t i = head; i < n; i += head) {
            std::memcpy(out + i, out, n - i < head ? n - i : head);
        }
    }

private:
    uint32_t state_;
};

}  // namespace zelto::fuzz
