#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/list_rows.h"
#include "platform/ui/lists/list_view.h"
#include "platform/ui/lists/row_texts.h"
#include "platform/ui/menus/menu_item.h"
#include "support/driver_lists.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include <atomic>
#include <numeric>
#include <thread>

using testing::ElementsAre;

namespace {

class ListBox : public WindowTest {
protected:
    ListBox()
    {
        list->SetHasBorder(false);
        list->SetColumnCount(2);
        list->SetHasHeader(true);
        list->SetInitialValue("Name\tTown\nmeier\tBern\nAbel\tGraz\nZorn\tbern\nHuber\tWien");
        list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
        list->SelectionChanged.connect([this] { note("selected", list->SelectedRowIndex()); });
        list->CellAction.connect([this](int row, int) { note("action", row); });
        window->Show();
        settle();
    }

    void note(const std::string& what, int number) { events.push_back(what + " " + std::to_string(number)); }
    std::vector<std::string> takeEvents() { return std::exchange(events, {}); }
    std::vector<std::string> names() { return lists::column(list); }
    // What the marks show while another control has the keys; the list then takes them.
    template <typename Marks>
    auto marksWithoutTheKeys(const Ref<DesktopControl>& other, const Marks& marks)
    {
        other->SetFocus();
        settle();
        const auto shown = marks();
        list->SetFocus();
        settle();
        return shown;
    }

    Ref<DesktopWindow> window = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {420, 300}});
    Ref<DesktopListBox> list = window->add<DesktopListBox>({"list", {10, 10, 400, 200}});
    std::vector<std::string> events;
};

TEST_F(ListBox, ReadsColumnWidthsAsText)
{
    list->SetColumnCount(4);
    const std::vector<std::pair<QString, std::vector<int>>> cases{
        {"0,20,*,20", {0, 20, 360, 20}},
        {"20%, 30%,*", {80, 120, 100, 100}},
        {"", {100, 100, 100, 100}},
        {"40,2*,*,0,99", {40, 240, 120, 0}},
        {"-5,x,nan,100", {100, 100, 100, 100}},
        // A shared column without room keeps a few pixels, or its heading (below).
        {"500,0,*,0", {500, 0, 24, 0}},
        // Without a shared column the last one that shows takes what the others leave, and only that much.
        {"40,60,10%,50", {40, 60, 40, 260}},
        {"50,0,30,0", {50, 0, 350, 0}},
        {"300,200,0,50", {300, 200, 0, 50}},
    };
    for (const auto& [text, expected] : cases) {
        list->SetColumnWidths(text);
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(list->ColumnWidthActual(column), expected[column]) << text.toStdString();
        EXPECT_EQ(list->ColumnWidths(), text);
    }
    EXPECT_EQ(list->HeaderAt(1), "Town");
}

// A column that shares a room the others have taken, as the e-mail column of a list on a small screen, is still as wide
// as its heading, which reads whole; the list scrolls sideways to it. Without a heading, or without the bar to scroll
// to it, it keeps a few pixels in view.
TEST_F(ListBox, ASharedColumnWithoutRoomKeepsItsHeadingWhole)
{
    list->SetHasHorizontalScrollbar(true);
    list->SetColumnCount(3);
    list->SetHeaderAt(2, "E-mail address");
    const QFontMetrics metrics(list->widget()->font());
    const int heading = metrics.horizontalAdvance("E-mail address") + 2 * ListView::kPadding;
    for (const QString widths : {"300,200,*", "300,200,2*", "350,*,*"}) {
        list->SetColumnWidths(widths);
        EXPECT_GE(list->ColumnWidthActual(2), heading) << widths.toStdString();
        EXPECT_EQ(list->ColumnWidthActual(0), widths.startsWith("300") ? 300 : 350) << widths.toStdString();
    }
    // Where the room suffices, the shares are as they were.
    list->SetColumnWidths("100,*,*");
    EXPECT_EQ(list->ColumnWidthActual(1), 150);
    EXPECT_EQ(list->ColumnWidthActual(2), 150);
    list->SetColumnWidths("300,200,*");
    list->SetHasHorizontalScrollbar(false);
    EXPECT_EQ(list->ColumnWidthActual(2), 24);
    list->SetHasHorizontalScrollbar(true);
    list->SetHasHeader(false);
    EXPECT_EQ(list->ColumnWidthActual(2), 24);
    // Measured again for another heading, or another font.
    list->SetHasHeader(true);
    const QString longer = "E-mail address at work and at home";
    list->SetHeaderAt(2, longer);
    EXPECT_GE(list->ColumnWidthActual(2), metrics.horizontalAdvance(longer) + 2 * ListView::kPadding);
    list->SetFontSize(3 * list->widget()->font().pointSize());
    const QFontMetrics larger(list->widget()->font());
    EXPECT_GE(list->ColumnWidthActual(2), larger.horizontalAdvance(longer) + 2 * ListView::kPadding);
}

TEST_F(ListBox, ADraggedDividerShowsInTheWidthsAndSortsNothing)
{
    list->AllowResizableColumns = true;
    list->SetColumnCount(3);
    list->SetColumnWidths("25%,0,*");
    list->ColumnsResized.connect([this] { note("resized", 0); });
    lists::dragDivider(list, 0, 30);
    EXPECT_EQ(list->ColumnWidths(), "130,0,*");
    EXPECT_THAT(takeEvents(), ElementsAre("resized 0"));
    EXPECT_EQ(list->HeadingIndex(), -1);
}

