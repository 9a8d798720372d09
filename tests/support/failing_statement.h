// Makes one statement of a connection fail, to see that a change is all or nothing:
//
//     for (int n = 1;; ++n) {
//         FailingStatement failure(database, n);
//         const bool saved = save();
//         if (!failure.happened())
//             break;
//         EXPECT_FALSE(saved);
//     }
#pragma once

#include "platform/base/exception.h"
#include "platform/sql/database.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class FailingStatement {
public:
    // With it for n, every statement that contains `text` fails, as where a damaged page of the file holds its rows.
    static constexpr int kEvery = -1;

    // Fails the n-th statement from now, counting from 1 and only those that contain `text`, or `orText` where that is
    // not empty. With n = 0 it only counts.
    FailingStatement(Database& database, int n, const QString& text = {}, const QString& orText = {})
        : m_database(database), m_failAt(n)
    {
        // A write of the personal settings begun meanwhile keeps the watch on its own thread and may go on past the
        // end of this one: what that write runs afterwards is neither counted nor failed.
        database.BeforeStatement = [watch = m_watch, n, text, orText](const QString& sql) {
            constexpr int kInputOutputError = 10;
            if (watch->ended)
                return;
            const bool matches = sql.contains(text, Qt::CaseInsensitive) ||
                                 (!orText.isEmpty() && sql.contains(orText, Qt::CaseInsensitive));
            if (matches && (++watch->count == n || n == kEvery))
                throw DatabaseException("disk I/O error", kInputOutputError);
        };
    }
    FailingStatement(const FailingStatement&) = delete;
    FailingStatement& operator=(const FailingStatement&) = delete;
    ~FailingStatement()
    {
        m_watch->ended = true;
        m_database.BeforeStatement = nullptr;
    }

    bool happened() const
    {
        return m_failAt == kEvery ? m_watch->count > 0 : m_failAt > 0 && m_watch->count >= m_failAt;
    }
    int statementCount() const { return m_watch->count; }

private:
    // The writes of the personal settings count on a thread of their own.
    struct Watch {
        std::atomic<bool> ended = false;
        std::atomic<int> count = 0;
    };

    Database& m_database;
    int m_failAt;
    std::shared_ptr<Watch> m_watch = std::make_shared<Watch>();
};

// Makes every rollback of a guard on a connection fail while it lives, before the rollback runs: the engine's
// transaction is then still open, and the owner of the test ends it.
class FailingRollback {
public:
    explicit FailingRollback(Database& database) : m_database(database)
    {
        database.BeforeRollback = [](const QString&) {
            constexpr int kInputOutputError = 10;
            throw DatabaseException("disk I/O error", kInputOutputError);
        };
    }
    FailingRollback(const FailingRollback&) = delete;
    FailingRollback& operator=(const FailingRollback&) = delete;
    ~FailingRollback() { m_database.BeforeRollback = nullptr; }

private:
    Database& m_database;
};

// Holds each statement of a connection that begins with `start` until release() (5 s at most) and then fails it, as
// where another program keeps the file locked: the window goes on with its events meanwhile.
class HeldFailingStatement {
public:
    HeldFailingStatement(Database& database, const QString& start) : m_database(database)
    {
        // As with FailingStatement, a write that outlives this one is held no longer, and what it runs afterwards is
        // not failed.
        database.BeforeStatement = [hold = m_hold, start](const QString& sql) {
            if (!sql.startsWith(start) || hold->ended)
                return;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!hold->released && !hold->ended && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            constexpr int kBusy = 5;
            throw DatabaseException("database is locked", kBusy);
        };
    }
    HeldFailingStatement(const HeldFailingStatement&) = delete;
    HeldFailingStatement& operator=(const HeldFailingStatement&) = delete;
    ~HeldFailingStatement()
    {
        m_hold->ended = true;
        m_database.BeforeStatement = nullptr;
    }

    void release() { m_hold->released = true; }

private:
    struct Hold {
        std::atomic<bool> released = false;
        std::atomic<bool> ended = false;
    };

    Database& m_database;
    std::shared_ptr<Hold> m_hold = std::make_shared<Hold>();
};

// The message of the database failure that `operation` raises; empty when it raises none.
inline QString failureOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const DatabaseException& error) {
        return error.Message;
    }
    return {};
}
