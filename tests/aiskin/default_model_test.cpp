// The default networks of models/default through the adapter and the OpenCV stand-in of
// libhnx: against the self-guided filter computed here from its formulas, and on a real face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "aiskin/hnx_adapter.h"
#include "aiskin/model_config.h"
#include "hnx.h"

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

// The filter the networks stand for, in double precision on one plane: box means over a
// (2r+1)^2 window whose border pixels are mirrored (without repeating the edge pixel),
// a = var / (var + eps), b = mean - a*mean, output box(a)*x + box(b) clipped to 0..1.
class GuidedFilter {
public:
    GuidedFilter(int side, int radius) : mSide(side), mRadius(radius) {}

    std::vector<double> run(const std::vector<double> &x) const {
        constexpr double kEps = 0.06 * 0.06;
        std::vector<double> sq(x.size()), a(x.size()), b(x.size()), out(x.size());
        for (size_t i = 0; i < x.size(); ++i) sq[i] = x[i] * x[i];
        std::vector<double> mean = box(x), sqMean = box(sq);
        for (size_t i = 0; i < x.size(); ++i) {
            double var = sqMean[i] - mean[i] * mean[i];
            a[i] = var / (var + kEps);
            b[i] = mean[i] - a[i] * mean[i];
        }
        std::vector<double> boxA = box(a), boxB = box(b);
        for (size_t i = 0; i < x.size(); ++i) {
            out[i] = std::min(1.0, std::max(0.0, boxA[i] * x[i] + boxB[i]));
        }
        return out;
    }

private:
    int mirror(int i) const { return i < 0 ? -i : i >= mSide ? 2 * (mSide - 1) - i : i; }

    // Rows, then columns: the mean of the window is the mean of its row means.
    std::vector<double> box(const std::vector<double> &plane) const {
        const int taps = 2 * mRadius + 1;
        std::vector<double> rows(plane.size()), out(plane.size());
        for (int y = 0; y < mSide; ++y) {
            for (int x = 0; x < mSide; ++x) {
                double sum = 0;
                for (int d = -mRadius; d <= mRadius; ++d) sum += plane[size_t(y) * mSide + mirror(x + d)];
                rows[size_t(y) * mSide + x] = sum / taps;
            }
        }
        for (int y = 0; y < mSide; ++y) {
            for (int x = 0; x < mSide; ++x) {
                double sum = 0;
                for (int d = -mRadius; d <= mRadius; ++d) sum += rows[size_t(mirror(y + d)) * mSide + x];
                out[size_t(y) * mSide + x] = sum / taps;
            }
        }
        return out;
    }

    int mSide, mRadius;
};

// The filter on packed BGR bytes, one plane per channel, with the network's input scaling.
std::vector<double> filterBgr(const std::vector<uint8_t> &bgr, int side, int radius) {
    const size_t plane = size_t(side) * side;
    std::vector<double> out(bgr.size()), channel(plane);
    GuidedFilter filter(side, radius);
    for (int c = 0; c < 3; ++c) {
        for (size_t i = 0; i < plane; ++i) channel[i] = bgr[3 * i + c] / 255.0;
        std::vector<double> filtered = filter.run(channel);
        for (size_t i = 0; i < plane; ++i) out[3 * i + c] = filtered[i];
    }
    return out;
}

