// What a pass over many whole numbers learns of them on the way, so that whoever puts them in order next need not pass
// over them again for it.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <limits>

struct PositiveBounds {
    qint64 lowest = std::numeric_limits<qint64>::max();
    qint64 highest = 0;
    // How many of the numbers are positive; the others count for nothing else.
    size_t positive = 0;

    void add(qint64 number)
    {
        if (number <= 0)
            return;
        lowest = std::min(lowest, number);
        highest = std::max(highest, number);
        ++positive;
    }
    void add(const PositiveBounds& other)
    {
        lowest = std::min(lowest, other.lowest);
        highest = std::max(highest, other.highest);
        positive += other.positive;
    }
    bool operator==(const PositiveBounds&) const = default;
};
