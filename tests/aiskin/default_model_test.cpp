// The default networks of models/default through the adapter and the OpenCV stand-in of
// libhnx: against the smoothing filter computed here from its formulas, on pictures that show
// what it must do (flat colour, step edges, fine noise, thin dark lines) and on a real face.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "aiskin/hnx_adapter.h"
#include "aiskin/model_config.h"
#include "aiskin/soften_mask.h"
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

// The filter the networks stand for, in double precision, on side x side packed BGR bytes. The
// statistics are taken on the 2 x 2 means (h = side / 2); two passes of
//   mean_c = box_r(y_c), var_c = box_r(y_c^2) - mean_c^2, v = the largest var_c,
//   a = v^3 / (v^3 + eps^6), b_c = (1 - a) mean_c, y <- box_s(a) y + box_s(b_c)
// (windows of radius r = 2 and s = 1 whose border pixels are mirrored without repeating the
// edge pixel) are folded into one map A y + B. The boost H = (k - 1) box_s(v1^2 / (v1^2 + t^4))
// from the first pass's v1 (k = 2, t = 10 levels) turns it into the map of
// x + (1 + H (1 - A)^2) (A x + B - x), which is brought to full size by a bilinear x2 with
// half-pixel centres (clamped at the border), applied to the full-resolution input and
// clipped to 0..1.
class SmoothingFilter {
public:
    explicit SmoothingFilter(int side) : mSide(side), mHalf(side / 2) {}

    // clipped (if given) receives the number of values that the clip moved.
    std::vector<double> run(const std::vector<uint8_t> &bgr, int *clipped = nullptr) const {
        constexpr double kEps = 0.05, kBoost = 2.0, kTexture = 10.0 / 255;
        const double eps6 = std::pow(kEps, 6), t4 = std::pow(kTexture, 4);
        const size_t count = size_t(mHalf) * mHalf;
        Planes y = halfMeans(bgr), offset;
        Plane gain(count, 1.0), boost(count);
        for (Plane &p : offset) p.assign(count, 0.0);
        for (int pass = 0; pass < 2; ++pass) {
            Planes mean, b;
            Plane v(count, 0.0), a(count);
            for (int c = 0; c < 3; ++c) {
                Plane sq(count);
                for (size_t i = 0; i < count; ++i) sq[i] = y[c][i] * y[c][i];
                mean[c] = box(y[c], 2);
                sq = box(sq, 2);
                for (size_t i = 0; i < count; ++i) v[i] = std::max(v[i], sq[i] - mean[c][i] * mean[c][i]);
            }
            if (pass == 0) {
                for (size_t i = 0; i < count; ++i) boost[i] = v[i] * v[i] / (v[i] * v[i] + t4);
                boost = box(boost, 1);
            }
            for (size_t i = 0; i < count; ++i) a[i] = std::pow(v[i], 3) / (std::pow(v[i], 3) + eps6);
            for (int c = 0; c < 3; ++c) {
                b[c].resize(count);
                for (size_t i = 0; i < count; ++i) b[c][i] = (1 - a[i]) * mean[c][i];
                b[c] = box(b[c], 1);
            }
            a = box(a, 1);
            for (size_t i = 0; i < count; ++i) {
                gain[i] *= a[i];
                for (int c = 0; c < 3; ++c) {
                    offset[c][i] = a[i] * offset[c][i] + b[c][i];
                    y[c][i] = a[i] * y[c][i] + b[c][i];
                }
            }
        }
        for (size_t i = 0; i < count; ++i) {
            const double u = 1 - gain[i], k = 1 + (kBoost - 1) * boost[i] * u * u;
            gain[i] = 1 - k * u;
            for (int c = 0; c < 3; ++c) offset[c][i] *= k;
        }
        std::vector<double> out(bgr.size());
        for (int row = 0; row < mSide; ++row) {
            for (int col = 0; col < mSide; ++col) {
                const size_t at = (size_t(row) * mSide + col) * 3;
                const double g = upsampled(gain, col, row);
                for (int c = 0; c < 3; ++c) {
                    const double value = g * (bgr[at + c] / 255.0) + upsampled(offset[c], col, row);
                    out[at + c] = std::clamp(value, 0.0, 1.0);
                    if (clipped != nullptr && out[at + c] != value) ++*clipped;
                }
            }
        }
        return out;
    }

private:
    using Plane = std::vector<double>;
    using Planes = std::array<Plane, 3>;

