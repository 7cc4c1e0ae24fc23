// The records glimra-demo hands the library, the choice of faces, the timing figures and
// the command line.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "face_finder.h"
#include "host_faces.h"
#include "options.h"
#include "timings.h"

namespace glimra_demo::test {
namespace {

// Takes the face by reference but changes only its own copy, so the caller keeps the original. One
// offset for all the points leaves the eye line's angle and the face's size as they were.
Landmarks68 shifted(const Landmarks68 &landmarks, cv::Point2f by)
{
    Landmarks68 moved = landmarks;
    for (cv::Point2f &p : moved) p += by;
    return moved;
}

// Builds a face without a detector: the points go round an ellipse about (200, 150), 60 wide and
// 70 high to each side, and the two eyes are then overwritten. Point 0 lands on (260, 150), and
// point 17, a quarter of the way round, on (200, 220).
Landmarks68 someFace()
{
    Landmarks68 face;
    for (int i = 0; i < kDlibPoints; ++i) {
        const double a = 2 * CV_PI * i / kDlibPoints;
        face[i] = cv::Point2f(static_cast<float>(200 + 60 * std::cos(a)), static_cast<float>(150 + 70 * std::sin(a)));
    }
    // Eyes level, so the roll is 0, then the whole face turned a little.
    for (int i = 36; i <= 41; ++i) face[i] = cv::Point2f(170, 130);
    // All six points of an eye coincide, so its centre is exactly that point. The right eye ends
    // 60 pixels to the right and 10 higher, since y grows downwards, which gives a positive roll
    // of about 9.46 degrees.
    for (int i = 42; i <= 47; ++i) face[i] = cv::Point2f(230, 120);
    return face;
}

TEST(HostFaces, RecordsHoldWhatTheLibraryReads)
{
    const Landmarks68 first = someFace(), second = shifted(first, cv::Point2f(150, 20));
    // A named local that lives to the end of the test, so it still exists whenever the pointers in
    // param are read below.
    HostFaces host = hostFacesFrom({first, second}, 640, 480);
    ProcParam param{};
    host.describe(&param);

    EXPECT_EQ(param.faceInfo.faceNum, 2);
    EXPECT_EQ(param.faceOutline.i32FacesNum, 2);
    EXPECT_EQ(param.faceOutline.i32OutlineNumOneFace, 103);
    // The mask warp refuses an outline without confidences, though it never reads them.
    EXPECT_EQ(param.faceOutline.iConfidenceNumOneFace, 103);
    EXPECT_EQ(param.faceOutline.iPoseNumOneFace, 3);
    const float roll = rollDegrees(first);
    // Pins the roll to a worked value first, because the loop below compares the records with this
    // same variable.
    EXPECT_NEAR(roll, 9.46f, 0.01f);  // atan(10 / 60)
    for (int face = 0; face < 2; ++face) {
        EXPECT_FLOAT_EQ(param.faceOutline.pPoses[3 * face], roll) << "roll first";
        EXPECT_EQ(param.faceOutline.pPoses[3 * face + 1], 0.0f);
        // Whole degrees here, unlike the float pose: 9.46 gives 9 whether it is rounded or
        // truncated, so this check does not settle which.
        EXPECT_EQ(param.faceInfo.pRolls[face], 9);
        for (int i = 0; i < 103; ++i) EXPECT_EQ(param.faceOutline.pConfidences[103 * face + i], 1.0f);
    }
    // Face after face, each point rounded to the nearest pixel.
    const Outline103 secondOutline = outlineFromLandmarks(second);
    // Coordinates lie as x, y pairs, 103 pairs to a face. The second face therefore starts at
    // index 2 * 103 = 206 with its first x, has the matching y at 207, and ends at 411.
    for (int i = 0; i < 103; ++i) {
        EXPECT_EQ(param.faceOutline.ppOutlines[2 * (103 + i)], std::lround(secondOutline[i].x));
        EXPECT_EQ(param.faceOutline.ppOutlines[2 * (103 + i) + 1], std::lround(secondOutline[i].y));
    }
    // Exactly 150 holds because the shift is a whole number of pixels and neither face reaches the
    // picture's edge: the points furthest right are at x = 260 and x = 410, well inside the width
    // of 640. A clipped rectangle would break the equality.
    EXPECT_EQ(param.faceInfo.pFaceRects[1].left, param.faceInfo.pFaceRects[0].left + 150);
}

// Pastes one face at four known sizes into slots of known position, so the order of the results
// can be read from where each found face lies.
TEST(FaceFinder, KeepsTheThreeLargestFacesLargestFirst)
{
    FaceFinder finder;
    std::string error;
    ASSERT_TRUE(finder.load(kDefaultLandmarkModel, &error)) << error;
    const cv::Mat portrait = cv::imread(GLIMRA_DEMO_SAMPLE);
    // imread reports failure by an empty matrix, and cutting the crop out of that would fail less
    // clearly.
    ASSERT_FALSE(portrait.empty());
    const cv::Mat face = portrait(cv::Rect(110, 10, 240, 240));
    // Four copies of the face side by side at falling sizes.
    const double scales[] = {0.75, 1.0, 0.6, 0.9};
    // Rows come before columns here: 260 high and 1000 wide, four slots of 250. The largest copy,
    // 240 x 240, fits a slot with a margin.
    cv::Mat collage(260, 4 * 250, CV_8UC3, cv::Scalar(128, 128, 128));
    for (int i = 0; i < 4; ++i) {
        cv::Mat scaled;
        // An empty size makes resize work from the two factors: the copies come out 180, 240, 144
        // and 216 pixels wide.
        cv::resize(face, scaled, cv::Size(), scales[i], scales[i], cv::INTER_AREA);
        // The target region has the size and type of the scaled copy, so copyTo writes into the
        // collage's own pixels instead of allocating a new matrix.
        scaled.copyTo(collage(cv::Rect(cv::Point(250 * i, 0), scaled.size())));
    }
    // A limit of 10 cannot cut four faces. Without this check, three results below could mean a
    // missed face rather than a dropped one.
    ASSERT_EQ(finder.find(collage, 0, 10).size(), 4u) << "the detector sees all four";
    const std::vector<Landmarks68> found = finder.find(collage, 0, 3);
    ASSERT_EQ(found.size(), 3u);
    // Largest first: the copies at 1.0, 0.9 and 0.75, found in the second, fourth and first slot.
    const int expectedSlot[] = {1, 3, 0};
    // Integer division by the slot width turns an x position into a slot number: 250 to 499 gives
    // 1, 750 to 999 gives 3. Slot 2, the copy at 0.6, must not appear.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<int>(leftEyeCentre(found[i]).x) / 250, expectedSlot[i]) << "face " << i;
    }
}

// Works on bare rectangles, so the rules for order, limit and overlap are checked without a
// picture or a detector.
TEST(ChooseFaces, LargestFirstAtMostThreeEachFaceOnce)
{
    // These four do not touch one another, so only size and the limit decide between them. Their
    // areas are 3600, 6400, 10000 and 14400.
    const cv::Rect small(0, 0, 60, 60), middle(100, 0, 80, 80), large(200, 0, 100, 100), largest(400, 0, 120, 120);
    // Half of its area inside `large`: still a face of its own. More than half: the same face.
    const cv::Rect halfInside(260, 0, 80, 80), mostlyInside(240, 10, 80, 80);
    // In one case the overlapping box comes before `large` and is still the one dropped, so size
    // decides and not the order of input.
    const struct {
        std::vector<cv::Rect> boxes;
        int maxFaces;
        std::vector<cv::Rect> kept;
    } cases[] = {
        {{}, 3, {}},
        {{small, large, middle}, 3, {large, middle, small}},
        {{small, largest, middle, large}, 3, {largest, large, middle}},
        {{small, large}, 1, {large}},
        {{mostlyInside, large}, 3, {large}},
        {{halfInside, large, small}, 3, {large, halfInside, small}},
        {{large, mostlyInside, middle, small}, 3, {large, middle, small}},
    };
    for (const auto &c : cases) EXPECT_EQ(chooseFaces(c.boxes, c.maxFaces), c.kept) << c.boxes.size() << " boxes";
}

TEST(Timings, MedianAndNinetyFifthPercentile)
{
    // An even count takes the mean of the two middle values: 1 to 4 gives (2 + 3) / 2 = 2.5. The
    // 95th percentile is a value that was really added, not one interpolated: for five values 0.95
    // * 5 = 4.75 goes up to the fifth. No values at all give 0.
    const struct {
        std::vector<double> ms;
        double median, p95;
    } cases[] = {
        {{}, 0, 0},
        {{7}, 7, 7},
        {{5, 1, 4, 2, 3}, 3, 5},
        {{4, 1, 3, 2}, 2.5, 4},
        // 20 values: the 19th smallest is the first that 95 % do not exceed.
        {{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 10.5, 19},
    };
    for (const auto &c : cases) {
        // A new object for each case, or the values of earlier cases would count too.
        Timings t;
        for (double v : c.ms) t.add(v);
        EXPECT_DOUBLE_EQ(t.median(), c.median) << c.ms.size() << " values";
        EXPECT_DOUBLE_EQ(t.percentile95(), c.p95) << c.ms.size() << " values";
    }
}

// Takes the arguments by value because it adds to them and hands out writable pointers into them.
// Those strings end with this call, so the options and the error must hold copies of whatever they
// keep.
bool parse(std::vector<std::string> args, Options *options, std::string *error)
{
    // The program name fills argv[0]. It must go in before the pointers are collected, as an
    // insertion moves the strings and would leave earlier pointers dangling.
    args.insert(args.begin(), "glimra-demo");
    std::vector<char *> argv;
    // The loop variable must be a reference: a copy would end with each pass and its pointer with
    // it. No null pointer closes the list, so the count passed on is its only limit.
    for (std::string &a : args) argv.push_back(a.data());
    return parseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(Options, TheFaceShapeLevelsReachTheirFields)
{
    Options o;
    std::string error;
    // Covers both spellings, a value as the next argument and one after an equals sign, and a
    // value with a leading minus, which must not be taken for an option.
    ASSERT_TRUE(parse({"in.png", "--face-slim", "30", "--eye-enlarge=40", "--nose-slim", "50", "--chin", "-20"}, &o,
                      &error))
        << error;
    EXPECT_EQ(o.settings.faceSlim, 30);
    EXPECT_EQ(o.settings.eyeEnlarge, 40);
    EXPECT_EQ(o.settings.noseSlim, 50);
    EXPECT_EQ(o.settings.chin, -20);
    const Options defaults;
    // The bitwise OR is 0 only when all four levels are 0.
    EXPECT_EQ(defaults.settings.faceSlim | defaults.settings.eyeEnlarge | defaults.settings.noseSlim |
                  defaults.settings.chin,
              0);
}

TEST(Options, EverySettingReachesItsField)
{
    Options o;
    std::string error;
    ASSERT_TRUE(parse({"in.png", "out.png", "--soften", "85", "--soften-switch=off", "--despot", "3", "--under-eye", "4", "--color", "40",
                       "--color-switch", "off", "--white=20", "--color-region", "skin", "--white-region", "2",
                       "--bindi", "on", "--skin-mask", "s.png", "--body-mask", "b.png", "--color-lut", "c.bin",
                       "--white-lut", "w.bin", "--temperature-lut", "t.bin", "--log-level", "3", "--models", "/m",
                       "--format", "nv12", "--landmarks", "l.dat", "--upsample", "1", "--repeat", "4", "--frames",
                       "9", "--min-score", "0.25", "--verbose", "--zoom", "--lip-color", "#9c2A6e", "--lip", "70",
                       "--blush-color", "E8707A", "--blush", "40", "--teeth", "90"},
                      &o, &error))
        << error;
    const LibrarySettings &s = o.settings;
    EXPECT_EQ(o.input, "in.png");
    EXPECT_EQ(o.output, "out.png");
    EXPECT_EQ(s.softenLevel, 85);
    EXPECT_FALSE(s.softenSwitch);
    EXPECT_EQ(s.despotLevel, 3);
    EXPECT_EQ(s.underEyeLevel, 4);
    EXPECT_EQ(s.colorLevel, 40);
    EXPECT_FALSE(s.colorSwitch);
    EXPECT_EQ(s.whiteLevel, 20);
    // One region is given by name and the other by number, where 2 stands for all but the skin.
    EXPECT_EQ(s.colorRegion, kZElutFuseRegion_skin);
    EXPECT_EQ(s.whiteRegion, kZElutFuseRegion_exceptskin);
    EXPECT_TRUE(s.bindiProtect);
    EXPECT_EQ(s.skinMaskFile, "s.png");
    EXPECT_EQ(s.bodyMaskFile, "b.png");
    EXPECT_EQ(s.colorLutFile, "c.bin");
    EXPECT_EQ(s.whiteLutFile, "w.bin");
    EXPECT_EQ(s.temperatureLutFile, "t.bin");
    EXPECT_EQ(s.logLevel, 3);
    EXPECT_EQ(s.modelDir, "/m");
    EXPECT_EQ(s.format, kZEImageFormat_NV12);
    EXPECT_EQ(o.landmarkModel, "l.dat");
    EXPECT_EQ(o.upsample, 1);
    EXPECT_EQ(o.repeat, 4);
    EXPECT_EQ(o.maxFrames, 9);
    EXPECT_DOUBLE_EQ(o.minScore, 0.25);
    EXPECT_TRUE(o.verbose);
    EXPECT_TRUE(o.zoom);
    // The colour is accepted with a leading # and in mixed case, and the blush colour below
    // without the #. Red ends up in the highest of the three bytes.
    EXPECT_EQ(s.lipColor, 0x9C2A6E);
    EXPECT_EQ(s.lipLevel, 70);
    EXPECT_EQ(s.blushColor, 0xE8707A);
    EXPECT_EQ(s.blushLevel, 40);
    EXPECT_EQ(s.teethLevel, 90);
}

TEST(Options, DefaultsAreTheBundledModelsAVisibleSoftenAndColoursLeftAlone)
{
    Options o;
    std::string error;
    ASSERT_TRUE(parse({"in.png"}, &o, &error)) << error;
    // Two adjacent string literals are joined here, so the macro has to expand to a quoted string.
    EXPECT_EQ(o.settings.modelDir, ZELTO_SOURCE_DIR "/models/default");
    EXPECT_EQ(o.landmarkModel, "/usr/share/dlib/shape_predictor_68_face_landmarks.dat");
    EXPECT_EQ(o.settings.softenLevel, 70);
    // Colour level 50 and white level 0 leave the colours as they are.
    EXPECT_EQ(o.settings.colorLevel, 50);
    EXPECT_EQ(o.settings.whiteLevel, 0);
    EXPECT_TRUE(o.settings.softenSwitch);
    EXPECT_EQ(o.settings.format, kZEImageFormat_NV21);
    EXPECT_TRUE(o.output.empty());
    // No make-up unless asked for.
    EXPECT_EQ(o.settings.lipLevel, 0);
    EXPECT_EQ(o.settings.blushLevel, 0);
    EXPECT_EQ(o.settings.teethLevel, 0);
}

TEST(Options, BadCommandLinesSayWhatIsWrong)
{
    // Apart from the first row, each starts with a valid input, so the failure comes from what
    // follows it. Several values sit just past a limit: region 5 after 4, repeat 0 before 1, score
    // 11 after 10. An empty value after an equals sign is a bad value, not a missing one.
    const struct {
        std::vector<std::string> args;
        const char *error;
    } cases[] = {
        {{}, "no input picture or video given"},
        {{"in.png", "--soften"}, "--soften needs a value"},
        {{"in.png", "--soften", "lots"}, "bad value 'lots' for --soften: expected a whole number"},
        {{"in.png", "--soften", "12x"}, "bad value '12x' for --soften: expected a whole number"},
        {{"in.png", "--soften", "99999999999"}, "bad value '99999999999' for --soften: expected a whole number"},
        {{"in.png", "--color-region", "face"},
         "bad value 'face' for --color-region: expected fullscale, exceptbody, exceptskin, body, skin or 0 to 4"},
        {{"in.png", "--white-region", "5"},
         "bad value '5' for --white-region: expected fullscale, exceptbody, exceptskin, body, skin or 0 to 4"},
        {{"in.png", "--format", "yuyv"}, "bad value 'yuyv' for --format: expected nv21 or nv12"},
        {{"in.png", "--bindi", "maybe"}, "bad value 'maybe' for --bindi: expected on, off, 1 or 0"},
        {{"in.png", "--upsample", "4"}, "bad value '4' for --upsample: expected a whole number from 0 to 3"},
        {{"in.png", "--repeat", "0"}, "bad value '0' for --repeat: expected a whole number from 1 to 100000"},
        {{"in.png", "--frames", "-1"}, "bad value '-1' for --frames: expected a whole number from 0"},
        {{"in.png", "--min-score", "high"}, "bad value 'high' for --min-score: expected a number from -10 to 10"},
        {{"in.png", "--min-score", "11"}, "bad value '11' for --min-score: expected a number from -10 to 10"},
        {{"in.png", "--models="}, "bad value '' for --models: expected a path"},
        {{"in.png", "--lip-color", "B4283"}, "bad value 'B4283' for --lip-color: expected a colour RRGGBB in hexadecimal"},
        {{"in.png", "--blush-color", "+B4283"},
         "bad value '+B4283' for --blush-color: expected a colour RRGGBB in hexadecimal"},
        {{"in.png", "--sharpen", "3"}, "unknown option --sharpen"},
        {{"a.png", "b.png", "c.png"}, "more than one output given"},
    };
    for (const auto &c : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(parse(c.args, &o, &error)) << c.error;
        // Compares the whole text, so changing a message's wording or a range it names means
        // changing this table too.
        EXPECT_EQ(error, c.error);
    }
}

TEST(Options, FuseRegionsByNameOrNumber)
{
    EXPECT_EQ(fuseRegionFromText("fullscale"), 0);
    EXPECT_EQ(fuseRegionFromText("exceptbody"), 1);
    EXPECT_EQ(fuseRegionFromText("exceptskin"), 2);
    EXPECT_EQ(fuseRegionFromText("body"), 3);
    EXPECT_EQ(fuseRegionFromText("skin"), 4);
    EXPECT_EQ(fuseRegionFromText("3"), 3);
    // -1 is the answer for text that names no region, so the number -1 cannot be told from an
    // unknown name. Names must match in case as well.
    EXPECT_EQ(fuseRegionFromText("-1"), -1);
    EXPECT_EQ(fuseRegionFromText("Skin"), -1);
}

}  // namespace
}  // namespace glimra_demo::test
