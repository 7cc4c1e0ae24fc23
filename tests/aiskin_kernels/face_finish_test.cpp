// The face finish in bands of rows: whatever order the bands run in and however two threads'
// FaceFinish objects share them, the frame ends as the whole-picture steps leave it (the
// retouched crop and the low-pass face scaled to the face, the weight scaled, the detail
// added back into the face), and nothing outside the face changes; also for faces at the
// frame's edges and a face as large as the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "aiskin/detail_restore.h"
#include "aiskin/face_finish.h"
#include "aiskin_kernels/random_bytes.h"
#include "image/resize.h"
#include "support/guarded_buffer.h"

namespace zelto {
namespace {

using test::GuardedImage;

struct Case {
    int frameW, frameH, left, top, w, h, n;
};

// A W x H view of the frame at (left, top).
Image regionOf(const Image &frame, int left, int top, int w, int h)
{
    Image view = frame;
    view.width = w;
    view.height = h;
    view.data[0] = frame.data[0] + top * frame.stride[0] + left;
    view.data[1] = frame.data[1] + top / 2 * frame.stride[1] + left;
    return view;
}

// A w x h picture with both strides w, the chroma right after the luma.
Image picture(int format, int w, int h, uint8_t *bytes)
{
    Image image{};
    image.format = format;
    image.width = w;
    image.height = h;
    image.stride[0] = image.stride[1] = w;
    image.data[0] = bytes;
    image.data[1] = bytes + w * h;
    return image;
}

// An n x n 4:2:0 picture (or grey plane) of random bytes, the weights kept within 0..166.
struct Crop {
    std::vector<uint8_t> bytes;
    Image image{};
    Crop(int n, int format, std::mt19937 &rng) : bytes(randomBytes(n * n * 3 / 2, rng))
    {
        image = picture(format, n, n, bytes.data());
        if (format == kZEImageFormat_GRAY) {
            for (uint8_t &b : bytes) b = static_cast<uint8_t>(b % 167);
        }
    }
};

// The frame after the whole-picture steps, with face-sized pictures of their own.
std::vector<uint8_t> expectedFrame(const Image &frame, const Case &c, const Crop &before, const Crop &after,
                                   const Crop &weight)
{
    const int lumaBytes = frame.stride[0] * frame.height;
    std::vector<uint8_t> planes(frame.data[0], frame.data[0] + lumaBytes);
    planes.insert(planes.end(), frame.data[1], frame.data[1] + frame.stride[1] * frame.height / 2);
    Image copy = frame;
    copy.data[0] = planes.data();
    copy.data[1] = planes.data() + lumaBytes;
    std::vector<uint8_t> unretouchedBytes = planes, low(c.w * c.h * 3 / 2), faceWeight(c.w * c.h);
    Image unretouchedFrame = copy;
    unretouchedFrame.data[0] = unretouchedBytes.data();
    unretouchedFrame.data[1] = unretouchedBytes.data() + lumaBytes;
    Image lowImage = picture(kZEImageFormat_NV21, c.w, c.h, low.data());
    Image weightImage = picture(kZEImageFormat_GRAY, c.w, c.h, faceWeight.data());
    Image face = regionOf(copy, c.left, c.top, c.w, c.h);
    const Image unretouched = regionOf(unretouchedFrame, c.left, c.top, c.w, c.h);
    resizeYuv420(&before.image, &lowImage);
    resizeGrey(&weight.image, &weightImage, 0, c.h);
    resizeYuv420(&after.image, &face);
    addBackDetail(&unretouched, &face, &lowImage, faceWeight.data());
    return planes;
}

std::vector<uint8_t> framePlanes(const Image &frame)
{
    std::vector<uint8_t> planes(frame.data[0], frame.data[0] + frame.stride[0] * frame.height);
    planes.insert(planes.end(), frame.data[1], frame.data[1] + frame.stride[1] * frame.height / 2);
    return planes;
}

TEST(FaceFinish, BandsInAnyOrderOnTwoFinishesGiveTheWholePictureSteps)
{
    const Case cases[] = {
        {320, 240, 0, 0, 64, 64, 256},            // top left corner, smallest face
        {320, 240, 248, 152, 72, 88, 192},        // bottom right corner, width not a multiple of 16
        {200, 160, 2, 4, 136, 152, 192},
        {640, 480, 40, 32, 600, 440, 256},
        {1920, 1080, 0, 0, 1920, 1080, 256},      // the whole frame
    };
    std::mt19937 rng(5);
    for (const Case &c : cases) {
        // Rows wider than the frame's, so a write past the face's row would show.
        GuardedImage frame(c.frameW, c.frameH, c.frameW + 16, kZEImageFormat_NV21);
        frame.plane0.fillRandom(rng);
        frame.plane1.fillRandom(rng);
        const Crop before(c.n, kZEImageFormat_NV21, rng), after(c.n, kZEImageFormat_NV21, rng);
        const Crop weight(c.n, kZEImageFormat_GRAY, rng);
        const std::vector<uint8_t> expected = expectedFrame(frame.image, c, before, after, weight);

        FaceFinish finishes[2];
        Image face = regionOf(frame.image, c.left, c.top, c.w, c.h);
        for (FaceFinish &finish : finishes) {
            finish.reserve(c.frameW, c.frameH);
            finish.configure({&before.image, &after.image, &weight.image}, &face);
        }
        std::vector<int> firstRows;
        for (int y = 0; y < c.h; y += 32) firstRows.push_back(y);
        std::shuffle(firstRows.begin(), firstRows.end(), rng);
        for (size_t i = 0; i < firstRows.size(); ++i) {
            finishes[i % 2].run(firstRows[i], std::min(firstRows[i] + 32, c.h));
        }
        EXPECT_TRUE(framePlanes(frame.image) == expected) << c.w << " x " << c.h << " at " << c.left << ", " << c.top;
        EXPECT_TRUE(frame.guardsIntact());
    }
}

}  // namespace
}  // namespace zelto