// A drag of the only column that shared the room leaves every width in pixels: the list still fills its box when that
// grows, as when a splitter collapses the column beside it, and the stored widths stay as they were dragged.
TEST_F(ListBox, FillsItsBoxAfterADragOfItsOnlySharedColumn)
{
    list->AllowResizableColumns = true;
    list->SetColumnCount(3);
    list->SetColumnWidths("*,90,95");
    lists::dragDivider(list, 0, -100);
    EXPECT_EQ(list->ColumnWidths(), "115,90,95");
    for (int width : {400, 700, 300}) {
        list->SetWidth(width);
        EXPECT_EQ(list->ColumnWidthActual(0), 115) << width;
        EXPECT_EQ(list->ColumnWidthActual(1), 90) << width;
        EXPECT_EQ(list->headerBounds(2).right() + 1, list->headerBounds(0).left() + width) << width;
        EXPECT_EQ(list->ColumnWidths(), "115,90,95");
    }
}

// Columns set up again as they are, as a linked list's at every selection, paint nothing; a column more or less, or a
// sorted column cut away, paints the list again.
TEST_F(ListBox, IsPaintedAgainOnlyWhenItsColumnCountChanges)
{
    QWidget& rows = *qobject_cast<QAbstractScrollArea*>(list->widget())->viewport();
    const auto paintsOfColumns = [&](int count) {
        return paintsOf(rows, [&] {
            list->SetColumnCount(count);
            settle();
        });
    };
    EXPECT_EQ(paintsOfColumns(2), 0);
    EXPECT_GT(paintsOfColumns(3), 0);
    EXPECT_EQ(paintsOfColumns(3), 0);
    list->PressHeader(2);
    settle();
    EXPECT_EQ(list->SortingColumn(), 2);
    EXPECT_GT(paintsOfColumns(2), 0);
    EXPECT_EQ(list->SortingColumn(), -1);
}

TEST_F(ListBox, BadIndexesThrow)
{
    EXPECT_THROW(list->CellTextAt(4, 0), OutOfBoundsException);
    EXPECT_THROW(list->SetCellTagAt(0, 2, 1), OutOfBoundsException);
    EXPECT_THROW(list->RowTagAt(-1), OutOfBoundsException);
    EXPECT_THROW(list->SetSelectedRowIndex(4), OutOfBoundsException);
    EXPECT_THROW(list->RemoveRowAt(4), OutOfBoundsException);
    EXPECT_FALSE(list->RowSelectedAt(4));
    EXPECT_EQ(list->CellTextAt(1, DesktopListBox::AllColumns), "Abel\tGraz");
}

// What the tools read of a cell is its beginning; a cell of hundreds of millions of characters was made whole for each
// of their questions. The beginning holds a character more than asked, cut between characters, and a short text whole.
TEST_F(ListBox, GivesTheBeginningOfALongCellBetweenCharacters)
{
    const QString emoji = QString::fromUtf8("\U0001F600");
    for (const QString& character : {QString("x"), QString::fromUtf8("\u00e4"), QString::fromUtf8("\u20ac"), emoji}) {
        const QString cell = character.repeated(1000);
        list->AddRow(QStringList{"long", cell});
        const int row = list->LastAddedRowIndex();
        for (const qsizetype longest : {0, 1, 10, 999}) {
            const QString beginning = list->CellTextBeginningAt(row, 1, longest);
            EXPECT_TRUE(cell.startsWith(beginning)) << character.toStdString() << " " << longest;
            EXPECT_GT(beginning.size(), longest) << character.toStdString();
            EXPECT_FALSE(beginning.back().isHighSurrogate()) << longest;
            EXPECT_LE(beginning.size(), std::max<qsizetype>(8 * (longest + 1), character.size()))
                << character.toStdString() << " " << longest;
        }
        EXPECT_EQ(list->CellTextBeginningAt(row, 1, cell.size()), cell);
        EXPECT_EQ(list->CellTextBeginningAt(row, 0, 2), "long");
    }
}

TEST_F(ListBox, RowsThatShareCellAttributesStillChangeAlone)
{
    for (const QVariant& tag : {QVariant(1), QVariant(1), QVariant(true), QVariant(1)}) {
        list->AddRow("more");
        list->SetCellTagAt(list->LastAddedRowIndex(), 1, tag);
    }
    list->SetCellCheckBoxValueAt(5, 1, true);
    EXPECT_FALSE(list->CellCheckBoxValueAt(4, 1));
    EXPECT_EQ(list->CellTagAt(6, 1).typeId(), QMetaType::Bool);
    EXPECT_FALSE(list->CellTagAt(5, 0).isValid());
}

TEST_F(ListBox, SelectionFromCodeRaisesOnlyOnARealChange)
{
    list->SetSelectedRowIndex(2);
    list->SetSelectedRowIndex(2);
    list->SetRowSelectedAt(1, true);
    list->RemoveRowAt(0);
    EXPECT_THAT(list->selectedRows(), ElementsAre(0, 1));
    list->RemoveAllRows();
    list->RemoveAllRows();
    EXPECT_THAT(takeEvents(), ElementsAre("selected 2", "selected 1", "selected -1"));
}

TEST_F(ListBox, SelectsWithMouseAndKeys)
{
    lists::clickCell(list, 1);
    lists::clickCell(list, 3, 0, Qt::ShiftModifier);
    lists::clickCell(list, 2, 0, Qt::ControlModifier);
    lists::rightClickCell(list, 3);
    EXPECT_THAT(list->selectedRows(), ElementsAre(1, 3));
    lists::clickCell(list, 3);
    press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_THAT(list->selectedRows(), ElementsAre(2, 3));
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->SelectedRowCount(), 4);
    click(list, {50, 190});
    EXPECT_EQ(list->SelectedRowCount(), 0);

    for (int row = 0; row < 100; ++row)
        list->AddRow("more");
    press(Qt::Key_End);
    EXPECT_EQ(list->RowFromXY(5, list->cellBounds(103, 0).bottom()), 103);
}

