// libFuzzer entry over the public functions.
#include <cstddef>
#include <cstdint>

#include "api_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zelto::fuzz::runApiProgram(data, size);
    return 0;
}
