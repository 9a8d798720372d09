#include "platform/ui/lists/row_keys.h"
#include "support/records_fixture.h"
#include "support/stepped_feed_clock.h"

#include <QtWidgets/QApplication>

using RowAhead = DesktopListBox::RowAhead;

// Letters typed into a long list of addresses, in the language's order of their names, find their row in the engine
// while the rows still come: the same row as the list's own typing finds once every row has come.
class TypedRows : public RecordsTest {
protected:
    static constexpr int kFillers = 30'000;

    void SetUp() override
    {
        RecordsTest::SetUp();
        // Rows whose keys tie or sort apart from their text, and many that share their first letters, which the
        // fill brings long after its first page.
        execute(
            "INSERT INTO im_addresses (LastName, FirstName, Organisation) VALUES "
            "('Élan', 'Ève', ''), ('elan', 'eva', ''), ('Elba', 'Emil', ''), ('ELAN', 'Ernst', ''), "
            "('', 'Nora', ''), ('  Nordmann', 'Nils', ''), (NULL, NULL, 'Nordwind AG'), ('   ', '  ', 'nordlicht'), "
            "('Öztürk', 'Oya', ''), ('Oz', 'Olaf', ''), ('4you', 'Vier', ''), ('_unten', 'Ulla', ''), "
            "('Zürcher', 'Zita', ''), ('Zuercher', 'Zeno', ''), ('Nordmann', 'Nina', '')");
        execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO im_addresses (LastName, FirstName) SELECT 'Name' || (i * 7919 % 50021), 'First' || i "
                "FROM n",
                {kFillers});
    }

    // Every address listed, with only its first page come.
    void listAllWhileTheRowsCome()
    {
        listAll();
        ASSERT_TRUE(list()->isFilling());
    }

    // The row that the list's own typing selects from the row `from` on, once every row has come: -1 for none there,
    // where it goes round to the rows before `from` or finds none that begins with the whole text.
    int typedOnceAllHaveCome(const QString& typed, int from)
    {
        list()->SetSelectedRowIndex(from > 0 ? from - 1 : DesktopListBox::NoSelection);
        list()->SetFocus();
        typeInOneGo(typed);
        settle();
        // Where the whole text finds none, the row that its first letters found stays selected.
        const int row = list()->SelectedRowIndex();
        const auto begins = [&] {
            return findsTypedRow(typedRowText(
                                     list()->ColumnCount(),
                                     [&](int column) { return list()->ColumnWidthActual(column) > 0; },
                                     [&](int column) { return list()->CellTextAt(row, column); }),
                                 typed);
        };
        return row >= from && begins() ? row : -1;
    }

    QString idAt(int row) const { return list()->CellTextAt(row, list()->ColumnCount()); }
    static QString idOf(const RowAhead& ahead, int columns) { return ahead.cells.value(columns); }
};

TEST_F(TypedRows, TheEngineFindsTheRowThatTheListFindsOnceItsRowsHaveCome)
{
    const struct {
        const char* typed;
        int from;
    } cases[] = {
        // Accents apart, case ignored, and rows whose keys tie: from a row on, as the same letters typed again.
        {"El", 0},
        {"Él", 0},
        {"ELA", 0},
        {"elan", 0},
        {"ELA", 7},
        {"ela", 8},
        {"Öz", 0},
        {"Oz", 0},
        {"Zü", 0},
        {"Zu", 0},
        // A first column blank, empty or led by blanks: the next shown column's text, or its own trimmed.
        {"No", 0},
        {"Nord", 0},
        {"nordw", 0},
        {"Nordl", 0},
        {"Nordm", 1},
        {"Eva", 0},
        {"First1", 0},
        // Digits and the underscore; rows long after the first page; none, and none but before the row.
        {"4", 0},
        {"_u", 0},
        {"Name4999", 0},
        {"Name5", 1},
        {"Name", 150},
        {"Name500", 120},
        {"Qqq", 0},
        {"Él", 150},
    };
    listAllWhileTheRowsCome();
    const int columns = list()->ColumnCount();
    std::vector<RowAhead> found;
    std::vector<RowAhead> unplaced;
    std::vector<QString> rowBefore;
    for (const auto& [typed, from] : cases) {
        ASSERT_LE(from, list()->arrivedRowCount());
        found.push_back(list()->rowAhead(typed, from));
        unplaced.push_back(list()->rowAhead(typed, from, false));
        rowBefore.push_back(from > 0 ? idAt(from - 1) : QString());
    }
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 20'000));
    settle();
    for (size_t at = 0; at < std::size(cases); ++at) {
        const auto& [typed, from] = cases[at];
        SCOPED_TRACE(QString("%1 from %2").arg(typed).arg(from).toStdString());
        ASSERT_EQ(from > 0 ? idAt(from - 1) : QString(), rowBefore[at]) << "the fill kept its first rows";
        const int row = typedOnceAllHaveCome(typed, from);
        const RowAhead& ahead = found[at];
        EXPECT_EQ(unplaced[at].answer, ahead.answer) << "asked without the place";
        EXPECT_EQ(unplaced[at].cells, ahead.cells);
        if (row < 0) {
            EXPECT_EQ(ahead.answer, RowAhead::Answer::none);
            continue;
        }
        if (ahead.answer != RowAhead::Answer::found) {
            ADD_FAILURE() << "the list found row " << row << ": " << list()->CellTextAt(row, 0).toStdString();
            continue;
        }
        EXPECT_EQ(ahead.place, row);
        EXPECT_EQ(idOf(ahead, columns), idAt(row));
        for (int column = 0; column < columns; ++column)
            EXPECT_EQ(ahead.cells.value(column), list()->CellTextAt(row, column)) << "column " << column;
    }
}

