/*
 * Stores a portrait frame as a raw binary file and reads it back. After a three-number header come
 * the arrays without any lengths, so the reader works out each size from the header and must read
 * in the writer's order. Numbers and rectangles are in the machine's own layout, so both sides
 * need the same one.
 */
#include "frame/frame_file.h"

#include <cstdio>
#include <memory>

namespace zelto::bench {

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE *)>;

template <typename T>
bool write(FILE *f, const std::vector<T> &v)
{
    return std::fwrite(v.data(), sizeof(T), v.size(), f) == v.size();
}

template <typename T>
bool read(FILE *f, size_t count, std::vector<T> *v)
{
    v->resize(count);
    return std::fread(v->data(), sizeof(T), count, f) == count;
}

}  // namespace

// Layout: width, height, faces (int32), luma, chroma, outline, face rectangles.
bool saveFrame(const PortraitFrame &frame, const char *path)
{
    File f(std::fopen(path, "wb"), std::fclose);
    const int32_t header[3] = {frame.width, frame.height, frame.faces};
    return f && std::fwrite(header, sizeof header, 1, f.get()) == 1 && write(f.get(), frame.luma) &&
           write(f.get(), frame.chroma) && write(f.get(), frame.outline) && write(f.get(), frame.rects);
}

bool loadFrame(const char *path, PortraitFrame *frame)
{
    File f(std::fopen(path, "rb"), std::fclose);
    int32_t header[3] = {};
    // The limits are checked before any array is sized from the header, so a damaged one cannot
    // request a huge buffer.
    if (!f || std::fread(header, sizeof header, 1, f.get()) != 1 || header[0] <= 0 || header[1] <= 0 ||
        header[0] > 8192 || header[1] > 8192 || header[2] < 1 || header[2] > 3) {
        return false;
    }
    frame->width = header[0];
    frame->height = header[1];
    frame->faces = header[2];
    const size_t pixels = size_t(frame->width) * frame->height;
    if (!read(f.get(), pixels, &frame->luma) || !read(f.get(), pixels / 2, &frame->chroma) ||
        !read(f.get(), size_t(frame->faces) * kOutlinePoints * 2, &frame->outline) ||
        !read(f.get(), size_t(frame->faces), &frame->rects)) {
        // A short file leaves the frame partly filled; the caller must not use it.
        return false;
    }
    // Not stored, so they get neutral values: no rotation, full confidence.
    frame->rolls.assign(frame->faces, 0);
    frame->poses.assign(size_t(frame->faces) * 3, 0.0f);
    frame->confidences.assign(size_t(frame->faces) * kOutlinePoints, 1.0f);
    return true;
}

}  // namespace zelto::bench