    Planes halfMeans(const std::vector<uint8_t> &bgr) const {
        Planes means;
        for (int c = 0; c < 3; ++c) {
            means[c].resize(size_t(mHalf) * mHalf);
            for (int row = 0; row < mHalf; ++row) {
                for (int col = 0; col < mHalf; ++col) {
                    double sum = 0;
                    for (int d = 0; d < 4; ++d) sum += bgr[(size_t(2 * row + d / 2) * mSide + 2 * col + d % 2) * 3 + c];
                    means[c][size_t(row) * mHalf + col] = sum / (4 * 255.0);
                }
            }
        }
        return means;
    }

    int mirror(int i) const { return i < 0 ? -i : i >= mHalf ? 2 * (mHalf - 1) - i : i; }

    // Rows, then columns: the mean of the window is the mean of its row means.
    Plane box(const Plane &plane, int radius) const {
        const int taps = 2 * radius + 1;
        Plane rows(plane.size()), out(plane.size());
        for (int y = 0; y < mHalf; ++y) {
            for (int x = 0; x < mHalf; ++x) {
                double sum = 0;
                for (int d = -radius; d <= radius; ++d) sum += plane[size_t(y) * mHalf + mirror(x + d)];
                rows[size_t(y) * mHalf + x] = sum / taps;
            }
        }
        for (int y = 0; y < mHalf; ++y) {
            for (int x = 0; x < mHalf; ++x) {
                double sum = 0;
                for (int d = -radius; d <= radius; ++d) sum += rows[size_t(mirror(y + d)) * mHalf + x];
                out[size_t(y) * mHalf + x] = sum / taps;
            }
        }
        return out;
    }

    // The half-resolution plane at full-resolution pixel (col, row): full pixel i sits at
    // (i + 0.5) / 2 - 0.5 on the half grid; outside the grid the border sample counts.
    double upsampled(const Plane &plane, int col, int row) const {
        auto taps = [this](int i, int *first, int *second, double *weight) {
            const double at = (i + 0.5) / 2 - 0.5;
            const int below = static_cast<int>(std::floor(at));
            *weight = at - below;
            *first = std::clamp(below, 0, mHalf - 1);
            *second = std::clamp(below + 1, 0, mHalf - 1);
        };
        int x0, x1, y0, y1;
        double fx, fy;
        taps(col, &x0, &x1, &fx);
        taps(row, &y0, &y1, &fy);
        auto at = [&](int y, int x) { return plane[size_t(y) * mHalf + x]; };
        return (1 - fy) * ((1 - fx) * at(y0, x0) + fx * at(y0, x1)) + fy * ((1 - fx) * at(y1, x0) + fx * at(y1, x1));
    }

    int mSide, mHalf;
};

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

// The two networks and their sides.
struct Network {
    int index, side;
};
constexpr Network kNetworks[] = {{0, 256}, {1, 192}};

// Flat colour has no texture and no edge, so both networks must give it back exactly.
TEST_F(DefaultModelTest, FlatColourPassesUnchanged) {
    for (Network n : kNetworks) {
        std::vector<uint8_t> bgr(size_t(n.side) * n.side * 3);
        for (size_t i = 0; i < bgr.size(); i += 3) {
            bgr[i] = 40;
            bgr[i + 1] = 120;
            bgr[i + 2] = 210;
        }
        std::vector<uint8_t> out = retouch(n.index, bgr, n.side);
        ASSERT_EQ(out.size(), bgr.size());
        int worst = 0;
        for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - bgr[i]));
        EXPECT_EQ(worst, 0) << "network " << n.index;
    }
}

