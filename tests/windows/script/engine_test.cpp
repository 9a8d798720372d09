/*
 * Runs short Basic scripts through imScript and compares the text that ExecuteSource returns,
 * empty for success and otherwise the compiler's or the runtime's complaint. Scripts put into the
 * database with storeScript are reached by name through RunScript, so failures and vetoes can be
 * followed across nesting. Vetoes land in static flags of imDB, which outlive a run and have to be
 * cleared between cases. The later tests hold the function names that the compiler accepts against
 * the written reference and the editor's list.
 */
#include "core/db/session/session.h"
#include "script_runs.h"
#include "support/driver.h"
#include "windows/script/function_names.h"
#include "windows/script/script.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;

namespace {

// Marks failures while running. Compiler errors of the outermost script come back without it, but
// those of a nested script carry it, because for the caller they are a runtime exception.
const QString kPrefix = "Script Error: Runtime Exception\n";
const QString kRaise = "Dim e As New RuntimeException\ne.Message = \"Broken\"\nRaise e";

QString run(const QString& source, bool inLinkWindow = false)
{
    return imScript().ExecuteSource(source, inLinkWindow, "Owner", false);
}

// The final true stops after compiling. No listener is connected to this fresh imScript, so a
// compiler error comes back as text and an empty result means that the source is valid.
bool compiles(const QString& source, bool inLinkWindow)
{
    return imScript().ExecuteSource(source, inLinkWindow, {}, true).isEmpty();
}

} // namespace

class Scripts : public support::SessionFixture, public Driver {};

TEST_F(Scripts, EveryFailureBecomesOneText)
{
    storeScript("raises", kRaise);
    storeScript("miscompiles", "\nNoSuchThing()");
    storeScript("blank", " \n");
    storeScript("itself", R"(RunScript("itself"))");
    // Of two compiler errors the first is returned. An exception without a message is described by
    // its type and number. A blank, unnamed or unknown script counts as success, also when its
    // name holds an apostrophe, and a caught failure leaves no text.
    const std::pair<QString, QString> cases[] = {
        {"Print Input(\"?\") + imNameOwner", ""},
        {"Dim a As Integer\na = b\na = c", "Undefined identifier. (2)"},
        {kRaise, kPrefix + "Broken\nLine 3"},
        {"Raise New NilObjectException", kPrefix + "NilObjectException (0)\nLine 1"},
        {R"(RunScript("raises"))", kPrefix + "Broken\nLine 3 of \"raises\""},
        {R"(RunScript("miscompiles"))", kPrefix + "Undefined identifier. (2)\nLine 1"},
        {"RunScript(\"blank\")\nRunScript(\"\")\nRunScript(\"no' such\")", ""},
        {"Try\nRunScript(\"raises\")\nCatch e As RuntimeException\nEnd Try", ""},
        {R"(RunScript("itself"))", kPrefix + "Scripts run each other too deeply."},
    };
    for (const auto& [source, failure] : cases)
        EXPECT_EQ(run(source), failure) << source.toStdString();
}

// The language numbers its errors, and the texts for the numbers are the program's: both must keep the same table.
TEST_F(Scripts, TheCompilerSaysWhatIsWrongAndWhere)
{
    // The number in brackets is the line of the error. A block that is never closed is reported at
    // the line that opens it, hence 1 for the If and the For although their sources have two
    // lines.
    const std::pair<QString, QString> cases[] = {
        {"Print 1 +", "Syntax does not make sense. (1)"},
        {"Dim a As Integer = \"x\"", "Assignment of an incompatible data type. (1)"},
        {"MsgBox(\"a\", 1, \"b\", 4)", "Too many parameters for this function. (1)"},
        {"MsgBox()", "Not enough parameters for this function call. (1)"},
        {"\nx = 1", "Undefined identifier. (2)"},
        {"Dim a As Integer\na()", "Can't call a non-function. (2)"},
        {"Dim a() As Integer\na = 1", "Can't assign an entire array. (2)"},
        {"Dim a As Integer\nDim a As Integer", "Duplicate identifier. (2)"},
        {"Sub x()\nReturn 1\nEnd Sub", "Can't return a value from a Sub. (2)"},
        {"Print \"a", "End quote missing. (1)"},
        {"Call 3", "Illegal use of the Call keyword. (1)"},
        {"If True Then\nPrint 1", "This If statement is missing an End If statement. (1)"},
        {"For i As Integer = 1 To 2\nPrint i", "This For loop is missing its Next statement. (1)"},
        {"Print (1", "Too few parentheses. (1)"},
        {"Goto nowhere", "A GoTo statement is trying to jump to a non-existent label. (1)"},
    };
    for (const auto& [source, failure] : cases)
        EXPECT_EQ(run(source), failure) << source.toStdString();
}

