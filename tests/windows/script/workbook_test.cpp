/*
 * Scripts fill workbooks made from a template, and the saved file is read back with Python's xlrd,
 * so that a reader other than the program's own code judges it. The fixture writes the template
 * List.xls before each test. A test names the target with answerFile before its script runs, since
 * neither XLCreateFromTemplate nor XLSave is given a path for the result. readBack then evaluates
 * Python expressions over that file, while messages() gives what the user was told.
 */
#include "core/app/app.h"
#include "platform/system/desktop.h"
#include "platform/system/process.h"
#include "platform/workbook/workbook.h"
#include "script_runs.h"
#include "support/driver.h"

using testing::ElementsAre;
using testing::HasSubstr;

class ScriptWorkbooks : public support::SessionFixture, public Driver {
protected:
    void SetUp() override
    {
        // The session comes first, as the template goes into the application's template folder. If
        // saving it fails, the fatal assertion keeps the test's body from running.
        SessionFixture::SetUp();
        Workbook book;
        book.AddSheet("Guests")->WriteString(0, 0, "Heading");
        ASSERT_TRUE(book.Save(App().vFolderTemplate.Child("List.xls").NativePath()));
    }

    // The values of Python expressions over the saved `book`, its `sheet`, and the format `xf` of the cell A2.
    QString readBack(const QString& expressions) const
    {
        // xlrd keeps fonts and formats only with formatting_info. The program looks up A2 whatever
        // is asked, so a test has to write that row before it reads back.
        const QString program = "import sys, xlrd\n"
                                "book = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                                "sheet = book.sheet_by_index(0)\n"
                                "xf = book.xf_list[sheet.cell_xf_index(1, 0)]\n"
                                "font = book.font_list[xf.font_index]\n"
                                "print(" +
                                expressions + ", end='')";
        const auto result = process::run("/usr/bin/python3", {"-c", program, target});
        // The error text is appended, so a failed run shows in the comparison.
        return QString::fromUtf8(result.output) + result.error;
    }

    const QString target = support::inHome("Result.xls");
};

// The number is written with the format before that format is given its font, borders and colours,
// and still has them all in the file. The unknown format 99 does not keep "Zürich" from being
// written, and of the booleans only 1 counts as true, 2 being stored as 0.
TEST_F(ScriptWorkbooks, CellsAndFormatsReachTheFile)
{
    QString opened;
    desktop::interceptOpening([&](const QString& url) { return !(opened = url).isEmpty(); });
    answerFile(target);
    EXPECT_EQ(printed(R"-(
        Dim book As Integer = XLCreateFromTemplate("List.xls")
        Dim font As Integer = XLAddFont(book, "Courier", 14)
        Dim look As Integer = XLAddFormat(book)
        XLWriteNumber(book, 1, 0, 2.5, look)
        XLWriteString(book, 1, 1, "Zürich", 99)
        XLWriteBoolean(book, 1, 2, 1)
        XLWriteBoolean(book, 1, 3, 2)
        XLWriteFormula(book, 2, 0, "=A2*2")
        XLSetDefaultFont(book, "Verdana", 9)
        XLFontSetColor(book, font, "&cFF0000")
        XLFormatSetFont(book, look, font)
        XLFormatSetAlign(book, look, "alignh", "AlignHRight")
        XLFormatSetAlign(book, look, "ALIGNH", "ALIGNVTOP")
        XLFormatSetAlign(book, look, "ALIGNV", "ALIGNVCENTER")
        XLFormatSetNumFormat(book, look, "NumFormatNumberSepD2")
        XLFormatSetBorderLeft(book, look, "thin")
        XLFormatSetBorderRight(book, look, "THIN ")
        XLFormatSetBorderTop(book, look, "DOUBLE")
        XLFormatSetBorderBottom(book, look, "SLANTDASHDOT")
        XLFormatSetFillPattern(book, look, "gray6p25")
        XLFormatSetPatternColor(book, look, "ForegroundColor", "&h00123456")
        XLSetColWidth(book, 2, 3, 20)
        XLSetRowHeight(book, look, 4, 30)
        XLSetPrintArea(book, 0, 9, 0, 2)
        XLSave(book)
        XL(book, "Launch"))-"),
              "");
    desktop::interceptOpening({});
    EXPECT_EQ(opened, FolderItem(target).URLPath());
    EXPECT_EQ(readBack("sheet.cell_value(0, 0), sheet.row_values(1)"), "Heading [2.5, 'Zürich', 1, 0]");
    // xlrd does not calculate, so 5.0, twice the 2.5 in A2, has to be stored with the formula.
    EXPECT_EQ(readBack("sheet.cell_value(2, 0), book.font_list[0].name"), "5.0 Verdana") << "the formula's result";
    // Font heights are stored in twentieths of a point: 14 * 20 = 280.
    EXPECT_EQ(readBack("font.name, font.height, book.colour_map[font.colour_index]"), "Courier 280 (255, 0, 0)");
    // Names match in any case, but ALIGNVTOP is ignored for ALIGNH, which stays right (3), and
    // "THIN " with its space gives no border (0). The colour 123456 is read as hexadecimal pairs:
    // 18, 52, 86.
    EXPECT_EQ(readBack("xf.alignment.hor_align, xf.alignment.vert_align, xf.format_key, xf.border.left_line_style,"
                       "xf.border.right_line_style, xf.border.top_line_style, xf.border.bottom_line_style,"
                       "xf.background.fill_pattern, book.colour_map[xf.background.pattern_colour_index]"),
              "3 1 4 1 0 6 13 18 (18, 52, 86)");
    // Widths are in 1/256 of a character and heights in twentieths of a point, so 30 becomes 600.
    // The print area's last row 9 and column 2 are included; xlrd gives the ends as 10 and 2 + 1 =
    // 3.
    EXPECT_EQ(
        readBack(
            "sheet.colinfo_map[3].width // 256, sheet.rowinfo_map[4].height, book.name_obj_list[0].area2d(False)[1:]"),
        "20 600 (0, 10, 0, 3)");
}

