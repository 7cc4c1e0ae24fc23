#include "host_buffer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "support/page_guarded.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZELTO_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELTO_FUZZ_ASAN 1
#endif
#endif

#ifdef ZELTO_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace zelto::fuzz {

#ifdef ZELTO_FUZZ_ASAN
// A heap block with a poisoned lead, so that a read before a buffer is caught too.
struct HostBuffer::Block {
    static constexpr size_t kLead = 64;

    explicit Block(size_t bytes) : capacity(bytes), storage(new uint8_t[kLead + bytes])
    {
        ASAN_POISON_MEMORY_REGION(storage.get(), kLead + capacity);
    }
    ~Block() { ASAN_UNPOISON_MEMORY_REGION(storage.get(), kLead + capacity); }

    uint8_t *lend(size_t size)
    {
        ASAN_UNPOISON_MEMORY_REGION(storage.get() + kLead, size);
        return storage.get() + kLead;
    }
    void giveBack(size_t size) { ASAN_POISON_MEMORY_REGION(storage.get() + kLead, size); }

    size_t capacity;
    std::unique_ptr<uint8_t[]> storage;
};
#else
// Pages followed by an inaccessible one; a buffer takes the last `size` bytes.
struct HostBuffer::Block {
    explicit Block(size_t bytes) : capacity(bytes), pages(bytes) {}

    uint8_t *lend(size_t size) { return pages.data() == nullptr ? nullptr : pages.data() + capacity - size; }
    void giveBack(size_t) {}

    size_t capacity;
    zelto::test::PageGuarded pages;
};
#endif

namespace {

// Blocks not lent out, kept for the whole run.
std::vector<std::unique_ptr<HostBuffer::Block>> &spareBlocks()
{
    static std::vector<std::unique_ptr<HostBuffer::Block>> blocks;
    return blocks;
}

// The smallest spare block that holds `size` bytes, or a new one (sizes rounded up to a power
// of two, so that a few blocks serve every size).
HostBuffer::Block *takeBlock(size_t size)
{
    auto &spare = spareBlocks();
    auto best = spare.end();
    for (auto it = spare.begin(); it != spare.end(); ++it) {
        if ((*it)->capacity >= size && (best == spare.end() || (*it)->capacity < (*best)->capacity)) {
            best = it;
        }
    }
    if (best == spare.end()) {
        size_t capacity = 4096;
        while (capacity < size) capacity *= 2;
        return new HostBuffer::Block(capacity);
    }
    HostBuffer::Block *block = best->release();
    spare.erase(best);
    return block;
}

}  // namespace

HostBuffer::HostBuffer(size_t size) : size_(size), block_(takeBlock(size)), data_(block_->lend(size)) {}

HostBuffer::~HostBuffer()
{
    block_->giveBack(size_);
    spareBlocks().emplace_back(block_);
}

}  // namespace zelto::fuzz
