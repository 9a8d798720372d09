// The readers of queries in background that were stopped before their end and wind down on their own threads. Each
// is joined once its shelf says it is done, whenever another is added or asked about, or all of them when asked, and
// at the latest with every reader's thread at the program's exit.
// `Shelf` has a `mutex` that guards its `done`.
// And the taking of the pages that a reader has put on its shelf, and of every page for one that waits while it is
// ahead, the handing on of the rows that a reader has put in order, and the letting go of the rows at its end.
#pragma once

#include "platform/sql/reader_threads.h"
#include "platform/sql/row_pages.h"

#include <malloc.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace sql {

// Takes the pages as they come until the reader is done, under `lock` of `shelf.mutex`; `take(lock)` gives the last
// of them, or the reader's failure where there are none. A reader that failed after some pages throws its failure
// too: the pages taken before it are only a part of the rows, which the caller would take for all of them.
template <class Shelf, class Take>
auto takeAsTheyCome(Shelf& shelf, std::unique_lock<std::mutex>& lock, Take take) -> decltype(take(lock))
{
    decltype(take(lock)) pages;
    for (;;) {
        shelf.changed.wait(lock, [&shelf] { return shelf.done || !shelf.pages.empty(); });
        if (shelf.done && shelf.failure) {
            shelf.pages.clear();
            std::rethrow_exception(std::exchange(shelf.failure, nullptr));
        }
        if (shelf.done && pages.empty())
            return take(lock);
        std::move(shelf.pages.begin(), shelf.pages.end(), std::back_inserter(pages));
        shelf.pages.clear();
        shelf.changed.notify_all();
        if (shelf.done)
            return pages;
    }
}

// The pages on `shelf`, taken under `lock` of `shelf.mutex`; where there are none, the reader's failure is thrown.
template <class Shelf>
std::vector<Ref<RowSet>> takeShelved(Shelf& shelf, std::unique_lock<std::mutex>&)
{
    std::vector<Ref<RowSet>> pages(std::make_move_iterator(shelf.pages.begin()),
                                   std::make_move_iterator(shelf.pages.end()));
    shelf.pages.clear();
    shelf.changed.notify_all();
    if (pages.empty() && shelf.failure)
        std::rethrow_exception(std::exchange(shelf.failure, nullptr));
    return pages;
}

// Once the reader of `shelf` has ended: lets go of the pages that were not taken, and where the taker let go of at
// least `worthHandingBack` rows in all, `rowsHandedOn` those taken, hands back the reader's part of the heap, where
// they were allocated and went back to when they were freed on the taker's thread. The few rows of a short read are
// not worth the walk through the whole heap, which takes milliseconds beside a long list.
template <class Shelf>
void letGoOfTheRows(Shelf& shelf, qint64 rowsHandedOn, qint64 worthHandingBack)
{
    for (const Ref<RowSet>& page : shelf.pages)
        rowsHandedOn += page->RowCount();
    shelf.pages.clear();
    if (rowsHandedOn >= worthHandingBack && shelf.readersTop)
        shelf.readersTop->handBack();
}

// The pages of `arranged` onto `shelf`, until it is stopped, while `hasRoom()` says so under the lock of `shelf.mutex`;
// `pagesAhead` is about as many as it holds. Given `replacesFrom`, the first page, an empty one if none, gives the rows
// from there on again (RowSet::ReplacesFrom). The taker's thread lets go of the pages that it has added: they go back
// to this thread's part of the heap, which hands them back to the system now and then, where they would otherwise be
// held beside the rows the taker has made of them until the last is taken.
template <class Shelf, class HasRoom>
void handOnArranged(Shelf& shelf, ArrangedPages& arranged, size_t pagesAhead, HasRoom hasRoom, qint64 replacesFrom = -1)
{
    size_t handedOn = 0;
    const bool whole = arranged.handOn([&](Ref<RowSet> page) {
        {
            std::unique_lock lock(shelf.mutex);
            shelf.changed.wait(lock, [&] { return hasRoom() || shelf.stopped; });
            if (handedOn == 0 && replacesFrom >= 0)
                page->setReplacesFrom(replacesFrom);
            shelf.pages.push_back(std::move(page));
            shelf.changed.notify_all();
            if (shelf.stopped)
                return false;
        }
        if (++handedOn % pagesAhead == 0)
            malloc_trim(0);
        return true;
    });
    if (whole && handedOn == 0 && replacesFrom >= 0) {
        auto none = makeRef<RowSet>();
        none->setReplacesFrom(replacesFrom);
        const std::lock_guard lock(shelf.mutex);
        shelf.pages.push_back(std::move(none));
        shelf.changed.notify_all();
    }
}

template <class Shelf>
class StoppedReaders {
public:
    // Never destroyed: a reader may be stopped as late as the program's exit, which ends every reader's thread
    // (reader_threads.h).
    static StoppedReaders& all()
    {
        static auto* const readers = new StoppedReaders;
        return *readers;
    }

    StoppedReaders(const StoppedReaders&) = delete;
    StoppedReaders& operator=(const StoppedReaders&) = delete;

    void add(ReaderThread thread, std::shared_ptr<Shelf> shelf)
    {
        std::vector<Reader> ended;
        {
            const std::lock_guard lock(m_mutex);
            ended = takeEnded();
            m_readers.push_back({std::move(thread), std::move(shelf)});
        }
        join(ended);
    }

    bool any()
    {
        std::vector<Reader> ended;
        bool any = false;
        {
            const std::lock_guard lock(m_mutex);
            ended = takeEnded();
            any = !m_readers.empty();
        }
        join(ended);
        return any;
    }

    void awaitAll()
    {
        std::vector<Reader> readers;
        {
            const std::lock_guard lock(m_mutex);
            readers.swap(m_readers);
        }
        join(readers);
    }

private:
    StoppedReaders() = default;

    struct Reader {
        ReaderThread thread;
        std::shared_ptr<Shelf> shelf;
    };

    std::vector<Reader> takeEnded()
    {
        std::vector<Reader> ended;
        std::erase_if(m_readers, [&](Reader& reader) {
            const std::lock_guard lock(reader.shelf->mutex);
            if (!reader.shelf->done)
                return false;
            ended.push_back(std::move(reader));
            return true;
        });
        return ended;
    }

    static void join(std::vector<Reader>& readers)
    {
        for (Reader& reader : readers)
            reader.thread.join();
    }

    std::mutex m_mutex;
    std::vector<Reader> m_readers;
};

} // namespace sql