// A focused list shows its focus also when no row is selected: by its ring, or without one by a frame around the first
// row in view, even in an empty list, and by the highlight of its selection; typed letters, digits and underscores
// find a row.
TEST_F(ListBox, ShowsItsFocusAndFindsARowByWhatIsTyped)
{
    list->SetHasHeader(false);
    list->RemoveAllRows();
    for (const char* name : {"Meier", "7 Zwerge", "Abel", "Maurer", "12 Apostel", "Kurz_Bern", "Kurz_Wien"})
        list->AddRow(name);
    // The top edge of the first row, the left edge of the list below it, and the right end of the third row.
    const auto marks = [&] {
        return colorsAt(list, {{list->Width() / 2, 1},
                               {1, list->Height() - 10},
                               {list->Width() - 20, list->cellBounds(2, 0).center().y()}});
    };
    const auto other = window->add<DesktopTextField>({"other", {10, 250, 100, 22}});
    const auto unfocused = marksWithoutTheKeys(other, marks);
    const QColor highlight = SystemColors::HighlightColor();
    EXPECT_THAT(marks(), ElementsAre(highlight, highlight, unfocused[2]));

    list->SetAllowFocusRing(false);
    list->Refresh();
    EXPECT_THAT(marks(), ElementsAre(highlight, unfocused[1], unfocused[2]));
    list->SetSelectedRowIndex(2);
    settle();
    EXPECT_THAT(marks(), ElementsAre(unfocused[0], unfocused[1], highlight));
    other->SetFocus();
    settle();
    EXPECT_THAT(marks(), ElementsAre(unfocused[0], unfocused[1], SystemColors::InactiveHighlightColor()));
    list->RemoveAllRows();
    list->SetFocus();
    settle();
    EXPECT_EQ(marks()[0], highlight);
    list->SetAllowFocusRing(true);
    for (const char* name : {"Meier", "7 Zwerge", "Abel", "Maurer", "12 Apostel", "Kurz_Bern", "Kurz_Wien"})
        list->AddRow(name);

    const struct {
        const char* typed;
        int row;
    } cases[] = {{"m", 0}, {"m", 3}, {"7", 1}, {"1", 4}, {"ab", 2}, {"x", 2}, {"kurz_w", 6}};
    for (const auto& test : cases) {
        typeInOneGo(test.typed);
        EXPECT_EQ(list->SelectedRowIndex(), test.row) << test.typed;
    }
}

// Without a ring, a list whose selected rows are all scrolled out of view frames its first row in view while it has the
// keys, as one with nothing selected does, until a selected row is in view again.
TEST_F(ListBox, WithoutARingFramesItsFirstRowInViewWhileTheSelectionIsScrolledAway)
{
    list->SetAllowFocusRing(false);
    for (int row = 0; row < 40; ++row)
        list->AddRow(QString::number(row));
    const auto other = window->add<DesktopTextField>({"other", {10, 250, 100, 22}});
    // The left edge of the first row in view, and the middle of the second.
    const auto marks = [&] {
        const int middle = list->HeaderHeight() + list->RowHeight() / 2;
        return colorsAt(list, {{1, middle}, {list->Width() / 2, middle + list->RowHeight()}});
    };
    list->SetSelectedRowIndex(0);
    list->SetScrollPosition(20);
    const auto unfocused = marksWithoutTheKeys(other, marks);
    const QColor highlight = SystemColors::HighlightColor();
    EXPECT_THAT(marks(), ElementsAre(highlight, unfocused[1]));
    list->SetRowSelectedAt(21, true);
    settle();
    EXPECT_THAT(marks(), ElementsAre(unfocused[0], highlight));
    list->SetRowSelectedAt(21, false);
    other->SetFocus();
    settle();
    EXPECT_THAT(marks(), ElementsAre(unfocused[0], unfocused[1]));
}

// Typed letters find a row by its first shown column's text, trimmed, case ignored and accents apart, also where the
// text begins with a blank, is a number, repeats an earlier row's, or has a character that folds to an ASCII letter.
TEST_F(ListBox, TypedLettersFindTheRowByItsTrimmedTextCaseIgnored)
{
    list->SetHasHeader(false);
    list->RemoveAllRows();
    for (const QString& name :
         {QString("  Zander"), QString(),
          QString::fromUtf8("\xE2\x84\xAA"
                            "elvin"),
          QString::fromUtf8("\xC3\x96lz"), QString("12345"), QString("012"), QString("Kurz_Bern"), QString("Kurz_Bern"),
          QString("\tTab"), QString::fromUtf8("\xC2\xA0Nbsp"), QString("Ab"), QString("ABCD")})
        list->AddRow({name, name.isEmpty() ? "Nordwest" : "Bern"});
    list->SetFocus();
    const struct {
        const char* typed;
        int row;
    } cases[] = {{"z", 0},    {"nord", 1}, {"ke", 2},     {"\xC3\xB6l", 3}, {"ol", -1},
                 {"123", 4},  {"01", 5},   {"kurz_b", 6}, {"tab", 8},       {"nbsp", 9},
                 {"abc", 11}, {"ab", 10},  {"12345", 4},  {"123456", 4},    {"bern", -1}};
    for (const auto& test : cases) {
        list->SetSelectedRowIndex(DesktopListBox::NoSelection);
        typeInOneGo(QString::fromUtf8(test.typed));
        EXPECT_EQ(list->SelectedRowIndex(), test.row) << test.typed;
    }
    // The repeated text, from the row of the first.
    list->SetSelectedRowIndex(6);
    typeInOneGo("kurz_b");
    EXPECT_EQ(list->SelectedRowIndex(), 7);
    // With the first column hidden, by the second.
    list->SetColumnWidths("0,*");
    list->SetSelectedRowIndex(DesktopListBox::NoSelection);
    typeInOneGo("bern");
    EXPECT_EQ(list->SelectedRowIndex(), 0);
}

