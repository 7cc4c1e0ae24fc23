// A flat frame through the public functions with networks that return their input: every
// stage of the retouch and of the frame finish meets pixels that it has no reason to change
// (the network gives back what it got, a flat picture has no detail, its box means and
// blurs are the picture itself), so the frame must come out byte for byte as it went in at
// the soften levels tried. A division by 256 where 255 is meant, or a shift that rounds toward
// minus infinity, darkens it by a level.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host_frames.h"
#include "support/identity_hnx.h"
#include "zelto_glimra.h"

using namespace zelto::test;

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

struct Colour {
    const char *name;
    uint8_t y, u, v;
};

// Greys from black to white, and a skin tone: NV21 of BGR (120, 150, 200), whose YUV to BGR
// to YUV round trip is exact (for about a quarter of all YUV triples it is not: the BGR
// lattice cannot hold every YUV value).
const Colour kColours[] = {{"grey0", 0, 128, 128},     {"grey16", 16, 128, 128},   {"grey77", 77, 128, 128},
                           {"grey128", 128, 128, 128}, {"grey200", 200, 128, 128}, {"grey235", 235, 128, 128},
                           {"grey255", 255, 128, 128}, {"skin", 162, 105, 155}};

struct Frame {
    std::vector<uint8_t> luma = std::vector<uint8_t>(kWidth * kHeight);
    std::vector<uint8_t> chroma = std::vector<uint8_t>(kWidth * kHeight / 2);
    Image image{};
    Frame()
    {
        image.format = kZEImageFormat_NV21;
        image.width = kWidth;
        image.height = kHeight;
        image.stride[0] = image.stride[1] = kWidth;
        image.data[0] = luma.data();
        image.data[1] = chroma.data();
    }
    void fill(const Colour &c)
    {
        std::fill(luma.begin(), luma.end(), c.y);
        for (size_t i = 0; i < chroma.size(); i += 2) {
            chroma[i] = c.v;
            chroma[i + 1] = c.u;
        }
    }
};

// Pixels of out that differ from in, luma and chroma bytes together.
long changedBytes(const Frame &in, const Frame &out)
{
    long changed = 0;
    for (size_t i = 0; i < in.luma.size(); ++i) changed += in.luma[i] != out.luma[i];
    for (size_t i = 0; i < in.chroma.size(); ++i) changed += in.chroma[i] != out.chroma[i];
    return changed;
}

// Soften levels from 0 to 100 on one handle, the frame refilled before each (in place, the
// output is the input frame): no blend, the weakest, the middle, both sides of the guided
// soften's start at 81 and the strongest (each level costs a frame per colour, and the
// sanitizer builds run this too). turned: the faces are rolled by 90, 180 and 270 degrees, so the
// crops go through both quarter turns and the flip.
void expectUnchangedAtEachLevel(int faces, bool inPlace, bool turned)
{
    const float turnedPoses[] = {90.0f, 0.0f, 0.0f, 180.0f, 0.0f, 0.0f, 270.0f, 0.0f, 0.0f};
    BeautyHandle *handle = initialisedHandle(kWidth, kHeight);
    ASSERT_NE(handle, nullptr);
    setValue(handle, kZEzglm_skinSoften_switch, 1);
    // The colour adjustment is on by default and at colour level 0 recolours the skin.
    setValue(handle, kZEzglm_skinColor_switch, 0);
    HostFaces hostFaces(kWidth, kHeight, faces);
    Frame original, src, dst;
    for (const Colour &c : kColours) {
        original.fill(c);
        for (int level : {0, 1, 30, 50, 79, 80, 81, 82, 90, 99, 100}) {
            setValue(handle, kZEzglm_skinSoften_level, level);
            src.fill(c);
            dst.fill({"", 1, 2, 3});
            ProcParam param{};
            hostFaces.fill(param);
            if (turned) {
                param.faceOutline.pPoses = const_cast<float *>(turnedPoses);
            }
            param.srcImage = &src.image;
            param.dstImage = inPlace ? &src.image : &dst.image;
            const long runs = zelto::test::identity::runCount();
            ASSERT_EQ(zeltoGlimraProcess(handle, &param), 0);
            // Every face went through the network.
            EXPECT_EQ(zelto::test::identity::runCount() - runs, faces) << "level " << level;
            EXPECT_EQ(changedBytes(original, inPlace ? src : dst), 0)
                << c.name << " at soften " << level << ", " << faces << " face(s)";
        }
    }
    zeltoGlimraUninit(handle);
    zeltoGlimraDestroy(handle);
}

TEST(FlatFrame, OneFaceComesOutAsItWentInAtSoftenLevelsFrom0To100) { expectUnchangedAtEachLevel(1, false, false); }

TEST(FlatFrame, OneTurnedFaceInPlaceComesOutAsItWentInAtSoftenLevelsFrom0To100)
{
    expectUnchangedAtEachLevel(1, true, true);
}

// Three faces take the smaller network and its weight map.
TEST(FlatFrame, ThreeTurnedFacesComeOutAsTheyWentInAtSoftenLevelsFrom0To100) { expectUnchangedAtEachLevel(3, false, true); }

}  // namespace
