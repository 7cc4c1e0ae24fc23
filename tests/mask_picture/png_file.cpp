/*
 * Reads a binary PPM into packed RGB rows, and encodes such rows as a PNG built whole in memory
 * before it is written. The rows are deflated together with zlib and wrapped in chunks of length,
 * type, data and CRC.
 */
#include "png_file.h"

#include <zlib.h>

#include <fstream>

namespace zelto::test {
namespace {

void put32(std::vector<uint8_t> &out, uint32_t v)
{
    // Most significant byte first, as PNG wants: 512 goes out as 0, 0, 2, 0.
    for (int s = 24; s >= 0; s -= 8) {
        out.push_back(uint8_t(v >> s));
    }
}

void chunk(std::vector<uint8_t> &out, const char type[4], const std::vector<uint8_t> &data)
{
    put32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, so start is taken after the length.
    put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

}  // namespace

RgbPicture readPpm(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    RgbPicture p;
    int maxValue = 0;
    in >> magic >> p.width >> p.height >> maxValue;
    // Drops the one whitespace byte after 255; left in, it would shift the colours by a byte.
    in.get();
    if (!in || magic != "P6" || maxValue != 255 || p.width <= 0 || p.height <= 0) {
        return {};
    }
    p.rgb.resize(size_t(p.width) * p.height * 3);
    in.read(reinterpret_cast<char *>(p.rgb.data()), std::streamsize(p.rgb.size()));
    // Too few pixel bytes fail the read and give an empty picture.
    return in ? p : RgbPicture{};
}

bool writePng(const std::string &path, const RgbPicture &picture)
{
    std::vector<uint8_t> rows;
    for (int y = 0; y < picture.height; ++y) {
        rows.push_back(0);  // no filter
        const auto *row = &picture.rgb[size_t(y) * picture.width * 3];
        rows.insert(rows.end(), row, row + picture.width * 3);
    }
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, rows.data(), uLong(rows.size())) != Z_OK) {
        return false;
    }
    // packedSize was the worst case and now holds the bytes used; the unused tail must stay out of
    // IDAT.
    packed.resize(packedSize);
    std::vector<uint8_t> header;
    put32(header, uint32_t(picture.width));
    put32(header, uint32_t(picture.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
    return bool(out);
}

}  // namespace zelto::test