TEST_F(ListBox, CellPressedComesFirstAndMayRefuseOrEmptyTheList)
{
    list->SetColumnTypeAt(1, ListCellType::CheckBox);
    list->DoublePressed.connect([this] { note("double", list->SelectedRowIndex()); });
    list->CellPressed.connect([this](int row, int, int, int) {
        note("pressed", list->CellCheckBoxValueAt(row, 1));
        if (row == 3)
            list->RemoveAllRows();
        return row == 2;
    });
    lists::clickCheckBox(list, 0, 1);
    EXPECT_TRUE(list->CellCheckBoxValueAt(0, 1));
    lists::clickCheckBox(list, 2, 1);
    EXPECT_FALSE(list->CellCheckBoxValueAt(2, 1));
    EXPECT_THAT(takeEvents(), ElementsAre("pressed 0", "action 0", "pressed 0"));

    lists::doubleClickCell(list, 1);
    lists::clickCheckBox(list, 3, 1);
    EXPECT_THAT(takeEvents(),
                ElementsAre("pressed 0", "selected 1", "pressed 0", "double 1", "pressed 0", "selected -1"));
}

TEST_F(ListBox, ARightClickSelectsBeforeTheMenuUnlessCellPressedTakesIt)
{
    list->ConstructContextualMenu.connect(
        [this](DesktopMenuItem& base, int, int) { return bool(base.addItem(list->SelectedRowText())); });
    list->CellPressed.connect([](int row, int, int, int) { return row == 0; });
    lists::rightClickCell(list, 0);
    answerMenu("");
    lists::rightClickCell(list, 1);
    EXPECT_THAT(lastMenu(), ElementsAre("Abel"));
}

TEST_F(ListBox, EditsACellThatCellPressedOpens)
{
    list->CellPressed.connect([this](int row, int column, int, int) { return list->EditCellAt(row, column), false; });
    list->CellFocusReceived.connect([this](int row, int) { note("focus", row); });
    list->CellFocusLost.connect([this](int row, int) { note("lost", row); });
    list->CellTextChanged.connect(
        [this](int row, int column) { note("length", int(list->CellTextAt(row, column).size())); });
    list->CellKeyDown.connect([](int, int, const QString& key) { return key == "x"; });
    window->KeyDown.connect([this](const QString& key) { return note("window", Keys::code(key)), false; });

    lists::clickCell(list, 1);
    type("axb\n");
    EXPECT_EQ(list->CellTextAt(1, 0), "ab");
    EXPECT_THAT(takeEvents(), ElementsAre("focus 1", "selected 1", "length 1", "length 2", "lost 1", "action 1"));

    lists::clickCell(list, 2);
    type("oops");
    press(Qt::Key_Escape);
    EXPECT_EQ(list->CellTextAt(2, 0), "Zorn");
    EXPECT_TRUE(list->HasFocus());
}

// The editor of a cell takes the keys first, but Alt with a letter belongs to the menu bar even where no title has it.
TEST_F(ListBox, TheCellBeingEditedTakesAltGrButNoAccessKey)
{
    list->CellPressed.connect([this](int row, int column, int, int) { return list->EditCellAt(row, column), false; });
    lists::clickCell(list, 1);
    type("a");
    press(Qt::Key_Q, Qt::AltModifier);
    press(Qt::Key_At, Qt::GroupSwitchModifier);
    type("\n");
    EXPECT_EQ(list->CellTextAt(1, 0), "a@");
}

TEST_F(ListBox, AnUntouchedEditorKeepsTheTextAndEndsOnceWhenRowsGo)
{
    const QString awkward = "a\tb\r\nc\rd";
    for (const auto type : {ListCellType::TextField, ListCellType::TextArea}) {
        list->SetCellTextAt(0, 0, awkward);
        list->SetCellTypeAt(0, 0, type);
        list->EditCellAt(0, 0);
        press(Qt::Key_Return);
        EXPECT_EQ(list->CellTextAt(0, 0), awkward);
    }
    takeEvents();
    list->CellAction.connect([this](int, int) { list->RemoveAllRows(); });
    list->EditCellAt(3, 0);
    list->RemoveAllRows();
    settle();
    EXPECT_THAT(takeEvents(), ElementsAre("action 3"));
}

TEST_F(ListBox, AMessageInsideItsHandlersNeitherLosesTheToggleNorEndsAnEditTwice)
{
    const auto other = window->add<DesktopTextField>({"other", {10, 250, 100, 22}});
    list->SetColumnTypeAt(1, ListCellType::CheckBox);
    list->CellPressed.connect([this](int row, int column, int, int) {
        if (column == 1)
            MessageBox("pressed " + QString::number(list->CellCheckBoxValueAt(row, 1)));
        return false;
    });
    list->CellFocusLost.connect([this](int row, int) {
        MessageBox("lost " + QString::number(row));
        list->SetCellTextAt(row, 0, "rewritten");
    });
    lists::clickCheckBox(list, 0, 1);
    EXPECT_TRUE(list->CellCheckBoxValueAt(0, 1));

    list->SetCellTypeAt(1, 0, ListCellType::TextField);
    list->EditCellAt(1, 0);
    type("xyz");
    click(other);
    EXPECT_EQ(list->CellTextAt(1, 0), "rewritten");
    EXPECT_THAT(messages(), ElementsAre("pressed 0", "lost 1"));
    EXPECT_THAT(takeEvents(), ElementsAre("action 0", "action 1"));
}

TEST_F(ListBox, SortsStablyIgnoringCaseWithTagsAndSelection)
{
    const auto tag = makeRef<QString>("Zorn's");
    list->SetRowTagAt(2, tag);
    list->SetSelectedRowIndex(2);
    lists::clickHeader(list, 1);
    EXPECT_THAT(names(), ElementsAre("meier", "Zorn", "Abel", "Huber"));
    lists::clickHeader(list, 1);
    EXPECT_THAT(names(), ElementsAre("Huber", "Abel", "meier", "Zorn"));
    EXPECT_EQ(list->rowTag<QString>(list->SelectedRowIndex()), tag);

    list->HeaderPressed.connect([](int) { return true; });
    lists::clickHeader(list, 0);
    EXPECT_EQ(list->HeadingIndex(), 0);
    EXPECT_EQ(names().front(), "Huber");
}

