/*
 * Checks the helper functions of RichUtilities by their results: ids, text forms of values, script
 * levels, word ends, cleaned text and text files. Most are plain calls with fixed answers. The id
 * counter keeps its state between calls, so its test sets it first, and the file tests write the
 * small files they need into a folder under the test home.
 */
#include "richtext/model/rich_utilities.h"

#include "platform/base/files/folder_item.h"
#include "support/base/paths.h"

using namespace testing;

namespace {

using namespace RichUtilities;

TEST(RichUtilities, IdsRunFromOneAndWrapBeforeTheLargest32BitNumber)
{
    setLastID(0);
    EXPECT_EQ(getNewID(), 1);
    EXPECT_EQ(getNewID(), 2);
    setLastID(2147483646);
    // The last id was set to 2147483646, so this call gives the largest signed 32-bit number and
    // the next starts again at 1, skipping 0.
    EXPECT_EQ(getNewID(), 2147483647);
    EXPECT_EQ(getNewID(), 1);
}

TEST(RichUtilities, BooleansColoursAndNumbersReadBackAsWritten)
{
    EXPECT_TRUE(stringToBoolean("TRUE"));
    EXPECT_FALSE(stringToBoolean("yes"));
    EXPECT_FALSE(stringToBoolean(""));
    // The alpha of 100 is not written, so a colour reads back opaque.
    EXPECT_EQ(colorToString(QColor(0, 10, 255, 100)), "0 10 255");
    EXPECT_EQ(stringToColor("0 10 255", Qt::red), QColor(0, 10, 255));
    EXPECT_EQ(stringToColor("", Qt::red), QColor(Qt::red));
    // A leading space gives the fallback colour, just as an empty text does.
    EXPECT_EQ(stringToColor(" 1 2 3", Qt::red), QColor(Qt::red));
    EXPECT_EQ(stringToColor("7", Qt::red), QColor(7, 0, 0));
    // 300 is cut to 255, "x" counts as 0 and -5 is raised to 0.
    EXPECT_EQ(stringToColor("300 x -5", Qt::red), QColor(255, 0, 0));
    for (const double value : {0.1, 1.0 / 3, 1e-300, -2.5e20, 12.0}) {
        EXPECT_EQ(stringToNumber(numberToString(value)), value);
        EXPECT_FALSE(numberToString(value).contains(','));
    }
    EXPECT_EQ(stringToNumber("1.5e2"), 150);
    EXPECT_EQ(stringToNumber("abc"), 0);
}

TEST(RichUtilities, ScriptLevelsToggleAndGoStraightAcross)
{
    // Asking for the level already set goes back to 0; asking for the opposite one goes from 1 to
    // -1 without stopping at 0.
    const struct {
        qint64 level;
        bool subscript;
        qint64 result;
    } cases[] = {{0, true, -1}, {-1, true, 0}, {1, true, -1}, {0, false, 1}, {1, false, 0}, {-1, false, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(flipScriptLevel(c.level, c.subscript), c.result) << c.level << c.subscript;
    EXPECT_EQ(getScaledLength(1, 2, 72), 144);
}

TEST(RichUtilities, WordsEndAtAsciiPunctuationButNotAtApostrophes)
{
    EXPECT_FALSE(isWordDivider("'"));
    EXPECT_TRUE(isWordDivider("_"));
    EXPECT_FALSE(isWordDivider("é"));
    EXPECT_FALSE(isWordDivider("9"));
    EXPECT_TRUE(isWordDivider(" "));
    EXPECT_FALSE(isWordDivider(""));
    EXPECT_EQ(findEndOfWord("ab cd", 1, true), 2);
    EXPECT_EQ(findEndOfWord("ab cd", 5, false), 4);
    // Positions count from 1. Position 3 is the space, and the flag decides which neighbouring
    // word is taken: its last letter at 2 or its first at 4.
    EXPECT_EQ(findEndOfWord("ab cd", 3, true), 2);
    EXPECT_EQ(findEndOfWord("ab cd", 3, false), 4);
    // The emoji counts as one character, so "b" is at 3.
    EXPECT_EQ(findEndOfWord("a🙈b c", 1, true), 3);
    EXPECT_EQ(findEndOfWord("abc", 2, false), 1);
}

TEST(RichUtilities, PreparedTextHasCrLineEndsAndNoControlCharactersButTabs)
{
    EXPECT_EQ(prepareText("a\r\nb\nc\rd"), "a\rb\rc\rd");
    // The literal is split because a \x escape takes in all hex digits after it, and "b" is one.
    EXPECT_EQ(prepareText(QString("a\x01\x02"
                                  "b\tc\x1f"
                                  "d\x0b") +
                          QChar(0) + "e"),
              "ab\tcde");
}

TEST(RichUtilities, TextFilesAreKnownByTheirWholeExtension)
{
    const FolderItem folder(support::inHome(""));
    const auto make = [&](const QString& name) {
        const FolderItem file = folder.Child(name);
        file.writeAll("x");
        return file;
    };
    EXPECT_EQ(getSuffix("report.final.rtf"), "rtf");
    EXPECT_EQ(getSuffix("report"), "");
    EXPECT_EQ(getSuffix("report."), "");
    for (const char* name : {"notes.TXT", "page.htm", "a.text", "b.rtf"}) {
        const FolderItem file = make(name);
        EXPECT_TRUE(isTextfile(&file)) << name;
    }
    // Tails of known extensions and a longer one must not match.
    for (const char* name : {"plain", "a.t", "b.ml", "c.xt", "d.html5"}) {
        const FolderItem file = make(name);
        EXPECT_FALSE(isTextfile(&file)) << name;
    }
    const FolderItem missing = folder.Child("gone.txt");
    EXPECT_FALSE(isTextfile(&missing));
    EXPECT_FALSE(isTextfile(nullptr));
}

TEST(RichUtilities, ReadsAWholeFileOrLeavesTheTextAlone)
{
    const FolderItem folder(support::inHome(""));
    const FolderItem empty = folder.Child("empty.txt");
    empty.writeAll("");
    QString text = "before";
    EXPECT_TRUE(readTextFile(&empty, text));
    EXPECT_EQ(text, "");
    const FolderItem full = folder.Child("full.txt");
    full.writeText("Grüße\r🙈");
    EXPECT_TRUE(readTextFile(&full, text));
    EXPECT_EQ(text, "Grüße\r🙈");
    text = "kept";
    // A folder cannot be read as a file, and the text stays "kept".
    EXPECT_FALSE(readTextFile(&folder, text));
    const FolderItem missing = folder.Child("gone.txt");
    EXPECT_FALSE(readTextFile(&missing, text));
    EXPECT_EQ(text, "kept");
}

} // namespace
