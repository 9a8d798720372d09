// The user's Ctrl+Q at a chosen moment of a long job: while the session's connection commits on a thread of its own,
// as a long job's links are stored while its progress window still shows, or between the parts of a job that runs on
// the window's thread. The connection outlives the quit here, so that the file can be read after it.
#pragma once

#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "platform/base/thread.h"
#include "platform/sql/sqlite_database.h"
#include "support/driver.h"
#include "support/progress_counts.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace support {

// The first column of the first row that a new connection to the file of `session` reads, as after the session has
// ended.
inline QString storedValue(const Database& session, const QString& sql)
{
    SQLiteDatabase file;
    file.DatabaseFile = dynamic_cast<const SQLiteDatabase&>(session).DatabaseFile;
    file.Connect();
    return file.SelectSQL(sql)->ColumnAt(0).StringValue();
}

} // namespace support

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
    QString storedValue(const QString& sql) const { return support::storedValue(*m_database, sql); }

private:
    Ref<Database> m_database;
    std::atomic<bool> m_asked = false;
};

// Ctrl+Q in the progress window of a job that runs a part at a time on the window's thread, once the window's count
// has moved on from the one it opened with. The parts are held to a few steps each (support::PartsOfAFewSteps): a
// fast machine made thousands of links in the few parts that a wait for the count let run, and the window had closed
// when the quit came. The quit, which the program carries out a turn of its events after the keys, so lands between
// two parts with the rest of the job still to do.
class QuitBetweenTheParts {
public:
    QuitBetweenTheParts()
        : m_held([this](WindowProgress& window) {
              const QString count = window.lblCounter->Text();
              if (!m_firstCount)
                  m_firstCount = count;
              if (m_asked || count == *m_firstCount)
                  return;
              m_asked = true;
              QMetaObject::invokeMethod(
                  qApp, [this] { pressInTheWindow(); }, Qt::QueuedConnection);
          })
    {}

    // Whether the quit was pressed while the job's window showed.
    bool pressed() const { return m_pressed; }
    // Whether the job's window has closed, the quit pressed or not.
    static bool windowClosed()
    {
        const auto window = existingWindow<WindowProgress>();
        return !window || !window->Visible();
    }
    QString storedValue(const QString& sql) const { return support::storedValue(*m_held.database(), sql); }

private:
    void pressInTheWindow()
    {
        if (windowClosed())
            return;
        m_pressed = true;
        Driver::press(Qt::Key_Q, Qt::ControlModifier);
    }

    std::optional<QString> m_firstCount;
    bool m_asked = false;
    bool m_pressed = false;
    // Last, so that it lets go of the connection's hook before the members that the hook uses go.
    support::PartsOfAFewSteps m_held;
};
