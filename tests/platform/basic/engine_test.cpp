#include "platform/base/free_memory.h"
#include "platform/base/texts_in_parts.h"
#include "platform/base/thread.h"
#include "platform/basic/runtime/heap.h"
#include "platform/basic/script_engine.h"
#include "support/base/paths.h"

#include <gmock/gmock.h>

#include <QThreadPool>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

namespace {

/// The texts handed over as a long list's rows hand theirs: in three parts of different lengths at once, the last from
/// its end to its start. `failAfter` texts on, each part fails.
ScriptTexts toldInParts(QStringList texts, size_t failAfter = SIZE_MAX)
{
    return ScriptTexts::told([texts = std::move(texts), failAfter](TextsInParts& into) {
        const auto count = size_t(texts.size());
        const std::array<size_t, 3> ends = {count / 2, count / 2 + count / 8, count};
        into.begin(std::array{ends[0], ends[1] - ends[0], ends[2] - ends[1]});
        runInParts(ends.size(), [&](size_t part) {
            const size_t from = part == 0 ? 0 : ends[part - 1];
            for (size_t i = 0; i < ends[part] - from; ++i) {
                if (i == failAfter)
                    throw RuntimeException("The list went.");
                const size_t place = part == ends.size() - 1 ? count - 1 - i : from + i;
                into.put(part, place, texts.at(qsizetype(place)));
            }
        });
    });
}

/// The numbers handed over as a long list's rows hand the ids they keep as numbers: as numbers, in two parts at once.
ScriptTexts numbersToldInParts(std::vector<quint64> numbers)
{
    return ScriptTexts::told([numbers = std::move(numbers)](TextsInParts& into) {
        const size_t half = numbers.size() / 3;
        into.begin(std::array{half, numbers.size() - half});
        runInParts(2, [&](size_t part) {
            for (size_t place = part == 0 ? 0 : half; place < (part == 0 ? half : numbers.size()); ++place)
                into.putNumber(part, place, numbers[place]);
        });
    });
}

using testing::ElementsAre;
using testing::IsEmpty;

class Host : public ScriptContext {
public:
    Host()
    {
        bind("Count", qOverload<qint64>(&Host::Count));
        bind("Count", qOverload<const QString&>(&Host::Count));
        bind("Note", &Host::Note);
        bind("Note", [this](const QString& text, bool twice) { return twice ? text + text + notes.join("") : text; });
        bind("Reversed", &Host::Reversed);
        bind("Advance", &Host::Advance);
        bind("Row", [](int index) { return index; });
        bind("Len", [](const QString&) { return 99; });
        bind("Save", [] { throw DatabaseException("locked", 5); });
    }

    QString Count(qint64 handle) const { return "handle " + QString::number(handle); }
    QString Count(const QString& name) const { return "name " + name; }
    void Note(QString text) { notes.append(text); }
    QStringList Reversed(const QStringList& texts) { return {texts.rbegin(), texts.rend()}; }
    double Advance(double by, qint64& row) { return by * double(++row); }

    QStringList notes;
};

class Engine : public testing::Test {
protected:
    Engine()
    {
        engine.Context = host;
        engine.Print.connect([this](const QString& text) { printed.append(text); });
        engine.RuntimeError.connect([this](const RuntimeException& e, int) {
            failures.append(QString("%1 %2 %3").arg(e.className(), e.Message).arg(e.ErrorNumber));
        });
        engine.CompilerError.connect([this](const ScriptLocation& at, qint64 number, const QVariantMap&) {
            failures.append(
                QString("%1 at %2:%3-%4:%5").arg(number).arg(at.Line).arg(at.Column).arg(at.EndLine).arg(at.EndColumn));
            return stopAtFirstError;
        });
    }

    /// Many() gives "text0" and on as a list, Made() as cells made beforehand, Told() handed over in parts;
    /// Numbers() gives numbers of every length (`numbers`, as texts in `numberTexts`), handed over as numbers.
    void bindLongLists(int count)
    {
        for (int i = 0; i < count; ++i) {
            many << "text" + QString::number(i);
            numbers.push_back(i == 1 ? std::numeric_limits<quint64>::max() : quint64(i) * quint64(i) * 7919);
            numberTexts << QString::number(numbers.back());
        }
        host->bind("Many", [this] { return QStringList(many.begin(), many.end()); });
        host->bind("Made", [this] { return ScriptTexts::made(QStringList(many.begin(), many.end())); });
        host->bind("Told", [this] { return toldInParts(many); });
        host->bind("Numbers", [this] { return numbersToldInParts(numbers); });
    }

