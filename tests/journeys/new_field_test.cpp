// An organiser adds a field of her own to the address screen in layout mode: from the toolbox, placed on the screen and
// given its name and list column in the property list. After a save and a restart she fills it in, and the list that
// she exports carries it.
#include "screen_design.h"

#include "controls/fields/shape_fields.h"
#include "support/base/paths.h"
#include "windows/layout_editor/drop_target.h"
#include "windows/shell/boxes/data/detail_scroller.h"

#include <QProcess>

namespace {

// The rows of the workbook's first sheet, cells joined by tabs and without the empty ones at the end, as a reader that
// we did not write sees them.
std::vector<std::string> sheetRows(const FolderItem& file)
{
    QProcess python;
    python.start("/usr/bin/python3", {support::inSources("tests/platform/workbook/peer.py"), "read", file.NativePath(),
                                      "'\\n'.join('\\t'.join(str(cell) for cell in "
                                      "sheet.row_values(row)).rstrip('\\t') for row in range(sheet.nrows))"});
    python.waitForFinished();
    EXPECT_EQ(QString(python.readAllStandardError()), "");
    std::vector<std::string> rows;
    for (const QString& row : QString::fromUtf8(python.readAllStandardOutput()).split(u'\n'))
        rows.push_back(row.toStdString());
    return rows;
}

// Counted from the top left of the screen as it is seen unscrolled. Where the view shows only a part of the screen, as
// on a small screen, it is scrolled first as its bars do, to show the point with the room of a field right of it and
// below it.
QPoint onScreen(QPoint point)
{
    constexpr QSize kRoom(160, 30);
    const QRect view = imScreenEditor::imLayoutViewport("WindowMain");
    DetailScroller& scroller = Main::WindowMain->imDataBox1->scroller();
    const QPoint inBox = view.topLeft() - Main::WindowMain->imDataBox1->originInWindow() + point;
    scroller.reveal(QRect(inBox - scroller.scrollPosition(), kRoom));
    Driver::settle();
    const QPoint shown = view.topLeft() + point - scroller.scrollPosition();
    // The screen scrolls no further than its end: the lowest spot above the rulers' strip stands in for one below it.
    constexpr int kAboveTheRuler = 24;
    return {shown.x(), std::min(shown.y(), view.bottom() - kAboveTheRuler)};
}

TEST_F(ScreenDesignJourney, ANewFieldIsFilledInAfterARestartAndExportedWithTheList)
{
    addPerson("Anna", "Meier", "Bern");
    addPerson("Ben", "O'Neil", "Zürich");
    // She made the last names wider; they stay so when a column comes before them.
    search("%");
    ASSERT_EQ(list()->HeaderAt(0), "Last name");
    lists::dragDivider(list(), 0, 40);
    const int lastNameWidth = list()->ColumnWidthActual(0);

    // Below the contact pages, a label and a field beside it.
    support::enterLayoutMode();
    const auto label = dropFromToolbox("imLabel", onScreen({20, 432}));
    ASSERT_TRUE(label);
    const QString labelName = label->ScreenFieldName;
    retype("Caption", "Diet");
    const auto field = dropFromToolbox("imTextField", onScreen({120, 430}));
    ASSERT_TRUE(field);
    const QString name = field->ScreenFieldName;
    const QString place = QString("%1|%2").arg(field->x).arg(field->y);
    EXPECT_EQ(properties().CurrentImName, name) << "a new field shows its properties at once";
    retype("Fieldname", "Diet");
    retype("Caption", "Diet");
    answerWindow([] { click("OK"); });
    lists::clickCheckBox(propertyList(), rowOf("Show in listbox"), 1);
    support::settleLayoutEditor();
    ASSERT_NO_FATAL_FAILURE(saveLayout());

    EXPECT_THAT(rows("SELECT ControlType, DBTableName, DBFieldName, IsListField, X || '|' || Y FROM im_screen_fields "
                     "WHERE ScreenFieldName = '" +
                     name + "'"),
                ElementsAre("text|addresses|Diet|1|" + place));
    EXPECT_EQ(window().imST(labelName)->Text(), "Diet");
    search("Meier");
    open("Meier");
    command(Qt::Key_M);
    type(name, "vegetarian");
    command(Qt::Key_S);
    EXPECT_THAT(rows("SELECT LastName, Diet FROM im_addresses ORDER BY id"),
                ElementsAre("Meier|vegetarian", "O'Neil|"));

    // As a list field it came first in the list, before the columns that were there.
    search("%");
    ASSERT_EQ(list()->HeaderAt(0), "Diet");
    EXPECT_EQ(list()->ColumnWidthActual(1), lastNameWidth);
    EXPECT_EQ(list()->CellTextAt(lists::rowWith(list(), "Meier"), 0), "vegetarian");
    const FolderItem file(support::inHome("people.xls"));
    answerFile(file.NativePath());
    chooseAt(row("Meier"), "ListboxDataBoxExcelExport");
    EXPECT_THAT(opened, ElementsAre(file.NativePath()));
    EXPECT_THAT(sheetRows(file),
                ElementsAre("ADDRESSES", "", "Diet\tLast name\tFirst name\tOrganisation\tCity\tE-mail\tPhone",
                            "vegetarian\tMeier\tAnna\t\tBern", "\tO'Neil\tBen\t\tZürich"));
}

} // namespace
