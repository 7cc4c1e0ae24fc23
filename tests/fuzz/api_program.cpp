#include "api_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "host_buffer.h"
#include "mask/mask_data.h"
#include "support/alloc_fault.h"
#include "support/identity_hnx.h"
#include "zelto_glimra.h"

namespace zelto::fuzz {
namespace {

using zelto::test::AllocationFailureScope;

// Largest buffer the harness hands over for one record; claims above it are not sent.
constexpr size_t kMaxBuffer = size_t{16} << 20;
// The face record arrays are sent up to this size (1,000 faces of 103 points fit).
constexpr size_t kMaxRecordArray = size_t{1} << 20;
constexpr int kMaxCalls = 64;

const int32_t kEdgeSides[] = {0, -2, 1, 2, 3, 8190, 8192, 8193, 8194, 16384, 16386, INT_MAX, INT_MIN, 9000, -8192};
const int32_t kEdgeValues[] = {0, 1, -1, 50, 80, 81, 95, 100, 101, 255, 256, INT_MAX, INT_MIN, 4, 5, -100};
const int32_t kKeys[] = {0x101, 0x102, 0x103, 0x104, 0x201, 0x202, 0x203, 0x205, 0x206, 0x207, 0x208,
                         0x209, 0x401, 0x801, 0x802, 0x803, 0x301, 0x303, 0xA01, 0x204, 3, 0x105,
                         0x1001, 0x1002, 0x1003, 0x1004, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005};
// Colours (0xRRGGBB in the low bits): the extremes, a grey, and values with high bits set
// (-16777216 is 0xFF000000, -1 0xFFFFFFFF).
const int32_t kEdgeColours[] = {0, 0xFFFFFF, 0x808080, 0x1000000, 0x7F00FF00, -16777216, -1, INT_MIN, INT_MAX};

template <size_t N>
int32_t pick(const int32_t (&table)[N], uint32_t raw)
{
    return table[raw % N];
}

// The model directories that Init may name: the default models, a missing directory, an empty
// one, one whose configuration text comes from the input, one whose networks are cut short.
struct ModelDirs {
    std::string defaults;
    std::string root;
    std::string empty;
    std::string fuzzed;
    std::string truncated;
    std::string longMissing;
};

bool copyPrefix(const std::string &from, const std::string &to, size_t limit)
{
    FILE *in = std::fopen(from.c_str(), "rb");
    if (in == nullptr) return false;
    // At least one byte of storage: fread and fwrite take no null buffer, even for 0 bytes.
    std::vector<char> bytes(limit + 1);
    const size_t got = std::fread(bytes.data(), 1, limit, in);
    std::fclose(in);
    FILE *out = std::fopen(to.c_str(), "wb");
    if (out == nullptr) return false;
    std::fwrite(bytes.data(), 1, got, out);
    std::fclose(out);
    return true;
}

void writeFile(const std::string &path, const uint8_t *bytes, size_t size)
{
    if (FILE *out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes, 1, size, out);
        std::fclose(out);
    }
}

void removeTree(const ModelDirs &dirs)
{
    for (const std::string *dir : {&dirs.fuzzed, &dirs.truncated}) {
        for (const char *name : {"RondoConfig.json", "skin_smooth_256.onnx", "skin_smooth_192.onnx"}) {
            unlink((*dir + "/" + name).c_str());
        }
        rmdir(dir->c_str());
    }
    rmdir(dirs.empty.c_str());
    rmdir(dirs.root.c_str());
}

const ModelDirs &modelDirs()
{
    static const ModelDirs dirs = [] {
        ModelDirs d;
        d.defaults = std::string(ZELTO_SOURCE_DIR) + "/models/default";
        char pattern[] = "/tmp/zelto_fuzz_XXXXXX";
        d.root = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        d.empty = d.root + "/empty";
        d.fuzzed = d.root + "/fuzzed";
        d.truncated = d.root + "/truncated";
        d.longMissing = d.root + "/" + std::string(300, 'm');
        for (const std::string *dir : {&d.empty, &d.fuzzed, &d.truncated}) {
            mkdir(dir->c_str(), 0700);
        }
        for (const char *name : {"skin_smooth_256.onnx", "skin_smooth_192.onnx"}) {
            copyPrefix(d.defaults + "/" + name, d.fuzzed + "/" + name, 1 << 20);
        }
        copyPrefix(d.defaults + "/RondoConfig.json", d.truncated + "/RondoConfig.json", 1 << 20);
        return d;
    }();
    // Registered after dirs is built, so it runs before dirs is destroyed.
    static const int cleanup = std::atexit([] { removeTree(modelDirs()); });
    (void)cleanup;
    return dirs;
}

// A small offset, up to about 2 % of a face's side either way.
int64_t jitter(Filler &filler, int64_t side) { return static_cast<int64_t>(filler.next() % (side / 25 + 1)) - side / 50; }

// A side length: mostly up to 256, one in 32 up to 1024, sometimes an edge value. A frame's
// cost grows with its area: with one side in 11 up to 1024, as before, the large frames took
// most of a run's time.
int32_t side(ByteReader &in)
{
    const uint8_t mode = in.u8();
    const uint16_t raw = in.u16();
    if (mode < 244) return raw % 257;
    if (mode < 252) return raw % 1025;
    return pick(kEdgeSides, raw);
}

// a + b, held to the int32 range.
int32_t plus(int32_t a, int64_t b) { return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT_MIN, INT_MAX)); }