    /// What the long list `given` holds.
    const QStringList& textsOf(const QString& given) const { return given == "Numbers" ? numberTexts : many; }

    bool run(const QString& source)
    {
        engine.Source = source;
        return engine.Run();
    }

    Ref<Host> host = makeRef<Host>();
    ScriptEngine engine;
    QStringList printed;
    QStringList failures;
    QStringList many;
    std::vector<quint64> numbers;
    QStringList numberTexts;
    bool stopAtFirstError = false;
};

TEST_F(Engine, CallsBoundFunctionsByNameAndArguments)
{
    engine.Input.connect([](const QString& prompt) { return prompt + "!"; });
    EXPECT_TRUE(run(R"script(
        Print count(3) + ", " + COUNT("list")
        Note "a"
        Print Note("b", True)
        Print Join(Reversed(Array("x", "", "z")), "-") + Str(Reversed(Split("")).LastIndex)
        Dim position As Integer = 1
        Print Str(Advance(4, position)) + " " + Str(position)
        Print Row(4294967297)
        Print Len("the context wins")
        Print Input("asked")
    )script"));
    EXPECT_THAT(printed, ElementsAre("handle 3, name list", "bba", "z--x-1", "8 2", "2147483647", "99", "asked!"));
}

TEST_F(Engine, HostExceptionsCanBeCaughtAndOtherwiseEndTheRun)
{
    EXPECT_FALSE(run("Try\nSave\nCatch e As DatabaseException\nPrint e.Message + Str(e.ErrorNumber)\nEnd Try\n"
                     "Save\nPrint 1"));
    EXPECT_THAT(printed, ElementsAre("locked5"));
    EXPECT_THAT(failures, ElementsAre("DatabaseException locked 5"));
}

TEST_F(Engine, EachHostExceptionIsCaughtAsItsOwnClass)
{
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"NilObjectException", [] { throw NilObjectException("gone"); }},
        {"OutOfBoundsException", [] { throw OutOfBoundsException("gone"); }},
        {"InvalidArgumentException", [] { throw InvalidArgumentException("gone"); }},
        {"IOException", [] { throw IOException("gone"); }},
        {"DatabaseException", [] { throw DatabaseException("gone"); }},
        {"UnsupportedFormatException", [] { throw UnsupportedFormatException("gone"); }},
        {"ScriptAlreadyRunningException", [] { throw ScriptAlreadyRunningException("gone"); }},
        {"RuntimeException", [] { throw std::runtime_error("gone"); }},
    };
    for (const auto& [name, fail] : cases) {
        const auto other = makeRef<Host>();
        other->bind("Fail", fail);
        engine.Context = other;
        printed.clear();
        EXPECT_TRUE(run(QString("Try\nFail\nCatch e As %1\nPrint e.ClassName + \" \" + e.Message\nEnd Try").arg(name)));
        EXPECT_THAT(printed, ElementsAre(QString(name) + " gone"));
    }
}

TEST_F(Engine, ReportsErrorsInOrderWithTheirPlaceUntilToldToStop)
{
    const QString source = "Sub S\r\n  Note _\r 1\nEnd Sub\rPrint missing";
    EXPECT_FALSE(run(source));
    EXPECT_THAT(failures, ElementsAre("9 at 2:3-3:3", "11 at 5:7-5:14"));

    failures.clear();
    stopAtFirstError = true;
    EXPECT_FALSE(run(source));
    EXPECT_THAT(failures, ElementsAre("9 at 2:3-3:3"));
}

TEST_F(Engine, PrecompileRunsNothingAndEveryRunStartsAfresh)
{
    engine.Source = "Static n As Integer\nn = n + 1\nNote Str(n)";
    EXPECT_TRUE(engine.Precompile());
    EXPECT_THAT(host->notes, IsEmpty());
    engine.Run();
    engine.Run();
    EXPECT_THAT(host->notes, ElementsAre("1", "1"));

    const auto other = makeRef<Host>();
    engine.Context = other;
    engine.Run();
    EXPECT_THAT(other->notes, ElementsAre("1"));
    EXPECT_TRUE(run(" \r ' nothing to do"));
    EXPECT_EQ(other->notes.size(), 1);
}

