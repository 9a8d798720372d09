// Another program's write to the session's file, which holds the file's write lock until it is let go of, or its read,
// a transaction left open after a query, which keeps every commit from the file until then. It runs in this process,
// whose locks the program's work behind the window takes for its own and waits for, as they are bound to end; a read
// of another process's, which that work gives up its commit to, is AnotherProcessesRead.
#pragma once

#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"

#include <QCoreApplication>

#include <optional>

class AnotherProgramsWrite {
public:
    enum Holds { write, read };

    explicit AnotherProgramsWrite(Holds holds = write)
    {
        m_program.DatabaseFile = imDB::imDBProps->imDBFile;
        m_program.Connect();
        if (holds == write) {
            m_write.emplace(m_program);
            return;
        }
        m_read.emplace(m_program);
        m_program.SelectValue("SELECT count(*) FROM sqlite_master");
    }
    AnotherProgramsWrite(const AnotherProgramsWrite&) = delete;
    AnotherProgramsWrite& operator=(const AnotherProgramsWrite&) = delete;

    // Has `file` make an index behind the window and waits for its commit to be under way, however long the index
    // takes on a loaded machine; false if the write ended without it. A read of another's, or a transaction of the
    // window's own that has read, keeps it so.
    static bool anIndexMadeBehindTheWindowCommits(SQLiteDatabase& file)
    {
        if (!file.ExecuteInBackground({"CREATE INDEX addresses_by_length ON im_addresses (length(LastName))"}))
            return false;
        while (!file.OwnCommitUnderway() && file.WritesInBackground())
            QCoreApplication::processEvents();
        return bool(file.OwnCommitUnderway());
    }

    // For a read: has `file` make an index behind the window, whose commit the read keeps from ending until it is let
    // go of, and waits for that commit to be under way.
    bool holdsTheCommitOfAnIndexMadeBehindTheWindow(SQLiteDatabase& file)
    {
        return anIndexMadeBehindTheWindowCommits(file);
    }

    // Ends the write, having written nothing, or the read.
    void letGo()
    {
        m_write.reset();
        m_read.reset();
    }

private:
    // A transaction that takes no lock until its first statement, which a query makes a read.
    class Read {
    public:
        explicit Read(SQLiteDatabase& program) : m_program(program) { m_program.ExecuteSQL("BEGIN"); }
        Read(const Read&) = delete;
        Read& operator=(const Read&) = delete;
        ~Read() { m_program.ExecuteSQL("ROLLBACK"); }

    private:
        SQLiteDatabase& m_program;
    };

    SQLiteDatabase m_program;
    std::optional<Transaction> m_write;
    std::optional<Read> m_read;
};
