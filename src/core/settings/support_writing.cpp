// The writes of the personal settings that the clicks make in passing: in their turns, on a thread of the settings'
// own over a connection of its own, while the window goes on with its events and its other connections.
#include "core/settings/support.h"

#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/base/thread.h"
#include "platform/sql/sqlite_database.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

struct imSupport::Writer {
    imSupport* owner = nullptr;
    // Opened by the first write on the file's place, with its key, and kept for the next.
    Ref<SQLiteDatabase> file;
    std::thread thread;
    // Of the window's thread.
    bool running = false;
    std::uint64_t started = 0;
    std::function<void(std::exception_ptr)> done;
    // Written by the thread before it ends, read once it is joined.
    std::exception_ptr failure;
};

namespace {

// The stores that have their file open, on the window's thread. Never destroyed: the program's exit reads it after the
// statics made before it are gone.
std::vector<imSupport*>& storesOpen()
{
    static auto* const stores = new std::vector<imSupport*>;
    return *stores;
}

} // namespace

void imSupport::endsBeforeTheLibraries()
{
    std::vector<imSupport*>& stores = storesOpen();
    if (std::ranges::find(stores, this) != stores.end())
        return;
    // Registered once the file has been opened through the cipher engine, so after the clean-up that the engine's
    // crypto library registered then, and so run before it: the end of the program by exit(), as the toolkit does
    // where the display is lost, destroys the statics in the order opposite to their making, and the settings, made
    // before either library was loaded, would otherwise be written through a crypto library already cleaned up.
    static const bool registered = [] {
        std::atexit([] {
            for (imSupport* store : std::exchange(storesOpen(), {}))
                store->endAtExit();
        });
        return true;
    }();
    (void)registered;
    stores.push_back(this);
}

void imSupport::endAtExit()
{
    // Nothing asked for is lost, and nothing reaches the engine after this: the connections close here.
    if (m_writing.writer) {
        try {
            EndWrites();
        } catch (...) {
        }
        m_writing.writer = nullptr;
    }
    SupportDB = nullptr;
}

imSupport::~imSupport()
{
    std::erase(storesOpen(), this);

    // Nothing asked for is lost: the program's end comes here once its windows have gone.
    if (m_writing.writer) {
        try {
            EndWrites();
        } catch (...) {
        }
    }
    if (m_writing.copyFolder) {
        SupportDB = nullptr;
        try {
            m_writing.copyFolder.RemoveFolderAndContents();
        } catch (const RuntimeException&) {
        }
        if (m_writing.copyLock >= 0)
            ::close(m_writing.copyLock);
    }
}

