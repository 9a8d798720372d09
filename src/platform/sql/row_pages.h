// The rows of a long query, read by a thread of their own and taken in pages as they come, so that the first rows can
// be shown while the engine still reads or sorts the rest:
///
//     const auto pages = db.SelectInBackground("SELECT Name FROM addresses ORDER BY +Name");
//     for (const auto& page : pages->TakeArrived())   // from a timer, until AtEnd()
//         for (const RowSet& row : *page) ...
///
// The thread has a connection of its own: the query sees what was committed when it was started (not what the caller's
// open transaction holds), and may name only the tables of the file itself, not temporary or attached ones. Nothing of
// it is open on the caller's connection, which goes on with its own statements; but while the engine reads, the file
// has a reader. A commit of the caller's connection that has written waits until the thread has read every row, however
// long that takes, since the file cannot change under it; another connection's write waits for it as for any other
// reader, up to its busy timeout. Dropping the last Ref stops the reading at once.
#pragma once

#include "platform/base/ref.h"
#include "platform/sql/row_set.h"

#include <vector>

class RowPages {
public:
    RowPages(const RowPages&) = delete;
    RowPages& operator=(const RowPages&) = delete;
    virtual ~RowPages() = default;

    // The pages that have come since the last call, in order; none while nothing new has come. Never waits. A failure
    // of the query is thrown, as a DatabaseException, once the pages before it have been taken.
    virtual std::vector<Ref<RowSet>> TakeArrived() = 0;
    // Waits for the end, and gives all pages that were not taken yet.
    virtual std::vector<Ref<RowSet>> TakeRest() = 0;
    // Waits for a page that was not taken yet, or for the end, and gives what has come.
    virtual std::vector<Ref<RowSet>> TakeNext() = 0;
    // True once every page has been taken.
    virtual bool AtEnd() const = 0;

    // Pages that were read in full already, for connections that cannot read on another thread.
    static Ref<RowPages> ofRows(Ref<RowSet> rows);

protected:
    RowPages() = default;
};

// Hands `add` each row of the pages after the first `skip` rows, which it counts down as they pass. A query that goes
// on after rows shown already reads from the start and passes over them here: a LIMIT or OFFSET in it would make the
// engine sort through a tree of every row instead of its sorter, which takes it three times as long.
template <class Add>
void forEachRowAfter(qint64& skip, const std::vector<Ref<RowSet>>& pages, const Add& add)
{
    for (const auto& page : pages) {
        for (const RowSet& row : *page) {
            if (skip > 0)
                --skip;
            else
                add(row);
        }
    }
}
