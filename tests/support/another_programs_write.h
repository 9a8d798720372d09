// Another program's write to the session's file, which holds the file's write lock until it is let go of.
#pragma once

#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"

#include <optional>

class AnotherProgramsWrite {
public:
    AnotherProgramsWrite()
    {
        m_program.DatabaseFile = imDB::imDBProps->imDBFile;
        m_program.Connect();
        m_write.emplace(m_program);
    }
    AnotherProgramsWrite(const AnotherProgramsWrite&) = delete;
    AnotherProgramsWrite& operator=(const AnotherProgramsWrite&) = delete;

    // Ends the write, having written nothing.
    void letGo() { m_write.reset(); }

private:
    SQLiteDatabase m_program;
    std::optional<Transaction> m_write;
};