TEST_F(Scripts, AVetoSurvivesOnlyARunThatSucceeds)
{
    storeScript("vetoesAndFails", "AbortInsert(1)\n" + kRaise);
    storeScript("liftsAndFails", "AbortInsert(0)\n" + kRaise);
    // The flag is what remains after the run: the last call decides, 1 and "yes" set it, while 2
    // and "true " with its trailing blank do not. A run that fails, nested or not, leaves no veto
    // of its own.
    const std::pair<QString, bool> cases[] = {
        {"AbortInsert(1)", true},
        {"AbortInsert(2)", false},
        {R"(AbortInsert("yes"))", true},
        {R"(AbortInsert("true "))", false},
        {"AbortInsert(\"True\")\nAbortInsert(0)", false},
        {"AbortInsert(1)\n" + kRaise, false},
        {"Try\nRunScript(\"vetoesAndFails\")\nCatch e As RuntimeException\nEnd Try", false},
        // A nested script that fails undoes only its own changes: the caller's veto stands.
        {"AbortInsert(1)\nTry\nRunScript(\"liftsAndFails\")\nCatch e As RuntimeException\nEnd Try", true},
    };
    for (const auto& [source, vetoes] : cases) {
        run(source);
        // The flag is static, so it is read and cleared in one step; otherwise one case's veto
        // would show up in the next.
        EXPECT_EQ(std::exchange(imDB::DataboxAbortInsert, false), vetoes) << source.toStdString();
    }

    // The same functions set the flags of the registration when the script runs for the link
    // window.
    run("AbortDelete(1)", true);
    EXPECT_TRUE(imDB::RegistrationAbortDelete);
    EXPECT_FALSE(imDB::DataboxAbortDelete);
}

TEST_F(Scripts, ABuiltInEventRunsItsCurrentRowInItsOwnWindow)
{
    // Created before its row exists and used again afterwards: the source is looked up at each
    // run, and having no row is no failure.
    imScript script("registrationsave", "WindowMain");
    EXPECT_EQ(script.RunStoredScript(), "");

    storeScript("nested", "AbortSave(1)");
    // The event is stored under this identifier, not under its name. The message shows imNameOwner
    // as "RegistrationSave", although the script was created with a lower-case name.
    storeScript("95550A45-7C95-4C42-A9FD-9AFABB4FEEAD", "MsgBox(imNameOwner)\nRunScript(\"nested\")");
    EXPECT_EQ(script.RunStoredScript(), "");
    EXPECT_THAT(messages(), ElementsAre("RegistrationSave"));
    EXPECT_TRUE(imDB::RegistrationAbortSave);

    // Without the table the query itself fails, and the database's error becomes the result. An
    // unknown event still gives an empty text.
    execute("DROP TABLE im_scripts");
    EXPECT_THAT(script.RunStoredScript().toStdString(), HasSubstr("no such table"));
    EXPECT_EQ(imScript("NoSuchEvent", "WindowMain").RunStoredScript(), "");
}

TEST_F(Scripts, AnEditorGetsAllMessagesInPlaceOfTheFailureText)
{
    QStringList rows;
    imScript script;
    // With a listener connected, compiler messages go to it one by one and ExecuteSource returns
    // an empty text, even for a source that does not compile.
    script.MessageReported.connect([&](const CompilerMessage& message) {
        rows << (message.IsError ? "error " : "warning ") + message.rowText();
        return true;
    });
    EXPECT_EQ(script.ExecuteSource("Print b\nPrint c", false, {}, false), "");
    EXPECT_THAT(rows, ElementsAre("error [1:7-1:8] Undefined identifier.", "error [2:7-2:8] Undefined identifier."));

    rows.clear();
    // A warning is reported but is not an error. MsgBox leaves no message, because the last
    // argument asks for compiling alone.
    EXPECT_EQ(script.ExecuteSource("#Pragma Nonsense\nMsgBox(\"ran\")", false, {}, true), "");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_THAT(rows[0].toStdString(), testing::MatchesRegex("warning .* Unknown pragma name."));
    EXPECT_THAT(messages(), IsEmpty());
    // A runtime failure is still returned as text, listener or not.
    EXPECT_EQ(script.ExecuteSource(kRaise, false, {}, false), kPrefix + "Broken\nLine 3");
}