int32_t stride(ByteReader &in, int32_t width)
{
    const uint8_t mode = in.u8();
    const uint8_t extra = in.u8();
    if (mode < 160) return width;
    if (mode < 230) return plus(width, extra % 65);
    if (mode < 245) return plus(width, -1 - extra % 8);
    return pick(kEdgeSides, extra);
}

// The frame's chroma stride from the luma stride: mostly equal, else below it (down to the
// width), above it, or far above it; Process accepts any from the width to 16384.
int32_t chromaStride(uint8_t mode, uint8_t extra, int32_t width, int32_t lumaStride)
{
    const int64_t below = int64_t{lumaStride} - width;
    if (mode < 128) return lumaStride;
    if (mode < 192 && below > 0) return plus(width, extra % below);
    if (mode < 248) return plus(lumaStride, 1 + extra % 64);
    return plus(lumaStride, 1024 + 64 * extra);
}

int32_t value(ByteReader &in)
{
    const uint8_t mode = in.u8();
    const int32_t raw = in.i32();
    switch (mode % 4) {
    case 0: return static_cast<int32_t>(static_cast<uint32_t>(raw) % 101);
    case 1: return static_cast<int32_t>(static_cast<uint32_t>(raw) % 300) - 50;
    case 2: return raw;
    default: return pick(kEdgeValues, static_cast<uint32_t>(raw));
    }
}

// A colour value: 24 bits, any int32 (mostly with high bits set), an edge colour or a level.
int32_t colour(ByteReader &in)
{
    const uint8_t mode = in.u8();
    const int32_t raw = in.i32();
    switch (mode % 4) {
    case 0: return raw & 0xFFFFFF;
    case 1: return raw;
    case 2: return pick(kEdgeColours, static_cast<uint32_t>(raw));
    default: return pick(kEdgeValues, static_cast<uint32_t>(raw));
    }
}

// A count of faces or of values per face.
int32_t count(ByteReader &in, int32_t usual)
{
    const uint8_t mode = in.u8();
    if (mode < 96) return usual;
    if (mode < 240) return mode % 7 - 1;
    const int32_t edges[] = {INT_MIN, -100, 100, 1000, 0, 64, 200, 26};  // 26: the short outline
    return pick(edges, mode);
}

size_t claimed(int64_t a, int64_t b, int64_t elementBytes)
{
    if (a <= 0 || b <= 0) return 0;
    const int64_t limit = static_cast<int64_t>(kMaxBuffer) / elementBytes;
    if (a > limit || b > limit / a) return kMaxBuffer + 1;
    return static_cast<size_t>(a * b * elementBytes);
}

