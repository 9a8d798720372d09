// The memory that the process holds in the system's memory, and that its heap holds in use.
#pragma once

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstddef>
#include <fstream>
#include <string>

// The address sanitizer's run time takes the place of the C library's allocator.
#if defined(__SANITIZE_ADDRESS__)
#define KALVORA_SANITIZED_HEAP
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALVORA_SANITIZED_HEAP
#endif
#endif
#ifdef KALVORA_SANITIZED_HEAP
#include <sanitizer/allocator_interface.h>
#endif

namespace support {

// Whether memory that is freed shows as given back in the process's resident memory. The sanitizer's allocator keeps
// what is freed aside for a while, to catch a later use of it, and hands little of it back to the system, so the tests
// of what goes back cannot be measured there.
#ifdef KALVORA_SANITIZED_HEAP
inline constexpr bool kFreedMemoryGoesBack = false;
#else
inline constexpr bool kFreedMemoryGoesBack = true;
#endif
inline constexpr const char* kWhyFreedMemoryStays =
    "the address sanitizer's allocator keeps freed memory aside, so what goes back to the system cannot be measured";

// The process's resident memory, counted exactly, in bytes.
inline size_t residentBytes()
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        if (line.starts_with("Rss:"))
            return std::stoul(line.substr(4)) * 1024;
    ADD_FAILURE() << "no resident memory";
    return 0;
}

// The bytes that the heap has handed out and that have not come back: those of the sanitizer's allocator where it
// takes the place of the C library's, whose own count would not move.
inline size_t heapBytesInUse()
{
#ifdef KALVORA_SANITIZED_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

} // namespace support
