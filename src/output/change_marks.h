// Where the frame finish has work to do. A full-size pixel whose two small pictures agree on
// every small pixel that its bilinear upscale reads, and whose detail weight keeps the whole
// detail (k = 16), comes out of the add-back as it went in: its upscaled change is 0, so
// clamp(s + 0) = s. The marks say, per block of 8 bytes of each small row, whether the block changed; the finish
// turns them into the spans of full-size columns that it processes, and leaves the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/image.h"

namespace zelto {

// Pixels per mark along a small row.
constexpr int32_t kMarkBlock = 8;
// The lowest weight whose strength (weight + 8) >> 4 is 16: the whole detail.
constexpr int kWholeDetailWeight = 248;

// marks[i] = 0xFF when some byte j of block i (bytes [8i, 8i + 8) of [0, n)) has a[j] != b[j]
// or, with a weight, weight[j] < kWholeDetailWeight; 0 otherwise. Returns whether any block is
// marked. 64 bytes per step, then 16; gives the same marks as markChangedBlocksRef.
bool markChangedBlocks(const uint8_t *a, const uint8_t *b, const uint8_t *weight, uint8_t *marks, int32_t n);
bool markChangedBlocksRef(const uint8_t *a, const uint8_t *b, const uint8_t *weight, uint8_t *marks, int32_t n);

// Full-size columns [from, to) of one output row.
struct Span {
    int32_t from, to;
};

class ChangeMarks {
public:
    enum Plane { kLuma = 0, kChroma = 1 };

    // Marks both planes of the small images, the weight folded into luma, for a frame of
    // frameRows rows. With everything set, every block is marked (as when the weight's size is
    // not that of the small images). Memory grows only when the sizes grow.
    void mark(const Image &before, const Image &after, const Image *weight, int32_t frameRows, bool everything);

    // Whether any block of either plane is marked.
    bool anyChanged() const { return anyChanged_; }

    // The spans of output row y of the plane (`width` bytes), in order and apart: the columns
    // that read a marked block of the two small rows that the row's upscale reads, grown by
    // the reach of the upscale and rounded out to 16 bytes. Returns their count, 0 when the
    // row reads no marked block. out has room for spanRoom() spans.
    int32_t spans(Plane plane, int32_t y, int32_t width, Span *out) const;
    // Whether output rows y and z of the plane read the same small rows (and so have the same
    // spans).
    bool sameSmallRows(Plane plane, int32_t y, int32_t z) const
    {
        const int32_t *p = rowPairs_[plane].data();
        return p[2 * y] == p[2 * z] && p[2 * y + 1] == p[2 * z + 1];
    }
    int32_t spanRoom() const { return blocks_ / 2 + 1; }
    size_t storageBytes() const;

private:
    void tableRows(int32_t smallRows, int32_t frameRows);

    int32_t smallWidth_ = 0, blocks_ = 0;
    bool anyChanged_ = false;
    std::vector<uint8_t> marks_[2], any_[2];
    // Per plane and output row, the two small rows that its upscale reads, for the sizes below.
    std::vector<int32_t> rowPairs_[2];
    int32_t tabledSmallRows_ = -1, tabledFrameRows_ = -1;
};

}  // namespace zelto
