// Helpers for benchmarks. A benchmark is a GoogleTest case, so that it can use the fixtures of tests/support, and ends
// in report(). Most figures are ratios to a base measured in the same run, which makes them comparable across machines.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <utility>

namespace bench {

// The seconds that the fastest of some runs takes.
template <class Work>
double seconds(Work&& work, int runs = 3)
{
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The fastest of some runs of each of two works, which take turns run by run, so that a spell in which the machine runs
// everything slower, which can last seconds, falls on both alike.
template <class First, class Second>
std::pair<double, double> inTurns(First&& first, Second&& second, int runs = 3)
{
    std::pair<double, double> best(std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    for (int run = 0; run < runs; ++run) {
        best.first = std::min(best.first, seconds(first, 1));
        best.second = std::min(best.second, seconds(second, 1));
    }
    return best;
}

// As inTurns, for works that time themselves, so that what each does to prepare its run is left out: each returns its
// seconds.
template <class First, class Second>
std::pair<double, double> fastestInTurns(First&& first, Second&& second, int runs = 3)
{
    std::pair<double, double> best(std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    for (int run = 0; run < runs; ++run) {
        best.first = std::min(best.first, double(first()));
        best.second = std::min(best.second, double(second()));
    }
    return best;
}

inline double statusMegabytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":"))
            return std::stod(line.substr(line.find_first_of("0123456789"))) / 1024;
    return 0;
}

inline double residentMegabytes()
{
    return statusMegabytes("VmRSS");
}

// The largest resident memory since the last resetPeakMemory(), or since the start.
inline double peakResidentMegabytes()
{
    return statusMegabytes("VmHWM");
}

inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Prints the line that tools/bench collects. A value above its limit falls short.
inline void report(const std::string& name, double value, double limit)
{
    std::printf("figure: %s %s %s\n", name.c_str(), QByteArray::number(value, 'f', 2).constData(),
                QByteArray::number(limit).constData());
}

} // namespace bench
