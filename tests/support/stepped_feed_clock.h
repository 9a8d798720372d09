// Puts a clock of its own under the slices of RowFeed while it lives, so that a slice of a list that fills between
// events ends after as many rows whatever the machine's speed and load: each reading is `step` after the last. The
// clock that was there before, stepped or not, is put back at its end.
#pragma once

#include "platform/sql/row_pages.h"

#include <chrono>

class SteppedFeedClock {
public:
    explicit SteppedFeedClock(std::chrono::milliseconds step) : m_before(RowFeed::now), m_stepBefore(s_step)
    {
        s_step = step;
        RowFeed::now = [] { return s_ticks += s_step; };
    }
    ~SteppedFeedClock()
    {
        s_step = m_stepBefore;
        RowFeed::now = m_before;
    }
    SteppedFeedClock(const SteppedFeedClock&) = delete;
    SteppedFeedClock& operator=(const SteppedFeedClock&) = delete;

private:
    static inline RowFeed::Clock::time_point s_ticks;
    static inline std::chrono::milliseconds s_step{1};

    RowFeed::Clock::time_point (*m_before)();
    std::chrono::milliseconds m_stepBefore;
};

// While it lives, no slice of a RowFeed hands on a row, however early its reader has read them: each reading of the
// clock is a whole slice after the last, so that every slice is over before its first row. The rows wait until the
// list is asked for all of them at once (as by RowCount()), or the hold ends. A test that looks at a list before its
// first row has come holds the fill so, where a fast reader, or a window held up on a loaded machine, could have had
// rows in before the test looks.
class HeldFeed {
public:
    HeldFeed() = default;

private:
    SteppedFeedClock m_clock{std::chrono::duration_cast<std::chrono::milliseconds>(RowFeed::kSlice)};
};