// Test pictures of one side: the sample face (cut to its middle for 192), uniform noise
// (large variance everywhere), bright noise (white with one byte in 8 at 175, a texture near
// white that the boost pushes past 1), and black and white squares of 5 pixels with a grey band (the
// extremes of the input and large edges, where the output must stay in 0..1 without a clip).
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
    } else if (kind == "bright noise") {
        std::mt19937 random(15);
        for (uint8_t &v : bgr) v = random() % 8 == 0 ? 175 : 255;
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

// Both networks give the filter of their formulas. The network computes in single precision:
// its box sums and the variance (a difference of two means) carry errors of about 1e-7, which
// the steepest part of the transfer (da/dv = 0.75 / eps^2 at v = eps^2) turns into about 1e-4
// of a, a thousandth of a level or less in the output; where the boost acts on large
// differences from the smooth value (the bright noise) it grows to a hundredth. The raw values
// must lie within two hundredths of a level, the bytes after quantisation and the adapter's
// fetch within one level, and the values in 0..1 up to the same rounding. On the bright noise
// the filter's clip must act (a network without it misses by 11 to 45 levels there).
TEST_F(DefaultModelTest, OutputsMatchTheFilterFromItsFormulas) {
    for (Network n : kNetworks) {
        const SmoothingFilter filter(n.side);
        for (const std::string kind : {"face", "noise", "bright noise", "squares"}) {
            SCOPED_TRACE(std::to_string(n.side) + " " + kind);
            std::vector<uint8_t> bgr = picture(kind, n.side);
            ASSERT_EQ(bgr.size(), size_t(n.side) * n.side * 3);
            int clipped = 0;
            std::vector<double> expected = filter.run(bgr, &clipped);
            if (kind == "bright noise") {
                EXPECT_GT(clipped, 100);
            }
            std::vector<float> values = runFloat(mConfig.entries[n.index].modelPath, bgr, n.side);
            std::vector<uint8_t> bytes = retouch(n.index, bgr, n.side);
            ASSERT_EQ(values.size(), bgr.size());
            ASSERT_EQ(bytes.size(), bgr.size());
            double worstValue = 0;
            int worstByte = 0;
            for (size_t i = 0; i < bgr.size(); ++i) {
                worstValue = std::max(worstValue, std::abs(values[i] - expected[i]) * 255);
                int rounded = static_cast<int>(std::floor(expected[i] * 255 + 0.5));
                worstByte = std::max(worstByte, std::abs(bytes[i] - rounded));
            }
            EXPECT_LT(worstValue, 0.02) << "levels";
            EXPECT_LE(worstByte, 1);
            const auto [low, high] = std::minmax_element(values.begin(), values.end());
            EXPECT_GE(*low, -1e-6f);
            EXPECT_LE(*high, 1.0f + 1e-6f);
            RecordProperty("max_difference_" + std::to_string(n.side) + "_" + kind,
                           std::to_string(worstValue) + " levels, " + std::to_string(worstByte) + " bytes");
        }
    }
}

// A grey picture of one side, every channel the same.
std::vector<uint8_t> greyPicture(int side, const std::function<int(int x, int y)> &level) {
    std::vector<uint8_t> bgr(size_t(side) * side * 3);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const auto v = static_cast<uint8_t>(level(x, y));
            for (int c = 0; c < 3; ++c) bgr[(size_t(y) * side + x) * 3 + c] = v;
        }
    }
    return bgr;
}

// A step of 160 levels passes within a level and a half, whatever its direction and whether it
// falls on the border of a 2 x 2 block or inside one: the map that carries it is the identity
// wherever the bilinear x2 mixes maps from both sides. (The plain guided filter of radius 4
// misses by 3 to 13 levels on the same steps.)
TEST_F(DefaultModelTest, StrongStepEdgesPass) {
    struct Case {
        const char *name;
        std::function<bool(int x, int y, int n)> bright;
    } cases[] = {
        {"vertical between blocks", [](int x, int, int n) { return x >= n / 2; }},
        {"vertical inside a block", [](int x, int, int n) { return x >= n / 2 + 1; }},
        {"horizontal inside a block", [](int, int y, int) { return y >= 77; }},
        {"diagonal", [](int x, int y, int n) { return x + y >= n; }},
        {"steep", [](int x, int y, int n) { return 2 * x - y >= n / 2; }},
    };
    for (Network n : kNetworks) {
        for (const Case &c : cases) {
            for (bool darkFirst : {true, false}) {
                SCOPED_TRACE(std::to_string(n.side) + " " + c.name + (darkFirst ? " dark to bright" : " bright to dark"));
                std::vector<uint8_t> bgr = greyPicture(n.side, [&](int x, int y) {
                    return c.bright(x, y, n.side) == darkFirst ? 200 : 40;
                });
                std::vector<float> out = runFloat(mConfig.entries[n.index].modelPath, bgr, n.side);
                ASSERT_EQ(out.size(), bgr.size());
                double worst = 0;
                for (size_t i = 0; i < bgr.size(); ++i) worst = std::max(worst, std::abs(out[i] * 255.0 - bgr[i]));
                EXPECT_LT(worst, 1.5) << "levels";
            }
        }
    }
}

