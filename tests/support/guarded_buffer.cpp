/*
 * Keeps guard, payload and guard in one vector, so data() starts 64 bytes in and the rear guard
 * follows the last payload byte. A GuardedImage sizes such buffers from format, stride and height
 * and points its Image at them.
 */
#include "support/guarded_buffer.h"

#include <algorithm>

namespace zelto::test {

void GuardedBuffer::resize(size_t size)
{
    size_ = size;
    storage_.assign(size + 2 * kGuard, kPattern);
}

void GuardedBuffer::fill(uint8_t value) { std::fill(data(), data() + size_, value); }

void GuardedBuffer::fillRandom(std::mt19937 &rng)
{
    std::uniform_int_distribution<int> byte(0, 255);
    for (size_t i = 0; i < size_; ++i) {
        data()[i] = static_cast<uint8_t>(byte(rng));
    }
}

bool GuardedBuffer::guardsIntact() const
{
    auto intact = [](const uint8_t *begin) {
        return std::all_of(begin, begin + kGuard, [](uint8_t b) { return b == kPattern; });
    };
    return intact(storage_.data()) && intact(storage_.data() + kGuard + size_);
}

// A zero or negative height or stride gives empty planes, while image keeps the numbers as passed,
// so tests can hand over bad sizes.
GuardedImage::GuardedImage(int32_t width, int32_t height, int32_t stride, int32_t format, int32_t chromaStride)
{
    const size_t rows = height > 0 ? static_cast<size_t>(height) : 0;
    const size_t rowBytes = stride > 0 ? static_cast<size_t>(stride) : 0;
    image.format = format;
    image.width = width;
    image.height = height;
    if (format == kZEImageFormat_NV12 || format == kZEImageFormat_NV21) {
        plane0.resize(rowBytes * rows);
        const int32_t chroma = chromaStride > 0 ? chromaStride : stride;
        // Rounds up for odd heights: 5 luma rows need (5 + 1) / 2 = 3 chroma rows.
        plane1.resize((chroma > 0 ? static_cast<size_t>(chroma) : 0) * ((rows + 1) / 2));
        image.data[1] = plane1.data();
        image.stride[1] = chroma;
    } else if (format == kZEImageFormat_BGR24 || format == kZEImageFormat_Packed24) {
        plane0.resize(3 * rowBytes * rows);
    } else {
        plane0.resize(rowBytes * rows);
    }
    // Taken after the resizes, which may move the storage.
    image.data[0] = plane0.data();
    image.stride[0] = stride;
}

}  // namespace zelto::test
