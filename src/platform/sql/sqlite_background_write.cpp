// The writing thread of SQLiteDatabase::ExecuteInBackground.
#include "platform/base/exception.h"
#include "platform/base/free_memory.h"
#include "platform/sql/reader_threads.h"
#include "platform/sql/sqlite_connection.h"
#include "platform/sql/sqlite_functions.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace sql {
namespace {

// A wait for another connection's lock goes on in steps this long, so that a stop ends it soon.
constexpr int kBusyStepMs = 10;

struct WriteState {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;
    bool done = false;
    bool committed = false;
    bool committing = false;
    // While it commits: what the program's other statements learn of the commit.
    ReadersKeptOut* commit = nullptr;
    int busyTimeoutMs = 0;
    QString path;
    // The writer's connection while a statement may run on it, so that stopping can interrupt the engine.
    const Connection* writing = nullptr;
    // Set with the stop: the engine sees an interruption only once the part of a sort that it holds in memory is in
    // order, which for an index in the language's order over a long encrypted table took up to a second that the
    // stopping thread waited for. The order that the sort gives then is rolled back unused.
    std::atomic<bool> givingUp = false;
};

// The engine's busy timeout would sleep on through a stop, which only interrupts a statement that runs.
//
// A commit kept from the file keeps every new reader out while it waits, the window's and other programs' alike. The
// work here is upkeep that nobody asked for, which loses nothing but time when it is rolled back: where another
// program's lock keeps its commit out, as that program's read does with a rollback journal for as long as it likes, it
// gives up at once, to be begun again once that program has let go. A read of the program's own, as a transaction of
// the window's, is bound to end and is waited for as before.
int waitWhileNotStopped(void* state, int attempts)
{
    auto& write = *static_cast<WriteState*>(state);
    bool committing = false;
    {
        const std::lock_guard lock(write.mutex);
        if (write.stopped || attempts * kBusyStepMs >= write.busyTimeoutMs)
            return 0;
        committing = write.committing;
    }
    if (committing && anotherProgramLocks(write.path))
        return 0;
    {
        const std::lock_guard lock(write.mutex);
        if (write.commit)
            write.commit->keptOut();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyStepMs));
    return 1;
}

