// Four handles on four threads, 300 frames each, parameters changed between frames and host
// masks set from a second thread of each host; run under ThreadSanitizer in the tsan build.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "api/beauty_handle.h"
#include "host_frames.h"
#include "support/api_fixture.h"
#include "support/guarded_buffer.h"

using namespace zelto::test;

namespace {

constexpr int kHandles = 4;
constexpr int kFrames = 300;
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

// One host stream: a frame thread and a mask thread that take turns on the handle, as a host
// must (its functions take no lock); the library's worker runs beside both.
class Stream {
public:
    explicit Stream(int index) : index_(index), rng_(static_cast<unsigned>(index)) {}

    // Creates and initialises the handle under the lock, then opens the way for runMasks through
    // ready_ and ends its loop through done_. Guard results and the return code of Init are kept
    // in fields, which the test reads after the join.
    void runFrames()
    {
        {
            std::lock_guard<std::mutex> lock(turn_);
            handle_ = zeltoGlimraCreate();
            const InitParam init = makeInitParam(0, kWidth, kHeight, kWidth, kZEImageFormat_NV21, defaultModelDir());
            initResult_ = zeltoGlimraInit(handle_, &init);
        }
        // Set even when Init failed, since runMasks would otherwise yield forever. Storing it
        // after handle_ also makes the pointer visible to the mask thread.
        ready_ = true;
        GuardedImage src(kWidth, kHeight, kWidth, kZEImageFormat_NV21);
        GuardedImage dst(kWidth, kHeight, kWidth, kZEImageFormat_NV21);
        for (int frame = 0; frame < kFrames; ++frame) {
            // One to three faces, shifted by the stream: frame 0 of stream 2 gives 1 + 2 % 3 = 3.
            HostFaces faces(kWidth, kHeight, 1 + (frame + index_) % 3);
            src.plane0.fillRandom(rng_);
            src.plane1.fillRandom(rng_);
            ProcParam param{};
            faces.fill(param);
            param.srcImage = &src.image;
            // Odd frames are processed in place, even ones into a separate image.
            param.dstImage = (frame % 2) ? &src.image : &dst.image;
            // The images are filled before the lock is taken, which leaves the mask thread time
            // for its turn. From here the lock is held to the end of the frame, so no mask comes
            // between these parameters and their Process call.
            std::lock_guard<std::mutex> lock(turn_);
            // Stays within 0 to 100: frame 20 of stream 1 gives (140 + 13) % 101 = 52.
            setValue(handle_, 0x102, (frame * 7 + index_ * 13) % 101);
            setValue(handle_, 0x201, frame % 3 != 0);
            setValue(handle_, 0x202, frame % 100);
            setValue(handle_, 0x203, (frame * 3) % 100);
            // Alternates between keys 0x208 and 0x209, with values 0 to 4.
            setValue(handle_, 0x208 + frame % 2, frame % 5);
            failures_ += zeltoGlimraProcess(handle_, &param) != 0;
        }
        guardsIntact_ = src.guardsIntact() && dst.guardsIntact();
        done_ = true;
    }

    void runMasks()
    {
        while (!ready_) std::this_thread::yield();
        for (int i = 0; !done_; ++i) {
            // Sizes vary independently of the frame size: i = 7 gives 39 x 25 with a stride of 42,
            // so padded rows occur too.
            const int32_t width = 4 + (i * 5) % 60;
            const int32_t height = 4 + (i * 3) % 44;
            auto mask = std::make_unique<GuardedImage>(width, height, width + i % 4, kZEImageFormat_GRAY);
            mask->plane0.fillRandom(rng2_);
            ParamData data{};
            data.mask = mask->image;
            {
                std::lock_guard<std::mutex> lock(turn_);
                // The last frame may have finished while this thread waited for the lock; the new
                // mask is then dropped before the handle has seen it.
                if (done_) break;
                failures_ += zeltoGlimraSetParam(handle_, i % 2 ? 0x801 : 0x802, &data) != 0;
            }
            masks_.push_back(std::move(mask));  // the store may read it on the worker later
            // Sleeps without the lock, so the frame thread can take its turn.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    // Uninit and Destroy; the masks' pixels may be freed once the worker is gone.
    void finish()
    {
        zeltoGlimraUninit(handle_);
        // Has to be read before Destroy, while the handle still exists.
        frameCount_ = handle_->frameCount;
        zeltoGlimraDestroy(handle_);
        for (const auto &mask : masks_) maskGuardsIntact_ = maskGuardsIntact_ && mask->guardsIntact();
        masks_.clear();
    }

    int index_;
    BeautyHandle *handle_ = nullptr;
    int32_t initResult_ = -1;
    int32_t frameCount_ = 0;
    std::atomic<int> failures_{0};
    bool guardsIntact_ = false;
    bool maskGuardsIntact_ = true;
    size_t masksSet() const { return masks_.size(); }

private:
    std::mutex turn_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> done_{false};
    std::mt19937 rng_;
    // A generator of its own, because both threads fill their images outside the lock and must not
    // share generator state.
    std::mt19937 rng2_{99};
    // Holds pointers so that growth of the vector leaves each image where it is.
    std::vector<std::unique_ptr<GuardedImage>> masks_;
};

TEST(Threads, FourHandlesOnFourThreadsWithMasksFromAnotherThread)
{
    const int before = baselineThreadCount();
    std::vector<std::unique_ptr<Stream>> streams;
    for (int i = 0; i < kHandles; ++i) streams.push_back(std::make_unique<Stream>(i));
    std::vector<std::thread> threads;
    for (auto &stream : streams) {
        // The captured reference names an element of streams, which stays unchanged until the
        // threads are joined.
        threads.emplace_back([&stream] { stream->runFrames(); });
        threads.emplace_back([&stream] { stream->runMasks(); });
    }
    // The plain fields of a stream may be read only after this join.
    for (std::thread &thread : threads) thread.join();
    size_t masks = 0;
    for (auto &stream : streams) {
        // Taken before finish, which empties the list.
        masks += stream->masksSet();
        stream->finish();
        EXPECT_EQ(stream->initResult_, 0) << "stream " << stream->index_;
        EXPECT_EQ(stream->failures_.load(), 0) << "stream " << stream->index_;
        EXPECT_EQ(stream->frameCount_, kFrames) << "stream " << stream->index_;
        EXPECT_TRUE(stream->guardsIntact_) << "stream " << stream->index_;
        EXPECT_TRUE(stream->maskGuardsIntact_) << "stream " << stream->index_;
    }
    // Fails if no mask thread ever got a turn, since the run would then have tested frames alone.
    EXPECT_GT(masks, 0u);
    EXPECT_EQ(threadCountSettledAt(before), before);
}

}  // namespace
