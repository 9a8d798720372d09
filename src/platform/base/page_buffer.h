// A growable buffer of bytes that, once it is large, lies in pages mapped for it alone, outside the allocator's heap.
// The allocator keeps what a large block leaves in its heap, and gives it back to the system only when the heap is
// trimmed, which holds the heap's lock while it walks every free piece: a million rows of a list freed that way took
// 10 ms of such a trim, for which every allocation of the window's thread waited. Mapped pages go back to the system
// when the buffer is freed, on whatever thread, without that lock; and growing them moves pages, not bytes.
#pragma once

#include <cstddef>

class PageBuffer {
public:
    // Smaller buffers stay with the allocator: mapping costs a call into the system each time.
    static constexpr size_t kMappedFrom = 256 * 1024;

    PageBuffer() = default;
    explicit PageBuffer(size_t size) { resize(size); }
    ~PageBuffer();
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    // Keeps the bytes that both sizes hold; those added are undefined. Throws std::bad_alloc.
    void resize(size_t size);

    char* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool mapped() const { return m_mapped != 0; }

private:
    void release() noexcept;

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0; // the mapping's length in whole pages, 0 while the allocator holds the bytes
};

// Asks the system to back the large pages that lie whole within these bytes, which nothing has written yet, with large
// pages as they are first written: a buffer of megabytes new to the program then takes a fault for each 2 MB, where
// each 4 kB took one of several microseconds on a busy machine. For buffers that the window's thread waits for.
void preferLargePages(void* data, size_t bytes);
// Has the system back the whole pages within these bytes now, as their first writes would, and on this thread: a
// buffer of megabytes that one thread must write first, as a vector that it sets to zeros before the parts fill it,
// then takes its faults in parts on as many threads. It changes no byte. A system without it leaves them to the writes.
void populatePages(void* data, size_t bytes);
// The same for a buffer of megabytes, in parts on the threads of runInParts (platform/base/thread.h), so that its
// faults are taken on as many threads.
void populatePagesInParts(void* data, size_t bytes);
