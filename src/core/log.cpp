#include "core/log.h"

#include <atomic>

namespace zelto {
namespace {
// Written by every Init of every handle, read before every gated message on any thread;
// no ordering with other data is needed, so relaxed operations suffice.
std::atomic<int32_t> gLogLevel{0};
}  // namespace

void setLogLevel(int32_t level) { gLogLevel.store(level, std::memory_order_relaxed); }
int32_t getLogLevel() { return gLogLevel.load(std::memory_order_relaxed); }

}  // namespace zelto
