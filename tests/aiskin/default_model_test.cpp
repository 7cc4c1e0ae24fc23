// The default networks of models/default through the adapter and the OpenCV stand-in of
// libhnx, on a real face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "aiskin/hnx_adapter.h"
#include "aiskin/model_config.h"

namespace zelto {
namespace {

const std::string kModelDir = ZELTO_SOURCE_DIR "/models/default";

// A binary PPM (P6, maxval 255) as packed BGR.
std::vector<uint8_t> readPpmAsBgr(const std::string &path, int *side) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    file >> magic >> width >> height >> maxval;
    file.get();
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    file.read(reinterpret_cast<char *>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    if (magic != "P6" || width != height || maxval != 255 || !file) return {};
    for (size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
    *side = width;
    return rgb;
}

class DefaultModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(parseAISkinModelJsonConfig(kModelDir.c_str(), &mConfig), 0);
    }
    void TearDown() override { releaseModel(&mModel); }

    // Runs network index on bgr (side × side packed BGR) and returns its output bytes.
    std::vector<uint8_t> retouch(int index, const std::vector<uint8_t> &bgr, int side) {
        const ModelEntry &e = mConfig.entries[index];
        releaseModel(&mModel);
        mModel = createModel(e.outputNodeName.c_str(), e.modelPath.c_str(), e.inputNodeName.c_str(),
                             e.device, 50, "zelto_aiskin_sess256");
        std::vector<uint8_t> out(bgr.size());
        std::vector<float> staging(bgr.size());
        EXPECT_NE(mModel, nullptr) << e.modelPath;
        if (mModel == nullptr) return {};
        EXPECT_EQ(forwardModel(mModel, bgr.data(), staging.data(), side, side, 3, e.device), 0);
        int32_t fetched = e.device == kFloatDevice ? fetchFloatOutput(mModel, out.data())
                                                   : fetchQuantizedOutput(mModel, out.data());
        EXPECT_EQ(fetched, 0);
        return out;
    }

    AISkinModelConfig mConfig;
    ModelHandle *mModel = nullptr;
};

TEST_F(DefaultModelTest, ConfigurationNamesBothNetworks) {
    EXPECT_EQ(mConfig.entries[0].modelPath, kModelDir + "/skin_smooth_256.onnx");
    EXPECT_EQ(mConfig.entries[1].modelPath, kModelDir + "/skin_smooth_192.onnx");
}

// Flat colour has no texture and no edge, so both networks must give it back.
TEST_F(DefaultModelTest, FlatColourPassesUnchanged) {
    struct Case {
        int index, side;
    };
    for (Case c : {Case{0, 256}, Case{1, 192}}) {
        std::vector<uint8_t> bgr(size_t(c.side) * c.side * 3);
        for (size_t i = 0; i < bgr.size(); i += 3) {
            bgr[i] = 40;
            bgr[i + 1] = 120;
            bgr[i + 2] = 210;
        }
        std::vector<uint8_t> out = retouch(c.index, bgr, c.side);
        ASSERT_EQ(out.size(), bgr.size());
        int worst = 0;
        for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - bgr[i]));
        EXPECT_LE(worst, 1) << "network " << c.index;
    }
}

struct Luma {
    int side;
    std::vector<double> values;
    double at(int x, int y) const { return values[size_t(y) * side + x]; }
};

Luma lumaOf(const std::vector<uint8_t> &bgr, int side) {
    Luma luma{side, std::vector<double>(size_t(side) * side)};
    for (size_t i = 0; i < luma.values.size(); ++i) {
        luma.values[i] = 0.114 * bgr[3 * i] + 0.587 * bgr[3 * i + 1] + 0.299 * bgr[3 * i + 2];
    }
    return luma;
}

// Fine texture of a square patch: mean distance of each pixel from its 5 × 5 mean.
double texture(const Luma &l, int left, int top, int size) {
    double sum = 0;
    int count = 0;
    for (int y = top + 2; y < top + size - 2; ++y) {
        for (int x = left + 2; x < left + size - 2; ++x) {
            double mean = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) mean += l.at(x + dx, y + dy);
            }
            sum += std::abs(l.at(x, y) - mean / 25);
            ++count;
        }
    }
    return sum / count;
}

double gradient(const Luma &l, int x, int y) {
    return std::hypot(l.at(x + 1, y) - l.at(x - 1, y), l.at(x, y + 1) - l.at(x, y - 1));
}

TEST_F(DefaultModelTest, SmoothsSkinTextureAndKeepsStrongEdges) {
    int side = 0;
    std::vector<uint8_t> face = readPpmAsBgr(ZELTO_SOURCE_DIR "/tests/data/astronaut_face_256.ppm", &side);
    ASSERT_EQ(side, 256);
    std::vector<uint8_t> out = retouch(0, face, side);
    ASSERT_EQ(out.size(), face.size());
    Luma in = lumaOf(face, side), smooth = lumaOf(out, side);

    // Flat skin: both cheeks, the forehead and the lower cheek of the crop.
    const int patches[][2] = {{60, 120}, {150, 112}, {110, 60}, {70, 150}};
    std::string figures;
    double worstRatio = 0;
    for (const auto &p : patches) {
        double before = texture(in, p[0], p[1], 24), after = texture(smooth, p[0], p[1], 24);
        worstRatio = std::max(worstRatio, after / before);
        figures += " (" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "): " +
                   std::to_string(before) + " -> " + std::to_string(after);
    }
    EXPECT_LT(worstRatio, 0.65) << "skin texture per patch" << figures;

    // Strong edges: the 2 % of inner pixels with the largest input gradient.
    std::vector<double> strengths;
    for (int y = 8; y < side - 8; ++y) {
        for (int x = 8; x < side - 8; ++x) strengths.push_back(gradient(in, x, y));
    }
    std::vector<double> sorted = strengths;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() * 98 / 100, sorted.end());
    double threshold = sorted[sorted.size() * 98 / 100];
    double before = 0, after = 0;
    for (int y = 8, i = 0; y < side - 8; ++y) {
        for (int x = 8; x < side - 8; ++x, ++i) {
            if (strengths[i] < threshold) continue;
            before += strengths[i];
            after += gradient(smooth, x, y);
        }
    }
    EXPECT_GT(after / before, 0.85) << "edge strength kept: " << after / before
                                    << " (threshold " << threshold << ")";
    RecordProperty("texture", figures);
    RecordProperty("edge_kept", std::to_string(after / before));
}

}  // namespace
}  // namespace zelto
