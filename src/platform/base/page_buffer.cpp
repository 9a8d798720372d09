/*
 * Keeps a buffer's bytes either in a heap block or in an anonymous mapping, and m_mapped tells
 * which, so that release() frees them the right way. A buffer moves from heap to mapping when it
 * grows large, and returns to the heap only after being emptied. The free functions below advise
 * the system on backing any such memory with pages.
 */
#include "platform/base/page_buffer.h"

#include "platform/base/thread.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Backing pages in parts is worth it from a few megabytes on.
constexpr size_t kPartBytes = 1 << 20;
constexpr size_t kMostParts = 8;

size_t wholePages(size_t size)
{
    // Rounds up: with pages of 4096 bytes, 5000 becomes 8192.
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

char* mapPages(size_t length)
{
    void* pages = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<char*>(pages);
}

} // namespace

PageBuffer::~PageBuffer()
{
    release();
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0))
{}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

void PageBuffer::resize(size_t size)
{
    if (size == 0) {
        release();
        return;
    }
    if (size < kMappedFrom && !m_mapped) {
        // With no block yet, realloc allocates one. When it fails the old block stays valid, and
        // the members still describe it.
        void* bytes = std::realloc(m_data, size);
        if (!bytes)
            throw std::bad_alloc();
        m_data = static_cast<char*>(bytes);
    } else if (!m_mapped) {
        const size_t length = wholePages(size);
        // Mapped before the old block is touched, so that a throw leaves the buffer as it was.
        char* pages = mapPages(length);
        if (m_data)
            std::memcpy(pages, m_data, std::min(m_size, size));
        std::free(m_data);
        m_data = pages;
        // Holds the rounded length, not the size asked for: a later resize within the same pages
        // changes only m_size.
        m_mapped = length;
    } else if (const size_t length = wholePages(size); length != m_mapped) {
        // A mapping that shrinks stays mapped: it was large once and may grow again.
        void* pages = mremap(m_data, m_mapped, length, MREMAP_MAYMOVE);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<char*>(pages);
        m_mapped = length;
    }
    m_size = size;
}

void PageBuffer::release() noexcept
{
    if (m_mapped)
        munmap(m_data, m_mapped);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}

void preferLargePages(void* data, size_t bytes)
{
    constexpr size_t kLargePage = 2 * 1024 * 1024;
    // Rounds the start up and the end down, so that no byte outside the buffer is affected: 4 MB
    // starting at address 1 MB leave the one large page from 2 to 4 MB.
    const auto begin = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) / kLargePage * kLargePage;
    const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) / kLargePage * kLargePage;
    // A system without them goes on with small pages.
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void populatePages(void* data, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    static const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) / page * page;
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
}

void populatePagesInParts(void* data, size_t bytes)
{
    const size_t parts = partsFor(bytes, kPartBytes, kMostParts);
    // Rounded up so that the parts cover all bytes: 10 bytes in 4 parts make 3, 3, 3 and 1. The
    // std::min calls below keep the last parts within the buffer, even where nothing is left for
    // them.
    const size_t bytesOfPart = (bytes + parts - 1) / parts;
    runInParts(parts, [&](size_t part) {
        const size_t first = std::min(part * bytesOfPart, bytes);
        populatePages(static_cast<char*>(data) + first, std::min(bytesOfPart, bytes - first));
    });
}
