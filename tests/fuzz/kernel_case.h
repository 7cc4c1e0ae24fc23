// The decoding state of one fuzz_kernels input and the checks that its vector kernel and the
// kernel's scalar twin agree.
//
// After the kernel's byte, an input is read as the kernel's shape (sides, strides, counts,
// modes), then, as the buffers are made, a fill style per buffer and one seed for all their
// bytes. Every read past the end gives zeros, so any input is a complete case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "byte_reader.h"
#include "host_buffer.h"
#include "zelto_glimra.h"

namespace zelto::fuzz {

// A buffer of exactly `size` bytes (see host_buffer.h: the first byte past either end is
// caught); T is the element type of the kernel that reads it.
template <typename T = uint8_t>
class Exact {
public:
    explicit Exact(size_t count) : count_(count), host_(std::make_unique<HostBuffer>(count * sizeof(T))) {}
    T *data() { return reinterpret_cast<T *>(host_->data()); }
    const T *data() const { return reinterpret_cast<const T *>(host_->data()); }
    size_t count() const { return count_; }
    uint8_t *bytes() { return host_->data(); }
    const uint8_t *bytes() const { return host_->data(); }
    size_t byteCount() const { return count_ * sizeof(T); }

private:
    size_t count_;
    std::unique_ptr<HostBuffer> host_;
};

class KernelCase {
public:
    KernelCase(const char *kernel, const uint8_t *data, size_t size);

    ByteReader &in() { return in_; }

    // A side or count: a byte below 0xE0 gives 0..71 (most cases stay small and cheap), the
    // rest a value up to `max` from two more bytes.
    int32_t side(int32_t max);
    // side(max), or, for one byte value in 32, a value of at most 0 (-1 to -16, or INT32_MIN),
    // for the kernels that take such sides and must do nothing with them.
    int32_t sideOrBelowOne(int32_t max);
    // Bytes a row stride adds to the row: 0 for most bytes, else 1 to 96.
    int32_t pad();
    // A value in [lo, hi] from one byte, or two or four when the range needs them.
    int32_t range(int32_t lo, int32_t hi);
    bool flag() { return (in_.u8() & 1) != 0; }

    // The pixel filler; its seed is taken from the input at the first fill.
    Filler &filler();
    // Fills n bytes in a style read from the input: random bytes, one value, the extremes 0, 1,
    // 127, 128, 254 and 255, a ramp, only low or only high values.
    void fill(uint8_t *p, size_t n);
    template <typename T>
    void fill(Exact<T> &b)
    {
        fill(b.bytes(), b.byteCount());
    }
    // Fills dst with a copy of src (both n bytes) of which, at a rate read from the input,
    // bytes differ by a small step or at random: none, one in 2, 8, 32 ... 8192, in small
    // steps or to any value. Kernels that do least where two pictures agree (or that take
    // their difference) need pairs that mostly agree.
    void fillNear(uint8_t *dst, const uint8_t *src, size_t n) { fillNear(dst, src, n, in_.u8()); }
    // The same at a rate read once for several rows.
    void fillNear(uint8_t *dst, const uint8_t *src, size_t n, uint8_t rate);

    // The shape as printed when a check fails; describe() replaces it.
    void describe(const char *format, ...) __attribute__((format(printf, 2, 3)));

    // Checks that the vector output equals the twin's, element by element, and that the two
    // return values are the same; otherwise prints the case and the first difference, then
    // aborts.
    void same(const char *what, const uint8_t *vector, const uint8_t *scalar, size_t n) const;
    void same(const char *what, const int32_t *vector, const int32_t *scalar, size_t n) const;
    template <typename T>
    void same(const char *what, const Exact<T> &vector, const Exact<T> &scalar) const
    {
        same(what, vector.data(), scalar.data(), vector.count());
    }
    void sameResult(const char *what, long vector, long scalar) const;
    // Checks a rule of the kernel's contract that holds for both twins (for example that a
    // refused shape writes nothing).
    void expect(bool holds, const char *rule) const;

private:
    [[noreturn]] void fail() const;

    const char *kernel_;
    ByteReader in_;
    std::unique_ptr<Filler> filler_;
    char shape_[256] = "";
};

// Two outputs of one kernel, one for each twin, that start with the same bytes (filled from
// the input, or copied from an input picture when the kernel works in place), and the copy of
// those bytes for the checks that some of them stay as they were.
template <typename T = uint8_t>
struct OutputPair {
    OutputPair(KernelCase &c, size_t count) : vector(count), scalar(count)
    {
        c.fill(vector);
        finish();
    }
    OutputPair(const uint8_t *from, size_t count) : vector(count), scalar(count)
    {
        for (size_t i = 0; i < vector.byteCount(); ++i) vector.bytes()[i] = from[i];
        finish();
    }
    void check(const KernelCase &c, const char *what) const { c.same(what, vector, scalar); }
    bool unchanged() const
    {
        for (size_t i = 0; i < before.size(); ++i) {
            if (vector.bytes()[i] != before[i] || scalar.bytes()[i] != before[i]) return false;
        }
        return true;
    }