class Host {
public:
    explicit Host(ByteReader &in) : in_(in) {}
    ~Host()
    {
        destroy();
        zelto::test::identity::failRuntimeCall(0);  // a failure not reached stays in this input
    }

    void run()
    {
        for (int call = 0; call < kMaxCalls && !in_.empty(); ++call) {
            switch (in_.u8() % 7) {
            case 0: create(); break;
            case 1: init(); break;
            case 2: case 5: setParam(); break;
            case 3: case 6: process(); break;
            case 4: uninitOrDestroy(); break;
            }
        }
    }

private:
    void create()
    {
        destroy();
        AllocationFailureScope faults(faults_);
        handle_ = zeltoGlimraCreate();
    }

    // Uninit then Destroy, or Destroy alone (which must release what Init made).
    void destroy(bool uninitFirst = true)
    {
        if (handle_ == nullptr) return;
        if (uninitFirst) {
            AllocationFailureScope faults(faults_);
            zeltoGlimraUninit(handle_);
        }
        zeltoGlimraDestroy(handle_);
        handle_ = nullptr;
        masks_.clear();  // a queued mask task may read the pixels until the worker is gone
    }

    // Mostly an Uninit or a Destroy (after an Uninit or alone); rarely a failure for what
    // follows: the next library call runs out of memory at its n-th allocation (and, half the
    // time, at every one after it), or the n-th call of the inference runtime from now fails.
    void uninitOrDestroy()
    {
        const uint8_t how = in_.u8();
        if (how >= 252) {
            missingArguments();
        } else if (how >= 248) {
            faults_ = {true, 1u + in_.u16() % 2048u, (how & 1) != 0};
        } else if (how >= 244) {
            zelto::test::identity::failRuntimeCall(1 + in_.u8());
        } else if (how & 1) {
            AllocationFailureScope faults(faults_);
            if (handle_ != nullptr) zeltoGlimraUninit(handle_);
        } else {
            destroy((how & 2) == 0);
        }
    }

    // Every function with a missing handle or record (each must refuse it), GetParam and
    // Version.
    void missingArguments()
    {
        const InitParam init = init_;
        ProcParam param{};
        ParamData data{};
        zeltoGlimraInit(nullptr, &init);
        zeltoGlimraProcess(nullptr, &param);
        zeltoGlimraSetParam(nullptr, 0x102, &data);
        zeltoGlimraUninit(nullptr);
        zeltoGlimraDestroy(nullptr);
        zeltoGlimraVersion();
        if (handle_ == nullptr) return;
        zeltoGlimraInit(handle_, nullptr);
        zeltoGlimraProcess(handle_, nullptr);
        zeltoGlimraProcess(handle_, &param);  // no frames
        zeltoGlimraGetParam(handle_, 0x102, &data);
    }

    const char *modelDir()
    {
        const ModelDirs &dirs = modelDirs();
        switch (in_.u8() % 7) {
        case 0: return dirs.defaults.c_str();
        case 1: return "/nonexistent-model-dir";
        case 2: return dirs.empty.c_str();
        case 3: {
            const uint8_t *text = nullptr;
            const size_t size = in_.bytes(in_.u16() % 4096, &text);
            writeFile(dirs.fuzzed + "/RondoConfig.json", text, size);
            return dirs.fuzzed.c_str();
        }
        case 4: {
            const ModelDirs &d = dirs;
            copyPrefix(d.defaults + "/skin_smooth_256.onnx", d.truncated + "/skin_smooth_256.onnx", in_.u16() % 1400);
            copyPrefix(d.defaults + "/skin_smooth_192.onnx", d.truncated + "/skin_smooth_192.onnx", in_.u16() % 1400);
            return d.truncated.c_str();
        }
        case 5: return dirs.longMissing.c_str();
        default: return nullptr;
        }
    }

