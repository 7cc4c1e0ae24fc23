// libFuzzer entry over the vector kernels: the first byte of an input picks a kernel, the
// rest is its shape and its pixels (kernel_case.h). The vector kernel and its scalar twin run
// on the same inputs, each into its own output buffer of exactly the size the kernel may
// touch, and the case aborts when their outputs or return values differ. In the builds
// without vector code (ZELTO_FORCE_SCALAR) the vector names are the twins themselves, so only
// the bounds of the buffers and the kernels' own rules are checked there.
#include <cstddef>
#include <cstdint>

#include "kernel_case.h"

namespace {

using zelto::fuzz::KernelCase;

struct Kernel {
    const char *name;
    void (*run)(KernelCase &);
};

// The order is that of the inputs' first byte (tests/fuzz/make_kernel_seeds.py names them):
// new kernels go at the end.
const Kernel kKernels[] = {
    {"blend", zelto::fuzz::fuzzBlend},
    {"lut3d", zelto::fuzz::fuzzLut3d},
    {"lut3d_grey", zelto::fuzz::fuzzLut3dGrey},
    {"yuv_to_bgr", zelto::fuzz::fuzzYuvToBgr},
    {"bgr_to_yuv", zelto::fuzz::fuzzBgrToYuv},
    {"resize_grey", zelto::fuzz::fuzzResizeGrey},
    {"resize_yuv420", zelto::fuzz::fuzzResizeYuv420},
    {"rotate_quarter", zelto::fuzz::fuzzRotateQuarter},
    {"rotate_half", zelto::fuzz::fuzzRotateHalf},
    {"rotate_yuv420", zelto::fuzz::fuzzRotateYuv420},
    {"integral", zelto::fuzz::fuzzIntegral},
    {"box_mean", zelto::fuzz::fuzzBoxMean},
    {"image_record", zelto::fuzz::fuzzImageRecord},
    {"add_back_row", zelto::fuzz::fuzzAddBackRow},
    {"add_back_upscaled", zelto::fuzz::fuzzAddBackUpscaled},
    {"change_marks", zelto::fuzz::fuzzChangeMarks},
    {"area_mean", zelto::fuzz::fuzzAreaMean},
    {"guided_detail_weight", zelto::fuzz::fuzzGuidedDetailWeight},
    {"edge_lookup", zelto::fuzz::fuzzEdgeLookup},
    {"soften_strength", zelto::fuzz::fuzzSoftenStrength},
    {"blend_net_output", zelto::fuzz::fuzzBlendNetOutput},
    {"raw_detail_weight", zelto::fuzz::fuzzRawDetailWeight},
    {"add_back_detail_row", zelto::fuzz::fuzzAddBackDetailRow},
    {"detail_weight", zelto::fuzz::fuzzDetailWeight},
    {"add_back_detail", zelto::fuzz::fuzzAddBackDetail},
    {"mix_tables", zelto::fuzz::fuzzMixTables},
    {"fill_span", zelto::fuzz::fuzzFillSpan},
    {"sample_groups8", zelto::fuzz::fuzzSampleGroups8},
    {"warp_luma_row", zelto::fuzz::fuzzWarpLumaRow},
    {"warp_chroma_row", zelto::fuzz::fuzzWarpChromaRow},
    {"tint_row_pair", zelto::fuzz::fuzzTintRowPair},
    {"shift_row_pair", zelto::fuzz::fuzzShiftRowPair},
    {"whiten_row_pair", zelto::fuzz::fuzzWhitenRowPair},
    {"halve_plane", zelto::fuzz::fuzzHalvePlane},
    {"min_halve_plane", zelto::fuzz::fuzzMinHalvePlane},
    {"spot_weight_row", zelto::fuzz::fuzzSpotWeightRow},
    {"fill_toward_row", zelto::fuzz::fuzzFillTowardRow},
    {"add_offset_row", zelto::fuzz::fuzzAddOffsetRow},
    {"cell_sums_row", zelto::fuzz::fuzzCellSumsRow},
    {"slide_sums_row", zelto::fuzz::fuzzSlideSumsRow},
    {"three_rows", zelto::fuzz::fuzzThreeRows},
    {"chroma_row", zelto::fuzz::fuzzChromaRow},
    {"interpolate_nodes", zelto::fuzz::fuzzInterpolateNodes},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const Kernel &kernel = kKernels[data[0] % (sizeof kKernels / sizeof kKernels[0])];
    KernelCase c(kernel.name, data + 1, size - 1);
    kernel.run(c);
    return 0;
}