TEST_F(ListBox, RowComparisonReadsRowsAtTheirOldPlacesAndMayEmptyTheList)
{
    bool empties = false;
    list->RowComparison.connect([&](int row1, int row2, int, int& result) {
        result = int(list->CellTextAt(row1).size() - list->CellTextAt(row2).size());
        if (empties)
            list->RemoveAllRows();
        return !empties;
    });
    list->SetSortingColumn(0);
    list->Sort();
    EXPECT_THAT(names(), ElementsAre("Abel", "Zorn", "meier", "Huber"));
    empties = true;
    list->Sort();
    EXPECT_EQ(list->RowCount(), 0);
}

// A list whose keys are made only once the gate is open, or the sort has been dropped.
class GatedList : public DesktopListBox {
public:
    AsideOrder rowOrderAside(int column) override
    {
        AsideOrder made = DesktopListBox::rowOrderAside(column);
        if (!made)
            return {};
        ++asked;
        return [made, gate = gate](const Stopped& stopped) {
            while (!*gate && !stopped())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return made(stopped);
        };
    }
    void rowsSortedBehind(int column) override { sortedBehind.push_back(column); }

    std::shared_ptr<std::atomic<bool>> gate = std::make_shared<std::atomic<bool>>(false);
    int asked = 0;
    std::vector<int> sortedBehind;
};

// A long list that has all its rows sorts behind the window on a press of its header: the window goes on meanwhile,
// with the list in its old order, and the rows take the new one at once when it is made, with their selection and
// the current row. A later sort, a new fill, or changed rows leave no stale order behind.
TEST_F(ListBox, ALongListSortsBehindTheWindowAndTakesOnlyItsLatestOrder)
{
    constexpr int kRows = DesktopListBox::kSortsBehindFrom + 2'000;
    const auto gated = window->add<GatedList>({"gated", {10, 220, 400, 70}});
    gated->SetColumnCount(2);
    gated->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    // Each name twice, in either case, so that the order ignores case and keeps rows with equal names as they were.
    const auto number = [](int row) { return row * 7919 % (kRows / 2); };
    const auto fill = [&](const QString& town) {
        gated->RemoveAllRows();
        for (int row = 0; row < kRows; ++row)
            gated->AddRow(
                {QString(row % 2 ? "n%1" : "N%1").arg(number(row), 5, 10, QChar(u'0')), town + QString::number(row)});
    };
    const auto rowsInOrder = [&](bool descending) {
        std::vector<int> rows(kRows);
        std::iota(rows.begin(), rows.end(), 0);
        std::ranges::stable_sort(
            rows, [&](int a, int b) { return descending ? number(a) > number(b) : number(a) < number(b); });
        std::vector<std::string> towns;
        for (const int row : rows)
            towns.push_back("t" + std::to_string(row));
        return towns;
    };
    const auto towns = [&] { return lists::column(gated, 1); };
    const auto sortBy = [&](int column, ListSortDirection direction) {
        gated->SetSortingColumn(column);
        gated->SetColumnSortDirectionAt(column, direction);
        gated->SortBehind();
    };
    fill("t");
    const std::vector<std::string> asFilled = towns();
    lists::clickCell(gated, 5);
    lists::clickCell(gated, 7, -1, Qt::ControlModifier);

    sortBy(0, ListSortDirection::Ascending);
    EXPECT_TRUE(gated->isSortingBehind());
    // The window goes on: a click and the keys still work on the rows as they stand.
    wait(50);
    lists::clickCell(gated, 9, -1, Qt::ControlModifier);
    EXPECT_EQ(towns(), asFilled);
    EXPECT_THAT(gated->selectedRows(), ElementsAre(5, 7, 9));
    *gated->gate = true;
    waitUntilEnded([&] { return !gated->isSortingBehind(); });
    EXPECT_EQ(towns(), rowsInOrder(false));
    std::vector<std::string> selected;
    for (const int row : gated->selectedRows())
        selected.push_back(gated->CellTextAt(row, 1).toStdString());
    EXPECT_THAT(selected, testing::UnorderedElementsAre("t5", "t7", "t9"));
    // The current row is still the one clicked last: Shift+Down goes on from it.
    keyDown(Qt::Key_Down, Qt::ShiftModifier);
    int last = 0;
    while (gated->CellTextAt(last, 1) != "t9")
        ++last;
    EXPECT_TRUE(gated->RowSelectedAt(last + 1));
    EXPECT_FALSE(gated->RowSelectedAt(last - 1));
    EXPECT_THAT(gated->sortedBehind, ElementsAre(0));

    // A second press before the first order is made wins, and the first is dropped.
    *gated->gate = false;
    sortBy(1, ListSortDirection::Ascending);
    sortBy(0, ListSortDirection::Descending);
    *gated->gate = true;
    waitUntilEnded([&] { return !gated->isSortingBehind(); });
    settle();
    EXPECT_EQ(towns(), rowsInOrder(true));
    EXPECT_THAT(gated->sortedBehind, ElementsAre(0, 0));

    // Rows refilled meanwhile are not put in the order of those before.
    *gated->gate = false;
    sortBy(0, ListSortDirection::Ascending);
    fill("u");
    const std::vector<std::string> refilled = towns();
    *gated->gate = true;
    wait(50);
    settle();
    EXPECT_FALSE(gated->isSortingBehind());
    EXPECT_EQ(towns(), refilled);

    // Rows that changed meanwhile are sorted again, as they then are.
    fill("t");
    *gated->gate = false;
    const int asked = gated->asked;
    sortBy(0, ListSortDirection::Ascending);
    gated->SetCellTextAt(0, 0, "A");
    *gated->gate = true;
    waitUntilEnded([&] { return !gated->isSortingBehind(); });
    EXPECT_EQ(gated->asked, asked + 2);
    EXPECT_EQ(gated->CellTextAt(0, 0), "A");
    EXPECT_EQ(gated->CellTextAt(0, 1), "t0");
}