    void init()
    {
        if (handle_ == nullptr) handle_ = zeltoGlimraCreate();
        InitParam param{};
        const uint8_t level = in_.u8();
        param.logLevel = level % 5;
        // The dump switches, read by Init from the environment (the dump directory does not
        // exist here, so the dumps take their error paths).
        setenv("ZELTO_GLIMRA_DUMP_ENABLE", (level & 0x40) ? "1" : "0", 1);
        setenv("ZELTO_GLIMRA_DUMP_IS_VIDEO", (level & 0x80) ? "1" : "0", 1);
        param.width = side(in_);
        param.height = side(in_);
        param.stride = stride(in_, param.width);
        const uint8_t format = in_.u8();
        param.format = format < 120 ? kZEImageFormat_NV21 : format < 240 ? kZEImageFormat_NV12 : format % 20;
        const std::string dir = [&] {
            const char *d = modelDir();
            return d == nullptr ? std::string() : std::string(d);
        }();
        param.modelDir = dir.empty() ? nullptr : dir.c_str();
        {
            AllocationFailureScope faults(faults_);
            zeltoGlimraInit(handle_, &param);
        }
        init_ = param;
    }

    void setParam()
    {
        if (handle_ == nullptr) handle_ = zeltoGlimraCreate();
        const uint8_t choice = in_.u8();
        const int32_t key = choice < 240 ? pick(kKeys, choice) : in_.i32();
        if (choice == 255) {
            zeltoGlimraSetParam(handle_, key, nullptr);
            return;
        }
        ParamData data{};
        std::unique_ptr<HostBuffer> table;
        if (key == 0x205 || key == 0x206 || key == 0x207) {
            table = tableData(key, data.table);
        } else if (key == 0x801 || key == 0x802) {
            hostMask(data.mask);
        } else if (key == 0x2001 || key == 0x2003) {
            data.value = colour(in_);
        } else {
            data.value = value(in_);
        }
        AllocationFailureScope faults(faults_);
        zeltoGlimraSetParam(handle_, key, &data);
    }

    // Table data of a random length; the library copies it during the call. Some temperature
    // sets get a header that describes them (five int32: count, width, height, stride, format),
    // so that the checks past the header are reached.
    std::unique_ptr<HostBuffer> tableData(int32_t key, TableData &table)
    {
        const uint8_t mode = in_.u8();
        if (key == 0x207 && mode >= 224) return temperatureSet(mode, table);
        const int32_t lengths[] = {0, 19652, 39304, 4913, 19651, 39303, 19653, 1, -1, INT_MIN, 78608, 58956};
        int32_t length = mode < 128 ? pick(lengths, mode) : static_cast<int32_t>(in_.u16()) * (mode & 3);
        table.length = length;
        auto buffer = std::make_unique<HostBuffer>(length > 0 ? static_cast<size_t>(length) : 0);
        Filler(in_.u32()).fill(buffer->data(), buffer->size());
        table.data = (mode & 0x40) && length > 0 && (mode & 0x10) ? nullptr : buffer->data();
        return buffer;
    }

    std::unique_ptr<HostBuffer> temperatureSet(uint8_t mode, TableData &table)
    {
        const int32_t num = 1 + in_.u8() % 8, width = 1 + in_.u8() % 24, height = 1 + in_.u8() % 300;
        const int32_t stride = 3 * width + in_.u8() % 5 - 1;  // one entry short, exact, or padded
        const int32_t header[5] = {mode & 1 ? 51 : num, width, height, stride, kZEImageFormat_BGR24};
        const int64_t full = 20 + 4 * int64_t{num} + int64_t{num} * height * stride;
        table.length = static_cast<int32_t>(full - (mode & 2 ? 1 : 0));
        auto buffer = std::make_unique<HostBuffer>(static_cast<size_t>(table.length));
        Filler(in_.u32()).fill(buffer->data(), buffer->size());
        std::memcpy(buffer->data(), header, sizeof header);
        table.data = buffer->data();
        return buffer;
    }

