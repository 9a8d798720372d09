// What a reader of a file that gives way to a write has handed on, for when it reads again after the write.
#pragma once

#include "platform/base/ref.h"
#include "platform/sql/row_set.h"

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace sql {
namespace fileReads {

// The rows that a reader which gives way has handed on, as a digest of each in their order, so that when it reads again
// after a write it passes over those that the file still holds in their places, and hands on the rest as a fresh read
// would: from the first row that the write changed, removed or put before it on, the rows it reads take the places of
// those it handed on (RowSet::ReplacesFrom). Where no other connection has committed since the rows handed on were last
// all read or compared, the file is as it was for them and they are passed over by their number.
class HandedOn {
public:
    // What a page comes to, kept apart until the page is handed on, since a reader may give way before it is.
    struct Passed {
        Ref<RowSet> page; // nil where every row was passed over
        size_t matched = 0;
        std::optional<size_t> replacesFrom;
        std::vector<quint64> digests; // of the rows of `page`
    };

    Passed passOver(Ref<RowSet> page) const
    {
        Passed passed;
        size_t row = 0;
        const auto rows = size_t(page->RowCount());
        for (page->MoveToFirstRow(); !page->AfterLastRow() && m_read + row < m_toPassOver; page->MoveToNextRow()) {
            if (!m_sameFile && page->RowDigest() != m_digests[m_read + row]) {
                passed.replacesFrom = m_read + row;
                break;
            }
            ++row;
        }
        passed.matched = row;
        if (row == rows)
            return passed;
        if (row == 0) {
            passed.page = std::move(page);
        } else {
            passed.page = makeRef<RowSet>(page->ColumnNames());
            for (; !page->AfterLastRow(); page->MoveToNextRow())
                passed.page->appendRowOf(*page);
        }
        passed.digests.reserve(rows - row);
        for (RowSet& each : *passed.page)
            passed.digests.push_back(each.RowDigest());
        passed.page->MoveToFirstRow();
        if (passed.replacesFrom)
            passed.page->setReplacesFrom(qint64(*passed.replacesFrom));
        return passed;
    }

    // Once the page is handed on.
    void note(Passed& passed)
    {
        m_read += passed.matched;
        if (passed.replacesFrom) {
            m_digests.resize(*passed.replacesFrom);
            m_toPassOver = m_read = *passed.replacesFrom;
        }
        m_digests.insert(m_digests.end(), passed.digests.begin(), passed.digests.end());
        m_read += passed.digests.size();
        noteCompared();
    }

    // Once the read has ended: where it gave fewer rows than were handed on, those after its last are gone, which an
    // empty page says; else nil.
    Ref<RowSet> end(const QStringList& columns) const
    {
        if (m_read >= m_toPassOver)
            return {};
        auto gone = makeRef<RowSet>(columns);
        gone->setReplacesFrom(qint64(m_read));
        return gone;
    }
    void ended()
    {
        if (m_read < m_toPassOver)
            m_digests.resize(m_toPassOver = m_read);
        noteCompared();
    }

    // The ids of a query of ids, without those of the rows that are passed over by their number.
    std::vector<qint64> without(std::vector<qint64> ids)
    {
        if (!m_sameFile || m_toPassOver == 0)
            return ids;
        ids.erase(ids.begin(), ids.begin() + qsizetype(std::min(m_toPassOver, ids.size())));
        m_read = m_toPassOver;
        noteCompared();
        return ids;
    }

    // As the reader takes its view of the file, first or again after it gave way, given the file's version then
    // (PRAGMA data_version). A reader that gives way again before it has compared every row handed on with the file
    // compares them at its next view too, even where no other connection has committed meanwhile: those it has not
    // reached yet are still those of an earlier version.
    void began(qint64 version)
    {
        m_toPassOver = m_digests.size();
        m_read = 0;
        m_sameFile = m_version == version;
        m_viewVersion = version;
        if (!m_sameFile)
            m_version.reset();
        noteCompared();
    }

private:
    // In pieces, which a read of a million rows adds to without moving what they hold: one buffer, grown by doubling,
    // held the old buffer beside the new while it moved, and left those it outgrew to the reader's part of the heap,
    // which at a million rows held 13 MB for the 8 of the digests as the list took its last rows.
    std::deque<quint64> m_digests;
    // Rows read since the reader last began, and how many of them are compared with those handed on before.
    size_t m_read = 0;
    size_t m_toPassOver = 0;
    bool m_sameFile = true;
    // The version of the file that every row handed on is of, once they have all been read or compared in a view.
    std::optional<qint64> m_version;
    qint64 m_viewVersion = 0;

    void noteCompared()
    {
        if (m_read >= m_toPassOver)
            m_version = m_viewVersion;
    }
};

} // namespace fileReads
} // namespace sql
