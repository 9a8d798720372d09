// The script language against lua5.4 on the same work, and the time to compile a field script.
#include "bench/support/figures.h"
#include "platform/basic/script_engine.h"
#include "support/base/paths.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

QString runScript(const QString& source)
{
    QString printed;
    ScriptEngine engine;
    engine.Source = source;
    engine.Print.connect([&](const QString& text) { printed = text; });
    EXPECT_TRUE(engine.Run());
    return printed;
}

QString runLua(const QString& source)
{
    QProcess lua;
    lua.start("lua5.4", {"-e", source});
    EXPECT_TRUE(lua.waitForFinished());
    return QString::fromUtf8(lua.readAllStandardOutput()).trimmed();
}

/// Both must print the same. The time that Lua's process takes to start is not counted.
void compare(const std::string& name, const QString& script, const QString& lua)
{
    EXPECT_EQ(runScript(script), runLua(lua));
    const double start = bench::seconds([] { runLua(""); }, 10);
    const double base = bench::seconds([&] { runLua(lua); }, 5) - start;
    bench::report(name, bench::seconds([&] { runScript(script); }, 5) / base, 2);
}

TEST(ScriptSpeed, RecursiveCalls)
{
    compare("script_fib_vs_lua", R"(
        Function Fib(n As Integer) As Integer
            If n < 2 Then Return n
            Return Fib(n - 1) + Fib(n - 2)
        End Function
        Print Fib(32)
    )",
            R"(
        local function fib(n)
            if n < 2 then return n end
            return fib(n - 1) + fib(n - 2)
        end
        print(fib(32))
    )");
}

TEST(ScriptSpeed, Sieve)
{
    compare("script_sieve_vs_lua", R"(
        Const kLimit = 10000000
        Dim composite(kLimit) As Boolean
        Dim count As Integer
        For i As Integer = 2 To kLimit
            If Not composite(i) Then
                count = count + 1
                For j As Integer = i * i To kLimit Step i
                    composite(j) = True
                Next
            End If
        Next
        Print count
    )",
            R"(
        local limit, composite, count = 10000000, {}, 0
        for i = 1, limit do composite[i] = false end
        for i = 2, limit do
            if not composite[i] then
                count = count + 1
                for j = i * i, limit, i do composite[j] = true end
            end
        end
        print(count)
    )");
}

/// Lua gets its fast way, a table of pieces, and the script the naive one.
TEST(ScriptSpeed, BuildingAText)
{
    compare("script_text_vs_lua", R"(
        Dim text As String
        For i As Integer = 1 To 100000
            text = text + "piece " + Str(i) + ";"
        Next
        Print Len(text)
    )",
            R"(
        local pieces = {}
        for i = 1, 100000 do pieces[i] = "piece " .. i .. ";" end
        print(#table.concat(pieces))
    )");
}

/// As at a key press: a new context and a new engine every time.
TEST(ScriptSpeed, Compiling)
{
    std::vector<std::string> names;
    for (int i = 0; i < 250; ++i)
        names.push_back("HostFunction" + std::to_string(i));
    QString source;
    for (int i = 0; i < 40; ++i) {
        source += QString("Dim value%1 As String = HostFunction%1(\"field\", %1).Trim\n"
                          "If Len(value%1) > 3 And value%1 <> \"none\" Then\n"
                          "    value%1 = Left(value%1, 3) + Format(Val(value%1) * 1.19, \"0.00\")\n"
                          "    Print HostFunction1%1(value%1, 2 * %1 + 1) ' shown to the user\n"
                          "End If\n")
                      .arg(i);
    }
    const auto compile = [&] {
        ScriptEngine engine;
        engine.Context = makeRef<ScriptContext>();
        for (const std::string& name : names)
            engine.Context->bind(name.c_str(), [](const QString& text, qint64) { return text; });
        engine.Source = source;
        EXPECT_TRUE(engine.Precompile());
    };
    bench::report("script_compile_200_lines_ms", bench::seconds(compile, 50) * 1000, 2);
}

} // namespace
