// Holds the first commit of the personal settings file, to see that the window goes on with its events meanwhile.
#pragma once

#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "platform/base/thread.h"
#include "platform/sql/sqlite_database.h"

#include <QCoreApplication>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// A commit of the personal settings that a click makes in passing runs beside the window's events: on a busy disk it
// takes seconds, in which the window goes on painting and taking input. At the first commit, `meanwhile` is queued to
// the window's thread and the commit waits up to 5 s for it: it runs in time only where the window's thread goes on
// with its events, and lets the commit go on as it begins. Every write of the file is noted, in its order.
struct WhileThePersonalSettingsAreCommitted {
    explicit WhileThePersonalSettingsAreCommitted(std::function<void()> meanwhile)
    {
        // A write that the steps before asked for, as a fill's, may still be on its way on a busy machine: its commit
        // is not the one held, and `meanwhile` would run before the step that the test holds it for.
        awaitWrites();
        personal().BeforeStatement = [this, meanwhile = std::move(meanwhile)](const QString& sql) {
            if (!sql.startsWith("SELECT")) {
                const std::lock_guard lock(m_mutex);
                m_writes << sql;
            }
            if (sql != "COMMIT")
                return;
            commitsOnTheWindowsThread += isMainThread() ? 1 : 0;
            if (commits++ > 0)
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, meanwhile] {
                    answered = true;
                    meanwhile();
                },
                Qt::QueuedConnection);
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!answered && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            answeredInTime = bool(answered);
        };
    }
    WhileThePersonalSettingsAreCommitted(const WhileThePersonalSettingsAreCommitted&) = delete;
    WhileThePersonalSettingsAreCommitted& operator=(const WhileThePersonalSettingsAreCommitted&) = delete;
    ~WhileThePersonalSettingsAreCommitted()
    {
        awaitWrites();
        // A quit that followed the writes has ended the session, and its file with it.
        if (imDB::SUPRT && imDB::SUPRT->SupportDB)
            personal().BeforeStatement = nullptr;
    }

    // Goes on with the window's events until the writes asked for have ended, as the window does.
    static void awaitWrites()
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (imDB::SUPRT && imDB::SUPRT->WritesWaiting() && std::chrono::steady_clock::now() < giveUp)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    static Database& personal() { return *imDB::SUPRT->SupportDB; }
    // The setting that the file holds.
    static std::string stored(const QString& key)
    {
        return personal()
            .SelectValue("SELECT setting FROM settings WHERE keyname = ?", {key})
            .StringValue()
            .toStdString();
    }
    // The statements that wrote the file, the commits among them, in their order.
    QStringList writes() const
    {
        const std::lock_guard lock(m_mutex);
        return m_writes;
    }

    // These are read once the writes have ended (awaitWrites).
    std::atomic<bool> answered = false;
    // Before the commit went on.
    std::atomic<bool> answeredInTime = false;
    std::atomic<int> commits = 0;
    std::atomic<int> commitsOnTheWindowsThread = 0;

private:
    mutable std::mutex m_mutex;
    QStringList m_writes;
};