    Exact<T> vector, scalar;
    std::vector<uint8_t> before;

private:
    void finish()
    {
        for (size_t i = 0; i < vector.byteCount(); ++i) scalar.bytes()[i] = vector.bytes()[i];
        before.assign(vector.bytes(), vector.bytes() + vector.byteCount());
    }
};

// Whether n bytes agree (none do for n = 0, where either pointer may be null).
inline bool sameBytes(const uint8_t *a, const uint8_t *b, size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

// Bytes of a plane of `rows` rows `rowBytes` long, `stride` apart: the last row ends where its
// bytes do. 0 when there is no row or no byte in a row.
inline size_t planeBytes(int32_t rows, int32_t rowBytes, int32_t stride)
{
    if (rows <= 0 || rowBytes <= 0) return 0;
    return static_cast<size_t>(rows - 1) * static_cast<size_t>(stride) + static_cast<size_t>(rowBytes);
}

// Pictures stay at most kMaxSide a side and kMaxArea pixels, and row kernels at most kMaxCount
// bytes (a few 64-byte steps and every remainder mostly, rows of a wide frame now and then),
// so that a case costs little even in the sanitizer builds and under qemu.
constexpr int32_t kMaxSide = 320;
constexpr int64_t kMaxArea = 160 * 160;
constexpr int32_t kMaxCount = 4096;

// Rows cut so that width x rows stays within the area.
inline int32_t limitRows(int32_t rows, int32_t width, int64_t area = kMaxArea)
{
    if (width > 0 && rows > 0 && int64_t{width} * rows > area) return static_cast<int32_t>(area / width);
    return rows;
}

inline size_t pixels(int32_t w, int32_t h)
{
    return w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
}

// An Image record over the harness's planes.
inline Image planeImage(int32_t format, int32_t w, int32_t h, uint8_t *luma, int32_t lumaStride,
                        uint8_t *chroma = nullptr, int32_t chromaStride = 0)
{
    Image image{};
    image.format = format;
    image.width = w;
    image.height = h;
    image.data[0] = luma;
    image.data[1] = chroma;
    image.stride[0] = lumaStride;
    image.stride[1] = chromaStride;
    return image;
}

// A grey plane; its second stride is the first, as createImage makes it.
inline Image greyImage(int32_t w, int32_t h, uint8_t *data, int32_t stride)
{
    return planeImage(kZEImageFormat_GRAY, w, h, data, stride, nullptr, stride);
}

// The kernels, by subject.
// kernels_picture.cpp
void fuzzBlend(KernelCase &c);
void fuzzLut3d(KernelCase &c);
void fuzzLut3dGrey(KernelCase &c);
void fuzzYuvToBgr(KernelCase &c);
void fuzzBgrToYuv(KernelCase &c);
void fuzzIntegral(KernelCase &c);
void fuzzBoxMean(KernelCase &c);
void fuzzImageRecord(KernelCase &c);
// kernels_geometry.cpp
void fuzzResizeGrey(KernelCase &c);
void fuzzResizeYuv420(KernelCase &c);
void fuzzRotateQuarter(KernelCase &c);
void fuzzRotateHalf(KernelCase &c);
void fuzzRotateYuv420(KernelCase &c);
// kernels_finish.cpp
void fuzzAddBackRow(KernelCase &c);
void fuzzAddBackUpscaled(KernelCase &c);
void fuzzChangeMarks(KernelCase &c);
void fuzzRawDetailWeight(KernelCase &c);
void fuzzAddBackDetailRow(KernelCase &c);
void fuzzDetailWeight(KernelCase &c);
void fuzzAddBackDetail(KernelCase &c);
// kernels_soften.cpp
void fuzzAreaMean(KernelCase &c);
void fuzzGuidedDetailWeight(KernelCase &c);
void fuzzEdgeLookup(KernelCase &c);
void fuzzSoftenStrength(KernelCase &c);
void fuzzBlendNetOutput(KernelCase &c);
void fuzzMixTables(KernelCase &c);
void fuzzFillSpan(KernelCase &c);
void fuzzSampleGroups8(KernelCase &c);
// kernels_face.cpp
void fuzzWarpLumaRow(KernelCase &c);
void fuzzWarpChromaRow(KernelCase &c);
void fuzzTintRowPair(KernelCase &c);
void fuzzShiftRowPair(KernelCase &c);
void fuzzWhitenRowPair(KernelCase &c);
// kernels_spots.cpp
void fuzzHalvePlane(KernelCase &c);
void fuzzMinHalvePlane(KernelCase &c);
void fuzzSpotWeightRow(KernelCase &c);
void fuzzFillTowardRow(KernelCase &c);
void fuzzAddOffsetRow(KernelCase &c);
void fuzzCellSumsRow(KernelCase &c);
void fuzzSlideSumsRow(KernelCase &c);
void fuzzThreeRows(KernelCase &c);
void fuzzChromaRow(KernelCase &c);
void fuzzInterpolateNodes(KernelCase &c);

}  // namespace zelto::fuzz
