/*
 * Turns fuzz bytes into sizes, paddings and buffer contents for a kernel test, then compares a
 * vector result with a scalar one and aborts at the first check that fails. The draws share one
 * reader, so the order of calls decides what each input byte means. Random contents come from one
 * generator, seeded from the input on first use. The case text set by describe() goes into the
 * failure messages, so it has to be set before the checks run.
 */
#include "kernel_case.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zelto::fuzz {

KernelCase::KernelCase(const char *kernel, const uint8_t *data, size_t size) : kernel_(kernel), in_(data, size) {}

// Modes below 0xE0 favour small sides of 0 to 71 (mode 80 gives 8); the rest draw 16 bits modulo
// max + 1. The final clamp matters for the small modes: 40 with max 16 gives 16. max must not be
// negative, since -1 would make the modulus zero.
int32_t KernelCase::side(int32_t max)
{
    const uint8_t mode = in_.u8();
    const int32_t v = mode < 0xE0 ? mode % 72 : static_cast<int32_t>(in_.u16() % (static_cast<uint32_t>(max) + 1));
    return v < max ? v : max;
}

int32_t KernelCase::sideOrBelowOne(int32_t max)
{
    const uint8_t mode = in_.u8();
    // One mode in 32 yields -1 to -16 (37 gives -6) or INT32_MIN. Otherwise this byte is dropped
    // and side() reads its own.
    if (mode % 32 == 31) {
        const uint8_t below = in_.u8();
        return below == 0xFF ? INT32_MIN : -(below % 16) - 1;
    }
    return side(max);
}

int32_t KernelCase::pad()
{
    const uint8_t p = in_.u8();
    // 0xA0 gives 1 and 0xFF gives 96; the lower 160 values mean no padding.
    return p < 0xA0 ? 0 : (p - 0xA0) % 96 + 1;
}

int32_t KernelCase::range(int32_t lo, int32_t hi)
{
    // Both ends are included, and 64 bits keep hi - lo from overflowing. For -8 to 8 the span is
    // 17, so one byte is read, and 20 gives -5. The full int32_t range would wrap the span to 0.
    const uint32_t span = static_cast<uint32_t>(int64_t{hi} - lo + 1);
    const uint32_t v = span <= 256 ? in_.u8() : span <= 65536 ? in_.u16() : in_.u32();
    return static_cast<int32_t>(lo + int64_t{v % span});
}

Filler &KernelCase::filler()
{
    if (!filler_) filler_ = std::make_unique<Filler>(in_.u32());
    return *filler_;
}

void KernelCase::fill(uint8_t *p, size_t n)
{
    const uint8_t style = in_.u8();
    // Fetched even for styles that draw nothing, so the seed is consumed at the same place
    // whatever the style.
    Filler &f = filler();
    switch (style % 10) {
    case 0:
    case 1:
    case 2:
    case 3: f.fill(p, n); break;
    case 4:
        for (size_t i = 0; i < n; ++i) p[i] = style;
        break;
    case 5: {
        static const uint8_t kExtremes[8] = {0, 1, 127, 128, 254, 255, 0, 255};
        // The top three bits index the eight entries, so 0 and 255 come up twice as often.
        for (size_t i = 0; i < n; ++i) p[i] = kExtremes[f.next() >> 29];
        break;
    }
    case 6: {
        // A ramp that wraps at 256, with steps from 1 (style 6) to 25 (style 246).
        const uint32_t step = style / 10 + 1;
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(i * step);
        break;
    }
    case 7:
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(f.next() >> 29);
        break;
    case 8:
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(248 + (f.next() >> 29));
        break;
    default:
        // Random bytes over a run of equal ones: long stretches where nothing changes.
        f.fill(p, n);
        for (size_t i = 0; i < n; ++i) {
            if ((f.next() >> 28) != 0) p[i] = 128;
        }
        break;
    }
}

void KernelCase::fillNear(uint8_t *dst, const uint8_t *src, size_t n, uint8_t rate)
{
    Filler &f = filler();
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    // Also keeps the shift below 32: k = 0 would make it 33, which is undefined for a 32-bit
    // value.
    if (rate % 8 == 0) return;  // identical
    // One byte in 2^(2 k - 1) changes, k = rate % 8; the high bit picks small or any changes.
    const uint32_t shift = 33 - (rate % 8) * 2;
    const bool small = (rate & 0x80) == 0;
    for (size_t i = 0; i < n; ++i) {
        if ((f.next() >> shift) != 0) continue;
        const uint32_t change = f.next();
        // Small changes run from -8 to +7 and wrap, so 3 can become 251; a change of 0 is possible
        // too.
        dst[i] = small ? static_cast<uint8_t>(src[i] + (change & 15) - 8) : static_cast<uint8_t>(change >> 24);
    }
}

void KernelCase::describe(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(shape_, sizeof shape_, format, args);
    va_end(args);
    // ZELTO_FUZZ_KERNELS_SHOW=1 prints every case as it is decoded (to see what an input does).
    static const bool show = std::getenv("ZELTO_FUZZ_KERNELS_SHOW") != nullptr;
    if (show) std::fprintf(stderr, "fuzz_kernels: %s (%s)\n", kernel_, shape_);
}

void KernelCase::fail() const
{
    std::fflush(stderr);
    std::abort();
}

namespace {

// The index of the first element that differs (n when none does) and how many differ.
template <typename T>
std::pair<size_t, size_t> differences(const T *vector, const T *scalar, size_t n)
{
    size_t first = n, count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (vector[i] != scalar[i]) {
            if (first == n) first = i;
            ++count;
        }
    }
    return {first, count};
}

}  // namespace

void KernelCase::same(const char *what, const uint8_t *vector, const uint8_t *scalar, size_t n) const
{
    const auto [first, count] = differences(vector, scalar, n);
    // Must precede the message: with no difference, first equals n and would index past both
    // buffers.
    if (count == 0) return;
    std::fprintf(stderr, "fuzz_kernels: %s (%s): %s differs in %zu of %zu bytes; first at %zu: vector %u, scalar %u\n",
                 kernel_, shape_, what, count, n, first, vector[first], scalar[first]);
    fail();
}

void KernelCase::same(const char *what, const int32_t *vector, const int32_t *scalar, size_t n) const
{
    const auto [first, count] = differences(vector, scalar, n);
    if (count == 0) return;
    std::fprintf(stderr, "fuzz_kernels: %s (%s): %s differs in %zu of %zu values; first at %zu: vector %d, scalar %d\n",
                 kernel_, shape_, what, count, n, first, vector[first], scalar[first]);
    fail();
}

void KernelCase::sameResult(const char *what, long vector, long scalar) const
{
    if (vector == scalar) return;
    std::fprintf(stderr, "fuzz_kernels: %s (%s): %s: vector %ld, scalar %ld\n", kernel_, shape_, what, vector, scalar);
    fail();
}

void KernelCase::expect(bool holds, const char *rule) const
{
    if (holds) return;
    std::fprintf(stderr, "fuzz_kernels: %s (%s): broken: %s\n", kernel_, shape_, rule);
    fail();
}

}  // namespace zelto::fuzz
