// Puts a clock of its own under the slices of RowFeed while it lives, so that a slice of a list that fills between
// events ends after as many rows whatever the machine's speed and load: each reading is `step` after the last.
#pragma once

#include "platform/sql/row_pages.h"

#include <chrono>

class SteppedFeedClock {
public:
    explicit SteppedFeedClock(std::chrono::milliseconds step)
    {
        s_step = step;
        RowFeed::now = [] { return s_ticks += s_step; };
    }
    ~SteppedFeedClock() { RowFeed::now = &RowFeed::Clock::now; }
    SteppedFeedClock(const SteppedFeedClock&) = delete;
    SteppedFeedClock& operator=(const SteppedFeedClock&) = delete;

private:
    static inline RowFeed::Clock::time_point s_ticks;
    static inline std::chrono::milliseconds s_step{1};
};
