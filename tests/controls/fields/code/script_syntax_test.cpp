/*
 * Runs lines of script through the colouring, indentation, trimming and number functions and
 * compares the results with literal tables. For colouring, a line goes into colour, which fills a
 * vector of pieces, and these are turned into short strings so that a failed comparison shows both
 * the cut and the category. A second colouring test builds random lines and holds the cuts against
 * a regular expression, without looking at categories. The other tests call their functions
 * directly and need no set-up.
 */
#include "controls/fields/code/script_syntax.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gmock/gmock.h>

using namespace scriptSyntax;
using testing::ElementsAreArray;

namespace {

// A line's pieces as "category:text", plain pieces joined as the field joins them: s source, K keyword, S string,
// C comment, I integer, D floating, F function name.
std::vector<QString> pieces(const QString& line)
{
    std::vector<Piece> found;
    // The callback decides which words count as function names; here that is MsgBox in any case,
    // so "msgbox(x)" gives "F:msgbox" and then "s:(x)".
    colour(line, found,
           [](QStringView word, const void*) { return word.compare(u"MsgBox", Qt::CaseInsensitive) == 0; });
    // Indexed by the numeric value of Category, so the letters must stand in the order of its
    // enumerators. Reordering those would mislabel pieces without a compile error.
    static const char letters[] = {'s', 'K', 'S', 'C', 'I', 'D', 'F'};
    std::vector<QString> shown;
    // Starts as something other than Source so that the first piece is pushed. Starting with
    // Source would call back() on an empty vector for a line such as "x = 1.5".
    Category last = Category::Keyword;
    for (const Piece& piece : found) {
        const QString text = line.mid(piece.start, piece.length);
        // Only neighbouring Source pieces are joined. Two strings or two numbers side by side stay
        // apart, as "1.2.3" shows with "D:1.2" and "D:.3".
        if (piece.category == Category::Source && last == Category::Source)
            shown.back() += text;
        else
            shown.push_back(QString(letters[int(piece.category)]) + ':' + text);
        last = piece.category;
    }
    return shown;
}

} // namespace