// Runs a network file on the stand-in with float tensors, so that the output is compared
// before any rounding.
std::vector<float> runFloat(const std::string &path, const std::vector<uint8_t> &bgr, int side) {
    std::vector<float> out;
    HnxNet *net = hnxNetCreate();
    HnxSession *session = nullptr;
    if (hnxNetLoadModelFromPath(net, path.c_str()) == 0) session = hnxNetCreateSession(net, "float");
    HnxTensor *in = hnxTensorCreate(1, side, side, 3, 1, HNX_DATA_FLOAT32, 1);
    HnxTensor *result = hnxTensorCreate(1, side, side, 3, 1, HNX_DATA_FLOAT32, 1);
    if (session != nullptr && hnxTensorUpload(hnxSessionGetInputTensorByIndex(session, 0), in) == 0 &&
        hnxTensorUpload(hnxSessionGetOutputTensorByIndex(session, 0), result) == 0) {
        auto *values = static_cast<float *>(hnxTensorGetHostBuffer(in));
        for (size_t i = 0; i < bgr.size(); ++i) values[i] = static_cast<float>(bgr[i] / 255.0);
        if (hnxSessionRun(session) == 0) {
            const auto *o = static_cast<const float *>(hnxTensorGetHostBuffer(result));
            out.assign(o, o + bgr.size());
        }
    }
    hnxTensorDestroy(in);
    hnxTensorDestroy(result);
    hnxNetDestroy(net);
    return out;
}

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

// Test pictures of one side: the sample face (cut to its middle for 192), uniform noise
// (large variance everywhere), and black and white squares of 5 pixels with a grey band (the
// extremes of the input, large edges, and outputs that the clipping must hold in 0..1).
std::vector<uint8_t> picture(const std::string &kind, int side) {
    std::vector<uint8_t> bgr(size_t(side) * side * 3);
    if (kind == "face") {
        int faceSide = 0;
        std::vector<uint8_t> face = readPpmAsBgr(ZELTO_SOURCE_DIR "/tests/data/astronaut_face_256.ppm", &faceSide);
        if (faceSide < side) return {};
        const int offset = (faceSide - side) / 2;
        for (int y = 0; y < side; ++y) {
            const uint8_t *row = face.data() + (size_t(y + offset) * faceSide + offset) * 3;
            std::copy(row, row + side * 3, bgr.begin() + size_t(y) * side * 3);
        }
    } else if (kind == "noise") {
        std::mt19937 random(14);
        for (uint8_t &v : bgr) v = static_cast<uint8_t>(random() >> 24);
    } else {
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const bool white = ((x / 5) + (y / 5)) % 2 != 0;
                for (int c = 0; c < 3; ++c) {
                    uint8_t grey = static_cast<uint8_t>(60 + 50 * c);
                    bgr[(size_t(y) * side + x) * 3 + c] = y > side / 2 && y < side / 2 + 12 ? grey : white ? 255 : 0;
                }
            }
        }
    }
    return bgr;
}

// Both networks give the filter of their formulas: the raw values within a hundredth of a
// level, the bytes after quantisation and the adapter's fetch within one level.
TEST_F(DefaultModelTest, OutputsMatchTheFilterFromItsFormulas) {
    struct Case {
        int index, side, radius;
    };
    for (Case c : {Case{0, 256, 4}, Case{1, 192, 3}}) {
        for (const std::string kind : {"face", "noise", "squares"}) {
            SCOPED_TRACE(std::to_string(c.side) + " " + kind);
            std::vector<uint8_t> bgr = picture(kind, c.side);
            ASSERT_EQ(bgr.size(), size_t(c.side) * c.side * 3);
            std::vector<double> expected = filterBgr(bgr, c.side, c.radius);
            std::vector<float> values = runFloat(mConfig.entries[c.index].modelPath, bgr, c.side);
            std::vector<uint8_t> bytes = retouch(c.index, bgr, c.side);
            ASSERT_EQ(values.size(), bgr.size());
            ASSERT_EQ(bytes.size(), bgr.size());
            double worstValue = 0;
            int worstByte = 0;
            for (size_t i = 0; i < bgr.size(); ++i) {
                worstValue = std::max(worstValue, std::abs(values[i] - expected[i]) * 255);
                int rounded = static_cast<int>(std::floor(expected[i] * 255 + 0.5));
                worstByte = std::max(worstByte, std::abs(bytes[i] - rounded));
            }
            EXPECT_LT(worstValue, 0.01) << "levels";
            EXPECT_LE(worstByte, 1);
            RecordProperty("max_difference_" + std::to_string(c.side) + "_" + kind,
                           std::to_string(worstValue) + " levels, " + std::to_string(worstByte) + " bytes");
        }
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
