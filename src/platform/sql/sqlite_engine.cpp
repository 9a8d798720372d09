#include "platform/sql/sqlite_engine.h"

#include "platform/base/exception.h"
#include "platform/base/loaded_library.h"

#include <dlfcn.h>

#include <atomic>

namespace sql {
namespace {

std::atomic<bool> g_cipherIsLoading = false;

[[noreturn]] void throwLoadError()
{
    throw DatabaseException("The database library could not be loaded: " + QString::fromLocal8Bit(dlerror()),
                            SQLITE_ERROR);
}

template <typename Function>
void resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        throwLoadError();
}

Engine load(const char* libraryName, bool encrypts)
{
    loaderTurns::awaitTurn();
    void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throwLoadError();
    Engine engine;
#define SQLITE_ENGINE_RESOLVE(name) resolve(library, "sqlite3_" #name, engine.name);
    SQLITE_ENGINE_FUNCTIONS(SQLITE_ENGINE_RESOLVE)
#undef SQLITE_ENGINE_RESOLVE
    if (encrypts)
        resolve(library, "sqlite3_key", engine.key);
    resolve(library, "sqlite3_temp_directory", engine.temp_directory);
    engine.column_table_name =
        reinterpret_cast<decltype(engine.column_table_name)>(dlsym(library, "sqlite3_column_table_name"));
    engine.column_origin_name =
        reinterpret_cast<decltype(engine.column_origin_name)>(dlsym(library, "sqlite3_column_origin_name"));
    // The engine counts its memory under one lock of the whole process, which a reader on another thread, sorting,
    // takes for each of its allocations as often as the window's own statements do; nothing here reads that count.
    // Before the library's first use, or it has no effect.
    int (*configure)(int, ...) = nullptr;
    resolve(library, "sqlite3_config", configure);
    configure(SQLITE_CONFIG_MEMSTATUS, 0);
    return engine;
}

} // namespace

const Engine& Engine::plain()
{
    static const Engine engine = load("libsqlite3.so.0", false);
    return engine;
}

bool Engine::cipherIsLoading()
{
    return g_cipherIsLoading;
}

const Engine& Engine::cipher()
{
    // Set once: the functions of the engine's statements ask for it at each row, on every reader at once, and a store
    // each time would pass the flag's memory from one processor to the next for each of them.
    if (!g_cipherIsLoading.load(std::memory_order_relaxed))
        g_cipherIsLoading = true;
    static const Engine engine = load("libsqlcipher.so.0", true);
    return engine;
}

} // namespace sql