TEST_F(ScriptWorkbooks, BadHandlesAreSilentExceptWhereTheyThrow)
{
    // The two failures add up to -2 and take no handle, so the workbook made next gets 1.
    const QString failedAndMade = "Print XLCreateFromTemplate(\"\") + XLCreateFromTemplate(\"Missing.xls\")\n"
                                  "Print XLCreateFromTemplate(\"List.xls\")\n";
    // Each script is paired with what it adds after "-2|1"; an exception appears as "!" and its
    // name. A missing font is passed over before its colour "x" is read, while "reddish" on an
    // existing font throws.
    const std::pair<const char*, const char*> cases[] = {
        {"XLSave(0)\nXLSave(2)\nXL(-1, \"launch\")\nXLWriteBlank(0, 0, 0)\nXLSetPrintArea(0, 0, 1, 0, 1)", ""},
        {"XLFormatSetFont(1, 0, 0)\nXLFontSetColor(1, 0, \"x\")\nXLSetColWidth(1, 0, 0, 0, 9)", ""},
        {"Print XLAddFont(7, \"\", 10)", "|-1"},
        {"Print XLAddFont(2, \"Arial\", 10)", "|!OutOfBoundsException"},
        {"Print XLAddFormat(0)", "|!NilObjectException"},
        {"XLSetRowHeight(1, 0, 0, 9)", "|!OutOfBoundsException"},
        {"XLSetColWidth(0, 1, 1, 10)", "|!NilObjectException"},
        {"XLSetRowHeight(0, 1, 20)", "|!NilObjectException"},
        {"XL(0, \"launch\")", "|!NilObjectException"},
        {"XLFontSetColor(1, XLAddFont(1, \"Arial\", 9), \"reddish\")", "|!InvalidArgumentException"},
        {"XLFormatSetPatternColor(1, XLAddFormat(1), \"FOREGROUND\", \"reddish\")", "|!InvalidArgumentException"},
    };
    for (const auto& [source, end] : cases) {
        FolderItem(target).Remove();
        answerFile(target);
        EXPECT_EQ(printed(failedAndMade + source), QString("-2|1") + end) << source;
    }
}

