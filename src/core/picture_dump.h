// Where the modules hand pictures for the debug dump; the handle wires in the frame dumper.
#pragma once

#include <cstdint>

namespace zelto {

class PictureDump {
public:
    virtual ~PictureDump() = default;
    // Writes one picture (formats 2, 9, 17, 18) when dumping is switched on.
    virtual void dump(const char *name, const uint8_t *pixels, int32_t width, int32_t height,
                      int32_t stride, int32_t format) = 0;
};

}  // namespace zelto