TEST_F(Scripts, TheDefaultLayoutsScriptsCompile)
{
    const QStringList sources = rows("SELECT ScriptCode FROM im_scripts");
    // Without a minimum, an empty table would let the loop below pass without checking anything.
    EXPECT_GE(sources.size(), 8);
    for (const QString& source : sources)
        EXPECT_EQ(imScript().ExecuteSource(source, false, {}, true), "") << source.toStdString();
}

// The rows of the reference read "| `Name(text, #integer)` | result | windows | remark |".
TEST_F(Scripts, EveryDocumentedFormCompilesInExactlyItsWindows)
{
    const QString reference = FolderItem(support::inSources("docs/script-functions.md")).readText();
    // Captures the cell with one or more forms in backticks, the result type, which may be empty,
    // and the window.
    const QRegularExpression row(R"(^\| (`.*?`) \| (.*?) ?\| (both|main|link) \|)",
                                 QRegularExpression::MultilineOption);
    const QRegularExpression form(R"(`(\w+)\((.*?)\)`)");
    const QString declarations =
        "Dim texts() As String\nDim s As String\nDim n As Integer\nDim x As Double\nDim b As Boolean\n";
    const QMap<QString, QString> variables = {
        {"Text", "s"}, {"Integer", "n"}, {"Double", "x"}, {"Boolean", "b"}, {"Texts", "texts"}};
    // The first character of a parameter picks the variable to pass, and one without a mark gets
    // the string s. With the result Text, `Name(text, #integer)` becomes "s = Name(s, n)".
    const QMap<QChar, QString> marked = {{'#', "n"}, {'%', "x"}, {'?', "b"}, {'*', "texts"}};

    // Lower case, to compare with functionNames. The first entry is set by hand, so it passes
    // without a row in the reference.
    QSet<QString> documented = {"imnameowner"};
    QSet<QString> advertised;
    for (const auto& match : row.globalMatch(reference)) {
        const QString forms = match.captured(1);
        for (const auto& call : form.globalMatch(forms)) {
            QStringList arguments;
            for (const QString& parameter : call.captured(2).split(", ", Qt::SkipEmptyParts))
                arguments << marked.value(parameter[0], "s");
            const QString target = match.captured(2).isEmpty() ? QString() : variables.value(match.captured(2)) + " = ";
            const QString line = target + call.captured(1) + "(" + arguments.join(", ") + ")";
            // Each form is compiled for both windows, so a function that is available where the
            // reference denies it fails as well.
            EXPECT_EQ(compiles(declarations + line, false), match.captured(3) != "link") << line.toStdString();
            EXPECT_EQ(compiles(declarations + line, true), match.captured(3) != "main") << line.toStdString();
            documented << call.captured(1).toLower();
            if (call.captured(1) != "CountUDF" && call.captured(1) != "RunTemplateC")
                advertised << call.captured(1);
        }
    }

    // The opposite direction: a name that a window knows but the reference lacks is found here.
    for (const Window window : {Window::main, Window::link}) {
        for (const QString& name : script::WindowContext(window, {}).functionNames()) {
            EXPECT_TRUE(documented.contains(name)) << name.toStdString();
            const bool isAdvertised = name != "countudf" && name != "runtemplatec" && name != "imnameowner";
            EXPECT_EQ(imScripting::isUDF_KEYWORD(name), isAdvertised) << name.toStdString();
        }
    }
    // The editor offers each function once, written as the reference writes it, and CountUDF counts them.
    EXPECT_THAT(imScripting::UDF(), UnorderedElementsAreArray(advertised.values()));
    EXPECT_EQ(printed("Print CountUDF"), QString::number(advertised.size()));
}

TEST(ScriptFunctionNames, OnlyWholeNamesMatchInAnyCase)
{
    // Folding the case makes two spellings of one function collapse, which would leave fewer names
    // than the list has.
    QSet<QString> distinct;
    for (const QString& name : imScripting::UDF())
        distinct << name.toCaseFolded();
    EXPECT_EQ(distinct.size(), imScripting::UDF().size());
    for (const char* word : {"MsgBox", "msgbox", "MSGBOX", "LinkList_GetID", "AbortSave", "DoScript"})
        EXPECT_TRUE(imScripting::isUDF_KEYWORD(word)) << word;
    for (const char* word : {"MsgBo", "MsgBoxes", " MsgBox", "", "CountUDF", "RunTemplateC"})
        EXPECT_FALSE(imScripting::isUDF_KEYWORD(word)) << word;
}