// The script does not wait for the desktop, so a file that no program opens is told once the desktop has said so,
// while a workbook without its file throws at once.
TEST_F(ScriptWorkbooks, ALaunchThatTheDesktopRefusesIsToldWithoutStoppingTheScript)
{
    desktop::interceptOpening([](const QString&) { return false; });
    // Restores the opening even if an assertion ends the test early.
    const ScopeExit restore([] { desktop::interceptOpening({}); });
    answerFile(target);
    EXPECT_EQ(printed("Dim book As Integer = XLCreateFromTemplate(\"List.xls\")\nXL(book, \"launch\")\nPrint \"on\""),
              "on");
    std::vector<std::string> shown;
    // The message comes after the script has ended, so it is waited for; the condition keeps the
    // list that ended the wait for the check below.
    EXPECT_TRUE(waitUntil([&] { return !(shown = messages()).empty(); }));
    EXPECT_THAT(shown, ElementsAre(HasSubstr("No program was found to open this file")));
}

TEST_F(ScriptWorkbooks, SavingTellsAboutCellsThatWereRefused)
{
    answerFile(target);
    EXPECT_EQ(printed(R"(
        Dim book As Integer = XLCreateFromTemplate("List.xls")
        XLWriteString(book, 65536, 0, "beyond")
        XLWriteString(book, 1, 0, "within")
        XLSave(book)
        XLSave(book)
        XLWriteNumber(book, 0, -1, 7)
        XLSave(book))",
                      Window::link),
              "");
    // An .xls sheet has rows 0 to 65535, so 65536 is the first beyond. Three saves give two
    // messages: the second save has nothing new to tell.
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Row 65536, column 0"), HasSubstr("Row 0, column -1")));
    EXPECT_EQ(readBack("sheet.cell_value(1, 0)"), "within");
}

TEST_F(ScriptWorkbooks, TheLinkWindowHasNoFormsWithAFormatHandle)
{
    const std::pair<const char*, const char*> forms[] = {
        {"XLWriteBlank(0, 0, 0)", "XLWriteBlank(0, 0, 0, 0)"},
        {"XLWriteBoolean(0, 0, 0, 1)", "XLWriteBoolean(0, 0, 0, 1, 0)"},
        {"XLWriteFormula(0, 0, 0, \"1\")", "XLWriteFormula(0, 0, 0, \"1\", 0)"},
        {"XLWriteNumber(0, 0, 0, 1.5)", "XLWriteNumber(0, 0, 0, 1.5, 0)"},
        {"XLWriteString(0, 0, 0, \"x\")", "XLWriteString(0, 0, 0, \"x\", 0)"},
        {"XLSetColWidth(0, 0, 0, 9)", "XLSetColWidth(0, 0, 0, 0, 9)"},
        {"XLSetRowHeight(0, 0, 9)", "XLSetRowHeight(0, 0, 0, 9)"},
    };
    for (const auto& [plain, formatted] : forms) {
        // The joined text is empty only if all three runs are silent. No workbook exists here;
        // once one does, XLSetColWidth with handle 0 throws.
        EXPECT_EQ(printed(plain, Window::link) + printed(plain) + printed(formatted), "") << formatted;
        EXPECT_THAT(printed(formatted, Window::link).toStdString(), testing::StartsWith("!")) << formatted;
    }
}

TEST_F(ScriptWorkbooks, AFailedSaveIsShownAndTheNextOneTriesAgain)
{
    // Between the saves the file's place is taken by a folder, and then freed again.
    ScriptEngine engine;
    engine.Context = makeRef<script::WindowContext>(Window::main, "Test");
    engine.Source = R"(
        Dim book As Integer = XLCreateFromTemplate("List.xls")
        XLWriteString(book, 1, 0, "kept")
        Print "block"
        XLSave(book)
        Print "free"
        XLSave(book))";
    // The handler runs while the script is at its Print, so the folder is in place before the
    // XLSave that follows. Removing the file succeeds only because making the workbook already put
    // one there.
    engine.Print.connect([&](const QString& text) {
        if (text == "block")
            EXPECT_TRUE(QFile::remove(target) && QDir().mkdir(target));
        else
            EXPECT_TRUE(QDir().rmdir(target));
    });
    answerFile(target);
    engine.Run();
    // One message for two saves: the second succeeds, and still writes the cell that the first
    // could not.
    EXPECT_THAT(messages(),
                ElementsAre("Failed to save file.\n\n" + target.toStdString() + ": Filename refers to a directory"));
    EXPECT_EQ(readBack("sheet.cell_value(1, 0)"), "kept");
}
