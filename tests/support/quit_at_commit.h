// The user's Ctrl+Q while the session's connection commits on a thread of its own, as a long job's links are stored
// while its progress window still shows. The connection outlives the quit here, so that the file can be read after it.
#pragma once

#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "platform/base/thread.h"
#include "platform/sql/sqlite_database.h"
#include "support/driver.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <thread>

class QuitAtTheCommit {
public:
    QuitAtTheCommit() : m_database(imDB::imDBProps->myDB)
    {
        m_database->BeforeStatement = [this](const QString& sql) {
            if (!sql.startsWith("COMMIT", Qt::CaseInsensitive) || isMainThread() || m_asked.exchange(true))
                return;
            QMetaObject::invokeMethod(
                qApp, [] { Driver::press(Qt::Key_Q, Qt::ControlModifier); }, Qt::QueuedConnection);
            // The commit is still running when the quit comes.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        };
    }
    QuitAtTheCommit(const QuitAtTheCommit&) = delete;
    QuitAtTheCommit& operator=(const QuitAtTheCommit&) = delete;
    ~QuitAtTheCommit() { m_database->BeforeStatement = nullptr; }

    bool asked() const { return m_asked; }

    // The first column of the first row that a new connection to the session's file reads.
    QString storedValue(const QString& sql) const
    {
        SQLiteDatabase file;
        file.DatabaseFile = dynamic_cast<SQLiteDatabase&>(*m_database).DatabaseFile;
        file.Connect();
        return file.SelectSQL(sql)->ColumnAt(0).StringValue();
    }

private:
    Ref<Database> m_database;
    std::atomic<bool> m_asked = false;
};
