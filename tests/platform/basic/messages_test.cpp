// The numbers of errors and warnings are a contract with the host. In the sources here, `|` ends a line.
#include "platform/basic/runtime/program.h"
#include "platform/basic/script_engine.h"
#include "support/base/paths.h"

#include <gmock/gmock.h>

namespace {

// Compiles small scripts one at a time and compares the message numbers the compiler reports with
// the expected ones. Every test goes through compile(), which makes a fresh engine for each
// source, gathers the reported numbers in a Messages and returns it, so no state passes from one
// script to the next. Tables pair a number with a source that provokes it, and the tests that loop
// over them decide how strictly the lists must match. Errors 5 and 23 need sources too long to
// write out, so tests of their own build these at run time.
struct Messages {
    // Numbers stay in the order they were reported and duplicates are kept. The tests rely on
    // both: a message given twice, or two given in the wrong order, fails an ElementsAre check.
    std::vector<qint64> errors;
    std::vector<qint64> warnings;
};

// Takes the source by value because the replacement below changes it in place. A caller passing a
// table's `const char*` gets a temporary QString, so the table's text, and the one printed when a
// check fails, still shows `|`.
Messages compile(QString source)
{
    // Declared before the engine, so it is destroyed after it: both handlers below hold a
    // reference to this object.
    Messages messages;
    ScriptEngine engine;
    // Every `|` is replaced, even inside a string literal, so no source here can contain that
    // character itself. "Sub S|End" reaches the engine as two lines parted by a carriage return.
    engine.Source = source.replace(u'|', u'\r');
    // Both handlers must be connected before Precompile, since the messages are gathered while it
    // runs. This one has to return a bool, unlike the handler for warnings.
    engine.CompilerError.connect([&](const auto&, qint64 number, const auto&) {
        messages.errors.push_back(number);
        return false;
    });
    engine.CompilerWarning.connect(
        [&](const auto&, qint64 number, const auto&) { messages.warnings.push_back(number); });
    const bool compiled = engine.Precompile();
    // Ties the result to the messages for every source in these tests: failing without an error
    // number, or succeeding in spite of one, is a test failure. Warnings do not count here. It has
    // to be an EXPECT, as gtest's ASSERT macros work only in functions that return void.
    EXPECT_EQ(compiled, messages.errors.empty());
    return messages;
}

// clang-format off
const std::pair<int, const char*> kErrors[] = {
    {1, "Print 1 +"},
    {1, "Sub S|End If|End Sub"},
    {2, "Print \"a\" + 1"},
    {2, "If 1 Then Print 1"},
    {6, "Print Len(\"a\", 1)"},
    {7, "Print Left(\"a\")"},
    {8, "Sub S()|End|Sub S(a As Byte, b As Byte)|End|S 1"},
    {9, "Print Len(1)"},
    {10, "Dim i As Integer = \"1\""},
    {11, "Print x|Dim x As Integer"},
    {11, "If True Then|Dim x As Integer|End If|x = 1"},
    {12, "Print \"a\" - \"b\""},
    {13, "Print True And \"a\""},
    {14, "Dim a(1.5) As Integer"},
    {15, "Dim i As Integer|i()"},
    {16, "Dim i As Integer|Print i(1)"},
    {17, "Dim a(1, 1) As Integer|Print a(1)"},
    {18, "Dim a(1) As Integer|Redim a(1, 1)"},
    {19, "Dim a(1) As Integer|a = 1"},
    {20, "Dim a(1) As Integer|Print a + 1"},
    {21, "Sub S(ByRef i As Integer)|End|S 1 + 1"},
    {22, "Dim a, a As Integer"},
    {24, "Sub S(a As Integer, b As Double)|End|Sub S(a As Double, b As Integer)|End|S 1, 1"},
    {25, "Class C Inherits A, B|End"},
    {26, "Interface I|End|Dim x As New I"},
    {27, "Class A|End|Class C Implements A|End"},
    {28, "Interface I|End|Class C Inherits I|End"},
    {29, "Interface I|Sub S|End Interface|Class C Implements I|End"},
    {30, "Event E()"},
    {31, "Len(\"a\")"},
    {32, "Print Self"},
    {33, "Print Me"},
    {34, "Sub S|Return 1|End"},
    {35, "Raise 1"},
    {36, "Interface I|Sub S|End Interface|Class C Implements I|Function S As Byte|End|End"},
    {37, "Class A|Sub S|End|End|Class C Inherits A|Function S As Byte|End|End"},
    {38, "Sub S() Handles E|End"},
    {39, "Class C|Sub S() Handles E|End|End"},
    {40, "Class C|Sub Destructor(i As Byte)|End|End"},
    {41, "Super.S"},
    {42, "Class C|Sub S|Super.S|End|End"},
    {43, "#Else"},
    {44, "#EndIf"},
    {45, "#If 1|#EndIf"},
    {46, "#If unknown|#EndIf"},
    {47, "For i As Integer = 1 To 2|Next j"},
    {48, "Dim n As Integer|Dim a(n) As Integer"},
    {52, "Dim a() As Boolean|a.Sort"},
    {53, "Class C|Protected Dim p As Byte|End|Dim x As New C|x.p = 1"},
    {54, "Class A|Private Sub S|End|End|Class C Inherits A|Sub T|S|End|End"},
    {56, "Sub x|End|Dim x As Byte"},
    {57, "Class C|Dim x As Byte|Sub x|End|End"},
    {58, "Class C|Event x|Dim x As Byte|End"},
    {59, "Class x|End|Dim x As Byte"},
    {60, "Module x|End|Dim x As Byte"},
    {61, "Sub S|Const x = 1|Dim x As Byte|End"},
    {62, "Dim then As Byte"},
    {63, "Dim x As Missing|x = 1"},
    {66, "Dim x As Object = New Integer"},
    {67, "Sub S|End|Print S"},
    {68, "Print \"open"},
    {69, "Class A Inherits B|End|Class B Inherits A|End"},
    {70, "Property P As Byte|Get|End Get|End Property|P = 1"},
    {71, "Property P As Byte|Set|End Set|End Property|Print P"},
    {72, "If Then|End If"},
    {73, "Function F As Byte|Return|End"},
    {74, "Sub S(ByRef ByVal a As Byte)|End"},
    {75, "Sub S(ByRef ByRef a As Byte)|End"},
    {76, "Sub S(ByRef a As Byte = 1)|End"},
    {77, "Sub S(ParamArray a As Byte = 1)|End"},
    {78, "Sub S(Assigns a As Byte = 1)|End"},
    {79, "Sub S(Extends a As Byte = 1)|End"},
    {80, "Sub S(a As Byte, Extends b As Byte)|End"},
    {81, "Sub S(Assigns a As Byte, b As Byte)|End"},
    {82, "Sub S(ParamArray a As Byte, b As Byte)|End"},
    {83, "Sub S(Assigns a As Byte, Assigns b As Byte)|End"},
    {84, "Sub S(ParamArray a As Byte, ParamArray b As Byte)|End"},
    {85, "Sub S(ParamArray a(,) As Byte)|End"},
    {86, "If True|End If"},
    {88, "Const k = Rnd"},
    {89, "Call Print(1)"},
    {90, "Select Case 1|Case Else|Case 2|End Select"},
    {91, "Property P As Byte|Get|End Get|Print 1|End Property"},
    {92, "Property P As Byte|Get|End Set|End Property"},
    {93, "Sub S|End|Sub s|End"},
    {95, "For i As Byte = 1 To 2|If True Then|Next"},
    {96, "Select Case 1|Case 1"},
    {97, "Sub S|For i As Byte = 1 To 2|End Sub"},
    {98, "While True"},
    {99, "Try"},
    {100, "Do"},
    {101, "Print (1 + 2"},
    {102, "Print 1 + 2)"},
    {103, "Continue"},
    {104, "Do|Exit For|Loop"},
    {105, "Class C|Dim p As Byte|Shared Sub S|p = 1|End|End"},
    {106, "Class C|Sub T|End|Shared Sub S|T|End|End"},
    {107, "Class C|Dim p As Byte|Shared Property Q As Byte|Get|Return p|End|End|End"},
    {108, "Class C|Sub T|End|Shared Property Q As Byte|Get|T|End|End|End"},
    {109, "Class C|Protected Sub Constructor|End|End|Dim x As New C"},
    {110, "Structure S|t As String|End"},
    {111, "Structure S|v As Variant|End"},
    {112, "Structure S|a(1, 1) As Byte|End"},
    {113, "Enum E|a = 1.5|End"},
    {114, "Enum E|a|End|Enum F|b = E.a|End"},
    {115, "Const k = 1|k = 2"},
    {116, "Structure S|t As String * 0|End"},
    {117, "Structure S|b As Byte * 2|End"},
    {118, "Structure S|t As T|End|Structure T|s(1) As S|End"},
    {119, "Structure S|End|Dim x As New S"},
    {120, "Enum E|End|Dim x As New E"},
    {121, "Module M|Private Class C|End|End|Dim x As M.C"},
    {122, "Class C|Global Sub S|End|End"},
    {123, "Module M|Protected Sub S|End|End"},
    {124, "Module M|Module N|Global Sub S|End|End|End"},
    {125, "Dim a, b As New RuntimeException"},
    {126, "Sub S(a As Double = Rnd)|End"},
    {127, "Module M|Private Module N|Const k = 1|End|End|Print M.N.k"},
    {128, "Class C|Dim p, p As Byte|End"},
    {129, "Dim grid(2) As Integer()"},
    {129, "Sub S(rows() As String())|End"},
    {130, "Delegate Sub D(Optional a As Byte)"},
    {131, "Delegate Sub D(ParamArray a As Byte)"},
    {132, "Soft Declare Sub system Lib \"libc\" (command As CString)"},
    {133, "Dim p As Ptr"},
    {134, "Delegate Sub D|Dim x As New D(4096)"},
    {135, "Sub S|End|Const k = AddressOf S"},
    {136, "Interface I|Sub S|End Interface|Class C Implements I|Sub A Implements I.S|End|Sub B Implements I.S|End|End"},
    {137, "Interface I|Sub S|End Interface|Class C|Sub A Implements I.S|End|End"},
    {138, "Interface I|End|Class C Implements I|Sub A Implements I.S|End|End"},
    {139, "#If False|Print 1"},
    {140, "Interface I Aggregates J|End|Interface J Aggregates I|End"},
    {141, "Class C|Sub S(Extends a As Byte)|End|End"},
    {142, "Dim i As Integer = Nil"},
    {143, "Attributes(a, a) Sub S|End"},
    {144, "Structure S|End|Delegate Function D As S"},
    {145, "Dim x As Object = AddressOf Len"},
    {146, "Interface I|Function Operator_Convert As String|End Interface|Dim x As I|Dim s As String = x"},
    {147, "If True Then|ElseIf Then|End If"},
    {148, "Const k As Object = Nil"},
    {149, "Const a = b|Const b = a"},
    {150, "#Pragma Error \"stop\""},
    {151, "#Pragma Unused Len"},
    {152, "Dim n As Integer|Print Rnd.Equals(1, n)"},
    {153, "Print Rnd.Equals(1, -1)"},
    {154, "Attributes(StructureAlignment = 3) Structure S|End"},
    {155, "Dim v As Variant = 1 : 2"},
    {156, "Print GetTypeInfo(RuntimeException)"},
    {157, "For|Next"},
    {158, "While|Wend"},
    {159, "For u As UInt32 = 3 DownTo 0|Next"},
    {160, "Print 1 Is 1"},
    {161, "Dim i As Byte|AddHandler i.E, Nil"},
    {162, "Dim x As RuntimeException|AddHandler x.E, Nil"},
    {163, "Sub S|End|Print Ptr(AddressOf S)"},
    {163, "Sub S|End|Print CType(AddressOf S, Ptr)"},
    {164, "Sub S|End|Dim x As Object = WeakAddressOf S"},
    {167, "Class C Inherits RuntimeException|Dim Message As Byte|End"},
    {168, "GoTo inside|Try|inside:|End Try"},
    {169, "#Pragma Warning"},
    {170, "#Pragma Error"},
    {171, "here:|here:"},
};

/// A Declare is refused, and what is wrong with it is told besides.
const std::pair<int, const char*> kDeclares[] = {
    {49, "Declare Sub S Lib \"libc\" (a() As Int32)"},
    {50, "Declare Sub S Lib \"libc\" (a As RuntimeException)"},
    {51, "Declare Sub S Lib \"libc\" (a As String)"},
    {55, "Sub T|Declare Sub S Lib \"libc\"|Dim s As Int32|End"},
    {64, "Dim name As String|Declare Sub S Lib name"},
    {65, "Declare Function F Lib \"libc\" (a As CString)"},
    {94, "Declare Sub S Lib \"  \""},
    {165, "Declare Sub S Lib \"\""},
    {166, "Declare Function F Lib \"Cocoa\" Selector \"alloc\" As Ptr"},
};

const std::pair<int, const char*> kWarnings[] = {
    {1, "Attributes(Deprecated) Sub S|End|S"},
    {2, "Attributes(Deprecated = \"T\") Sub S|End|S"},
    {3, "Class C|Sub C|End|End"},
    {4, "#Pragma Quickly|#Pragma DisableBackgroundTasks"},
    {5, "Dim i As Integer = Rnd|Dim b As Byte = 200|Print i + b"},
    {6, "Dim u As UInt64 = Ticks|Print u"},
    {6, "Dim u As UInt64|Print u > -1"},
    {7, "Print Rnd = 0.5"},
    {8, "#Pragma Warning \"mind\""},
    {9, "Dim a, b As Byte|#Pragma Unused b"},
    {10, "Sub S(a As Byte)|End"},
    {11, "Class A|Event E(a As Byte)|End|Class C Inherits A|Sub S(a As Byte) Handles E|End|End"},
    {12, "Class C Inherits RuntimeException|Dim Message As String|End"},
};
// clang-format on

TEST(CompilerMessages, OneMistakeGivesItsErrorAndNoOther)
{
    // ElementsAre compares the whole list, so a follow-up error fails as surely as a missing one.
    // "Print x|Dim x As Integer" must give {11}, not {11, 11} or {11, 22}. Warnings are not looked
    // at, so a row may cause some.
    for (const auto& [number, source] : kErrors)
        EXPECT_THAT(compile(source).errors, testing::ElementsAre(number)) << source;
}

TEST(CompilerMessages, DeclaresAreRefusedWithWhatIsWrongWithThem)
{
    // The refusal, 132, comes first and the row's own number second, so the row for 49 expects
    // {132, 49}.
    for (const auto& [number, source] : kDeclares)
        EXPECT_THAT(compile(source).errors, testing::ElementsAre(132, number)) << source;
    // With the variable declared ahead of the Declare, the clash of names is reported before the
    // refusal. That is the reverse of the order the loop expects, so this source cannot be a row
    // of the table.
    EXPECT_THAT(compile("Sub T|Dim s As Int32|Declare Sub S Lib \"libc\"|End").errors, testing::ElementsAre(55, 132));
}

TEST(CompilerMessages, AFunctionTooLargeForTheMachineFailsInTheBackend)
{
    // One element more than the machine has stack slots: a limit of 4 would give "0,0,0,0,0".
    // Taking the count from kStackSlots keeps the source just past the limit when that constant
    // changes.
    const QString pieces = QStringList(qsizetype(basic::Program::kStackSlots) + 1, "0").join(',');
    EXPECT_THAT(compile("Sub S|Dim a() As Integer = Array(" + pieces + ")|End").errors, testing::ElementsAre(23));
}

TEST(CompilerMessages, WarningsLetTheScriptCompile)
{
    for (const auto& [number, source] : kWarnings) {
        // Compiled once and kept, because both lists are checked. An empty error list also means
        // that Precompile returned true, through the check inside compile().
        const Messages messages = compile(source);
        EXPECT_THAT(messages.warnings, testing::ElementsAre(number)) << source;
        EXPECT_THAT(messages.errors, testing::IsEmpty()) << source;
    }
}

// A compiler that recursed without a limit would overflow the stack here and take the whole test
// process down, not just fail this test. Each shape of nesting must end in error 5 instead.
TEST(CompilerMessages, DeepNestingIsAnErrorAndNoCrash)
{
    constexpr int kDepth = 20'000;
    const auto repeated = [](const char* piece) { return QString(piece).repeated(kDepth); };
    // Repeats a line with consecutive numbers. QString::arg fills the lowest marker still left, so
    // %1 becomes i and %2 becomes i + 1 wherever they stand in the line. "Const k%1 = k%2|" grows
    // into "Const k0 = k1|Const k1 = k2|" and so on up to k20000.
    const auto chained = [](const QString& line) {
        QString source;
        for (int i = 0; i < kDepth; ++i)
            source += line.arg(i).arg(i + 1);
        return source;
    };
    // Covers nested and chained expressions, nested statements and modules, and declarations that
    // depend on each other. The first two chains refer forward, and their last link names
    // something never declared, such as k20000. The last two start from a declared C0 or S0 and
    // refer backward, so every name in them exists.
    const QString sources[] = {
        "Print " + repeated("(") + "1" + repeated(")"),
        "Print " + repeated("-") + "1",
        "Print 1" + repeated(" + 1"),
        "Print \"\"" + repeated(".Trim"),
        "Print " + repeated("AddressOf ") + "x",
        repeated("If True Then ") + "Print 1",
        repeated("Do|") + repeated("Loop|"),
        repeated("Module M|") + repeated("End|"),
        chained("Const k%1 = k%2|"),
        chained("Class C%1 Inherits C%2|End|"),
        "Class C0|End|" + chained("Class C%2 Inherits C%1|End|"),
        "Structure S0|End|" + chained("Structure S%2|s As S%1|End|"),
    };
    // Contains, not ElementsAre, since other errors may accompany the 5, for instance for the
    // undeclared end of a forward chain. Only the first 40 characters are printed on failure: the
    // nested parentheses alone make a source of 40,007.
    for (const QString& source : sources)
        EXPECT_THAT(compile(source).errors, testing::Contains(5)) << source.left(40).toStdString();
}

} // namespace
