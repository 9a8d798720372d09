/*
 * Checks the text side of the script editor: cleaning pasted code, filtering the keys of a number
 * field, and writing a script to a file. Cleaning takes the paste together with the text before
 * it, because that text decides whether the paste begins inside a literal or a comment. These
 * functions need no database, so the tests do without a session.
 */
#include "platform/base/files/folder_item.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "windows/script/manager/script_text.h"

#include <gtest/gtest.h>

using namespace scriptManager;

namespace {

// Both characters are hard to tell from a blank or from nothing on screen, so they are named here.
// Outside literals and comments the first becomes a space and the second is removed.
const QString nbsp = QString(QChar(0x00A0));
const QString zeroWidth = QString(QChar(0x200B));

} // namespace

TEST(PasteCleaning, CleansOnlyOutsideStringLiteralsAndComments)
{
    struct Case {
        QString pasted, before, cleaned;
    };
    // Each case holds the paste, the text in front of it and the expected result. A no-break space
    // marks the spots: where it survives, the text was taken as a literal or comment; where it
    // turns into a space, it was taken as code. All kinds of line end come out as a single \r.
    const Case cases[] = {
        {"Dim a" + nbsp + "As Integer", "", "Dim a As Integer"},
        {"s = \"a" + nbsp + "b\"" + nbsp, "", "s = \"a" + nbsp + "b\" "},
        {"x = 1 ' a" + nbsp + "b", "", "x = 1 ' a" + nbsp + "b"},
        {"// a" + nbsp, "", "// a" + nbsp},
        // The context ends inside a literal: the paste is kept up to its closing quote.
        {"a" + nbsp + "\"" + nbsp, "s = \"open ", "a" + nbsp + "\" "},
        // A doubled quote does not close the literal.
        {"s = \"a\"\"" + nbsp + "\"" + nbsp, "", "s = \"a\"\"" + nbsp + "\" "},
        // "Rem" starts a comment at the start of a statement only, and only as a word.
        {"Rem a" + nbsp, "", "Rem a" + nbsp},
        {"x = 1: rem" + nbsp, "", "x = 1: rem "},
        {"rem", "x = 1:", "rem"},
        {"remark" + nbsp + "rem a" + nbsp, "", "remark rem a "},
        {"REM\ta" + zeroWidth, "", "REM\ta" + zeroWidth},
        // Line ends end comments and literals.
        {"' a\r\nb" + nbsp + "\nc\rd", "", "' a\rb \rc\rd"},
        {"' a" + QString(QChar(0x2028)) + "b" + nbsp, "", "' a\rb "},
        {"\"a" + QString(QChar(0x2029)) + "b" + nbsp, "", "\"a\rb "},
        {"a\tb\fc" + zeroWidth + "d" + QChar(0x7F) + QChar(0x00AD), "", "a\tbcd"},
        {zeroWidth + "\f" + QChar(0xFEFF), "", ""},
        {"x" + nbsp, "' comment\r", "x "},
    };
    for (const Case& test : cases)
        EXPECT_EQ(imCleanScriptPaste(test.pasted, test.before), test.cleaned)
            << test.before.toStdString() << " + " << test.pasted.toStdString();
}

TEST(PasteCleaning, ANumberFieldTakesDigitsSignsThePointAndEditingKeys)
{
    for (const char32_t code :
         {U'0', U'9', U'-', U'+', U'.', char32_t(8), char32_t(127), char32_t(9), char32_t(28), char32_t(29)})
        EXPECT_TRUE(imIsDigit(QString::fromUcs4(&code, 1))) << int(code);
    // The colon and the slash are the neighbours of 9 and 0 in the character table, and the comma
    // lies between plus and minus, so a range drawn too wide fails here. The last one is a digit
    // in another script, which a Unicode digit test would accept.
    for (const char32_t code : {U':', U';', U'a', U'/', U',', char32_t(30), char32_t(31), U'٣'})
        EXPECT_FALSE(imIsDigit(QString::fromUcs4(&code, 1))) << int(code);
    EXPECT_FALSE(imIsDigit(""));
}

TEST(ScriptFile, HoldsTheCodeExactlyAndTellsWhyItCannotBeWritten)
{
    // Takes the place of a fixture and collects the message of the failed write.
    Driver driver;
    const FolderItem file(support::inHome("Export.kvadbscript"));
    // The \r line ends must reach the file unchanged, not turned into the platform's own.
    ASSERT_TRUE(writeScriptFile(file, "a\rb\rc"));
    EXPECT_EQ(file.readAll(), QByteArray("a\rb\rc"));
    ASSERT_TRUE(writeScriptFile(file, "Dim s As String = \"\tä\"\r"));
    EXPECT_EQ(file.readAll(), QString("Dim s As String = \"\tä\"\r").toUtf8());

    // The folder "missing" does not exist, so the file cannot be created; the earlier export
    // beside it keeps its contents.
    EXPECT_FALSE(writeScriptFile(FolderItem(support::inHome("missing/Export.kvadbscript")), "x"));
    EXPECT_THAT(driver.messages(), testing::ElementsAre(testing::HasSubstr("failed to create the output file")));
    EXPECT_EQ(file.readAll(), QString("Dim s As String = \"\tä\"\r").toUtf8());

    // Blanks, tabs and line ends alone are nothing to export, while one other character is enough.
    EXPECT_FALSE(hasContentsToExport(" \t\r\r"));
    EXPECT_TRUE(hasContentsToExport("\rx"));
}
