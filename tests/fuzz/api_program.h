// Decodes a fuzz input into a sequence of calls of the public functions: Create, Init,
// SetParam, Process, Uninit and Destroy. Every pointer handed to the library points into a
// buffer of this harness, sized as the record claims, so any fault found is the library's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelto::fuzz {

// Runs one input; the handles it made are uninitialised and destroyed before it returns.
void runApiProgram(const uint8_t *data, size_t size);

}  // namespace zelto::fuzz
