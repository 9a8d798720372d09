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
    // The two take turns, so that a spell of load on the machine falls on both alike.
    const auto [scripted, inLua] = bench::inTurns([&] { runScript(script); }, [&] { runLua(lua); }, 5);
    bench::report(name, scripted / (inLua - start), 2);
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

/// The text "piece 1;piece 2;..." of `pieces` pieces, named `text`: Lua gets its fast way, a table of pieces, and the
/// script the naive one.
QString scriptText(int pieces)
{
    return QString(R"(
        Dim text As String
        For i As Integer = 1 To %1
            text = text + "piece " + Str(i) + ";"
        Next
    )")
        .arg(pieces);
}

QString luaText(int pieces)
{
    return QString(R"(
        local pieces = {}
        for i = 1, %1 do pieces[i] = "piece " .. i .. ";" end
        local text = table.concat(pieces)
    )")
        .arg(pieces);
}

TEST(ScriptSpeed, BuildingAText)
{
    compare("script_text_vs_lua", scriptText(100000) + "Print Len(text)", luaText(100000) + "print(#text)");
}

/// A program that prints its result and then, last, the seconds that its work took: its result, and those seconds.
std::pair<QString, double> resultAndSeconds(const QString& printed)
{
    const qsizetype space = printed.lastIndexOf(' ');
    return {printed.left(space), printed.mid(space + 1).toDouble()};
}

/// Both must print the same result. Only the work after the text is made is counted: Lua makes its text from a table
/// of pieces, slower than the script's appends, which would hide the work in the time of the making. Lua counts its
/// processor's time, which is never more than the time on the clock that the script counts.
void compareWork(const std::string& name, const QString& script, const QString& lua)
{
    const QString expected = resultAndSeconds(runLua(lua)).first;
    const auto timed = [&](const QString& printed) {
        const auto [result, seconds] = resultAndSeconds(printed);
        EXPECT_EQ(result, expected);
        return seconds;
    };
    const auto [scripted, inLua] =
        bench::fastestInTurns([&] { return timed(runScript(script)); }, [&] { return timed(runLua(lua)); }, 5);
    bench::report(name, scripted / inLua, 1);
}

/// The pieces of a text of 10.7 MB.
constexpr int kLongTextPieces = 830000;

/// The ordinary loop over the characters of a text of 10.7 MB, which must not count from the start at every step.
TEST(ScriptSpeed, ScanningAText)
{
    compareWork("script_scan_vs_lua", scriptText(kLongTextPieces) + R"(
        Dim start As Double = Microseconds
        Dim count As Integer
        For i As Integer = 1 To Len(text)
            If Mid(text, i, 1) = ";" Then count = count + 1
        Next
        Print Str(Len(text)) + " " + Str(count) + " " + Str((Microseconds - start) / 1000000)
    )",
                luaText(kLongTextPieces) + R"(
        local start = os.clock()
        local count = 0
        for i = 1, #text do
            if text:sub(i, i) == ";" then count = count + 1 end
        end
        print(#text .. " " .. count .. " " .. (os.clock() - start))
    )");
}

/// Every occurrence of a word in 10.7 MB, each search starting after the last. The script's InStr ignores case and
/// Lua's plain find does not, which in this text of small letters finds the same.
TEST(ScriptSpeed, FindingEveryOccurrence)
{
    compareWork("script_find_all_vs_lua", scriptText(kLongTextPieces) + R"(
        Dim start As Double = Microseconds
        Dim count, position As Integer
        position = InStr(text, "piece")
        While position > 0
            count = count + 1
            position = InStr(position + 1, text, "piece")
        Wend
        Print Str(Len(text)) + " " + Str(count) + " " + Str((Microseconds - start) / 1000000)
    )",
                luaText(kLongTextPieces) + R"(
        local start = os.clock()
        local count = 0
        local position = string.find(text, "piece", 1, true)
        while position do
            count = count + 1
            position = string.find(text, "piece", position + 1, true)
        end
        print(#text .. " " .. count .. " " .. (os.clock() - start))
    )");
}

// Blocks of five lines as scripts are written: host calls, conditions, text functions, a comment.
QString compilingSource(int blocks)
{
    QString source;
    for (int i = 0; i < blocks; ++i) {
        source += QString("Dim value%1 As String = HostFunction%2(\"field\", %1).Trim\n"
                          "If Len(value%1) > 3 And value%1 <> \"none\" Then\n"
                          "    value%1 = Left(value%1, 3) + Format(Val(value%1) * 1.19, \"0.00\")\n"
                          "    Print HostFunction1%2(value%1, 2 * %1 + 1) ' shown to the user\n"
                          "End If\n")
                      .arg(i)
                      .arg(i % 40);
    }
    return source;
}

// As at a key press: a new context and a new engine every time.
void compile(const QString& source)
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int i = 0; i < 250; ++i)
            all.push_back("HostFunction" + std::to_string(i));
        return all;
    }();
    ScriptEngine engine;
    engine.Context = makeRef<ScriptContext>();
    for (const std::string& name : names)
        engine.Context->bind(name.c_str(), [](const QString& text, qint64) { return text; });
    engine.Source = source;
    EXPECT_TRUE(engine.Precompile());
}

TEST(ScriptSpeed, Compiling)
{
    const QString source = compilingSource(40);
    bench::report("script_compile_200_lines_ms", bench::seconds([&] { compile(source); }, 50) * 1000, 2);
}

// A long script compiles within the language's figure for 200 lines, per line: 5,000 lines, taken in turns with the
// 200 of that figure, whose cost per 200 lines is printed beside it.
TEST(ScriptSpeed, CompilingALongScript)
{
    const QString shortSource = compilingSource(40), longSource = compilingSource(1000);
    double shortSeconds = 1e9, longSeconds = 1e9;
    for (int round = 0; round < 5; ++round) {
        shortSeconds = std::min(shortSeconds, bench::seconds([&] { compile(shortSource); }, 10));
        longSeconds = std::min(longSeconds, bench::seconds([&] { compile(longSource); }, 1));
    }
    std::printf("milliseconds: 200 lines %.3f, 5,000 lines %.3f\n", shortSeconds * 1000, longSeconds * 1000);
    std::printf("per line, 5,000 lines against 200: %.2f\n", (longSeconds / 5000) / (shortSeconds / 200));
    bench::report("script_compile_5000_lines_ms_per_200_lines", longSeconds * 1000 / 25, 2);
}

} // namespace
