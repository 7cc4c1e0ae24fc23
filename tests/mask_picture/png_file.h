// Plain picture files for the picture tests: binary PPM in, PNG out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelto::test {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows of 3 * width bytes
    uint8_t *at(int x, int y) { return &rgb[(size_t(y) * width + x) * 3]; }
};

// Binary PPM (P6, maximum 255); an empty picture when it cannot be read.
RgbPicture readPpm(const std::string &path);
// 8-bit RGB PNG; false when the file cannot be written.
bool writePng(const std::string &path, const RgbPicture &picture);

}  // namespace zelto::test
