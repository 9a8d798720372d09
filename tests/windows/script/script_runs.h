// Running a source as a script of either window, and storing one in the connected database.
#pragma once

#include "platform/basic/script_engine.h"
#include "support/base/paths.h"
#include "support/session_fixture.h"
#include "windows/script/compiler_messages.h"
#include "windows/script/window_context.h"

using script::Window;

// What the script prints, with "|" between the lines. A failure is the last of them: "!" and the exception's class,
// or the compiler's text.
inline QString printed(const QString& source, Window window = Window::main)
{
    QStringList lines;
    ScriptEngine engine;
    engine.Context = makeRef<script::WindowContext>(window, "Test");
    engine.Source = source;
    engine.Print.connect([&](const QString& text) { lines << text; });
    engine.RuntimeError.connect([&](const RuntimeException& error, int) { lines << "!" + error.className(); });
    engine.CompilerError.connect([&](const ScriptLocation& location, qint64 number, const QVariantMap&) {
        lines << QString("!%1 (%2)").arg(imScripting::ErrorCodeToString(number)).arg(location.Line);
        return true;
    });
    engine.Run();
    return lines.join('|');
}

inline void storeScript(const QString& guid, const QString& source, int runOn = 0)
{
    support::SessionQueries::execute("DELETE FROM im_scripts WHERE GUID = ?", {guid});
    support::SessionQueries::execute("INSERT INTO im_scripts (GUID, ScriptName, ScriptCode, RunOn) VALUES (?, ?, ?, ?)",
                                     {guid, guid, source, runOn});
}