    // A grey mask of random size and stride; its pixels stay alive until the handle is
    // destroyed, since the store step may run on the worker after SetParam has returned.
    void hostMask(Image &mask)
    {
        const uint8_t format = in_.u8();
        mask.format = format < 200 ? kZEImageFormat_GRAY : format % 20;
        mask.width = side(in_);
        mask.height = side(in_);
        mask.stride[0] = stride(in_, mask.width);
        const int32_t rowBytes = std::max(mask.stride[0], mask.width);
        const size_t bytes = claimed(mask.height, rowBytes, 1);
        if (bytes > kMaxBuffer) return;  // null plane: the library must refuse it
        auto pixels = std::make_unique<HostBuffer>(bytes);
        Filler(in_.u32()).fill(pixels->data(), pixels->size());
        if (in_.u8() < 250) mask.data[0] = pixels->data();
        masks_.push_back(std::move(pixels));
    }

    struct Frame {
        Image image{};
        std::unique_ptr<HostBuffer> luma;
        std::unique_ptr<HostBuffer> chroma;
    };

    // How the frames of one Process call lie: the chroma stride, and whether the two planes
    // are separate buffers or one buffer with the chroma right after the luma. Either way
    // each plane ends where its claim (stride x rows) ends.
    struct Layout {
        int32_t chromaStride;
        bool contiguous;
    };

    // A frame of Init's geometry, or one field changed; planes sized from its own record.
    bool makeFrame(Frame &frame, uint8_t mode, const Layout &layout, Filler &filler)
    {
        Image &image = frame.image;
        image.format = init_.format;
        image.width = init_.width;
        image.height = init_.height;
        image.stride[0] = init_.stride;
        image.stride[1] = layout.chromaStride;
        switch (mode < 200 ? 0 : mode % 7) {
        case 1: image.width = plus(image.width, (mode & 8) ? 2 : 1); break;
        case 2: image.height = plus(image.height, (mode & 8) ? -2 : -1); break;
        case 3: image.stride[0] = image.stride[1] = plus(image.stride[0], 16); break;
        case 4: image.format = image.format == kZEImageFormat_NV21 ? kZEImageFormat_NV12 : kZEImageFormat_NV21; break;
        case 5: image.stride[1] = plus(image.stride[1], 2 + (mode & 0x30)); break;
        case 6: image.width = side(in_); image.height = side(in_); image.stride[0] = image.stride[1] = stride(in_, image.width); break;
        default: break;
        }
        const int64_t chromaRows = (static_cast<int64_t>(image.height) + 1) / 2;
        const size_t lumaBytes = claimed(image.height, image.stride[0], 1);
        const size_t chromaBytes = claimed(chromaRows, image.stride[1], 1);
        if (lumaBytes > kMaxBuffer || chromaBytes > kMaxBuffer) return false;
        if (layout.contiguous) {
            frame.luma = std::make_unique<HostBuffer>(lumaBytes + chromaBytes);
            filler.fill(frame.luma->data(), lumaBytes + chromaBytes);
            image.data[0] = frame.luma->data();
            image.data[1] = frame.luma->data() + lumaBytes;
            return true;
        }
        frame.luma = std::make_unique<HostBuffer>(lumaBytes);
        frame.chroma = std::make_unique<HostBuffer>(chromaBytes);
        filler.fill(frame.luma->data(), lumaBytes);
        filler.fill(frame.chroma->data(), chromaBytes);
        image.data[0] = frame.luma->data();
        image.data[1] = frame.chroma->data();
        return true;
    }

    // Face records: counts, rectangles, rolls, outline points, confidences and poses.
    struct Faces {
        std::vector<FaceRect> rects;
        std::vector<int32_t> rolls;
        std::vector<int32_t> outline;
        std::vector<float> confidences;
        std::vector<float> poses;
    };

    template <typename T>
    static T *array(std::unique_ptr<HostBuffer> &holder, size_t elements, const std::vector<T> &values)
    {
        holder = std::make_unique<HostBuffer>(elements * sizeof(T));
        std::copy(values.begin(), values.end(), reinterpret_cast<T *>(holder->data()));
        return reinterpret_cast<T *>(holder->data());
    }