// Whether the write ended for a stop, a held commit or a lock that it gave way to, which are no failure of its own.
bool gaveWay(WriteState& state, const DatabaseException& failure)
{
    constexpr qint64 kPrimaryCode = 0xff;
    const qint64 code = failure.ErrorNumber & kPrimaryCode;
    if (code == SQLITE_INTERRUPT || code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return true;
    const std::lock_guard lock(state.mutex);
    return state.stopped;
}

void write(WriteState& state, const Connection::Options& file, const QString& settings, const QStringList& statements,
           const std::atomic<bool>* holdsCommit, const std::function<void(const DatabaseException&)>& failed)
{
    try {
        Connection connection(file);
        // Its work is the upkeep of indexes and of the keys of the language's order, which is no change of a record:
        // the file's triggers would stamp every row that it keys as changed now.
        connection.engine().db_config(connection.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        connection.engine().busy_handler(connection.handle(), &waitWhileNotStopped, &state);
        collationsGiveUpWhile(connection.engine(), connection.handle(), state.givingUp);
        {
            const std::lock_guard lock(state.mutex);
            if (state.stopped)
                return;
            state.writing = &connection;
        }
        const auto leave = [&] {
            const std::lock_guard lock(state.mutex);
            state.writing = nullptr;
        };
        // A stop that comes between two statements interrupts neither.
        const auto run = [&](const QString& statement) {
            {
                const std::lock_guard lock(state.mutex);
                if (state.stopped)
                    throw DatabaseException("interrupted", SQLITE_INTERRUPT);
            }
            connection.runScript(statement);
        };
        try {
            run(settings);
            run("BEGIN IMMEDIATE");
            for (const QString& statement : statements)
                run(statement);
            // A commit cannot be stopped: a write of the program's that came meanwhile would wait for all of it, which
            // for an index of a long table takes hundreds of milliseconds of writing to disk.
            const auto holdCommit = [&] {
                if (holdsCommit && *holdsCommit)
                    throw DatabaseException("interrupted", SQLITE_INTERRUPT);
            };
            holdCommit();
            // The program's readers, which read beside the work, let go of the file first, as for any commit of the
            // program's: one that gives way at once, to read on after it, any other once it has read to its end.
            auto commit = std::make_unique<ReadersKeptOut>(file.path);
            holdCommit();
            {
                const std::lock_guard lock(state.mutex);
                state.committing = true;
                state.commit = commit.get();
            }
            // Who waits for the commit's end goes on once it has ended, not once the writer has also handed its
            // memory back.
            const auto commitEnded = [&] {
                {
                    const std::lock_guard lock(state.mutex);
                    state.committing = false;
                    state.commit = nullptr;
                }
                commit.reset();
                state.changed.notify_all();
            };
            try {
                run("COMMIT");
            } catch (...) {
                commitEnded();
                throw;
            }
            commitEnded();
        } catch (...) {
            leave();
            throw; // the connection rolls back as it closes
        }
        leave();
        const std::lock_guard lock(state.mutex);
        state.committed = true;
    } catch (const DatabaseException& failure) {
        // A stop, a lock that was not had in time, or a failure: nothing is kept, and only a failure is told.
        if (failed && !gaveWay(state, failure))
            failed(failure);
    }
}

class BackgroundWriter : public BackgroundWrite {
public:
    BackgroundWriter(const Connection::Options& file, const QString& settings, const QStringList& statements,
                     std::shared_ptr<const std::atomic<bool>> holdsCommit,
                     std::function<void(const DatabaseException&)> failed)
    {
        m_state->busyTimeoutMs = file.busyTimeoutMs;
        m_state->path = file.path;
        // On a thread of the readers', which the program's exit stops and joins before any exit handler runs: the
        // work would otherwise go on reading and writing an encrypted file through a crypto library that the exit
        // handlers had cleaned up, as where the toolkit ends the program by exit() once the display is lost.
        m_writer = ReaderThread(
            [state = m_state, file, settings, statements, holdsCommit = std::move(holdsCommit),
             failed = std::move(failed)] {
                write(*state, file, settings, statements, holdsCommit.get(), failed);
                // The index that a writer sorted leaves the allocator of this thread with tens of megabytes.
                freeMemory::handBack();
                const std::lock_guard lock(state->mutex);
                state->done = true;
                state->changed.notify_all();
            },
            [state = m_state] { stop(*state); });
    }

    ~BackgroundWriter() override
    {
        stop(*m_state);
        m_writer.join();
    }

    bool finished() const override
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->done;
    }

    bool wait() override
    {
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait(lock, [this] { return m_state->done; });
        return m_state->committed;
    }

    std::function<void()> commitEnd() const override
    {
        const std::lock_guard lock(m_state->mutex);
        if (!m_state->committing || m_state->done)
            return {};
        return [state = m_state] {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&state] { return !state->committing || state->done; });
        };
    }

private:
    // Makes the work end soon: a statement under way is interrupted, and nothing is kept unless its commit has begun.
    static void stop(WriteState& state)
    {
        const std::lock_guard lock(state.mutex);
        state.stopped = true;
        state.givingUp = true;
        if (state.writing)
            state.writing->engine().interrupt(state.writing->handle());
    }

    std::shared_ptr<WriteState> m_state = std::make_shared<WriteState>();
    ReaderThread m_writer;
};

} // namespace

std::unique_ptr<BackgroundWrite> writeInBackground(const Connection::Options& file, const QString& settings,
                                                   const QStringList& statements,
                                                   std::shared_ptr<const std::atomic<bool>> holdsCommit,
                                                   std::function<void(const DatabaseException&)> failed)
{
    return std::make_unique<BackgroundWriter>(file, settings, statements, std::move(holdsCommit), std::move(failed));
}

} // namespace sql