// Rows cut from the end of a long list while a sort behind the window still reads their texts keep those texts until
// the sort is done, since it reads them where they lie; the rows that stay are then sorted as they are.
TEST_F(ListBox, RowsCutWhileASortBehindReadsThemKeepTheirTextsForIt)
{
    constexpr int kRows = DesktopListBox::kSortsBehindFrom + 2'000;
    constexpr int kKept = 100;
    const auto gated = window->add<GatedList>({"gated", {10, 220, 400, 70}});
    gated->SetColumnCount(2);
    for (int row = 0; row < kRows; ++row)
        gated->AddRow({QString("name %1").arg(kRows - row, 6, 10, QChar(u'0')),
                       QString::number(row) + " of a list whose texts fill blocks of their own"});
    gated->SetSortingColumn(0);
    gated->SortBehind();
    ASSERT_TRUE(gated->isSortingBehind());
    gated->RemoveArrivedRowsFrom(kKept);
    ASSERT_EQ(gated->RowCount(), kKept);
    *gated->gate = true;
    waitUntilEnded([&] { return !gated->isSortingBehind(); });
    settle();
    for (int row = 0; row < kKept; ++row)
        ASSERT_EQ(gated->CellTextAt(row, 1).section(u' ', 0, 0), QString::number(kKept - 1 - row)) << row;
}

// A short list, one whose order needs the window's handler, and one with rows under others sort at once.
TEST_F(ListBox, OtherListsSortAtOnceWhenPressed)
{
    const auto gated = window->add<GatedList>({"gated", {10, 220, 400, 70}});
    gated->SetColumnCount(1);
    for (const char* name : {"b", "C", "a"})
        gated->AddRow(name);
    gated->SetSortingColumn(0);
    gated->SortBehind();
    EXPECT_FALSE(gated->isSortingBehind());
    EXPECT_THAT(lists::column(gated), ElementsAre("a", "b", "C"));

    for (int row = 0; row < DesktopListBox::kSortsBehindFrom; ++row)
        gated->AddRow(QString::number(row));
    gated->RowComparison.connect([](int row1, int row2, int, int& result) { return result = row2 - row1, true; });
    gated->SortBehind();
    EXPECT_FALSE(gated->isSortingBehind());
    EXPECT_EQ(gated->CellTextAt(0, 0), QString::number(DesktopListBox::kSortsBehindFrom - 1));
    EXPECT_EQ(gated->asked, 0);
}