void imSupport::EndWrites()
{
    // A write that fails is reported once the file has been left whole.
    std::exception_ptr failure;
    try {
        MakeWaitingWrites();
    } catch (...) {
        failure = std::current_exception();
    }
    if (m_writing.writer) {
        if (m_writing.writer->thread.joinable())
            m_writing.writer->thread.join();
        m_writing.writer->file = nullptr;
    }
    if (SupportDB && SupportDB->DatabaseFile) {
        try {
            SupportDB->ExecuteSQL("PRAGMA journal_mode = DELETE");
        } catch (const RuntimeException& error) {
            im::logError("[imSupport.EndWrites] The support database keeps its write-ahead log: " + error.Message);
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool imSupport::SaveBesideEvents(std::function<void()> failed, std::function<void()> stored)
{
    if (!askForSave(std::move(failed), std::move(stored)))
        return false;
    takeTurns();
    return true;
}

bool imSupport::SaveBesideEventsAfterThisEvent()
{
    if (!askForSave({}, {}))
        return false;
    if (!std::exchange(m_writing.turnsAfterEvent, true))
        postToMainThread([this, alive = std::weak_ptr(m_writing.alive)] {
            if (!alive.lock())
                return;
            m_writing.turnsAfterEvent = false;
            takeTurns();
        });
    return true;
}

bool imSupport::SaveBesideEventsOnceCalled(const std::function<void(std::function<void()> save)>& when)
{
    if (!askForSave({}, {}))
        return false;
    when([this, alive = std::weak_ptr(m_writing.alive)] {
        if (alive.lock())
            takeTurns();
    });
    return true;
}

bool imSupport::askForSave(std::function<void()> failed, std::function<void()> stored)
{
    if (!SupportDB)
        return false;
    if (failed)
        m_writing.saveFailed.push_back(std::move(failed));
    if (stored)
        m_writing.saveStored.push_back(std::move(stored));
    if (m_writing.saveWaits)
        return true;
    m_writing.saveWaits = true;
    m_writing.turns.push_back([this]() -> Write {
        m_writing.saveWaits = false;
        const auto toAll = [](std::vector<std::function<void()>> callers) {
            return [callers = std::move(callers)] {
                for (const std::function<void()>& caller : callers)
                    caller();
            };
        };
        const auto tell = toAll(std::exchange(m_writing.saveFailed, {}));
        const auto told = toAll(std::exchange(m_writing.saveStored, {}));
        try {
            return saving(tell, told);
        } catch (const RuntimeException& error) {
            im::imMessageBox(arbStrings::Couldnt_clear_local_pre() + ": " + error.Message + im::nl1() +
                             arbStrings::Settings_not_saved());
            tell();
            return {};
        }
    });
    return true;
}

void imSupport::WriteBesideEvents(std::function<void(SQLiteDatabase& file)> write, std::function<bool()> stillWanted,
                                  std::function<void(std::exception_ptr failure)> ended)
{
    if (!ended)
        ended = [](const std::exception_ptr& failure) {
            if (failure)
                std::rethrow_exception(failure);
        };
    inTurn([write = std::move(write), stillWanted = std::move(stillWanted), ended = std::move(ended)]() -> Write {
        if (stillWanted && !stillWanted())
            return {};
        return {write, ended};
    });
}

void imSupport::inTurn(std::function<Write()> turn)
{
    m_writing.turns.push_back(std::move(turn));
    takeTurns();
}

void imSupport::takeTurns()
{
    // During a work beside the window's events that has the window's connections, as the column window's commit, the
    // turns follow it, as the program's calls later do: what they would store may be of what that work replaces.
    if (callsLaterHeld()) {
        if (!m_writing.turns.empty() && !std::exchange(m_writing.turnsHeld, true))
            holdUntilWorkEnds([this] {
                m_writing.turnsHeld = false;
                takeTurns();
            });
        return;
    }
    while ((!m_writing.writer || !m_writing.writer->running) && !m_writing.turns.empty()) {
        const std::function<Write()> turn = std::move(m_writing.turns.front());
        m_writing.turns.pop_front();
        if (Write write = turn(); write.run && SupportDB)
            startWrite(std::move(write));
    }
}

void imSupport::startWrite(Write write)
{
    if (!m_writing.writer) {
        m_writing.writer = std::make_shared<Writer>();
        m_writing.writer->owner = this;
    }
    Writer& writer = *m_writing.writer;
    // A file in memory has no place for a second connection: it is written here.
    if (!SupportDB->DatabaseFile)
        return writeHere(std::move(write), *SupportDB);
    if (writer.thread.joinable())
        writer.thread.join();
    writer.running = true;
    writer.done = std::move(write.done);
    const std::uint64_t number = ++writer.started;
    // Whatever watches the statements of the file watches those of its writes too.
    writer.thread =
        std::thread([state = std::weak_ptr(m_writing.writer), &writer, run = std::move(write.run),
                     place = SupportDB->DatabaseFile, key = SupportDB->EncryptionKey, refused = m_writing.writesRefused,
                     before = SupportDB->BeforeStatement, rollback = SupportDB->BeforeRollback, number] {
            try {
                if (!writer.file || writer.file->DatabaseFile != place) {
                    const auto file = makeRef<SQLiteDatabase>();
                    file->DatabaseFile = place;
                    file->EncryptionKey = key;
                    file->Connect();
                    if (refused)
                        file->ExecuteSQL("PRAGMA query_only = ON");
                    writer.file = file;
                }
                writer.file->BeforeStatement = before;
                writer.file->BeforeRollback = rollback;
                run(*writer.file);
            } catch (...) {
                writer.failure = std::current_exception();
            }
            // A write whose rollback failed would hold the file's lock, and the next would be a part of it.
            try {
                if (writer.file && writer.file->InTransaction())
                    writer.file->ExecuteSQL("ROLLBACK");
            } catch (const DatabaseException&) {
            }
            postToMainThread([state, number] {
                if (const auto alive = state.lock())
                    alive->owner->writeEnded(number);
            });
        });
}

void imSupport::writeHere(Write write, SQLiteDatabase& file)
{
    std::exception_ptr failure;
    try {
        write.run(file);
    } catch (...) {
        failure = std::current_exception();
    }
    write.done(failure);
}

void imSupport::finishWrite()
{
    Writer& writer = *m_writing.writer;
    writer.thread.join();
    writer.running = false;
    const auto done = std::exchange(writer.done, nullptr);
    done(std::exchange(writer.failure, nullptr));
}

void imSupport::writeEnded(std::uint64_t write)
{
    // One that MakeWaitingWrites has waited for has been followed there.
    if (!m_writing.writer->running || m_writing.writer->started != write)
        return;
    std::exception_ptr thrown;
    try {
        finishWrite();
    } catch (...) {
        thrown = std::current_exception();
    }
    takeTurns();
    if (thrown)
        std::rethrow_exception(thrown);
}

bool imSupport::WritesWaiting() const
{
    return (m_writing.writer && m_writing.writer->running) || !m_writing.turns.empty();
}

void imSupport::MakeWaitingWrites()
{
    // A write that fails leaves the others to be made; the first failure goes on once all are.
    std::exception_ptr failure;
    const auto noting = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    while ((m_writing.writer && m_writing.writer->running) || !m_writing.turns.empty()) {
        if (m_writing.writer && m_writing.writer->running) {
            // The window stands in the wait for the disk, which on a busy machine takes seconds, and shows so.
            const MainThreadWaits waiting;
            noting([this] { finishWrite(); });
            continue;
        }
        const std::function<Write()> turn = std::move(m_writing.turns.front());
        m_writing.turns.pop_front();
        Write write;
        noting([&] { write = turn(); });
        if (write.run && SupportDB)
            startWrite(std::move(write));
    }
    if (failure)
        std::rethrow_exception(failure);
}
