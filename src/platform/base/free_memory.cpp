#include "platform/base/free_memory.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace freeMemory {
namespace {

// Blocks from this size on are mapped for themselves and go back to the system when freed.
constexpr int kLargestHeapBlock = 32 << 20;
// The free top that a heap keeps for the next large block.
constexpr int kFreeTopKept = 256 << 20;
// What a part of the heap keeps of its top while it hands the rest back.
constexpr int kFreeTopHandedBack = 128 << 10;
// A free of a block of 64 kB or more makes the allocator look at the top of the block's part of the heap.
constexpr size_t kBlockThatTrims = 256 << 10;

// The allocator gives each thread a part of the heap (an arena), which it keeps for the next thread once the thread
// has ended. It shrinks a part's free top only when a large block of that part is freed while the top is larger than
// what every heap keeps, which keepForReuse() sets for the main heap, and a trim of the whole heap left such a top in
// memory: a reader that had sorted a million rows on its own thread left from nothing to 28 MB of it, as its blocks
// and the pages that the window freed after it happened to lie. While a block is freed to hand the top back, the
// bound is lowered.
std::mutex& bound()
{
    static std::mutex mutex;
    return mutex;
}

// The allocator's own bound until keepForReuse().
std::atomic<int> topKept = 128 << 10;

// Frees the block, a block of the heap of at least kBlockThatTrims, so that its part of the heap hands its top back.
void freeHandingTheTopBack(void* block)
{
    const std::lock_guard lock(bound());
    mallopt(M_TRIM_THRESHOLD, kFreeTopHandedBack);
    std::free(block);
    mallopt(M_TRIM_THRESHOLD, topKept);
}

} // namespace

TopsHandedBack::TopsHandedBack()
{
    bound().lock();
    mallopt(M_TRIM_THRESHOLD, kFreeTopHandedBack);
}

TopsHandedBack::~TopsHandedBack()
{
    mallopt(M_TRIM_THRESHOLD, topKept);
    bound().unlock();
}

void keepForReuse()
{
    const std::lock_guard lock(bound());
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, kFreeTopKept);
    topKept = kFreeTopKept;
}

void handBack()
{
    TopOfThisThread().handBack();
}

TopOfThisThread::TopOfThisThread() : m_block(std::malloc(kBlockThatTrims)) {}

TopOfThisThread::~TopOfThisThread()
{
    std::free(m_block);
}

void TopOfThisThread::handBack()
{
    freeHandingTheTopBack(m_block);
    m_block = nullptr;
    malloc_trim(0);
}

} // namespace freeMemory
