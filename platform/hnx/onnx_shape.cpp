/*
 * Walks the protobuf encoding of a model file by hand, without a protobuf library or generated
 * classes. The file is loaded whole, then each nesting level is narrowed to a begin/end range
 * inside that one buffer until the dimension list is reached. One scanner serves each level,
 * picking out a single field number and skipping the others. Truncated or unsupported encoding met
 * on the way makes the lookup fail.
 */
#include "onnx_shape.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace hnx {

namespace {

// A protobuf message or field payload.
struct Bytes {
    // Borrowed pointers into the file buffer, which must outlive them; end is one past the last
    // byte.
    const uint8_t *begin;
    const uint8_t *end;
};

// Seven bits per byte, lowest group first, with the top bit meaning that more follow: 0x96 0x01
// gives 22 + (1 << 7) = 150. Moves *p past the bytes read.
bool readVarint(const uint8_t **p, const uint8_t *end, uint64_t *value) {
    *value = 0;
    for (int shift = 0; shift < 64 && *p < end; shift += 7) {
        uint8_t byte = *(*p)++;
        *value |= uint64_t{byte & 0x7fu} << shift;
        if ((byte & 0x80) == 0) return true;
    }
    // The data ended inside the number, or ten bytes passed without a final one.
    return false;
}

// Collects the payloads (wire type 2) and the varints (wire type 0) of field number field.
bool collect(Bytes message, uint64_t field, std::vector<Bytes> *payloads,
             std::vector<uint64_t> *varints) {
    const uint8_t *p = message.begin;
    while (p < message.end) {
        uint64_t key = 0, value = 0;
        if (!readVarint(&p, message.end, &key)) return false;
        // The low three bits are the wire type and the rest the field number: key 0x3A is 58, so
        // field 7 with type 2.
        switch (key & 7) {
            case 0:
                if (!readVarint(&p, message.end, &value)) return false;
                if ((key >> 3) == field && varints != nullptr) varints->push_back(value);
                break;
            case 1:
            case 5: {
                uint64_t size = (key & 7) == 1 ? 8 : 4;
                // Comparing with the bytes left avoids forming a pointer beyond the buffer.
                if (uint64_t(message.end - p) < size) return false;
                p += size;
                break;
            }
            case 2:
                if (!readVarint(&p, message.end, &value) || uint64_t(message.end - p) < value) {
                    return false;
                }
                if ((key >> 3) == field && payloads != nullptr) payloads->push_back({p, p + value});
                p += value;
                break;
            // Groups (types 3 and 4) are not supported, and without a known length the scan cannot
            // go on.
            default:
                return false;
        }
    }
    return true;
}

// Takes the first occurrence, yet a malformed byte later in the same message still fails it.
bool firstMessage(Bytes message, uint64_t field, Bytes *out) {
    std::vector<Bytes> found;
    if (!collect(message, field, &found, nullptr) || found.empty()) return false;
    *out = found.front();
    return true;
}

// The whole file, read in blocks; empty when it cannot be read.
std::vector<uint8_t> fileBytes(const std::string &path) {
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    std::vector<uint8_t> data;
    if (file == nullptr) return data;
    uint8_t block[16384];
    while (const size_t got = std::fread(block, 1, sizeof block, file.get())) {
        data.insert(data.end(), block, block + got);
    }
    return data;
}

}  // namespace

bool readOnnxInputShape(const std::string &path, std::vector<int> *shape) {
    const std::vector<uint8_t> data = fileBytes(path);
    // An empty file gives an empty range, in which the first lookup finds nothing.
    Bytes model{data.data(), data.data() + data.size()};
    // ModelProto.graph → GraphProto.input → ValueInfoProto.type → TypeProto.tensor_type
    // → Tensor.shape, whose dims each carry dim_value (field 1).
    Bytes graph{}, input{}, type{}, tensor{}, dims{};
    if (!firstMessage(model, 7, &graph) || !firstMessage(graph, 11, &input) ||
        !firstMessage(input, 2, &type) || !firstMessage(type, 1, &tensor) ||
        !firstMessage(tensor, 2, &dims)) {
        return false;
    }
    std::vector<Bytes> dimensions;
    if (!collect(dims, 1, &dimensions, nullptr)) return false;
    shape->clear();
    for (Bytes dim : dimensions) {
        std::vector<uint64_t> value;
        // A symbolic dimension has no field 1 varint, so value stays empty and the shape is
        // rejected; the upper bound keeps the cast to int exact.
        if (!collect(dim, 1, nullptr, &value) || value.size() != 1 || value[0] == 0 ||
            value[0] > INT32_MAX) {
            return false;
        }
        shape->push_back(static_cast<int>(value[0]));
    }
    // A scalar input, with no dimensions, counts as failure.
    return !shape->empty();
}

}  // namespace hnx