// A sort dropped while it merges the rows' two halves, the last step, which orders every row in one go, stops within a
// few thousand comparisons instead of merging to the end; and neither a dropped sort nor one whose rows take its order
// has the window wait while its keys are freed.
TEST_F(ListBox, ASortBehindDroppedInItsLastMergeStopsSoonAndFreesItsKeysAside)
{
    // Freed once the test lets them go, or after a few seconds, which the window would have waited for.
    struct Keys {
        struct Freeing {
            std::atomic<bool> mayGo = true;
            std::atomic<bool> freed = false;
            std::atomic<bool> freedAfterLettingGo = false;
        };
        explicit Keys(std::shared_ptr<Freeing> freeing) : freeing(std::move(freeing)) {}
        Keys(const Keys&) = delete;
        Keys& operator=(const Keys&) = delete;
        ~Keys()
        {
            for (int waited = 0; waited < 5'000 && !freeing->mayGo; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            freeing->freedAfterLettingGo = bool(freeing->mayGo);
            freeing->freed = true;
        }
        const std::shared_ptr<Freeing> freeing;
    };
    class CountedList : public DesktopListBox {
    public:
        AsideOrder rowOrderAside(int) override
        {
            return [this, freeing = freeing](const Stopped& stopped) -> RowOrder {
                return [this, stopped, keys = std::make_shared<Keys>(freeing)](int row1, int row2) {
                    if (const qint64 count = ++compared; count == holdAt) {
                        held = true;
                        while (!stopped())
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    } else if (holdAt > 0 && count > holdAt) {
                        ++afterStop;
                    }
                    const auto key = [](int row) { return quint32(row) * 2654435761u; };
                    return int(key(row1) > key(row2)) - int(key(row1) < key(row2));
                };
            };
        }
        std::shared_ptr<Keys::Freeing> freeing = std::make_shared<Keys::Freeing>();
        std::atomic<qint64> compared = 0;
        std::atomic<qint64> holdAt = 0;
        std::atomic<bool> held = false;
        std::atomic<qint64> afterStop = 0;
    };
    constexpr int kRows = 1 << 16;
    const auto counted = window->add<CountedList>({"counted", {10, 220, 400, 70}});
    const auto fill = [&] {
        counted->RemoveAllRows();
        for (int row = 0; row < kRows; ++row)
            counted->AddRow(QString::number(row));
        counted->SetSortingColumn(0);
    };
    const auto keysFreedAside = [&](const std::function<void()>& drop) {
        counted->freeing = std::make_shared<Keys::Freeing>();
        const auto freeing = counted->freeing;
        freeing->mayGo = false;
        drop();
        freeing->mayGo = true;
        EXPECT_TRUE(waitUntil([&] { return bool(freeing->freed); }, 10'000));
        return bool(freeing->freedAfterLettingGo);
    };
    fill();
    EXPECT_TRUE(keysFreedAside([&] {
        counted->SortBehind();
        waitUntilEnded([&] { return !counted->isSortingBehind(); });
    }));
    const qint64 all = counted->compared;
    ASSERT_GT(all, kRows);

    // Held where the last merge, of some kRows comparisons, has half of them still to make.
    fill();
    counted->compared = 0;
    counted->holdAt = all - kRows / 2;
    EXPECT_TRUE(keysFreedAside([&] {
        counted->SortBehind();
        ASSERT_TRUE(waitUntil([&] { return bool(counted->held); }));
        counted->RemoveAllRows();
    }));
    EXPECT_FALSE(counted->isSortingBehind());
    EXPECT_LT(counted->afterStop, 4'096);
}

TEST_F(ListBox, RowsAddedWhileExpandingAreChildrenAndStayWithTheirParent)
{
    list->RemoveAllRows();
    list->AddExpandableRow("y");
    list->AddRow("b");
    list->RowExpanded.connect([this](int) { list->AddRow("z"), list->AddRow("a"); });
    lists::clickExpander(list, 0);
    EXPECT_THAT(names(), ElementsAre("y", "z", "a", "b"));
    lists::clickHeader(list, 0);
    EXPECT_THAT(names(), ElementsAre("b", "y", "a", "z"));
    lists::clickExpander(list, 1);
    EXPECT_THAT(names(), ElementsAre("b", "y"));
}

TEST_F(ListBox, ReordersRowsUnlessTheHandlerDoes)
{
    bool handles = false;
    list->AllowRowReordering = true;
    list->SetRowTagAt(0, "tag");
    list->DragReorderRows.connect([&](int position, int) { return note("to", position), handles; });
    lists::reorderRow(list, 0, 3);
    EXPECT_THAT(names(), ElementsAre("Abel", "Zorn", "meier", "Huber"));
    EXPECT_EQ(list->RowTagAt(2), "tag");
    handles = true;
    lists::reorderRow(list, 2, 0);
    EXPECT_EQ(names().front(), "Abel");
    EXPECT_THAT(takeEvents(), ElementsAre("selected 0", "to 2", "to 0"));
}

TEST_F(ListBox, HandlersPaintCellsAndTheEmptyRowsBelow)
{
    list->PaintCellBackground.connect([](Graphics& g, int row, int column) {
        g.SetDrawingColor(row == 6 && column == 1 ? Qt::red : Qt::white);
        g.FillRectangle(-50, -50, 999, 999);
        return row == 1;
    });
    list->selectRows({0, 1});
    const QImage shot = screenshot(list);
    const auto colorAt = [&](int row, int column) {
        return shot.pixelColor((list->cellBounds(row, column).bottomRight() - QPoint(2, 2)) * shot.devicePixelRatio());
    };
    EXPECT_EQ(colorAt(6, 1), QColor(Qt::red));
    EXPECT_EQ(colorAt(6, 0), QColor(Qt::white));
    EXPECT_NE(colorAt(0, 0), QColor(Qt::white));
    EXPECT_EQ(colorAt(1, 0), QColor(Qt::white));
}

// A refresh at once paints each cell once, there and then: a list into which thousands of rows have just come shows
// them no later for a second painting.
TEST_F(ListBox, ARefreshAtOncePaintsEachCellOnce)
{
    int paints = 0;
    list->PaintCellBackground.connect([&](Graphics&, int row, int column) {
        paints += row == 0 && column == 0;
        return false;
    });
    for (const char* text : {"Mayer", "Someone with a far longer name"}) {
        list->SetCellTextAt(0, 0, text);
        paints = 0;
        list->Refresh(true);
        EXPECT_EQ(paints, 1) << text;
    }
}

// The grid lines of the older list control lie along the bottom and the right edge of each cell. The last column
// reaches the list's edge, where the focus ring lies, so a third column keeps the two looked at inside.
TEST_F(ListBox, DrawsGridLinesAlongTheBottomAndRightEdgeOfEveryCell)
{
    const QColor grey(0xC0, 0xC0, 0xC0);
    list->SetGridLinesHorizontal(DesktopListBox::GridLines::ThinDotted);
    list->SetGridLinesVertical(DesktopListBox::GridLines::DoubleThinSolid);
    list->SetCellBorderColorAt(2, 1, Qt::red);
    list->SetColumnCount(3);
    list->SetColumnWidths("100,100,*");
    const QImage shot = screenshot(list);
    const auto colorAt = [&](QPoint point) { return shot.pixelColor(point * shot.devicePixelRatio()); };
    const QRect cell = list->cellBounds(1, 0);
    // Clear of the focus ring along the list's edge.
    for (int step : {2, 4, 6, 8})
        EXPECT_EQ(colorAt(cell.bottomLeft() + QPoint(step, 0)), grey) << step;
    for (int step : {3, 5, 7})
        EXPECT_NE(colorAt(cell.bottomLeft() + QPoint(step, 0)), grey) << step;
    for (int column : {0, 1}) {
        const QPoint right = list->cellBounds(1, column).topRight() + QPoint(0, 3);
        EXPECT_EQ(colorAt(right), grey) << column;
        EXPECT_NE(colorAt(right - QPoint(1, 0)), grey) << column;
        EXPECT_EQ(colorAt(right - QPoint(2, 0)), grey) << column;
    }
    EXPECT_EQ(colorAt(list->cellBounds(2, 1).topRight() + QPoint(0, 3)), QColor(Qt::red));
}

// Every kind of cell that a list paints: each alignment, a text cut short, texts of other scripts, check boxes with and
// without a text, a row's picture, a parent row and its child, cells that the paint handlers colour and give a face of
// their own (bold, italic, underlined, spaced, larger, and one so large that its letters reach beyond its row and are
// cut at its edges), dotted grid lines of the list's colour and of a cell's own, rows of an odd height, selected rows.
class PaintedCells : public WindowTest {
protected:
    PaintedCells()
    {
        list->SetHasBorder(false);
        list->SetHasHeader(true);
        list->SetDefaultRowHeight(19);
        list->SetGridLinesHorizontal(DesktopListBox::GridLines::ThinDotted);
        list->SetGridLinesVertical(DesktopListBox::GridLines::ThinDotted);
        list->SetColumnCount(6);
        list->SetColumnWidths("110,70,70,70,60,*");
        list->SetColumnAlignmentAt(1, DesktopListBox::Alignments::Right);
        list->SetColumnAlignmentAt(2, DesktopListBox::Alignments::Center);
        list->SetColumnAlignmentAt(3, DesktopListBox::Alignments::Decimal);
        list->SetColumnTypeAt(4, DesktopListBox::CellTypes::CheckBox);
        for (int column = 0; column < list->ColumnCount(); ++column)
            list->SetHeaderAt(column, QStringList{"Name", "Number", "Middle", "Amount", "Tick", "Note"}[column]);
        list->SetHeadingIndex(1);
        list->SetColumnSortDirectionAt(1, DesktopListBox::SortDirections::Descending);
        list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
        list->AddExpandableRow("Meier");
        const QStringList names{
            "Abel",       "\u05E9\u05DC\u05D5\u05DD 12", "Tokyo \u6771\u4EAC", "Ünïcödé ñ affluent", "  leading",
            "trailing   "};
        for (int row = 0; row < 20; ++row)
            list->AddRow(
                {names[row % names.size()] + QString::number(row), QString::number(row * 37),
                 u"mid"_qs + QString::number(row), QString::number(row * 3.25, 'f', row % 3),
                 row % 2 ? u"yes"_qs : QString(),
                 u"A note far too long for its cell, which is cut short by an ellipsis "_qs + QString::number(row)});
        for (int row = 0; row < list->RowCount(); ++row)
            list->SetCellCheckBoxStateAt(row, 4, DesktopListBox::CheckStates(row % 3));
        list->SetRowImageAt(2, filled(12, 12, Qt::darkGreen));
        list->SetRowImageAt(5, filled(30, 40, Qt::red));
        list->SetCellAlignmentAt(6, 0, DesktopListBox::Alignments::Right);
        list->SetCellAlignmentOffsetAt(7, 1, -9);
        list->SetCellBorderColorAt(3, 3, Qt::red);
        list->SetCellBorderColorAt(4, 3, Qt::red);
        list->SetCellBorderColorAt(8, 2, Qt::blue);
        // A colour of their own down to the last row shown, right below the rows in the list's colour.
        for (int row = 14; row < list->RowCount(); ++row)
            list->SetCellBorderColorAt(row, 1, Qt::red);
        list->PaintCellBackground.connect([](Graphics& g, int row, int column) {
            if (row % 4 == 1)
                return false;
            g.SetDrawingColor(row % 4 == 3 && column == 2 ? QColor(255, 240, 200) : QColor(245, 245, 250 - row));
            g.FillRectangle(0, 0, g.Width(), g.Height());
            return false;
        });
        list->PaintCellText.connect([](Graphics& g, int row, int column, int, int) {
            const int kind = (row + column) % 7;
            g.SetBold(kind == 1);
            g.SetItalic(kind == 2);
            g.SetUnderline(kind == 3);
            g.SetCharacterSpacing(kind == 4 ? 20 : 0);
            g.SetFontSize(kind == 5 ? 17 : row == 9 && column == 0 ? 36 : 0);
            if (kind == 6)
                g.SetDrawingColor(Qt::darkMagenta);
            return false;
        });
        list->selectRows({1, 4});
        window->Show();
        settle();
    }

    static Ref<Picture> filled(int width, int height, const QColor& color)
    {
        const auto picture = makeRef<Picture>(width, height);
        picture->Graphics().SetDrawingColor(color);
        picture->Graphics().FillOval(0, 0, width, height);
        return picture;
    }

    // The list painted into an image at a scale: whole, or one cell at a time with the header and what lies beyond the
    // cells after them.
    QImage painted(double scale, bool cellByCell)
    {
        QWidget* widget = list->widget();
        QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        if (!cellByCell) {
            widget->render(&image);
            return image;
        }
        // An empty area would paint the whole list.
        QRegion rest(widget->rect());
        const auto paint = [&](const QRegion& area) {
            if (!area.isEmpty())
                widget->render(&image, area.boundingRect().topLeft(), area);
            rest -= area;
        };
        paint(QRect(0, 0, widget->width(), list->HeaderHeight()));
        for (int row = 0; list->cellBounds(row, 0).top() < widget->height(); ++row)
            for (int column = 0; column < list->ColumnCount(); ++column)
                paint(list->cellBounds(row, column));
        paint(rest);
        return image;
    }

    Ref<DesktopWindow> window = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {520, 340}});
    Ref<DesktopListBox> list = window->add<DesktopListBox>({"list", {10, 10, 500, 320}});
};

// A list paints its rows whole as each cell paints alone, with the lines along their edges, at a plain and a double
// scale, and again the same once its texts have been drawn before.
TEST_F(PaintedCells, AListPaintedWholeLooksAsEachCellPaintedAlone)
{
    for (const bool focused : {false, true}) {
        if (focused)
            list->SetFocus();
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << (focused ? ", focused" : ""));
            const QImage alone = painted(scale, true);
            EXPECT_EQ(painted(scale, false), alone);
            EXPECT_EQ(painted(scale, false), alone);
        }
    }
}

// A long list's rows, which go back to the system beside the caller, let go of once the application has ended, as a
// static object's are at the program's exit, where the application's threads are gone: they are freed all the same.
void letGoOfALongListAfterTheApplicationHasEnded()
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    auto rows = std::make_unique<ListRows>();
    for (int row = 0; row < 50'000; ++row)
        rows->insert(row, RowTexts({QString::number(row), "Bern"}), 0);
    std::make_unique<QCoreApplication>(argc, argv).reset();
    rows.reset();
    std::exit(0);
}

TEST(ListRowsDeathTest, ALongListLetGoOfAfterTheApplicationHasEndedIsFreed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(letGoOfALongListAfterTheApplicationHasEnded(), testing::ExitedWithCode(0), "");
}

TEST_F(ListBox, SurvivesBeingClosedByItsOwnHandlers)
{
    list->CellPressed.connect([this](int, int, int, int) { return window->Close(), false; });
    lists::clickCell(list, 0);
    EXPECT_TRUE(list->isClosed());
    list->AddRow("late");
    list->SetSelectedRowIndex(4);
    EXPECT_EQ(list->SelectedRowText(), "late");
}

} // namespace