TEST_F(Engine, RunsOtherEnginesButNotItselfAndNotWithoutEnd)
{
    host->bind("Again", [this] { engine.Run(); });
    host->bind("Nested", [this](const QString& source) {
        ScriptEngine inner;
        inner.Context = host;
        inner.Source = source;
        QString failure;
        inner.RuntimeError.connect([&](const RuntimeException& e, int) { failure = e.Message; });
        if (!inner.Run())
            throw RuntimeException(failure);
    });
    host->bind("Endless", [] { return QString("Nested Endless"); });
    EXPECT_FALSE(run(R"script(
        Dim kept As String = "outer"
        Nested "Dim kept As String = ""inner"" : Note kept"
        Note kept
        Try
            Again
        Catch e As ScriptAlreadyRunningException
            Note "refused"
        End Try
        Nested Endless
    )script"));
    EXPECT_THAT(host->notes, ElementsAre("inner", "outer", "refused"));
    EXPECT_THAT(failures, ElementsAre("RuntimeException Scripts run each other too deeply. 0"));
}

TEST_F(Engine, LimitsStopWhatGrowsOrRunsWithoutEnd)
{
    engine.limits = {.bytes = 1 << 20, .steps = 1'000'000};
    for (const char* source :
         {"Dim s As String = \"x\"\nDo\ns = s + s\nLoop", "Dim a() As Object\nDo\na.Add New RuntimeException\nLoop"}) {
        failures.clear();
        EXPECT_FALSE(run(source));
        EXPECT_THAT(failures.value(0).toStdString(), testing::StartsWith("OutOfMemoryException")) << source;
    }
    EXPECT_TRUE(run("For i As Integer = 1 To 50000\nDim garbage(100) As String\ngarbage(0) = Str(i)\nNext"));

    failures.clear();
    EXPECT_FALSE(run("Do\nTry\nDo\nLoop\nCatch\nEnd Try\nLoop"));
    EXPECT_THAT(failures, ElementsAre("RuntimeException The script ran for too long. 0"));
}

// A long list of texts from the host becomes an array of its own, in its order, whether the host lets go of the list or
// keeps it, or made its cells before it answered; a text of it that the script keeps outlives the array, and a list too
// long for the script's memory is refused as any value that grows too far.
TEST_F(Engine, ALongListOfTextsFromTheHostIsTheScriptsOwnArray)
{
    QStringList kept;
    for (int i = 0; i < 30'000; ++i)
        kept << "text" + QString::number(i);
    host->bind("Given", [&kept] { return QStringList(kept.begin(), kept.end()); });
    host->bind("Kept", [&kept] { return kept; });
    host->bind("Made", [&kept] { return ScriptTexts::made(QStringList(kept.begin(), kept.end())); });
    host->bind("MadeOfKept", [&kept] { return ScriptTexts::made(kept); });
    host->bind("Told", [&kept] { return toldInParts(kept); });
    host->bind("IsAll", [&kept](const QString& joined) { return joined == kept.join(','); });
    for (const auto& [given, again] :
         {std::pair("Given", "Kept"), std::pair("Made", "MadeOfKept"), std::pair("Told", "Told")}) {
        printed.clear();
        EXPECT_TRUE(run(QString(R"script(
            Dim given() As String = %1()
            Dim one As Variant = given(12345)
            Dim joined As String = Join(given, ",")
            If IsAll(joined) Then Print Str(given.LastIndex) + " " + given(0) + " " + given(29999)
            given = %2()
            given(7) = "changed"
            Print given(7) + " " + given(8)
            given = Nil
            Print one
        )script")
                            .arg(given, again)))
            << failures.join("\n").toStdString();
        EXPECT_THAT(printed, ElementsAre("29999 text0 text29999", "changed text8", "text12345")) << given;
        EXPECT_EQ(kept.value(7), "text7");
    }

    engine.limits = {.bytes = 1 << 20, .steps = 1'000'000};
    for (const char* given : {"Given", "Made", "Told"}) {
        failures.clear();
        EXPECT_FALSE(run(QString("Dim given() As String = %1()\nPrint given(0)").arg(given)));
        EXPECT_THAT(failures.value(0).toStdString(), testing::StartsWith("OutOfMemoryException")) << given;
    }
}

// The ids handed over as numbers are the script's texts only where it reaches them: whatever it does with the array
// gives what it gives with the same texts made into an array at once, reaching a few places or many, one after
// another, and after writing to them, and its memory counts them as made.
TEST_F(Engine, LongArrayOfIdsActsAsTheArrayOfTheirTexts)
{
    bindLongLists(30'000);
    host->bind("NumbersAsList", [this] { return QStringList(numberTexts.begin(), numberTexts.end()); });
    host->bind("Noted", [](const QString& text) { return "<" + text + ">"; });
    const char* const scripts[] = {
        R"script(
            Print Str(t.Count) + " " + Str(t.LastIndex) + " " + Str(UBound(t)) + " " + t(0) + " " + t(1) + " " + t(29999)
            Dim picked As String
            For i As Integer = 0 To 4999
                picked = picked + t(i * 6) + ","
            Next
            Print picked
            Print Noted(t(2)) + " " + Join(t, ","))script",
        R"script(
            Dim before As String = t(7)
            t(5) = ""
            t(6) = "six"
            t(7) = t(8)
            Dim shared() As String = t
            shared(9) = "through the other"
            Print t(5) + "|" + t(6) + "|" + t(7) + "|" + before + "|" + t(9)
            Print Join(t, ","))script",
        R"script(
            t(3) = ""
            t.AddAt 2, "x"
            t.RemoveAt 0
            t.Add "end"
            Print t.Pop + " " + Str(t.IndexOf("x")) + " " + Str(t.IndexOf(t(100))) + " " + Str(t.IndexOf(""))
            t.Sort
            Print t(0) + " " + t(1) + " " + t(t.LastIndex) + " " + Join(t, ","))script",
        R"script(
            Dim n As Integer
            For Each s As String In t
                If s = "" Then n = n + 1
                n = n + Len(s)
            Next
            Redim t(40000)
            Print Str(n) + " " + t(29999) + "|" + t(40000) + "|" + Str(t.Count))script",
        R"script(
            t(1) = t(2)
            t.ResizeTo 10
            Print Join(t, ",")
            Print t(11))script",
        R"script(
            Print t(30000))script",
        R"script(
            Print t(-1))script",
        // Shared through a function's result, a Variant, an object's field and an array of Variant; an element lent
        // to a ByRef parameter.
        R"script(
            Class Box
                Dim items() As String
            End Class
            Function Pass(a() As String) As String()
                a(4) = "four"
                Return a
            End Function
            Sub Change(ByRef s As String)
                s = s + "!"
            End Sub
            Dim r() As String = Pass(t)
            Dim v As Variant = t
            Dim back() As String = v
            back(10) = "ten"
            Dim b As New Box
            b.items = t
            b.items(11) = "eleven"
            Change(t(13))
            Dim outer() As Variant
            outer.Add t
            Dim inner() As String = outer(0)
            Print r(4) + " " + t(4) + " " + t(10) + " " + t(11) + " " + b.items(12) + " " + t(13) + " " + inner(14)
            Print Join(inner, ","))script",
        R"script(
            Dim keys() As Integer
            For i As Integer = 0 To t.LastIndex
                keys.Add t.LastIndex - i
            Next
            keys.SortWith(t)
            Print t(0) + " " + t(29999) + " " + Str(t.IndexOf(t(500), 400)) + " " + Str(t.IndexOf(t(500), 501))
            t.Shuffle
            Print Str(t.Count)
            t.RemoveAll
            Print Str(t.Count) + " " + Str(t.LastIndex))script",
        R"script(
            Dim k() As String = Array("b")
            k.SortWith(t))script",
    };
    for (const char* const script : scripts) {
        QStringList outcome[2];
        for (const int list : {0, 1}) {
            printed.clear();
            failures.clear();
            run(QString("Dim t() As String = %1()\n%2").arg(list == 0 ? "Numbers" : "NumbersAsList", script));
            outcome[list] = printed + failures;
        }
        EXPECT_EQ(outcome[0], outcome[1]) << script;
        EXPECT_FALSE(outcome[0].isEmpty()) << script;
    }
    printed.clear();
    run("Dim t() As String = Numbers()\nPrint t(1) + \" \" + t(29999)");
    EXPECT_THAT(printed, ElementsAre(numberTexts[1] + " " + numberTexts[29999]));
    // A place that its giver left out is empty, reached alone or with the others.
    host->bind("Gaps", [] {
        return ScriptTexts::told([](TextsInParts& into) {
            into.begin(std::array<size_t, 1>{20'000});
            for (size_t place = 0; place < 20'000; place += 2)
                into.putNumber(0, place, place);
        });
    });
    printed.clear();
    EXPECT_TRUE(
        run("Dim t() As String = Gaps()\nPrint t(0) + \"|\" + t(1) + \"|\" + t(19998)\nPrint Join(t, \",\").Left(9)"))
        << failures.join("\n").toStdString();
    EXPECT_THAT(printed, ElementsAre("0||19998", "0,,2,,4,,"));

    // What the texts are counted as comes back with them, whether reached, written, made or not; a text reached alone
    // holds nothing besides itself.
    engine.limits = {.bytes = 8 << 20, .steps = 10'000'000};
    failures.clear();
    EXPECT_TRUE(run(R"script(
        Dim kept(0) As String
        For round As Integer = 1 To 300
            Dim t() As String = Numbers()
            kept.Add t(round)
            For i As Integer = 1000 To 1599
                If t(i) = "" Then Print "empty"
            Next
            t(round + 1) = ""
            t(round + 2) = "a longer text than the id that was there"
            If round Mod 3 = 0 Then t.Add "made"
        Next
        Print kept(1) + " " + Str(kept.LastIndex)
    )script"))
        << failures.join("\n").toStdString();
    EXPECT_EQ(printed.value(printed.size() - 1), numberTexts[1] + " 300");
    // Counted as made, at once: what does not fit the script's memory made does not fit it kept either.
    engine.limits = {.bytes = 4 << 20, .steps = 1'000'000};
    for (const char* given : {"Numbers", "NumbersAsList"}) {
        failures.clear();
        EXPECT_FALSE(run(QString("Dim t() As String = %1()\nPrint t(0)").arg(given))) << given;
        EXPECT_THAT(failures.value(0).toStdString(), testing::StartsWith("OutOfMemoryException")) << given;
    }
}

// The texts of a long array lie together in memory: those that the script keeps stay whole, wherever they lie, when
// the rest go with the array (one of them from two of its places), are cut off or go with the script.
TEST_F(Engine, TextsOfALongArrayOutliveItWhereverTheyLie)
{
    bindLongLists(100'000);
    // A host that changes a copy of a text changes only its own, whatever lies beside the text.
    host->bind("Grown", [](QString text) {
        text.append(QString(40, u'!'));
        return text;
    });
    QString current;
    host->bind("IsAll", [&](const QString& joined) { return joined == textsOf(current).join(','); });
    for (const char* given : {"Many", "Made", "Told", "Numbers"}) {
        printed.clear();
        current = given;
        EXPECT_TRUE(run(QString(R"script(
            Dim texts() As String = %1()
            If Not IsAll(Join(texts, ",")) Then Print "not in order"
            Dim first As String = texts(0)
            Dim middle As Variant = texts(50000)
            Dim last As String = texts(99999)
            texts(1) = texts(2)
            Dim held() As String = %1()
            Print Grown(held(3)) + " " + held(3) + " " + held(4)
            texts = Nil
            Dim again() As String = %1()
            If Not IsAll(Join(again, ",")) Then Print "not again"
            Print first + " " + middle + " " + last + " " + held(12500)
            Redim held(5)
            Print held(5) + " " + Str(held.LastIndex)
            held = Nil
            Print Grown(first) + " " + first
        )script")
                            .arg(given)))
            << failures.join("\n").toStdString();
        const QStringList& texts = textsOf(given);
        const QString grown(40, u'!');
        EXPECT_THAT(printed, ElementsAre(texts[3] + grown + " " + texts[3] + " " + texts[4],
                                         QStringList{texts[0], texts[50000], texts[99999], texts[12500]}.join(' '),
                                         texts[5] + " 5", texts[0] + grown + " " + texts[0]))
            << given;
    }
}

// A text kept from a long array holds the memory that it lies in with others: the script's limit counts it all until
// the last of them goes, so a script that keeps one text of each of many long arrays is stopped as with any other value
// that grows too far, and one that lets go of each before the next runs on.
// Texts that a host function hands over in parts and then fails to hand over whole leave the script no array, and none
// of their cells behind (as the sanitizer builds tell); the script can go on.
TEST_F(Engine, TextsHandedOverInPartsEndWithTheFailureOfTheirGiver)
{
    bindLongLists(30'000);
    const auto told = [](std::function<void(TextsInParts&)> tell) { return ScriptTexts::told(std::move(tell)); };
    const std::pair<QString, std::function<ScriptTexts()>> cases[] = {
        {"RuntimeException The list went.", [this] { return toldInParts(many, 1'000); }},
        {"OutOfBoundsException A text came twice.",
         [&told] {
             return told([](TextsInParts& into) {
                 into.begin(std::array<size_t, 1>{2});
                 into.put(0, 1, "b");
                 into.put(0, 1, "b");
             });
         }},
        {"OutOfBoundsException A text came twice.",
         [&told] {
             return told([](TextsInParts& into) {
                 into.begin(std::array<size_t, 1>{2});
                 into.putNumber(0, 0, 7);
                 into.putNumber(0, 0, 7);
             });
         }},
        {"OutOfBoundsException More texts came than were told.",
         [&told] {
             return told([](TextsInParts& into) {
                 into.begin(std::array<size_t, 2>{1, 1});
                 into.putNumber(0, 0, 1);
                 into.putNumber(0, 1, 2);
             });
         }},
        {"OutOfBoundsException More texts came than were told.",
         [&told] {
             return told([](TextsInParts& into) {
                 into.begin(std::array<size_t, 2>{1, 1});
                 into.put(0, 0, "a");
                 into.put(0, 1, "b");
             });
         }},
        {"OutOfBoundsException A text came twice.",
         [&told] {
             return told([](TextsInParts& into) {
                 into.begin(std::array<size_t, 2>{10'000, 10'000});
                 into.putNumber(1, 19'999, 7);
                 into.put(0, 19'999, "b");
             });
         }},
        {"OutOfBoundsException More texts came than were told.",
         [&told] {
             return told([](TextsInParts& into) {
                 into.begin(std::array<size_t, 2>{10'000, 10'000});
                 for (size_t place = 0; place <= 10'000; ++place)
                     into.putNumber(0, place, place);
             });
         }},
        {"OutOfBoundsException Index 20000 is out of bounds; there are 20000 items.",
         [&told] {
             return told([](TextsInParts& into) {
                 into.begin(std::array<size_t, 2>{10'000, 10'000});
                 into.putNumber(1, 20'000, 1);
             });
         }},
        {"OutOfBoundsException The texts were told twice.",
         [&told] {
             return told([](TextsInParts& into) {
                 into.begin(std::array<size_t, 1>{1});
                 into.put(0, 0, "a");
                 into.begin(std::array<size_t, 1>{1});
             });
         }},
    };
    for (const auto& [failure, given] : cases) {
        host = makeRef<Host>();
        engine.Context = host;
        bindLongLists(0);
        host->bind("Given", given);
        printed.clear();
        EXPECT_TRUE(run(R"script(
            Dim texts() As String = Told()
            Try
                texts = Given()
            Catch e As RuntimeException
                Print e.ClassName + " " + e.Message
            End Try
            Print Str(texts.LastIndex) + " " + texts(29999)
        )script"))
            << failures.join("\n").toStdString();
        EXPECT_THAT(printed, ElementsAre(failure, "29999 text29999"));
    }
    // A part that had made more than one block of cells.
    host->bind("Later", [this] { return toldInParts(many, 5'000); });
    EXPECT_FALSE(run("Dim texts() As String = Later()"));
    EXPECT_THAT(failures, ElementsAre("RuntimeException The list went. 0"));
    // The array that a failed hand-over was to fill goes with it, rather than keep its places counted against the
    // script's memory until the script ends: a script that catches the failure and tries again runs on.
    failures.clear();
    engine.limits = {.bytes = 4 << 20, .steps = 1'000'000};
    EXPECT_TRUE(run(R"script(
        Dim failed As Integer
        For i As Integer = 1 To 100
            Try
                Dim texts() As String = Later()
            Catch e As OutOfMemoryException
                Print "Out of memory at " + Str(i)
                Exit For
            Catch e As RuntimeException
                failed = failed + 1
            End Try
        Next
        Print Str(failed)
    )script"))
        << failures.join("\n").toStdString();
    EXPECT_EQ(printed.value(printed.size() - 1), "100") << printed.join("|").toStdString();
}

// Once the script has looked through the whole array, its texts lie in blocks.
TEST_F(Engine, TextsKeptFromLongArraysCountTheMemoryTheyHold)
{
    bindLongLists(10'000);
    engine.limits = {.bytes = 8 << 20, .steps = 10'000'000};
    for (const char* given : {"Many", "Made", "Told", "Numbers"}) {
        for (const auto& [keeps, fits] :
             {std::pair("kept.Add texts(0)", false), std::pair("kept(0) = texts(0)", true)}) {
            printed.clear();
            failures.clear();
            EXPECT_EQ(run(QString(R"script(
                Dim kept(0) As String
                Dim texts() As String
                For i As Integer = 1 To 200
                    texts = %1()
                    If texts.IndexOf("none") >= 0 Then Print "found"
                    %2
                    texts = Nil
                Next
                Print kept(0) + " " + Str(kept.LastIndex)
            )script")
                              .arg(given, keeps)),
                      fits)
                << given << " " << keeps;
            if (fits)
                EXPECT_THAT(printed, ElementsAre(textsOf(given)[0] + " 0")) << given;
            else
                EXPECT_THAT(failures.value(0).toStdString(), testing::StartsWith("OutOfMemoryException")) << given;
        }
    }
}

TEST_F(Engine, ACopyOfATextOfALongArrayHoldsOnlyItsOwnCharacters)
{
    bindLongLists(10'000);
    // As a host function that trims or cuts a text with nothing to cut gives the text back as it came.
    host->bind("Same", [](QString text) { return text; });
    QList<qsizetype> held;
    host->bind("Held", [&held](QString text) { held << text.capacity(); });
    for (const char* given : {"Many", "Made", "Told", "Numbers"}) {
        held.clear();
        EXPECT_TRUE(run(QString(R"script(
            Dim texts() As String = %1()
            Dim copies(1) As String
            copies(0) = Same(texts(5))
            copies(1) = texts(6) + ""
            texts = Nil
            Held(copies(0))
            Held(copies(1))
        )script")
                            .arg(given)))
            << failures.join("\n").toStdString();
        // What the script's memory counts of a copy: its own characters, not those of the texts beside it.
        ASSERT_EQ(held.size(), 2) << given;
        for (const qsizetype capacity : held)
            EXPECT_LE(capacity, 64) << given;
    }
}

// A long array whose texts the script made one at a time, each the heap's newest and other values made between them,
// gives back what they cost as it goes, while a text kept from it and those made beside them stay.
TEST_F(Engine, ALongArrayOfTextsMadeOneAtATimeGivesBackWhatTheyCostAsItGoes)
{
    engine.limits = {.bytes = 4 << 20, .steps = 10'000'000};
    EXPECT_TRUE(run(R"script(
        Dim kept As String
        Dim beside(0) As String
        For round As Integer = 1 To 12
            Dim texts(19999) As String
            For i As Integer = 0 To 19999
                texts(i) = "t" + Str(i)
                If i Mod 5000 = 7 Then beside.Add "b" + Str(i)
            Next
            texts(3) = texts(19998)
            kept = texts(12345)
            texts = Nil
        Next
        Print kept + " " + Str(beside.LastIndex) + " " + beside(1) + " " + beside(48)
    )script"))
        << failures.join("\n").toStdString();
    EXPECT_THAT(printed, ElementsAre("t12345 48 b7 b15007"));
}

// A long array of texts goes as the script leaves it by an error, caught or not, or by a limit, and where another array
// holds its texts too: what the texts cost comes back round after round, and the texts held elsewhere stay.
TEST_F(Engine, ALongArrayOfTextsGoesWhereverTheScriptLeavesIt)
{
    const char* const fill = R"script(
        Sub Fill(texts() As String)
            For i As Integer = 0 To texts.LastIndex
                texts(i) = "t" + Str(i)
            Next
        End Sub
        Sub Failing()
            Dim texts(19999) As String
            Fill texts
            Raise New IOException
        End Sub
    )script";
    struct Case {
        const char* name;
        const char* script;
        bool ends;
        const char* failure;
        QStringList printed;
    };
    const Case cases[] = {
        {"an error caught",
         R"script(
            For round As Integer = 1 To 12
                Try
                    Failing
                Catch e As IOException
                End Try
            Next
            Print "done")script",
         true,
         "",
         {"done"}},
        {"texts shared by two arrays",
         R"script(
            Dim other(19999) As String
            For round As Integer = 1 To 12
                Dim texts(19999) As String
                Fill texts
                For i As Integer = 0 To 19999
                    other(i) = texts(i)
                Next
                texts = Nil
                If other(19999) <> "t19999" Then Print "lost"
            Next
            Print other(7) + " " + other(19998))script",
         true,
         "",
         {"t7 t19998"}},
        {"an error not caught",
         R"script(
            Dim kept(19999) As String
            Fill kept
            Failing)script",
         false,
         "IOException",
         {}},
        {"stopped for running too long",
         R"script(
            Dim kept(19999) As String
            Fill kept
            Do
            Loop)script",
         false,
         "RuntimeException The script ran for too long.",
         {}},
    };
    engine.limits = {.bytes = 8 << 20, .steps = 3'000'000};
    for (const auto& [name, script, ends, failure, expected] : cases) {
        printed.clear();
        failures.clear();
        EXPECT_EQ(run(QString(fill) + script), ends) << name << failures.join("\n").toStdString();
        EXPECT_THAT(failures.value(0).toStdString(), testing::StartsWith(failure)) << name;
        EXPECT_EQ(printed, expected) << name;
    }
}

} // namespace

TEST_F(Engine, ARuntimeErrorTellsTheLineInWhichItWasFirstRaised)
{
    const std::pair<QString, int> cases[] = {
        {"Print 1\n\nPrint 1 \\ zero", 4},
        {"Sub Inner()\nPrint 1 \\ zero\nEnd Sub\nInner", 3},
        {"Function One() As Integer\nReturn 1\nEnd Function\nPrint One \\ zero", 5},
        {"If zero = 1 Then\nElseIf 1 \\ zero = 1 Then\nEnd If", 3},
        {"Select Case zero\nCase 1\nCase 1 \\ zero\nEnd Select", 4},
        {"Do\nPrint 1\nLoop Until 1 \\ zero = 1", 4},
        {"zero = 1\nWhile 1 \\ zero = 1\nzero = 0\nWend", 3},
        {"Class Box\nDim part As Integer = 1 \\ zero\nEnd Class\nDim box1 As New Box", 3},
        {"Try\nPrint 1 \\ zero\nCatch e As IOException\nEnd Try", 3},
        {"Try\nPrint 1 \\ zero\nFinally\nTry\nRaise New IOException\nCatch\nEnd Try\nEnd Try", 3},
        {"Try\nPrint 1 \\ zero\nCatch\nRaise New IOException\nEnd Try", 5},
        {"Sub Endlessly()\nEndlessly\nEnd Sub\nEndlessly", 3},
    };
    int failedLine = 0;
    engine.RuntimeError.connect([&](const RuntimeException&, int line) { failedLine = line; });
    for (const auto& [source, line] : cases) {
        run("Dim zero As Integer\n" + source);
        EXPECT_EQ(std::exchange(failedLine, 0), line) << source.toStdString();
    }
}

TEST_F(Engine, MemoryOfLongArraysMadeInPartsGoesBackToTheSystemOnceTheyHaveGone)
{
    // As the program keeps the free top of its heaps for the next large document.
    freeMemory::keepForReuse();
    std::vector<quint64> ids;
    for (quint64 i = 0; i < 400'000; ++i)
        ids.push_back(i * 7919 % 1'000'003 + 1);
    host->bind("Ids", [&ids] {
        return ScriptTexts::told([&ids](TextsInParts& into) {
            constexpr size_t kParts = 4;
            const size_t length = ids.size() / kParts;
            into.begin(std::vector<size_t>(kParts, length));
            runInParts(kParts, [&](size_t part) {
                for (size_t place = part * length; place < (part + 1) * length; ++place)
                    into.putNumber(part, place, ids[place]);
            });
        });
    });
    engine.limits = {.bytes = qint64(1) << 30, .steps = 10'000'000};
    // A longer array of texts, none of them in blocks, that went in a script before the blocks' three seconds: it is
    // no allowance for the blocks of these.
    basic::handBackSpareTextRooms();
    EXPECT_TRUE(run("Dim plain(1200000) As String\nplain(7) = \"x\"")) << failures.join("\n").toStdString();
    QThreadPool::globalInstance()->waitForDone();
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    const size_t before = mallinfo2().arena;
    EXPECT_TRUE(run(R"script(
        Dim a1() As String = Ids()
        Dim a2() As String = Ids()
        Dim a3() As String = Ids()
        If a1.IndexOf("0") + a2.IndexOf("0") + a3.IndexOf("0") <> -3 Then Print "zero"
        Print a3(1) + " " + Str(a1.Count + a2.Count + a3.Count)
    )script"))
        << failures.join("\n").toStdString();
    EXPECT_THAT(printed, ElementsAre(QString::number(ids[1]) + " 1200000"));
    QThreadPool::globalInstance()->waitForDone();
    // The arrays held some 130 MB in the heaps of the threads that made their parts. The blocks of one array's cells,
    // 38 MB, may wait for the next script's, and then go back too.
    EXPECT_LE(basic::spareTextRooms() * 64'000, ids.size() * 96);
    EXPECT_GT(basic::spareTextRooms(), 0U);
    // Handed back on their own a few seconds after.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (basic::spareTextRooms() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(basic::spareTextRooms(), 0U);
    EXPECT_LT(mallinfo2().arena, before + (16 << 20));
}