TEST(ScriptSyntax, ColoursEachPieceOfALine)
{
    // The rem rows fix when it starts a comment: as a whole word followed by a space or the end of
    // the line. Hence "x rem" ends in a comment, while "remark" and "rem\tnote" stay source. In
    // "1rem y" the number ends before the r, so a comment follows; "x1rem" is a single word and
    // hides it.
    const struct {
        const char* line;
        std::vector<QString> expected;
    } cases[] = {
        {"x = 1.5 // note", {"s:x = ", "D:1.5", "s: ", "C:// note"}},
        {"If a Then", {"K:If", "s: a ", "K:Then"}},
        {"IF a THEN", {"K:IF", "s: a ", "K:THEN"}},
        {"REM note", {"C:REM note"}},
        {"x rem", {"s:x ", "C:rem"}},
        {"remark = 1", {"s:remark = ", "I:1"}},
        {"rem\tnote", {"s:rem\tnote"}},
        {"s = \"open", {"s:s = ", "S:\"open"}},
        {"\"a\"\"b\"", {"S:\"a\"", "S:\"b\""}},
        {".5 1. 12", {"D:.5", "s: ", "D:1.", "s: ", "I:12"}},
        {"1.2.3", {"D:1.2", "D:.3"}},
        {"1e5 12abc", {"I:1", "s:e5 ", "I:12", "s:abc"}},
        {"a . b", {"s:a . b"}},
        {"#If #pragma #tag EndIf", {"K:#If", "s: ", "K:#pragma", "s: ", "K:#tag", "s: EndIf"}},
        {"MsgBox msgbox(x)", {"F:MsgBox", "s: ", "F:msgbox", "s:(x)"}},
        {"Dim x As Integer ' note", {"K:Dim", "s: x ", "K:As", "s: ", "K:Integer", "s: ", "C:' note"}},
        // Words are Unicode words, whatever their script; a word that only contains a keyword is none.
        {"Dim größe, ſub As Ωmega", {"K:Dim", "s: größe, ", "K:ſub", "s: ", "K:As", "s: Ωmega"}},
        {"x1rem y", {"s:x1rem y"}},
        {"1rem y", {"I:1", "C:rem y"}},
        {"", {}},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_THAT(pieces(QString::fromUtf8(line)), ElementsAreArray(expected)) << line;
}

// The pieces are those of the colouring pattern itself, tried at each place of a line in its order.
TEST(ScriptSyntax, CutsLinesAsTheColouringPatternDoes)
{
    // The Unicode option widens classes such as \w and \d beyond ASCII, which matters for the
    // accented letters, the Arabic digit and the mathematical letter among the atoms.
    const QRegularExpression pattern(kColouringPattern, QRegularExpression::CaseInsensitiveOption |
                                                            QRegularExpression::UseUnicodePropertiesOption);
    // Fragments that form or break tokens once joined: "/" beside "/" starts a comment, "1", "."
    // and "23" make one number. The mathematical x takes two UTF-16 units, so piece starts and
    // lengths must count units, not characters.
    const QStringList atoms = {"rem", "REM", "Rem", " ", "\t", "'",      "/",  "//",   "\"", ".",
                               "1",   "23",  "x",   "_", "#",  "|",      "if", "Then", "é",  "e\u0301",
                               "٣",   "𝑥",   "(",   ")", "=",  "\u00a0", "ß",  "end"};
    // A fixed seed gives the same lines on each run, so a failure can be repeated.
    QRandomGenerator random(31);
    for (int round = 0; round < 5000; ++round) {
        QString line;
        // Counts down to 0 inclusive from a value of 0 to 11, which gives 1 to 12 atoms; the empty
        // line is left to the table above.
        for (int atom = int(random.bounded(12)); atom >= 0; --atom)
            line += atoms[int(random.bounded(qsizetype(atoms.size())))];
        std::vector<QString> expected;
        for (auto matches = pattern.globalMatch(line); matches.hasNext();)
            expected.push_back(matches.next().captured(0));
        std::vector<Piece> found;
        colour(line, found);
        std::vector<QString> cut;
        // Takes the raw pieces rather than calling pieces(), whose joining of plain text would no
        // longer line up with the single matches.
        for (const Piece& piece : found)
            cut.push_back(line.mid(piece.start, piece.length));
        ASSERT_THAT(cut, ElementsAreArray(expected)) << line.toStdString();
    }
}

TEST(ScriptSyntax, KnowsKeywordsInAnyCase)
{
    EXPECT_EQ(keywords().size(), 119u);
    qsizetype longest = 0;
    for (const QString& word : keywords())
        longest = std::max(longest, word.size());
    // Equality, not an upper bound: the constant has to follow the list when the longest keyword
    // is added or removed.
    EXPECT_EQ(longest, kMaxKeywordLength);
    EXPECT_EQ(keyword(u"END"), IndentType::Closes);
    EXPECT_EQ(keyword(u"WhIlE"), IndentType::Opens);
    EXPECT_EQ(keyword(u"#ELSE"), IndentType::Continues);
    EXPECT_EQ(keyword(u"then"), IndentType::Neutral);
    // No value means the word is not a keyword, which differs from Neutral, a keyword that leaves
    // indentation alone.
    EXPECT_EQ(keyword(u"endif"), std::nullopt);
    EXPECT_EQ(keyword(u"xor"), std::nullopt);
    EXPECT_EQ(keyword(u"cfstringrefs"), std::nullopt);
}

TEST(ScriptSyntax, TheFirstWordOfALineDecidesItsIndentation)
{
    // An If opens a block only when Then ends the line, trailing spaces aside; text or a comment
    // after it makes the line Neutral. "Private Sub Open()" is Neutral too, because Private comes
    // first and the Sub behind it is not considered.
    const struct {
        const char* line;
        IndentType type;
    } cases[] = {
        {"If x Then y", IndentType::Neutral},
        {"If x Then", IndentType::Opens},
        {"  if x then   ", IndentType::Opens},
        {"If x Then // note", IndentType::Neutral},
        {"If(c)Then", IndentType::Opens},
        {"If(c)Then x = 1", IndentType::Neutral},
        {"Private Sub Open()", IndentType::Neutral},
        {"Declare Function f Lib \"x\"", IndentType::Neutral},
        {"Sub Open()", IndentType::Opens},
        {"End If", IndentType::Closes},
        {"End", IndentType::Closes},
        {"Case Else", IndentType::Continues},
        {"ElseIf x Then", IndentType::Continues},
        {"#If DebugBuild", IndentType::Opens},
        {"#Else", IndentType::Continues},
        {"#EndIf", IndentType::Closes},
        {"' For i = 1 To 3", IndentType::Neutral},
        {"\"Next\"", IndentType::Neutral},
        {"", IndentType::Neutral},
        {"\tNext i", IndentType::Closes},
    };
    for (const auto& [line, type] : cases)
        EXPECT_EQ(indentType(QString::fromUtf8(line)), type) << line;
}

TEST(ScriptSyntax, TrimmingTakesOnlyTheWhiteSpaceThatStartsALine)
{
    // Both "\n" and "\r\n" come out as a single "\r", and tabs after the first word survive.
    EXPECT_EQ(trimAllLines("  If x Then\n\tDim\ty As String = \"a\tb\"\r\n  End If"),
              "If x Then\rDim\ty As String = \"a\tb\"\rEnd If");
    // With false the first line keeps its leading spaces, while later lines are still trimmed.
    EXPECT_EQ(trimAllLines("  a\n  b", false), "  a\rb");
    EXPECT_EQ(trimAllLines(""), "");
}

TEST(ScriptSyntax, NumbersAndCommentsAreCheckedAgainByTheirCharacters)
{
    bool isFloat = false;
    EXPECT_TRUE(isNumeric(u"12", isFloat));
    EXPECT_FALSE(isFloat);
    EXPECT_TRUE(isNumeric(u"1.", isFloat));
    EXPECT_TRUE(isFloat);
    EXPECT_FALSE(isNumeric(u".", isFloat));
    EXPECT_FALSE(isNumeric(u"1.2.3", isFloat));
    EXPECT_FALSE(isNumeric(u"٣", isFloat));
    EXPECT_TRUE(isComment(u"Rem x"));
    EXPECT_TRUE(isComment(u"REM"));
    EXPECT_FALSE(isComment(u"rem\tx"));
    EXPECT_FALSE(isComment(u"/x"));
}