    // An array of `elements` values that repeats `head` (cheap for the large counts).
    template <typename T>
    static T *repeated(std::unique_ptr<HostBuffer> &holder, size_t elements, const std::vector<T> &head)
    {
        holder = std::make_unique<HostBuffer>(elements * sizeof(T));
        uint8_t *bytes = holder->data();
        const size_t total = elements * sizeof(T);
        size_t done = std::min(total, head.size() * sizeof(T));
        if (done == 0) std::memset(bytes, 0, total);
        if (done > 0) std::memcpy(bytes, head.data(), done);
        while (done > 0 && done < total) {
            const size_t step = std::min(done, total - done);
            std::memcpy(bytes + done, bytes, step);
            done += step;
        }
        return reinterpret_cast<T *>(bytes);
    }

    FaceRect rect(Filler &filler)
    {
        const uint8_t mode = in_.u8();
        const int32_t w = std::max(init_.width, 1);
        const int32_t h = std::max(init_.height, 1);
        // Mostly inside the frame; three in four of these at most half its smaller side (the
        // write-back's cost grows with a face's area), the others up to the whole of it.
        if (mode < 200) {
            const int32_t left = static_cast<int32_t>(in_.u16() % w);
            const int32_t top = static_cast<int32_t>(in_.u16() % h);
            const int32_t largest = mode < 150 ? std::min(w, h) / 2 : std::min(w, h);
            const int32_t size = 1 + static_cast<int32_t>(in_.u16() % std::max(largest, 1));
            return {left, top, plus(left, size - 1), plus(top, size - 1)};
        }
        if (mode < 215) {
            // Cut by a frame edge (k % 4: left, top, right, bottom) or, for k 4 to 7, by a
            // corner (top left, top right, bottom right, bottom left): the face's centre on it.
            const int32_t k = mode - 200;
            const int32_t size = 1 + static_cast<int32_t>(in_.u16() % std::min(w, h));
            const uint16_t along = in_.u16();
            int32_t x = along % w, y = along % h;
            if (k >= 4 && k < 8) {
                x = (k == 5 || k == 6) ? w - 1 : 0;
                y = k >= 6 ? h - 1 : 0;
            } else if (k % 2 == 0) {
                x = k % 4 == 0 ? 0 : w - 1;
            } else {
                y = k % 4 == 1 ? 0 : h - 1;
            }
            return {plus(x, -size / 2), plus(y, -size / 2), plus(x, size - 1 - size / 2), plus(y, size - 1 - size / 2)};
        }
        if (mode < 230) {
            const int32_t far[] = {-100000, -1, 0, w, h, plus(w, w), 100000};
            return {pick(far, filler.next()), pick(far, filler.next()), pick(far, filler.next()), pick(far, filler.next())};
        }
        return {static_cast<int32_t>(filler.next()), static_cast<int32_t>(filler.next()),
                static_cast<int32_t>(filler.next()), static_cast<int32_t>(filler.next())};
    }

