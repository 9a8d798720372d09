// The memory that the process holds in the system's memory.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace support {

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

} // namespace support
