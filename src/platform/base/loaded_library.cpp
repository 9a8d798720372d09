/*
 * Loads shared libraries with dlopen and looks up their functions, keeping the loader's message on
 * failure. Before each load the thread passes through one process-wide, mutex-guarded state, by
 * which the starting thread can delay the others.
 */
#include "platform/base/loaded_library.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct Turns {
    std::mutex mutex;
    std::condition_variable started;
    bool held = false;
    std::thread::id holder;
};

Turns& turns()
{
    static Turns state;
    return state;
}

} // namespace

void loaderTurns::holdUntilTheToolkitHasStarted()
{
    Turns& state = turns();
    const std::lock_guard lock(state.mutex);
    state.held = true;
    state.holder = std::this_thread::get_id();
}

void loaderTurns::toolkitHasStarted()
{
    Turns& state = turns();
    {
        const std::lock_guard lock(state.mutex);
        // Cleared under the mutex, so that a waiter cannot miss the notification between testing
        // the flag and falling asleep.
        state.held = false;
    }
    state.started.notify_all();
}

void loaderTurns::awaitTurn()
{
    // Some times as long as the toolkit takes to start on a busy machine.
    constexpr std::chrono::milliseconds kLongestWait{250};
    Turns& state = turns();
    std::unique_lock lock(state.mutex);
    if (state.held && state.holder != std::this_thread::get_id())
        state.started.wait_for(lock, kLongestWait, [&state] { return !state.held; });
}

LoadedLibrary::LoadedLibrary(const char* fileName)
    : m_handle((loaderTurns::awaitTurn(), dlopen(fileName, RTLD_NOW | RTLD_LOCAL)))
{
    if (!m_handle)
        m_failure = QString::fromLocal8Bit(dlerror());
}

void* LoadedLibrary::symbol(const char* name)
{
    // After one failure no further name is looked up, so the first reason is the one that stays.
    if (!loaded())
        return nullptr;
    void* found = dlsym(m_handle, name);
    if (!found)
        m_failure = QString::fromLocal8Bit(dlerror());
    return found;
}