// Fine noise far below the texture threshold (grey 128, every byte moved by up to 3 or 10
// levels at random) comes out with at least 10 times less spread (about 16 times, measured),
// while dark lines one pixel wide and 120 levels deep, 8 pixels apart like lashes, keep at least
// 90 % of their depth.
TEST_F(DefaultModelTest, FineNoiseIsSmoothedAndThinDarkLinesStay) {
    auto spread = [](const std::vector<double> &v) {
        double mean = 0, sq = 0;
        for (double x : v) mean += x / v.size();
        for (double x : v) sq += (x - mean) * (x - mean) / v.size();
        return std::sqrt(sq);
    };
    for (Network n : kNetworks) {
        const std::string &path = mConfig.entries[n.index].modelPath;
        for (int amplitude : {3, 10}) {
            SCOPED_TRACE(std::to_string(n.side) + " noise of " + std::to_string(amplitude));
            std::mt19937 random(amplitude);
            std::uniform_int_distribution<int> offset(-amplitude, amplitude);
            std::vector<uint8_t> bgr(size_t(n.side) * n.side * 3);
            for (uint8_t &v : bgr) v = static_cast<uint8_t>(128 + offset(random));
            std::vector<float> out = runFloat(path, bgr, n.side);
            ASSERT_EQ(out.size(), bgr.size());
            const double before = spread(std::vector<double>(bgr.begin(), bgr.end()));
            const double after = spread(std::vector<double>(out.begin(), out.end())) * 255;
            EXPECT_GT(before / after, 10.0) << before << " -> " << after << " levels";
        }
        SCOPED_TRACE(std::to_string(n.side) + " thin lines");
        std::vector<uint8_t> lines = greyPicture(n.side, [](int x, int) { return x % 8 == 3 ? 30 : 150; });
        std::vector<float> out = runFloat(path, lines, n.side);
        ASSERT_EQ(out.size(), lines.size());
        const float *row = out.data() + size_t(n.side / 2) * n.side * 3;
        float darkest = 1, brightest = 0;
        for (int x = 8; x < n.side - 8; ++x) {
            darkest = std::min(darkest, row[x * 3 + 1]);
            brightest = std::max(brightest, row[x * 3 + 1]);
        }
        EXPECT_GT((brightest - darkest) * 255 / 120, 0.9);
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

// The network output mixed into the crop as the blend does it, under the soften-strength
// mask of the crop's luma at one level (the weight map and the face mask are left out: they
// are 255 on the middle of the cheeks).
std::vector<uint8_t> blendUnderSoftenMask(const std::vector<uint8_t> &crop, const std::vector<uint8_t> &net,
                                          int side, int level) {
    std::vector<uint8_t> luma(size_t(side) * side), planes(size_t(kSoftenPlanes) * planeBytes(side));
    std::vector<int32_t> integral(size_t(side + 1) * (side + 1));
    const Luma l = lumaOf(crop, side);
    for (size_t i = 0; i < luma.size(); ++i) luma[i] = static_cast<uint8_t>(std::lround(l.values[i]));
    const uint8_t *weight = buildSoftenMask(luma.data(), side, level, planes.data(), integral.data());
    std::vector<uint8_t> out(crop.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const int w = weight[i / 3];
        out[i] = static_cast<uint8_t>((net[i] * w + crop[i] * (255 - w) + 128) >> 8);
    }
    return out;
}

// A lone dark line one pixel wide on grey 150, as the pipeline mixes the output in (under the
// soften mask at level 100, about 0.5 on the line): the boost takes faint lines further than
// the smooth value, but must never turn one into a bright line, and a deep line must keep most
// of its depth (measured at 256: lines of 20 to 70 levels keep from -1 to 14 levels, 100 keeps
// 93 of them).
TEST_F(DefaultModelTest, LoneDarkLinesFadeUnderTheSoftenMaskWithoutTurningBright) {
    for (Network n : kNetworks) {
        for (int depth : {20, 30, 50, 70, 80, 100}) {
            SCOPED_TRACE(std::to_string(n.side) + " line " + std::to_string(depth) + " levels deep");
            std::vector<uint8_t> line = greyPicture(n.side, [&](int x, int) { return x == n.side / 2 ? 150 - depth : 150; });
            std::vector<uint8_t> net = retouch(n.index, line, n.side);
            ASSERT_EQ(net.size(), line.size());
            std::vector<uint8_t> out = blendUnderSoftenMask(line, net, n.side, 100);
            const uint8_t *row = out.data() + size_t(n.side / 2) * n.side * 3;
            const int centre = row[(n.side / 2) * 3 + 1];
            int surround = 0;
            for (int d = 1; d <= 3; ++d) {
                surround = std::max({surround, int(row[(n.side / 2 - d) * 3 + 1]), int(row[(n.side / 2 + d) * 3 + 1])});
            }
            EXPECT_LE(centre, surround + 1) << "centre " << centre << ", surround up to " << surround;
            if (depth == 100) {
                EXPECT_GT(surround - centre, 80);
            }
        }
    }
}

// On the sample face: skin texture per patch and the strength of the strongest edges kept,
// with the network's output as the pipeline uses it (under the soften mask at levels 60 and
// 100) and alone at full weight, where the boost (made for the soften mask's weight of about
// 0.5 to 0.8 on skin) overshoots the smooth value by up to the same amount: the texture comes
// back inverted, at a fraction of its strength, but must not grow.
TEST_F(DefaultModelTest, SmoothsSkinTextureAndKeepsStrongEdges) {
    int side = 0;
    std::vector<uint8_t> face = readPpmAsBgr(ZELTO_SOURCE_DIR "/tests/data/astronaut_face_256.ppm", &side);
    ASSERT_EQ(side, 256);
    std::vector<uint8_t> net = retouch(0, face, side);
    ASSERT_EQ(net.size(), face.size());
    const Luma in = lumaOf(face, side);

    // Flat skin: both cheeks, the forehead and the lower cheek of the crop.
    const int patches[][2] = {{60, 120}, {150, 112}, {110, 60}, {70, 150}};
    // Strong edges: the 2 % of inner pixels with the largest input gradient.
    std::vector<double> strengths;
    for (int y = 8; y < side - 8; ++y) {
        for (int x = 8; x < side - 8; ++x) strengths.push_back(gradient(in, x, y));
    }
    std::vector<double> sorted = strengths;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() * 98 / 100, sorted.end());
    const double threshold = sorted[sorted.size() * 98 / 100];

    struct Case {
        const char *name;
        int level;  // 0: the network output alone
        double textureAtMost, edgesAtLeast;
    } cases[] = {
        {"soften 60", 60, 0.65, 0.98},
        {"soften 100", 100, 0.62, 0.98},
        {"network alone", 0, 0.65, 0.98},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Luma smooth = lumaOf(c.level == 0 ? net : blendUnderSoftenMask(face, net, side, c.level), side);
        std::string figures;
        double worstRatio = 0;
        for (const auto &p : patches) {
            const double before = texture(in, p[0], p[1], 24), after = texture(smooth, p[0], p[1], 24);
            worstRatio = std::max(worstRatio, after / before);
            figures += " (" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "): " +
                       std::to_string(before) + " -> " + std::to_string(after);
        }
        EXPECT_LT(worstRatio, c.textureAtMost) << "skin texture per patch" << figures;
        double before = 0, after = 0;
        for (int y = 8, i = 0; y < side - 8; ++y) {
            for (int x = 8; x < side - 8; ++x, ++i) {
                if (strengths[i] < threshold) continue;
                before += strengths[i];
                after += gradient(smooth, x, y);
            }
        }
        EXPECT_GT(after / before, c.edgesAtLeast) << "edge strength kept (threshold " << threshold << ")";
        RecordProperty(std::string("texture ") + c.name, figures);
        RecordProperty(std::string("edge_kept ") + c.name, std::to_string(after / before));
    }
}

}  // namespace
}  // namespace zelto