    // Outline points of one face. Mostly the mask template's landmarks fitted to its
    // rectangle and moved a little, as a detector gives them: upright, or turned about the
    // rectangle's centre by any angle. Else anywhere in its rectangle, anywhere, far outside,
    // or the template's points folded (the lower half over the upper, or the left half over
    // the right), on one line, or all on one point. Points anywhere in the rectangle make
    // triangles that overlap and each cover much of the face, so the mask warp costs many times
    // a real face's: they are the rarer kind.
    void outlinePoints(std::vector<int32_t> &points, size_t pairs, const FaceRect &box, uint8_t mode, Filler &filler)
    {
        const int64_t width = std::max<int64_t>(int64_t{box.right} - box.left + 1, 1);
        const int64_t height = std::max<int64_t>(int64_t{box.bottom} - box.top + 1, 1);
        const double cx = box.left + width / 2.0, cy = box.top + height / 2.0;
        const double turn = mode >= 64 && mode < 128 ? (mode - 64) * (2 * M_PI / 64) : 0.0;
        auto push = [&points](double x, double y) {
            points.push_back(static_cast<int32_t>(std::clamp<double>(std::floor(x), INT_MIN, INT_MAX)));
            points.push_back(static_cast<int32_t>(std::clamp<double>(std::floor(y), INT_MIN, INT_MAX)));
        };
        for (size_t i = 0; i < pairs; ++i) {
            const uint8_t *landmark = kTemplateLandmarks[i % kLandmarkCount];
            const double x = static_cast<double>(box.left + landmark[0] * width / kTemplateWidth + jitter(filler, width));
            const double y = static_cast<double>(box.top + landmark[1] * height / kTemplateHeight + jitter(filler, height));
            if (mode < 128) {
                push(cx + (x - cx) * std::cos(turn) - (y - cy) * std::sin(turn),
                     cy + (x - cx) * std::sin(turn) + (y - cy) * std::cos(turn));
            } else if (mode < 200) {
                push(box.left + static_cast<double>(filler.next() % 1000) * width / 1000,
                     box.top + static_cast<double>(filler.next() % 1000) * height / 1000);
            } else if (mode < 230) {
                push(static_cast<double>(filler.next() % 200001) - 100000, static_cast<double>(filler.next() % 200001) - 100000);
            } else if (mode < 238) {
                push(static_cast<int32_t>(filler.next()), static_cast<int32_t>(filler.next()));
            } else if (mode < 244) {
                push(mode & 1 ? cx + std::abs(x - cx) : x, mode & 1 ? y : cy - std::abs(y - cy));
            } else if (mode < 250) {
                push(x, mode & 1 ? cy : box.top + (x - box.left) * height / width);
            } else {
                push(cx, cy);
            }
        }
    }

    bool faceRecords(ProcParam &param, std::vector<std::unique_ptr<HostBuffer>> &holders, Filler &filler)
    {
        FaceInfo &info = param.faceInfo;
        FaceOutline &outline = param.faceOutline;
        info.faceNum = count(in_, 1 + in_.u8() % 3);
        outline.i32FacesNum = count(in_, info.faceNum);
        outline.i32OutlineNumOneFace = count(in_, 103);
        outline.iConfidenceNumOneFace = count(in_, 103);
        outline.iPoseNumOneFace = count(in_, 3);
        const uint8_t nulls = in_.u8();
        const uint8_t pointMode = in_.u8();

        std::vector<FaceRect> rects;
        const size_t faces = info.faceNum > 0 ? static_cast<size_t>(info.faceNum) : 0;
        if (claimed(info.faceNum, 1, sizeof(FaceRect)) > kMaxBuffer) return false;
        for (size_t k = 0; k < faces; ++k) rects.push_back(rect(filler));
        holders.emplace_back();
        info.pFaceRects = (nulls & 1) ? nullptr : array(holders.back(), faces, rects);
        std::vector<int32_t> rolls(faces);
        // Mostly -180..180 degrees; one roll in sixteen is any int32, as a detector may give.
        for (int32_t &roll : rolls) {
            const uint32_t r = filler.next();
            roll = (r >> 28) == 0xF ? static_cast<int32_t>(r * 2654435761u) : static_cast<int32_t>(r % 361) - 180;
        }
        holders.emplace_back();
        info.pRolls = (nulls & 2) ? nullptr : array(holders.back(), faces, rolls);

        const size_t pointBytes = claimed(outline.i32FacesNum, outline.i32OutlineNumOneFace, 2 * sizeof(int32_t));
        const size_t confidenceBytes = claimed(outline.i32FacesNum, outline.iConfidenceNumOneFace, sizeof(float));
        const size_t poseBytes = claimed(outline.i32FacesNum, outline.iPoseNumOneFace, sizeof(float));
        if (pointBytes > kMaxRecordArray || confidenceBytes > kMaxRecordArray || poseBytes > kMaxRecordArray) {
            return false;
        }
        // Points and poses of the first four faces; the faces after them repeat these.
        std::vector<int32_t> points;
        const size_t outlineFaces = outline.i32FacesNum > 0 ? static_cast<size_t>(outline.i32FacesNum) : 0;
        const size_t pairs = pointBytes / (2 * sizeof(int32_t) * std::max<size_t>(outlineFaces, 1));
        for (size_t k = 0; k < std::min<size_t>(outlineFaces, 4); ++k) {
            const FaceRect box = k < rects.size() ? rects[k] : FaceRect{0, 0, plus(init_.width, -1), plus(init_.height, -1)};
            outlinePoints(points, pairs, box, pointMode, filler);
        }
        holders.emplace_back();
        int32_t *pointArray = repeated(holders.back(), pointBytes / sizeof(int32_t), points);
        outline.ppOutlines = (nulls & 4) ? nullptr : pointArray;
        holders.emplace_back();
        float *confidences = repeated(holders.back(), confidenceBytes / sizeof(float), std::vector<float>{0.9f});
        outline.pConfidences = (nulls & 8) ? nullptr : confidences;
        const size_t perFace = outline.iPoseNumOneFace > 0 ? static_cast<size_t>(outline.iPoseNumOneFace) : 0;
        std::vector<float> poses(std::min(poseBytes / sizeof(float), 4 * perFace));
        for (float &pose : poses) pose = static_cast<float>(static_cast<int32_t>(filler.next() % 4001) - 2000) / 10.0f;
        // Or faces turned by quarter turns: face k's roll (its first pose value) is
        // 90 ((k + turns) mod 4), so the upright, both quarter-turned and upside-down crops.
        const uint8_t turns = in_.u8();
        for (size_t k = 0; turns >= 128 && perFace > 0 && k * perFace < poses.size(); ++k) {
            poses[k * perFace] = static_cast<float>(90 * ((k + turns) % 4));
        }
        if (!poses.empty() && (nulls & 0x20)) poses[0] = (nulls & 0x40) ? 1e30f : -1e30f;
        holders.emplace_back();
        float *poseArray = repeated(holders.back(), poseBytes / sizeof(float), poses);
        outline.pPoses = (nulls & 0x10) ? nullptr : poseArray;
        return true;
    }

