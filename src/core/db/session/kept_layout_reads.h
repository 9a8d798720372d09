// Answers read from the session's copy of the layout in memory (imDB::imTempTables), kept by a key of the caller's
// while that copy stays as it was read: no other connection reaches it, so a read that its own connection has
// written nothing since (SQLiteDatabase::OwnChangeMark) would answer the same. A list's fill asks the same few at
// every search. Of the window's thread; on another, and where the copy is not open, each is read anew.
#pragma once

#include "core/db/session/session.h"
#include "platform/base/thread.h"
#include "platform/sql/sqlite_database.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace imDB {

template <class Key, class Value>
class KeptLayoutReads {
public:
    Value get(const Key& key, const std::function<Value()>& read)
    {
        if (!isMainThread() || !imTempTables || !imTempTables->IsConnected())
            return read();
        const SQLiteDatabase::OwnChanges mark = imTempTables->OwnChangeMark();
        const auto found = std::ranges::find_if(m_kept, [&](const Kept& each) { return each.key == key; });
        if (found != m_kept.end() && found->mark == mark)
            return found->value;
        Value value = read();
        if (found != m_kept.end())
            *found = {key, mark, value};
        else
            m_kept.push_back({key, mark, value});
        return value;
    }

private:
    struct Kept {
        Key key;
        SQLiteDatabase::OwnChanges mark;
        Value value;
    };
    std::vector<Kept> m_kept;
};

// Answers read from a file that other connections and programs may write, as the personal settings, kept by a key of
// the caller's while nothing has been written to the file since the read, by any connection
// (SQLiteDatabase::WrittenMarkOfTheStep): the engine would read the same rows again. Each change of a list's selection
// asks for the same few. Of the window's thread; on another, and where the file cannot tell, each is read anew. A read
// that throws keeps nothing.
template <class Key, class Value>
class KeptUntilWritten {
public:
    Value get(SQLiteDatabase& file, const Key& key, const std::function<Value()>& read)
    {
        if (!isMainThread() || !file.IsConnected())
            return read();
        // Taken before the read: a commit of another connection during it changes the next mark.
        const auto written = file.WrittenMarkOfTheStep();
        if (!written)
            return read();
        const Mark mark{&file, file.OwnChangeMark().connection, *written};
        const auto found = std::ranges::find_if(m_kept, [&](const Kept& each) { return each.key == key; });
        if (found != m_kept.end() && found->mark == mark)
            return found->value;
        Value value = read();
        if (found != m_kept.end())
            *found = {key, mark, value};
        else if (m_kept.size() < kMostKept)
            m_kept.push_back({key, mark, value});
        return value;
    }

private:
    static constexpr size_t kMostKept = 64;
    struct Mark {
        const SQLiteDatabase* file = nullptr;
        int connection = 0;
        std::pair<qint64, qint64> written;
        bool operator==(const Mark&) const = default;
    };
    struct Kept {
        Key key;
        Mark mark;
        Value value;
    };
    std::vector<Kept> m_kept;
};

} // namespace imDB
