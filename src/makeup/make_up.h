// Make-up on the output frame: lip colour, blush and whiter teeth, at full resolution on each
// face, from the face's outline points.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/face_roi.h"
#include "makeup/face_plan.h"
#include "makeup/makeup_kernels.h"
#include "pool/worker_pool.h"
#include "zelto_glimra.h"

namespace zelto {

class MakeUp {
public:
    MakeUp() = default;
    MakeUp(const MakeUp &) = delete;
    MakeUp &operator=(const MakeUp &) = delete;

    // Sizes every buffer for frames of `width` columns; the worker pool, if given and running,
    // takes part of each face's rows.
    int init(int32_t width, WorkerPool *pool);
    // Keys 0x2001 to 0x2005; 3 for another key. A level outside 0..100 is logged and stored
    // as the nearer end; a colour keeps its low 24 bits.
    int setParam(int32_t key, const ParamData *data);
    bool isEnabled() const { return mLipLevel > 0 || mBlushLevel > 0 || mTeethLevel > 0; }
    // Paints the faces of `outline` (103 points each, at most three) into `frame`, an NV21 or
    // NV12 frame of the width given at init. 0 done or nothing to do, 3 unusable input, 6 not
    // initialised.
    int process(Image *frame, const FaceOutline *outline);
    int uninit();

private:
    // Per-thread working rows: the soft fills of both lip contours and the mask rows.
    struct Scratch {
        SoftPolygon outer, inner;
        std::vector<uint8_t> rows;
        uint8_t *row(int32_t i, int32_t width) { return rows.data() + static_cast<size_t>(i) * width; }
    };
    // One face's plan and the blend settings that its own pixels give.
    struct FacePaint {
        FacePlan plan;
        TintParams lips{};
        ShiftParams cheeks[2]{};
        WhitenParams teeth{};
    };

    void prepareFace(const Image &frame, int32_t face);
    // Frame rows where the face's work splits evenly between the two threads.
    int32_t splitRow(const FacePaint &paint) const;
    // Every effect of the face on frame rows [first, end) (both even).
    void paintRows(const FacePaint &paint, Image &frame, int32_t first, int32_t end, Scratch &scratch) const;
    void paintLips(const FacePaint &paint, Image &frame, int32_t first, int32_t end, Scratch &scratch) const;
    void paintCheek(const FacePaint &paint, int32_t side, Image &frame, int32_t first, int32_t end,
                    Scratch &scratch) const;
    float lipMeanLuma(const Image &frame, const FacePlan &plan);
    // Mean luma and chroma (plane order) of the ellipse's inner half.
    void cheekMean(const Image &frame, const Ellipse &e, const Box &box, float mean[3]);

    int32_t mLipColor = 0xB4283C;
    int32_t mLipLevel = 0;
    int32_t mBlushColor = 0xE8707A;
    int32_t mBlushLevel = 0;
    int32_t mTeethLevel = 0;
    int32_t mWidth = 0;
    WorkerPool *mPool = nullptr;
    std::array<Scratch, 2> mScratch;  // the calling thread's, the worker's
    std::array<FacePaint, kMaxFaces> mPaints{};
};

}  // namespace zelto
