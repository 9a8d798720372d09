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
// has a reader. A commit of the caller's connection that has written lets the thread go of the file while it has handed
// on no row, and the thread then reads the query again once the write is done, so that its rows are those of the file
// as the write left it; once it has handed on a row, the commit waits until it has read every row, however long that
// takes, since the file cannot change under it (a read of records gives way all along, see
// Database::SelectRecordsInBackground); another connection's write waits for it as for any other reader, up to its
// busy timeout. Dropping the last Ref stops the reading at once: the thread lets go of the file on
// its own, and a write or commit of the caller's connection waits for that first.
// The thread reads a few pages ahead of the caller and then waits for it to take them, so that a long query holds
// only a few megabytes of rows in waiting; the file has its reader until the caller has taken all but those pages.
#pragma once

#include "platform/base/exception.h"
#include "platform/base/ref.h"
#include "platform/sql/row_set.h"

#include <QSet>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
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
    // Has `call` called once every page has come, or the read has failed, on whatever thread: a taker that looks for
    // pages now and then may look once more at once. Pages read in full already, and readers that cannot tell, never
    // call it.
    virtual void CallWhenRead(std::function<void()> call) { (void)call; }

    // Pages that were read in full already, for connections that cannot read on another thread.
    static Ref<RowPages> ofRows(Ref<RowSet> rows);
    static Ref<RowPages> ofPages(std::vector<Ref<RowSet>> pages);

protected:
    RowPages() = default;
};

// An order in which a reader hands on the rows of its query once it has read them all, where the engine cannot give
// that order: the caller's own, made on the reader's thread, so that the caller gets the rows sorted, the first page
// as soon as the order is known. It is given each row once, in the order read, and then compares the rows by their
// places in that order, on that thread alone; rows that it finds equal keep the order read.
class RowArrangement {
public:
    virtual ~RowArrangement() = default;
    virtual void add(const RowSet& row) = 0;
    // Negative, 0 or positive.
    virtual int compare(qsizetype first, qsizetype second) const = 0;
};

namespace sql {

// What a reader makes of each page that it reads, on its own thread, before the taker has it (RowSet::Made): what the
// taker would otherwise make of its rows on the taker's thread, as a list's texts. It leaves the page's rows as they
// are, and may be called on several threads at once; nil for nothing.
using PageMade = std::function<std::shared_ptr<void>(RowSet& page)>;

// What `made` makes of the page, for each of its rows in turn; nil where it makes nothing.
std::shared_ptr<const RowsMade> madeOf(const PageMade& made, RowSet& page);

// Puts the rows of pages in an arrangement's order: it takes the pages as they are read, giving the arrangement their
// rows at once, and then hands on the rows in its order, in pages as long as those. The arrangement, with its keys,
// is let go of once the order is known, and each page read once its rows are copied towards their places.
class ArrangedPages {
public:
    explicit ArrangedPages(std::shared_ptr<RowArrangement> arrangement) : m_arrangement(std::move(arrangement)) {}

    void take(Ref<RowSet> page);
    // Each page to `handOn` once it is made, until `handOn` answers false. Answers whether every page was taken.
    bool handOn(const std::function<bool(Ref<RowSet> page)>& handOn);

private:
    std::shared_ptr<RowArrangement> m_arrangement;
    std::vector<Ref<RowSet>> m_pages;
    size_t m_rowCount = 0;
};

// The records whose rows a taker keeps as they are, whatever a read gives for them, as a list keeps the rows of the
// records saved in it while it fills, or takes as they come, as it does those of records saved before their rows had
// come: a reader need not read every row again because one of them changed. The taker adds them on its thread, a
// reader asks on its own.
class KeptRecords {
public:
    void add(qint64 id)
    {
        const std::lock_guard lock(m_mutex);
        m_ids.insert(id);
    }
    bool contains(qint64 id) const
    {
        const std::lock_guard lock(m_mutex);
        return m_ids.contains(id);
    }

private:
    mutable std::mutex m_mutex;
    QSet<qint64> m_ids;
};

// Puts the records of a read in an arrangement's order while the caller alone holds their rows: of each row read it
// keeps the record's id and the row's digest, and gives the arrangement the row, and once the order is known gives
// the ids in that order, a part at a time, for the rows to be read again by their ids. A part's rows, read in any
// order, are then put in the order of its ids, unless one is not the row read first.
class ArrangedIds {
public:
    ArrangedIds(std::shared_ptr<RowArrangement> arrangement, int idColumn)
        : m_arrangement(std::move(arrangement)), m_idColumn(idColumn)
    {}

    void take(RowSet& page);
    // Puts the ids in the arrangement's order, and lets go of the arrangement with its keys.
    void arrange();
    size_t count() const { return m_records.size(); }
    // The ids of the part of `count` records from `first` on, in parentheses and ascending, for a query's IN.
    QString idList(size_t first, size_t count) const;
    // The rows of the part, given in any order by `read`, in the order of its ids, without those of records that are
    // gone, whose places go to `gone` where it is given: the others keep their order. Nil where a record is read
    // twice, is not one of the part's, or its row is not the one read first, unless the taker keeps its row as it is
    // (`kept`): another session has changed the records meanwhile, and where a record now goes, or whether it is
    // still one of the read's, only a read of their order again tells.
    Ref<RowSet> inOrder(size_t first, size_t count, RowSet& read, const KeptRecords* kept = nullptr,
                        std::vector<size_t>* gone = nullptr) const;
    // How many of the first records of this order are, one for one, those whose rows were handed on in the order of
    // `earlier`, from its first place up to `places` less the places of records found gone there (`gone`, ascending):
    // the same records with the same digests, or records whose rows the taker keeps as they are (`kept`). Their rows
    // need not be read again.
    size_t samePlacesAs(const ArrangedIds& earlier, size_t places, std::span<const size_t> gone,
                        const KeptRecords* kept = nullptr) const;

private:
    struct Record {
        qint64 id;
        quint64 digest;
    };
    std::shared_ptr<RowArrangement> m_arrangement;
    int m_idColumn;
    std::vector<Record> m_records;
};

} // namespace sql

