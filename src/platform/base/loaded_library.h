// A library that is loaded when it is first needed rather than with the program: a start that needs nothing of it does
// not wait while it and the libraries that it needs in turn are mapped. It stays loaded until the program ends.
#pragma once

#include <QString>

// The loader maps one library at a time for the whole process. While the toolkit starts, the first window waits for
// the libraries of its display, some milliseconds: a library that a thread beside the start loads meanwhile, as the
// encryption engine of the personal settings, makes it wait that much longer. So the start may hold such loads until
// the toolkit has started; the thread that holds them never waits for itself.
namespace loaderTurns {
// On the thread that starts the toolkit, before the threads beside its start begin.
void holdUntilTheToolkitHasStarted();
void toolkitHasStarted();
// Before a library is loaded: returns at once unless the loads of this thread are held, and after a while in any case,
// should the toolkit never say that it has started.
void awaitTurn();
} // namespace loaderTurns

class LoadedLibrary {
public:
    // Loads the library of that file name privately, or keeps the loader's reason why it cannot.
    explicit LoadedLibrary(const char* fileName);

    // False once loading or a look-up has failed; failure() then says why.
    bool loaded() const { return m_failure.isEmpty(); }
    const QString& failure() const { return m_failure; }

    // Sets `function` to the library's function of that name, or to null with the failure kept.
    template <typename Function>
    void resolve(const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(symbol(name));
    }

private:
    void* symbol(const char* name);

    void* m_handle = nullptr;
    QString m_failure;
};

// A table of a loaded library's functions lists them once, `#define CURL_FUNCTIONS(F) F(curl_easy_init) ...`, and
// declares them with `struct Curl { LOADED_FUNCTIONS(CURL_FUNCTIONS) };`: a member under each function's name, of the
// type of its declaration in the library's header, and the resolving of every name of the same list.
#define LOADED_FUNCTION(name) decltype(&::name) name = nullptr;
#define LOADED_FUNCTION_RESOLVE(name) library.resolve(#name, name);
#define LOADED_FUNCTIONS(LIST)                                                                                         \
    LIST(LOADED_FUNCTION)                                                                                              \
    void resolveFrom(LoadedLibrary& library)                                                                           \
    {                                                                                                                  \
        LIST(LOADED_FUNCTION_RESOLVE)                                                                                  \
    }

// Loads the library of that file name and a table of its functions; where the library or one of them is missing,
// `fail` is called with the reason and must throw.
template <typename Table, typename Fail>
Table loadFunctions(const char* fileName, Fail fail)
{
    LoadedLibrary library(fileName);
    Table table;
    table.resolveFrom(library);
    if (!library.loaded())
        fail(library.failure());
    return table;
}