    void process()
    {
        if (handle_ == nullptr) return;
        Filler filler(in_.u32());
        const uint8_t frameMode = in_.u8();
        const uint8_t planes = in_.u8();
        const uint8_t strideMode = in_.u8();
        const uint8_t strideExtra = in_.u8();
        const Layout layout{chromaStride(strideMode, strideExtra, init_.width, init_.stride), (planes & 8) != 0};
        Frame src;
        Frame dst;
        if (!makeFrame(src, frameMode, layout, filler)) return;
        Image *dstImage = &dst.image;
        switch (planes % 4) {
        case 0:
            if (!makeFrame(dst, planes < 240 ? 0 : in_.u8(), layout, filler)) return;
            break;
        case 1: dst.image = src.image; break;  // in place, through a second record
        case 2: dstImage = &src.image; break;  // in place, one record
        default:
            // Exactly one plane in common.
            if (!makeFrame(dst, 0, Layout{layout.chromaStride, false}, filler)) return;
            if (planes & 4) {
                dst.image.data[0] = src.image.data[0];
            } else {
                dst.image.data[1] = src.image.data[1];
            }
            break;
        }
        ProcParam param{};
        std::vector<std::unique_ptr<HostBuffer>> holders;
        if (!faceRecords(param, holders, filler)) return;
        const uint8_t nullImages = in_.u8();
        param.srcImage = nullImages == 254 ? nullptr : &src.image;
        param.dstImage = nullImages == 255 ? nullptr : dstImage;
        // Mostly one frame; some calls repeat it, for the state that frames leave behind.
        const uint8_t repeat = in_.u8();
        const int frames = repeat < 192 ? 1 : 1 + repeat % 3;
        AllocationFailureScope faults(faults_);
        for (int i = 0; i < frames; ++i) {
            zeltoGlimraProcess(handle_, &param);
        }
    }

    ByteReader &in_;
    BeautyHandle *handle_ = nullptr;
    InitParam init_{};
    std::vector<std::unique_ptr<HostBuffer>> masks_;
    AllocationFailureScope::Request faults_;
};

}  // namespace

void runApiProgram(const uint8_t *data, size_t size)
{
    ByteReader in(data, size);
    Host host(in);
    host.run();
}

}  // namespace zelto::fuzz
