// What a script sees of the program. Scripts of the main window and of the link window get nearly the same functions,
// each working on its own window. A context serves one run, and the handles that it gives out end with it.
//
// The functions are in functions/, one file for each topic (see topics.h). To add one, write it there, bind it and
// give it its row in docs/script-functions.md; the code editor's names and colours and the script help follow from
// the binding:
//
//     qint64 countRows(const Call& call, const QString& name) { ... }
//     context.offer("ListCount", countRows);          // offerInMain, offerInLink: for one window only
//     context.bind("CreateGUID", im::GetGUID);        // a function that needs no Call
#pragma once

#include "platform/base/ref.h"
#include "platform/basic/script_context.h"

#include <memory>

class JSONItem;
class PdfTable;
class ScreenWindow;
class imDynaPDF;
class WindowProgress;
class imListbox;
class imURLConnection;
class imXL;

namespace script {

enum class Window { main, link };

// A table keeps the document that it draws on alive.
struct PdfTableEntry {
    std::shared_ptr<imDynaPDF> document;
    std::shared_ptr<PdfTable> table;
};

class WindowContext;

// The first parameter of a script function: which one was called, and for which window.
struct Call {
    WindowContext& context;
    const char* function;

    bool isMain() const;
    // Nil while the window does not exist.
    Ref<ScreenWindow> window() const;
    // "imScriptWindowMain.GetText", as logs and messages name the function.
    QString caller() const;

    // An error entry that begins with the caller in square brackets.
    void log(const QString& message) const;
    // `source` is "imDatabase" or "imTempTables".
    // The query's line begins "SQL: ", or with the caller's own name where that stands for the query.
    enum class SqlLabel { sql, caller };
    void logDatabaseError(const QString& source, const QString& message, const QString& sql,
                          SqlLabel label = SqlLabel::sql) const;
    // Logs that there is no `kind` ("Listbox") of that name, and tells the user `heading` and the name.
    void reportMissing(const QString& kind, const QString& name, const QString& heading = "Not found :") const;
};

class WindowContext : public ScriptContext {
public:
    // `ownerName` is the field, menu entry or event whose script runs; empty for a script that another one runs.
    WindowContext(Window window, const QString& ownerName);
    ~WindowContext() override;

    bool isMain() const { return m_window == Window::main; }

    template <class Result, class... Parameters>
    void offer(const char* name, Result (*function)(const Call&, Parameters...))
    {
        bind(name, [this, name, function](Parameters... arguments) { return function({*this, name}, arguments...); });
    }
    template <class Function>
    void offerInMain(const char* name, Function function)
    {
        if (isMain())
            offer(name, function);
    }
    template <class Function>
    void offerInLink(const char* name, Function function)
    {
        if (!isMain())
            offer(name, function);
    }

    // A handle is a position in one of these. They only grow, so that no handle ever names a second object.
    std::vector<Ref<imListbox>> imScriptListBoxes;
    std::vector<Ref<WindowProgress>> imProgressBars;
    std::vector<Ref<imXL>> imXLs;
    // PdfCloseFile empties it.
    std::vector<PdfTableEntry> PDFTables;
    // JsonClearAll empties it.
    std::vector<JSONItem> JSONItems;
    // Closing a connection removes it.
    std::vector<Ref<imURLConnection>> imURLConnections;
    // The user has been told that a filing or another program keeps the run's property writes from being made: a loop
    // of them shows that once, where each call would show it again.
    bool toldOfDatabaseHold = false;

private:
    Window m_window;
};

// Nil for a handle that was never given out.
template <class T>
Ref<T> byHandle(const std::vector<Ref<T>>& table, qint64 handle)
{
    return handle >= 0 && handle < std::ssize(table) ? table[size_t(handle)] : Ref<T>();
}

template <class T>
qint64 newHandle(std::vector<Ref<T>>& table, Ref<T> object)
{
    table.push_back(std::move(object));
    return std::ssize(table) - 1;
}

} // namespace script