// The rows of RowPages, handed on in slices of time: a slice ends once its time is up, so that the rows that came while
// the caller was busy, hundreds of thousands at times, do not hold the window's events all at once, and the next slice
// goes on from the row where the last one stopped. Pages are taken only as the rows before them are handed on. The
// first `skip` rows are passed over: a query that goes on after rows shown already reads from the start, since a LIMIT
// or OFFSET in it would make the engine sort through a tree of every row instead of its sorter, which takes it three
// times as long. A failure of the query is thrown once the rows before it are handed on.
class RowFeed {
public:
    using Clock = std::chrono::steady_clock;
    // Short beside what a turn of the window's events may take, long beside the cost of one turn.
    static constexpr auto kSlice = std::chrono::milliseconds(6);
    // Where the slices read the time. A test may put a clock of its own here while it runs, so that a slice ends
    // after as many rows whatever the machine's speed and load.
    static inline Clock::time_point (*now)() = &Clock::now;

    explicit RowFeed(Ref<RowPages> pages, qint64 skip = 0) : m_pages(std::move(pages)), m_skip(skip) {}

    // For the pages of a read of records that reads the file again after a write (RowSet::ReplacesFrom): `replace`
    // is told the row of the read from which its rows come again, before they are handed on; the rows passed over by
    // `skip` count among those of the read. Without it, such pages are an error.
    void onRowsReplaced(std::function<void(qint64 fromRow)> replace) { m_replace = std::move(replace); }

    // Whether every row has been handed on.
    bool AtEnd() const { return !m_page && m_pages->AtEnd(); }
    void callWhenRead(std::function<void()> call) { m_pages->CallWhenRead(std::move(call)); }

    // Hands `add` every row that is still to come, each page as soon as the reader has it. Where given, `addPage` is
    // offered each page before any of its rows, which it may take whole (as `add` would each row of it, in order):
    // it answers whether it did.
    template <class Add, class AddPage = bool (*)(const RowSet&)>
    void addAll(const Add& add, const AddPage& addPage = &takesNoPage)
    {
        while (!AtEnd()) {
            if (!m_page && !takeFrom(m_pages->TakeNext()))
                continue;
            addUntil(add, addPage, Clock::time_point::max());
        }
    }

    // Hands `add` the rows that have come, until its slice of time is up; answers whether rows are still to come.
    // `addPage` as addAll takes it.
    template <class Add, class AddPage = bool (*)(const RowSet&)>
    bool addSlice(const Add& add, const AddPage& addPage = &takesNoPage)
    {
        const auto end = now() + kSlice;
        while (now() < end && (m_page || takeFrom(m_pages->TakeArrived()))) {
            if (addUntil(add, addPage, end))
                break;
        }
        return !AtEnd();
    }

private:
    static bool takesNoPage(const RowSet&) { return false; }

    // Answers whether a row waits.
    bool takeFrom(std::vector<Ref<RowSet>> pages)
    {
        for (auto& page : pages)
            m_taken.push_back(std::move(page));
        return nextPage();
    }

    bool nextPage()
    {
        m_page = nullptr;
        while (!m_taken.empty() && !m_page) {
            m_page = std::move(m_taken.front());
            m_taken.pop_front();
            if (const qint64 from = m_page->ReplacesFrom(); from >= 0)
                replaceFrom(from);
            m_page->MoveToFirstRow();
            if (m_page->AfterLastRow())
                m_page = nullptr;
        }
        m_atFirstRow = bool(m_page);
        return bool(m_page);
    }

    // Answers whether the time was up before the rows taken were handed on.
    template <class Add, class AddPage>
    bool addUntil(const Add& add, const AddPage& addPage, Clock::time_point end)
    {
        // Reading the clock costs about as much as adding a row of a few cells.
        constexpr int kRowsBetweenClocks = 64;
        int untilClock = kRowsBetweenClocks;
        for (;;) {
            const bool whole = m_atFirstRow && m_skip == 0 && addPage(std::as_const(*m_page));
            m_atFirstRow = false;
            for (RowSet& page = *m_page; !whole && !page.AfterLastRow(); page.MoveToNextRow()) {
                if (m_skip > 0) {
                    --m_skip;
                    continue;
                }
                if (--untilClock == 0) {
                    if (now() >= end)
                        return true;
                    untilClock = kRowsBetweenClocks;
                }
                add(std::as_const(page));
            }
            if (!nextPage())
                return false;
            if (whole && now() >= end)
                return true;
        }
    }

    void replaceFrom(qint64 row)
    {
        if (!m_replace)
            throw DatabaseException("The rows of the list changed while it was read.");
        m_replace(row);
        // The rows from there on are all new.
        m_skip = 0;
    }

    Ref<RowPages> m_pages;
    std::deque<Ref<RowSet>> m_taken;
    Ref<RowSet> m_page;        // the page being handed on, at its current row
    bool m_atFirstRow = false; // none of its rows handed on yet
    qint64 m_skip = 0;
    std::function<void(qint64 fromRow)> m_replace;
};