// Where the rows or their order are not those of the index, or the list finds its rows by another column, the engine
// is not asked: the letters find their row among the rows as they come, as before.
TEST_F(TypedRows, TheEngineLeavesTheRowToTheListWhereItsOrderOrColumnsAreNotTheIndexs)
{
    {
        // A search that finds rows, which its reader may have read before the search returns: they wait.
        const HeldFeed held;
        controller().FillListboxWithSearchResult("%Name%");
        ASSERT_TRUE(list()->isFilling());
        EXPECT_EQ(list()->rowAhead("Name4", 0).answer, RowAhead::Answer::unknown) << "a search";
    }

    listAllWhileTheRowsCome();
    const QString widths = list()->ColumnWidths();
    list()->SetColumnWidths("0," + widths.section(u',', 1));
    EXPECT_EQ(list()->rowAhead("Nord", 0).answer, RowAhead::Answer::unknown) << "the names' column hidden";
    list()->SetColumnWidths(widths);
    EXPECT_EQ(list()->rowAhead("Nord", 0).answer, RowAhead::Answer::found);

    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 20'000));
    EXPECT_EQ(list()->rowAhead("Nord", 0).answer, RowAhead::Answer::unknown) << "every row has come";
}

// Letters that only rows before the current one begin with find the first of them while the rows still come, as they
// would once the last had come, where they waited for the last; and letters that no row begins with are answered
// then, the current row kept.
TEST_F(TypedRows, LettersThatNoRowToComeBeginsWithFindTheirRowWhileTheRowsCome)
{
    // A slice takes as many rows however loaded the machine: the rows come for longer than the letters take.
    const SteppedFeedClock clock(std::chrono::milliseconds(3));
    listAllWhileTheRowsCome();
    const QString name = list()->CellTextAt(10, 0);
    for (const auto& [typed, found] : {std::pair{"_u", 4}, {"Qqq", 10}}) {
        SCOPED_TRACE(typed);
        // A click begins a new text.
        lists::clickCell(list(), 10);
        type(typed);
        ASSERT_TRUE(list()->isFilling());
        EXPECT_EQ(list()->SelectedRowIndex(), found);
    }
    EXPECT_EQ(list()->CellTextAt(10, 0), name);
}

// Letters whose row lies among the rows still to come select it at once at its place, the record that the whole list
// selects there, and it stays selected as its row comes, without another SelectionChanged; a header click meanwhile
// keeps that record selected in the new order.
TEST_F(TypedRows, TheRowThatLettersFindAheadIsSelectedAtOnceAsTheWholeListSelectsIt)
{
    const SteppedFeedClock clock(std::chrono::milliseconds(3));
    std::vector<QString> told;
    list()->SelectionChanged.connect([&] { told.push_back(idAt(list()->SelectedRowIndex())); });
    for (const char* typed : {"Name5", "Nordm", "Zu"}) {
        SCOPED_TRACE(typed);
        listAllWhileTheRowsCome();
        lists::clickCell(list(), 10);
        told.clear();
        typeInOneGo(typed);
        ASSERT_TRUE(list()->isFilling());
        const int held = list()->SelectedRowIndex();
        EXPECT_GT(held, list()->arrivedRowCount());
        const QString id = idAt(held);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), id);
        told.clear();
        ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 20'000));
        settle();
        EXPECT_TRUE(told.empty());
        EXPECT_THAT(list()->selectedRows(), testing::ElementsAre(held));
        EXPECT_EQ(idAt(held), id);
        EXPECT_EQ(typedOnceAllHaveCome(typed, 11), held);
    }

    listAllWhileTheRowsCome();
    lists::clickCell(list(), 10);
    typeInOneGo("Name5");
    ASSERT_TRUE(list()->isFilling());
    const QString id = idAt(list()->SelectedRowIndex());
    list()->PressHeader(1);
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 20'000));
    settle();
    ASSERT_EQ(list()->SelectedRowCount(), 1);
    EXPECT_EQ(idAt(list()->SelectedRowIndex()), id);
}
