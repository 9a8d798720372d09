#include "controls/containers/tab_bar.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/log/log.h"
#include "core/settings/global_preferences.h"
#include "core/texts/texts.h"
#include "model/links/link_list_sql.h"
#include "platform/base/guard.h"
#include "platform/base/language_order.h"
#include "platform/base/texts_in_parts.h"
#include "platform/base/timer.h"
#include "platform/sql/sqlite_connection.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/text/search_field.h"
#include "support/failing_statement.h"
#include "support/linking_fixture.h"
#include "support/progress_counts.h"
#include "support/stepped_feed_clock.h"
#include "windows/link/link_list.h"
#include "windows/link/link_window.h"
#include "windows/links/link.h"
#include "windows/links/link_box/collected_rows.h"
#include "windows/links/link_controller.h"
#include "windows/lists/list_selection.h"
#include "windows/main/commands/list_actions.h"
#include "windows/script/script_runs.h"
#include "windows/shell/commands/actions.h"

#include <atomic>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class LinkedLists : public LinkingTest {
protected:
    void SetUp() override
    {
        LinkingTest::SetUp();
        addRecords(imModul::address, {"Arnold", "Brunner", "O'Neil", "Zeller"});
        addRecords(imModul::event, {"Yoga", "Tango"});
        list(imModul::address, "1,2,3,4");
    }
    static void select(const QString& name) { lists::clickCell(records(), lists::rowWith(records(), name)); }
    // Addresses 5 to `last`, the last linked to Tango and 9999 to Yoga, all shown in a list that fills in small slices;
    // its second row is clicked.
    void showLongListLinkedToBothEvents(int last)
    {
        execute(
            QString("WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    "INSERT INTO im_addresses (id, LastName, Linkbox) SELECT i, 'Person' || i, 'Person' || i FROM n")
                .arg(last));
        execute(QString("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (%1, 1), (9999, 2)").arg(last));
        imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%");
        lists::clickCell(records(), 1);
    }
    // Addresses 5 to `count` + 4, named in an order other than that of their ids, each name once.
    static void addAddressesNamedOutOfOrder(int count)
    {
        execute("WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO im_addresses "
                "(LastName, Linkbox) SELECT 'P' || (i * 7919 % 100003), 'P' || (i * 7919 % 100003) FROM n",
                {count + 4});
    }
    // So many addresses linked to Tango that their list fills in many slices, and its reader, held part-way
    // (heldPartWay), still reads when a write comes once some hundred rows are shown.
    static void linkManyAddressesToTango()
    {
        addAddressesNamedOutOfOrder(30'000);
        execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) SELECT id, 2 FROM im_addresses WHERE id > 4");
    }
    // Holds the reader of a long list, once it has handed on more rows than a test waits for before its write, until
    // that write: the reader could otherwise read every row before it, on a machine where the window is slow.
    static sql::ReaderHeldPartWay heldPartWay() { return sql::ReaderHeldPartWay(2'000); }
    static void fillLinksOfTango()
    {
        imDB::linkController(imModul::event, imModul::address)->FillListbox("2", imModul::event);
    }
    // The linked addresses sorted by their names from Z to A, after two clicks on the header, a sort that is stored.
    void storeADescendingSortOfTheLinkedAddresses()
    {
        const auto addresses = linked(imModul::address);
        fillLinksOfTango();
        ASSERT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
        for (int click = 0; click < 2; ++click)
            lists::clickHeader(addresses, 0);
        ASSERT_TRUE(waitUntil([&] { return !addresses->isSortingBehind(); }, 30'000));
    }
    // Addresses 5 to 30004, all listed: the rows of those with an even id, spread over the list's order.
    std::vector<int> listManyAndTakeTheEven()
    {
        execute("WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < 30004) "
                "INSERT INTO im_addresses (id, LastName, Linkbox) SELECT i, 'Person' || i, 'Person' || i FROM n");
        imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%");
        const auto list = records();
        waitUntilEnded([&] { return !list->isFilling(); });
        std::vector<int> even;
        for (int row = 0; row < list->RowCount(); ++row)
            if (const qint64 id = list->rowTag<imRowTag>(row)->ID.toLongLong(); id > 4 && id % 2 == 0)
                even.push_back(row);
        return even;
    }
};

TEST_F(LinkedLists, AreEmptiedFromTheirFirstRowAndTellWhenTheyAreShownOrHidden)
{
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1), (1, 2)");
    const auto events = linked(imModul::event);
    select("Arnold");
    ASSERT_EQ(events->RowCount(), 2);
    events->SetSelectedRowIndex(1);
    std::vector<int> selected;
    events->SelectionChanged.connect([&] { selected.push_back(events->SelectedRowIndex()); });
    int cleared = 0;
    events->imRowsCleared.connect([&] { ++cleared; });
    events->DeleteAllRows();
    events->DeleteAllRows();
    EXPECT_EQ(selected.at(0), 0);
    EXPECT_EQ(events->RowCount(), 0);
    EXPECT_EQ(cleared, 2);

    int changes = 0;
    events->imVisibilityChanged.connect([&] { ++changes; });
    const bool shown = events->Visible();
    for (const bool visible : {!shown, !shown, shown})
        events->SetVisible(visible);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(events->Visible(), shown);
}

TEST_F(LinkedLists, FollowTheSelection)
{
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt, Fee) VALUES (1, 1, -1234567.891), (1, 2, 0.5), (2, 1, 3)");
    const auto events = linked(imModul::event);
    const auto& marks = Main::WindowMain->imLinkedDataBox1->imTabBar1->imTabsMarked;

    select("Arnold");
    EXPECT_THAT(lists::column(events), ElementsAre("Tango", "Yoga"));
    EXPECT_EQ(events->CellTextAt(1, 4), QLocale().toString(-1234567.89, 'f', 2));
    EXPECT_EQ(events->HeaderAt(4), "Fee due");
    EXPECT_EQ(std::ranges::count(marks, imTabBar::Mark::green), 1);
    EXPECT_EQ(marks.at(1), imTabBar::Mark::green);

    select("Brunner");
    EXPECT_THAT(lists::column(events), ElementsAre("Yoga"));
    select("Zeller");
    EXPECT_THAT(lists::column(events), IsEmpty());
    EXPECT_EQ(std::ranges::count(marks, imTabBar::Mark::green), 0);
}

// The question before registrations are deleted takes Return as a no, as it does Escape, as the question before
// records are deleted does: a Return typed on by habit deletes nothing. Tab reaches Delete, and Return there deletes.
TEST_F(LinkedLists, ReturnOnTheQuestionBeforeRegistrationsAreDeletedKeepsThem)
{
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1), (1, 2)");
    const auto events = linked(imModul::event);
    select("Arnold");
    ASSERT_THAT(lists::column(events), ElementsAre("Tango", "Yoga"));
    const auto deleteAfter = [&](const std::vector<Qt::Key>& keys) {
        lists::clickCell(events, 0);
        answerMessageWith([&] {
            for (const Qt::Key key : keys)
                press(key);
        });
        listActions::deleteSelectedLinks();
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("to be deleted is: 1")));
        return count("im_link_adr_evt");
    };
    EXPECT_EQ(deleteAfter({Qt::Key_Return}), 2);
    EXPECT_EQ(deleteAfter({Qt::Key_Escape}), 2);
    EXPECT_EQ(deleteAfter({Qt::Key_Tab, Qt::Key_Return}), 1);
    EXPECT_THAT(lists::column(events), ElementsAre("Yoga"));
}

// The tabs are marked anew at every change of the selection: marked as they were, they are not painted again.
TEST_F(LinkedLists, TheirTabsArePaintedAgainOnlyWhenTheirMarksChange)
{
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1)");
    const auto bar = Main::WindowMain->imLinkedDataBox1->imTabBar1;
    const imTabBar& tabs = *bar;
    const auto paintsWhile = [&](const QString& name) {
        return paintsOf(bar, [&] {
            select(name);
            settle();
        });
    };
    select("Zeller");
    settle();
    EXPECT_EQ(paintsWhile("O'Neil"), 0);
    EXPECT_EQ(std::ranges::count(tabs.imTabsMarked, imTabBar::Mark::green), 0);
    EXPECT_GT(paintsWhile("Arnold"), 0);
    EXPECT_EQ(std::ranges::count(tabs.imTabsMarked, imTabBar::Mark::green), 1);
    EXPECT_GT(paintsWhile("Brunner"), 0);
    EXPECT_EQ(std::ranges::count(tabs.imTabsMarked, imTabBar::Mark::green), 0);
}

// A linked list is read from the links of the given records and sorted, never by walking an index over every record
// of the listed module.
TEST_F(LinkedLists, AreReadFromTheLinksAndSortedWithoutWalkingAnIndexOfAllRecords)
{
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (2, 1), (2, 2)");
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) VALUES (2, 4), (3, 2)");
    for (const imModul listed : {imModul::event, imModul::address}) {
        ASSERT_EQ(imDB::linkController(imModul::address, listed)->FillListbox("2", imModul::address), 2);
        const std::string plan = rows("EXPLAIN QUERY PLAN " + linked(listed)->imSQL).join(u'\n').toStdString();
        EXPECT_THAT(plan, testing::HasSubstr("USE TEMP B-TREE FOR ORDER BY"));
        EXPECT_THAT(plan, testing::Not(testing::ContainsRegex("SCAN (adr|evt)")));
    }
}

// The ids of a selection go into the statements in ascending order and each once, which the engine takes in several
// times faster than the order of a long list's rows.
TEST_F(LinkedLists, TakeTheGivenRecordsInTheOrderOfTheirIds)
{
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (4, 1), (1, 2), (3, 2)");
    ASSERT_EQ(imDB::linkController(imModul::address, imModul::event)->FillListbox("4,1,4,10,02", imModul::address), 2);
    const auto events = linked(imModul::event);
    EXPECT_THAT(events->imSQL.toStdString(), testing::HasSubstr("IN (1,2,4,10)"));
    EXPECT_THAT(lists::column(events), ElementsAre("Tango", "Yoga"));
}

// A list of thousands of links shows its first rows while the rest are still to come, taken between events as a
// module's list takes them; once all are in, it holds the rows that the statement gives, each with its link's tag, for
// a link between two modules and for one within a module, stored either way round. The slices of time read a clock
// that goes on a millisecond at each reading, so that a slice takes some hundreds of rows on any machine.
TEST_F(LinkedLists, ALongListShowsItsFirstRowsWhileTheRestAreStillToCome)
{
    constexpr int kLinks = 5'000;
    addAddressesNamedOutOfOrder(kLinks);
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt, Fee) SELECT id, 2, id % 7 + 0.125 FROM im_addresses "
            "WHERE id > 4");
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) SELECT id, 1 FROM im_addresses "
            "WHERE id > 4 AND id % 2 = 0 UNION ALL SELECT 1, id FROM im_addresses WHERE id > 4 AND id % 2 = 1");
    const SteppedFeedClock clock(std::chrono::milliseconds(1));

    for (const imModul given : {imModul::event, imModul::address}) {
        SCOPED_TRACE(moduleInfo(given).word.toStdString());
        const LinkKind& kind = linkKind(given, imModul::address);
        const auto addresses = linked(imModul::address);
        imDB::linkController(given, imModul::address)->FillListbox(given == imModul::event ? "2" : "1", given);
        ASSERT_TRUE(addresses->isFilling());
        waitUntilEnded([&] { return addresses->arrivedRowCount() >= 200 || !addresses->isFilling(); });
        const int first = addresses->arrivedRowCount();
        EXPECT_TRUE(addresses->isFilling());
        EXPECT_LT(first, kLinks / 2);

        const QStringList expected = rows(addresses->imSQL);
        ASSERT_EQ(expected.size(), kLinks);
        const auto tagText = [&](int row) {
            const auto tag = addresses->rowTag<imRowTag>(row);
            EXPECT_EQ(tag->DBTableName, kind.table);
            EXPECT_EQ(tag->ModulName, kind.table);
            EXPECT_EQ(tag->DBTableNameFrom, moduleInfo(kind.first).table);
            EXPECT_EQ(tag->DBTableNameTo, moduleInfo(kind.second).table);
            return QStringList{tag->ID_TO, tag->LinkText, tag->ID, tag->ID_FROM, addresses->CellTextAt(row, 0)}.join(
                u'|');
        };
        const auto shown = [&](int row) { return expected[row].section(u'|', 0, 4); };
        for (int row = 0; row < first; ++row)
            ASSERT_EQ(tagText(row), shown(row)) << row;

        ASSERT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
        ASSERT_EQ(addresses->arrivedRowCount(), kLinks);
        for (int row = 0; row < kLinks; ++row)
            ASSERT_EQ(tagText(row), shown(row)) << row;
        QStringList ids;
        for (const QString& row : expected)
            ids << row.section(u'|', 0, 0);
        EXPECT_EQ(addresses->imGetAllRecordIDs(), ids.join(u','));
    }
    // In the order of a stored sort, which the reader makes: the names from Z to A, after two clicks on the header.
    Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::address);
    const auto fillLinksOfArnold = [] {
        imDB::linkController(imModul::address, imModul::address)->FillListbox("1", imModul::address);
    };
    fillLinksOfArnold();
    for (int click = 0; click < 2; ++click)
        lists::clickHeader(linked(imModul::address), 0);
    fillLinksOfArnold();
    ASSERT_TRUE(linked(imModul::address)->isFilling());
    ASSERT_TRUE(waitUntil([&] { return !linked(imModul::address)->isFilling(); }, 30'000));
    QStringList names;
    for (const QString& row : rows(linked(imModul::address)->imSQL))
        names.prepend(row.section(u'|', 1, 1));
    ASSERT_EQ(lists::column(linked(imModul::address)).size(), size_t(kLinks));
    for (int row = 0; row < kLinks; ++row)
        ASSERT_EQ(linked(imModul::address)->CellTextAt(row, 0), names[row]) << row;
    EXPECT_EQ(linked(imModul::address)->ColumnSortDirectionAt(0), ListSortDirection::Descending);
    EXPECT_EQ(linked(imModul::address)->SortingColumn(), 0);

    // The stored amount of a cell that shows it rounded is its tag, as in a short list.
    const auto addresses = linked(imModul::address);
    imDB::linkController(imModul::event, imModul::address)->FillListbox("2", imModul::event);
    ASSERT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
    int fee = 0;
    while (addresses->HeaderAt(fee) != "Fee due")
        ++fee;
    EXPECT_EQ(addresses->CellTagAt(0, fee).toDouble(), addresses->rowTag<imRowTag>(0)->ID_TO.toInt() % 7 + 0.125);
}

// A write of the program's while a long list's rows are still to come does not wait for them: the list's reader lets
// go of the file for it, whether the write comes while the first page is read or once rows of the rest are shown, and
// the list ends with the rows of a fresh read of the file as the write left it. A link that the write removed is gone
// and one that it added is in its place, whether among the rows of the first page, those shown already or those still
// to come, and a listed record that it renamed shows its new name. So in the statement's order, and in that of a
// stored sort of the names from Z to A.
TEST_F(LinkedLists, ALongListEndsAsAFreshReadOfTheFileThatAWriteMeanwhileLeft)
{
    linkManyAddressesToTango();
    const SteppedFeedClock clock(std::chrono::milliseconds(1));
    Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::address);
    const auto addresses = linked(imModul::address);
    const auto listed = [](int place) {
        return QString("(SELECT id FROM im_addresses WHERE id > 4 ORDER BY Linkbox LIMIT 1 OFFSET %1)").arg(place);
    };
    struct Case {
        const char* what;
        int rowsShown; // before the write
        QString write;
    };
    const Case cases[] = {
        {"removes the first link while the first page is read", 0,
         "DELETE FROM im_link_adr_evt WHERE id_evt = 2 AND id_adr = " + listed(0)},
        {"adds a link before every other", 600, "INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (2, 2)"},
        {"renames a record of the first page", 600,
         "UPDATE im_addresses SET LastName = 'Renamed' WHERE id = " + listed(100)},
        {"removes a link still to come", 600,
         "DELETE FROM im_link_adr_evt WHERE id_evt = 2 AND id_adr = " + listed(25'000)},
    };
    for (const bool stored : {false, true}) {
        if (stored) {
            ASSERT_NO_FATAL_FAILURE(storeADescendingSortOfTheLinkedAddresses());
        }
        for (const Case& write : cases) {
            SCOPED_TRACE(std::string(stored ? "in a stored sort: " : "") + write.what);
            const auto held = heldPartWay();
            fillLinksOfTango();
            ASSERT_TRUE(addresses->isFilling());
            ASSERT_TRUE(waitUntil([&] { return addresses->arrivedRowCount() >= write.rowsShown; }));
            ASSERT_TRUE(addresses->isFilling());
            execute(write.write);
            ASSERT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
            QStringList expected = rows(addresses->imSQL);
            if (stored) {
                const auto nameOf = [](const QString& row) {
                    return text::LanguageOrder::user().key(row.section(u'|', 4, 4));
                };
                std::ranges::stable_sort(expected,
                                         [&](const QString& a, const QString& b) { return nameOf(b) < nameOf(a); });
                EXPECT_EQ(addresses->ColumnSortDirectionAt(0), ListSortDirection::Descending);
            }
            ASSERT_EQ(addresses->arrivedRowCount(), expected.size());
            for (int row = 0; row < expected.size(); ++row) {
                const auto tag = addresses->rowTag<imRowTag>(row);
                ASSERT_EQ(QStringList({tag->ID_TO, tag->LinkText, tag->ID, tag->ID_FROM, addresses->CellTextAt(row, 0)})
                              .join(u'|'),
                          expected[row].section(u'|', 0, 4))
                    << row;
            }
        }
    }
}

// The records of a linked list that keeps its rows' tags among their texts go to whoever takes them as the numbers
// the rows keep, with no text made for each, and a script's ids of them are those texts, in the order of the rows.
TEST_F(LinkedLists, IdsOfALongLinkedListGoAsTheNumbersTheRowsKeep)
{
    linkManyAddressesToTango();
    Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::address);
    const auto addresses = linked(imModul::address);
    imDB::linkController(imModul::event, imModul::address)->FillListbox("2", imModul::event);
    ASSERT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
    const QStringList texts = lists::allIds(*addresses, &imRowTag::ID_TO);
    ASSERT_EQ(texts.size(), count("im_link_adr_evt WHERE id_evt = 2"));

    // What a taker is given: each place's text, and how many of them came as numbers, from parts on several threads.
    struct Taken final : TextsInParts {
        void begin(std::span<const size_t> textsOfPart) override
        {
            texts.resize(qsizetype(std::accumulate(textsOfPart.begin(), textsOfPart.end(), size_t(0))));
        }
        void put(size_t, size_t place, QString text) override { texts[qsizetype(place)] = std::move(text); }
        void putNumber(size_t, size_t place, quint64 number) override
        {
            texts[qsizetype(place)] = QString::number(number);
            ++numbers;
        }
        QStringList texts;
        std::atomic<qsizetype> numbers = 0;
    };
    Taken all;
    lists::tellAllIds(*addresses, all, &imRowTag::ID_TO);
    EXPECT_EQ(all.texts, texts);
    EXPECT_EQ(all.numbers.load(), texts.size());
    addresses->selectRows({3, 250, 29'000});
    Taken selected;
    lists::tellSelectedIds(*addresses, selected, &imRowTag::ID_TO);
    EXPECT_THAT(selected.texts, ElementsAre(texts[3], texts[250], texts[29'000]));
    EXPECT_EQ(selected.numbers.load(), 3);

    EXPECT_EQ(printed(R"(Dim ids() As String = IDArrayOfLinkedRecords("Addresses", True)
        Print Join(ids, ","))"),
              selected.texts.join(u','));
    addresses->selectRows({});
    for (const char* const call :
         {R"(IDArrayOfLinkedRecords("Addresses"))", R"(IDArrayOfLinkedRecords("Addresses", False))"})
        EXPECT_EQ(printed(QString(R"(Dim ids() As String = %1
            Print Str(ids.Count) + " " + ids(0) + " " + ids(ids.LastIndex) + " " + Join(ids, ","))")
                              .arg(call)),
                  QString("%1 %2 %3 %4").arg(texts.size()).arg(texts.first(), texts.last(), texts.join(u',')))
            << call;

    // Rows with tags of their own among them, whose ids go as texts, in their places: of all rows, of a long selection
    // in one stretch and of one spread over the list; and a script that changes a place of the array it was given.
    addresses->SetRowTagAt(7, QVariant::fromValue(makeRef<imRowTag>(imRowTag{.ID_TO = "707"})));
    addresses->SetRowTagAt(20'000, QVariant::fromValue(makeRef<imRowTag>(imRowTag{.ID_TO = "own"})));
    const QStringList withOwn = lists::allIds(*addresses, &imRowTag::ID_TO);
    ASSERT_EQ(withOwn[7], "707");
    ASSERT_EQ(withOwn[20'000], "own");
    Taken every;
    lists::tellAllIds(*addresses, every, &imRowTag::ID_TO);
    EXPECT_EQ(every.texts, withOwn);
    EXPECT_EQ(every.numbers.load(), withOwn.size() - 2);
    std::vector<int> spread;
    for (int row = 1; row < withOwn.size(); row += 3)
        spread.push_back(row);
    const std::pair<const char*, std::function<void()>> selections[] = {
        {"from the sixth row on", [&] { addresses->selectRowRange(5, int(withOwn.size()) - 1); }},
        {"every third", [&] { addresses->selectRows(spread); }},
    };
    for (const auto& [what, select] : selections) {
        select();
        QStringList expected;
        for (const int row : addresses->selectedRows())
            expected << withOwn[row];
        Taken taken;
        lists::tellSelectedIds(*addresses, taken, &imRowTag::ID_TO);
        EXPECT_EQ(taken.texts, expected) << what;
        expected[1] = "changed";
        EXPECT_EQ(printed(R"(Dim ids() As String = IDArrayOfLinkedRecords("Addresses")
            ids(1) = "changed"
            Print Str(ids.Count) + " " + Join(ids, ","))"),
                  QString::number(expected.size()) + " " + expected.join(u','))
            << what;
    }
    // A row with no tag, which only its cells were given, fails the call as it did, wherever it stands.
    addresses->selectRows({});
    addresses->AddRow({"Added"});
    EXPECT_EQ(printed(R"(Print "before"
        Dim ids() As String = IDArrayOfLinkedRecords("Addresses")
        Print Str(ids.Count))"),
              "before|!NilObjectException");
}

// A script's ids of a Select All made in a long linked list while its rows still come are those of every row, in the
// order the list has once they have come, also where a stored sort orders them as they end.
TEST_F(LinkedLists, IdsOfASelectAllMadeWhileTheLinkedRowsComeAreEveryRowsInTheListsOrder)
{
    linkManyAddressesToTango();
    const SteppedFeedClock clock(std::chrono::milliseconds(1));
    Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::address);
    const auto addresses = linked(imModul::address);
    const auto idsOfTheScript = [](const QString& call) {
        return printed("Dim ids() As String = " + call + "\nPrint Str(ids.Count) + \" \" + Join(ids, \",\")");
    };
    const auto countAndIds = [](const QStringList& ids) { return QString::number(ids.size()) + " " + ids.join(u','); };
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "in a stored sort" : "in the list's own order");
        if (stored) {
            ASSERT_NO_FATAL_FAILURE(storeADescendingSortOfTheLinkedAddresses());
        }
        fillLinksOfTango();
        ASSERT_TRUE(waitUntil([&] { return addresses->arrivedRowCount() >= 600; }));
        ASSERT_TRUE(addresses->isFilling());
        addresses->SelectAll();
        const QString ids = idsOfTheScript(R"(IDArrayOfLinkedRecords("Addresses", True))");
        EXPECT_FALSE(addresses->isFilling());
        const QStringList every = lists::allIds(*addresses, &imRowTag::ID_TO);
        ASSERT_EQ(every.size(), count("im_link_adr_evt WHERE id_evt = 2"));
        EXPECT_EQ(ids, countAndIds(every));
        addresses->selectRows({});
    }
}

// A long list whose read fails once some of its rows have come says that it shows only those, and whatever takes its
// rows as every record linked reads it again first: a script's ids of them, Select All and a drop on it, with none of
// its rows selected, take the whole list, not the part that came. Read again, it keeps the user's selection.
TEST_F(LinkedLists, ALongListWhoseReadFailsPartWaySaysSoAndIsReadAgainForWhatTakesItsRowsAsTheWhole)
{
    linkManyAddressesToTango();
    const qint64 links = count("im_link_adr_evt WHERE id_evt = 2");
    const SteppedFeedClock clock(std::chrono::milliseconds(1));
    Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::address);
    const auto addresses = linked(imModul::address);
    const auto listAPart = [&] {
        const auto held = heldPartWay();
        imDB::linkController(imModul::event, imModul::address)->FillListbox("2", imModul::event);
        ASSERT_TRUE(waitUntil([&] { return addresses->arrivedRowCount() >= 600; }));
        ASSERT_TRUE(addresses->isFilling());
        // The reader reads the file again once the write has ended, and finds no table.
        execute("ALTER TABLE im_addresses RENAME TO im_addresses_gone");
        ASSERT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
        execute("ALTER TABLE im_addresses_gone RENAME TO im_addresses");
        ASSERT_TRUE(addresses->holdsOnlyAPart);
        ASSERT_LT(addresses->RowCount(), links);
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("it shows only the")));
    };
    const auto idsOfTheScript = [](const QString& call) {
        return printed("Print Str(" + call + ".Count)").toLongLong();
    };
    const std::vector<std::pair<const char*, std::function<qint64()>>> takers = {
        {"IDArrayOfLinkedRecords", [&] { return idsOfTheScript(R"(IDArrayOfLinkedRecords("Addresses"))"); }},
        {"IDArrayOfLinkedRecords of all",
         [&] { return idsOfTheScript(R"(IDArrayOfLinkedRecords("Addresses", False))"); }},
        // The user's selection of some rows stays selected as the rows come again, the current row among them.
        {"IDArrayOfLinkedRecords of all, some rows selected",
         [&] {
             addresses->selectRows({3, 250, 598});
             addresses->setCurrentRow(250, 3);
             const QStringList selected = lists::selectedIds(*addresses);
             const qint64 taken = idsOfTheScript(R"(IDArrayOfLinkedRecords("Addresses", False))");
             EXPECT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
             settle();
             EXPECT_EQ(lists::selectedIds(*addresses), selected);
             EXPECT_EQ(addresses->currentRow(), 250);
             EXPECT_EQ(printed(R"(Print Str(IDArrayOfLinkedRecords("Addresses", True).Count))"), "3");
             return taken;
         }},
        {"Select All",
         [&] {
             addresses->SelectAll();
             EXPECT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
             settle();
             return qint64(addresses->SelectedRowCount());
         }},
        {"a drop",
         [&] {
             imDB::SUPRT->DoConfirmRecordLinking = false;
             execute("DELETE FROM im_link_adr_evt WHERE id_evt = 1");
             support::followProgress(*this, false);
             imDB::moduleControllers[imModul::address]->DoDragDropLinkingToLinkedDatabox({{imModul::event, "1"}});
             if (const auto progress = existingWindow<WindowProgress>())
                 progress->Close();
             messages();
             return count("im_link_adr_evt WHERE id_evt = 1");
         }},
    };
    for (const auto& [taker, taken] : takers) {
        SCOPED_TRACE(taker);
        ASSERT_NO_FATAL_FAILURE(listAPart());
        EXPECT_EQ(taken(), links);
        EXPECT_EQ(addresses->RowCount(), links);
        EXPECT_FALSE(addresses->holdsOnlyAPart);
    }
    EXPECT_THAT(messages(), IsEmpty());
}

// A script that asks for every record of a linked list whose read failed, once rows had come or before any, is not
// given the rows that came, or none, as all of them: the list is read again first, and where that fails as well, the
// script ends with the database's message, which it may catch. The rows picked in such a list are still given.
TEST_F(LinkedLists, AScriptAskingForEveryRecordOfALinkedListWhoseReadFailedGetsThemAllOrTheFailure)
{
    linkManyAddressesToTango();
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (5, 1), (6, 1), (7, 1)");
    const qint64 links = count("im_link_adr_evt WHERE id_evt = 2");
    const SteppedFeedClock clock(std::chrono::milliseconds(1));
    Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::address);
    const auto addresses = linked(imModul::address);
    const auto fillWhileTheTableIsGone = [&](const QString& event) {
        const auto& controller = imDB::linkController(imModul::event, imModul::address);
        if (event == "1") {
            execute("ALTER TABLE im_addresses RENAME TO im_addresses_gone");
            controller->FillListbox(event, imModul::event);
        } else {
            // The reader reads the file again once the write has ended, and finds no table.
            const auto held = heldPartWay();
            controller->FillListbox(event, imModul::event);
            ASSERT_TRUE(waitUntil([&] { return addresses->arrivedRowCount() >= 600; }));
            ASSERT_TRUE(addresses->isFilling());
            execute("ALTER TABLE im_addresses RENAME TO im_addresses_gone");
            ASSERT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
        }
        ASSERT_LT(addresses->RowCount(), event == "1" ? 3 : links);
        messages();
    };
    const auto given = [](const char* statement) {
        return printed(QString("Try\n  %1\nCatch e As DatabaseException\n  Print e.Message\nEnd Try").arg(statement));
    };
    const QString failure = "The records linked could not be read: ";
    struct Case {
        const char* what;
        QString event;
        bool tableBack; // before the script asks
        const char* statement;
        QString expected;    // or the beginning of the failure
        bool picked = false; // rows 1 and 400, before the script asks
    };
    const Case cases[] = {
        {"a long list cut part-way", "2", false, R"(Print Str(IDArrayOfLinkedRecords("Addresses").Count))", failure},
        {"a long list cut part-way, all", "2", false, R"(Print Str(IDArrayOfLinkedRecords("Addresses", False).Count))",
         failure},
        {"a list that failed before its first row", "1", false,
         R"(Print Str(IDArrayOfLinkedRecords("Addresses").Count))", failure},
        {"a list that failed before its first row, then read", "1", true,
         R"(Print Str(IDArrayOfLinkedRecords("Addresses").Count))", "3"},
        {"a long list cut part-way, then read", "2", true,
         R"(Print Str(IDArrayOfLinkedRecords("Addresses", False).Count))", QString::number(links)},
        {"the rows picked in a list cut part-way", "2", false,
         R"(Print Str(IDArrayOfLinkedRecords("Addresses").Count))", "2", true},
        {"the rows picked in a list cut part-way, picked only", "2", false,
         R"(Print Str(IDArrayOfLinkedRecords("Addresses", True).Count))", "2", true},
        {"none picked in a list that failed, picked only", "1", false,
         R"(Print Str(IDArrayOfLinkedRecords("Addresses", True).Count))", "0"},
        {"a mail to the linked addresses", "1", false, R"(EmailOpen("Dates", "", "", "", "", "", "BCC"))", failure},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        ASSERT_NO_FATAL_FAILURE(fillWhileTheTableIsGone(each.event));
        if (each.picked)
            addresses->selectRows({1, 400});
        if (each.tableBack)
            execute("ALTER TABLE im_addresses_gone RENAME TO im_addresses");
        const QString shown = given(each.statement);
        if (!each.tableBack)
            execute("ALTER TABLE im_addresses_gone RENAME TO im_addresses");
        if (each.expected == failure)
            EXPECT_THAT(shown.toStdString(),
                        testing::AllOf(testing::StartsWith(failure.toStdString()), HasSubstr("im_addresses")));
        else
            EXPECT_EQ(shown, each.expected);
        messages();
    }
}

// Select All of a linked list cut part-way, all of whose rows that came it selects, reads the list again once, also
// where that read fails at once: the list selects none of the rows that did not come, which would read it once more.
TEST_F(LinkedLists, ASelectAllOfALinkedListCutPartWayReadsItOnceWhereReadingItAgainFailsAtOnce)
{
    linkManyAddressesToTango();
    const SteppedFeedClock clock(std::chrono::milliseconds(1));
    Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::address);
    const auto addresses = linked(imModul::address);
    const auto& controller = imDB::linkController(imModul::event, imModul::address);
    const auto filled = [&] { return waitUntil([&] { return !addresses->isFilling(); }, 30'000); };
    {
        const auto held = heldPartWay();
        controller->FillListbox("2", imModul::event);
        ASSERT_TRUE(waitUntil([&] { return addresses->arrivedRowCount() >= 600; }));
        execute("ALTER TABLE im_addresses RENAME TO im_addresses_gone");
        ASSERT_TRUE(filled());
    }
    execute("ALTER TABLE im_addresses_gone RENAME TO im_addresses");
    ASSERT_TRUE(addresses->holdsOnlyAPart);
    messages();
    const FailingStatement reads(imDB::connection(), FailingStatement::kEvery, "im_link_adr_evt");
    addresses->SelectAll();
    settle();
    EXPECT_EQ(reads.statementCount(), 1);
    EXPECT_EQ(addresses->RowCount(), 0);
    EXPECT_EQ(addresses->readFailure, "disk I/O error");
}

// The user's selection among the rows of a long list that go while it fills, as a write puts a link before them, is
// selected again as their links come again in their new places, and so are the rows from which the arrow keys and a
// Shift-click go on; the list shows the rows that it showed before they went.
TEST_F(LinkedLists, ASelectionAmongTheRowsThatGoForAWriteFollowsItsLinks)
{
    linkManyAddressesToTango();
    const SteppedFeedClock clock(std::chrono::milliseconds(1));
    const auto addresses = linked(imModul::address);
    const auto held = heldPartWay();
    imDB::linkController(imModul::event, imModul::address)->FillListbox("2", imModul::event);
    ASSERT_TRUE(waitUntil([&] { return addresses->arrivedRowCount() >= 600; }));
    ASSERT_TRUE(addresses->isFilling());
    const auto linkAt = [&](int row) { return addresses->rowTag<imRowTag>(row)->ID; };
    const QStringList selected{linkAt(5), linkAt(300), linkAt(450)};
    addresses->selectRows({5, 300, 450});
    addresses->setCurrentRow(450, 300);
    addresses->SetScrollPosition(400);
    const int scrolled = addresses->ScrollPosition();
    // Brunner comes before every name of the list.
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (2, 2)");
    ASSERT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
    ASSERT_EQ(addresses->rowTag<imRowTag>(0)->ID_TO, "2") << "the write came after the read";
    QStringList selectedAfter;
    for (const int row : addresses->selectedRows())
        selectedAfter << linkAt(row);
    EXPECT_EQ(selectedAfter, selected);
    EXPECT_EQ(addresses->selectedRows(), (std::vector<int>{6, 301, 451}));
    EXPECT_EQ(addresses->currentRow(), 451);
    EXPECT_EQ(addresses->anchorRow(), 301);
    EXPECT_EQ(addresses->ScrollPosition(), scrolled);
}

// A long list that fills in a stored sort shows its rows in the order that a press on the header gives them, for a
// column of each kind, whether of the linked record or of the link: texts with case and accents in the order of the
// user's language or in the quick sort's, dates, amounts shown rounded, truths shown as words, numbers and cells that
// show none, empty and missing cells; in both directions, rows of equal cells in one order.
TEST_F(LinkedLists, ALongListInAStoredSortIsInTheOrderThatAPressOnItsHeaderGives)
{
    const QVariantList values{
        QVariant(), "",     "2031-05-06", "1999-12-31", "abc",   "ABD",   "Abc", "Ärger", "Åsa",  "Öl",
        "Ola",      "Zorn", "zebra",      "cs",         "Csaba", "Cukor", "dzs", "Dzéta", "dz",   "őr",
        "oz",       "007",  "1,234",      "12 ",        "-5",    "+3",    "1e5", "x",     "true", qint64(20200101),
        2020.5,     1.005,  1.0049,       -1234.567,    0,       1,       2,     "1",     "0"};
    for (const QVariant& value : values)
        execute("INSERT INTO im_addresses (LastName, Linkbox, Birthday) VALUES ('N', 'N', ?)", {value});
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 59) "
            "INSERT INTO im_addresses (LastName, Linkbox, Birthday) "
            "SELECT 'N', 'N' || ((a.id + n.i) % 3), a.Birthday FROM im_addresses a, n WHERE a.id > 4");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt, ParticipantRole) "
            "SELECT id, 2, Birthday FROM im_addresses WHERE id > 4");
    Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::address);
    const auto addresses = linked(imModul::address);
    const auto fill = [&] {
        imDB::linkController(imModul::event, imModul::address)->FillListbox("2", imModul::event);
        EXPECT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
    };
    const auto shown = [&](int column) {
        QStringList rows;
        for (int row = 0; row < addresses->RowCount(); ++row) {
            const auto tag = addresses->rowTag<imRowTag>(row);
            rows << QStringList{addresses->CellTextAt(row, column), tag->ID_TO, tag->ID, tag->ID_FROM}.join(u'|');
        }
        return rows;
    };
    const ScopeExit quickSortAsBefore([before = imDB::SUPRT->DoQuickSort] { imDB::SUPRT->DoQuickSort = before; });
    struct Case {
        int column;
        const char* field;
        const char* type;
        bool quickSort;
    };
    for (const Case& kind : {Case{0, "Birthday", "text", false}, Case{0, "Birthday", "text", true},
                             Case{0, "Birthday", "date", false}, Case{0, "Birthday", "double", false},
                             Case{0, "Birthday", "integer", false}, Case{0, "Birthday", "boolean", false},
                             Case{4, "ParticipantRole", "text", false}, Case{4, "ParticipantRole", "double", false}}) {
        imDB::SUPRT->DoQuickSort = kind.quickSort;
        imDB::SUPRT->SupportDB->ExecuteSQL("UPDATE listcolumns SET DBFieldName = ?, DBFieldType = ?, GUID = '' "
                                           "WHERE LinkTableName = 'link_adr_evt' AND ListBoxName = 'ListboxAddresses' "
                                           "AND ColIndex = ?",
                                           {kind.field, kind.type, kind.column});
        fill();
        ASSERT_EQ(addresses->RowCount(), 60 * values.size());
        for (int press = 0; press < 2; ++press) {
            SCOPED_TRACE(testing::Message()
                         << kind.field << " " << kind.type << (kind.quickSort ? " quick" : "") << " press " << press);
            addresses->PressHeader(kind.column);
            ASSERT_TRUE(waitUntil([&] { return !addresses->isSortingBehind(); }, 30'000));
            const QStringList own = shown(kind.column);
            const auto direction = addresses->ColumnSortDirectionAt(kind.column);
            fill();
            EXPECT_EQ(addresses->ColumnSortDirectionAt(kind.column), direction);
            const QStringList stored = shown(kind.column);
            ASSERT_EQ(stored.size(), own.size());
            for (qsizetype row = 0; row < own.size(); ++row)
                ASSERT_EQ(stored[row].toStdString(), own[row].toStdString()) << row;
        }
    }
    // The list's own sort warns of cells that show no number, once in a run.
    messages();
}

// A long list in the order of a stored sort, which its reader makes, takes none of its rows still to come when its tab
// is pressed, nor when its menu is built after Select All; it ends in that order with every row.
TEST_F(LinkedLists, ALongListInAStoredOrderWaitsForNoRowOnATabPressOrItsMenu)
{
    constexpr int kLinks = 5'000;
    addAddressesNamedOutOfOrder(kLinks);
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) SELECT 1, id FROM im_addresses WHERE id > 4");
    const SteppedFeedClock clock(std::chrono::milliseconds(1));
    imLinkedDataBox& box = *Main::WindowMain->imLinkedDataBox1;
    const auto addresses = linked(imModul::address);
    box.imSetActiveModul(imModul::address);
    select("Arnold");
    ASSERT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
    for (int click = 0; click < 2; ++click)
        lists::clickHeader(addresses, 0);

    box.TabClick(0);
    ASSERT_TRUE(addresses->isFilling());
    ASSERT_TRUE(waitUntil([&] { return addresses->hasRows() || !addresses->isFilling(); }, 30'000));
    {
        // However many turns of the window's events the click and its menu take, as under the address sanitizer on a
        // loaded machine, where they took every row of the stepped slices, only a row that the list is asked for comes.
        const HeldFeed held;
        EXPECT_TRUE(addresses->isFilling());
        addresses->SelectAll();
        answerMenu("");
        lists::rightClickCell(addresses, 0, 0);
        EXPECT_THAT(lastMenu(), testing::Contains(imStrings::imLinkedDataBoxShowRegistration().toStdString()));
        EXPECT_TRUE(addresses->isFilling());
    }

    ASSERT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
    QStringList names;
    for (const QString& row : rows(addresses->imSQL))
        names.prepend(row.section(u'|', 1, 1));
    ASSERT_EQ(addresses->RowCount(), kLinks);
    for (int row = 0; row < kLinks; ++row)
        ASSERT_EQ(addresses->CellTextAt(row, 0), names[row]) << row;
    EXPECT_EQ(addresses->ColumnSortDirectionAt(0), ListSortDirection::Descending);
    EXPECT_EQ(addresses->SelectedRowCount(), kLinks);

    // A press on the header while the rows come reads them again in the new order.
    {
        const HeldFeed held;
        box.TabClick(0);
        ASSERT_TRUE(addresses->isFilling());
        lists::clickHeader(addresses, 0);
        EXPECT_TRUE(addresses->isFilling());
    }
    ASSERT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
    std::ranges::reverse(names);
    ASSERT_EQ(addresses->RowCount(), kLinks);
    for (int row = 0; row < kLinks; ++row)
        ASSERT_EQ(addresses->CellTextAt(row, 0), names[row]) << row;
    EXPECT_EQ(addresses->ColumnSortDirectionAt(0), ListSortDirection::Ascending);
    EXPECT_EQ(addresses->SortingColumn(), 0);
}

// A press on a header of a long linked list that has all its rows sorts it behind the window: right after the press
// the rows are as they were and the window goes on, then they take the order that a fill in the stored sort gives,
// with the selected record still selected. Of two presses the second wins, and a list filled for another record
// meanwhile shows that record's links in the stored order.
TEST_F(LinkedLists, APressOnAHeaderOfALongListWithAllItsRowsSortsItBehindTheWindow)
{
    constexpr int kLinks = DesktopListBox::kSortsBehindFrom + 1'000;
    execute("WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO im_addresses "
            "(LastName, Linkbox) SELECT 'P' || (i * 7919 % 10007), 'L' || i FROM n",
            {kLinks + 4});
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) SELECT 1, id FROM im_addresses WHERE id > 4 "
            "UNION ALL SELECT 2, id FROM im_addresses WHERE id > 1004");
    imLinkedDataBox& box = *Main::WindowMain->imLinkedDataBox1;
    box.imSetActiveModul(imModul::address);
    const auto addresses = linked(imModul::address);
    const auto fillLinksOf = [&](const QString& id) {
        imDB::linkController(imModul::address, imModul::address)->FillListbox(id, imModul::address);
        EXPECT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
    };
    const auto shown = [&] {
        std::vector<std::pair<QString, QString>> rows;
        for (int row = 0; row < addresses->RowCount(); ++row)
            rows.emplace_back(addresses->CellTextAt(row, 0), addresses->rowTag<imRowTag>(row)->ID_TO);
        return rows;
    };
    const auto sortBehind = [&](int presses) {
        const auto before = shown();
        for (int press = 0; press < presses; ++press)
            addresses->PressHeader(0);
        EXPECT_TRUE(addresses->isSortingBehind());
        EXPECT_EQ(shown(), before);
        EXPECT_TRUE(waitUntil([&] { return !addresses->isSortingBehind(); }, 30'000));
    };

    fillLinksOf("1");
    ASSERT_EQ(addresses->RowCount(), kLinks);
    // The first press sorts ascending; of the three after it, the last turns that.
    for (const auto& [presses, direction] :
         {std::pair(1, ListSortDirection::Ascending), std::pair(3, ListSortDirection::Descending)}) {
        SCOPED_TRACE(presses);
        addresses->SetSelectedRowIndex(3);
        const QString selected = addresses->imGetSelectedRecordIDs();
        sortBehind(presses);
        const auto sorted = shown();
        EXPECT_EQ(addresses->imGetSelectedRecordIDs(), selected);
        EXPECT_EQ(addresses->ColumnSortDirectionAt(0), direction);
        fillLinksOf("1");
        EXPECT_EQ(shown(), sorted);
        EXPECT_NE(sorted.front().first, sorted.back().first);
    }

    addresses->PressHeader(0);
    EXPECT_TRUE(addresses->isSortingBehind());
    fillLinksOf("2");
    const auto ofBrunner = shown();
    ASSERT_EQ(ofBrunner.size(), size_t(kLinks - 1'000));
    settle();
    EXPECT_FALSE(addresses->isSortingBehind());
    EXPECT_EQ(shown(), ofBrunner);
    EXPECT_EQ(addresses->ColumnSortDirectionAt(0), ListSortDirection::Ascending);
    QStringList names;
    for (const auto& [name, id] : ofBrunner)
        names << name;
    EXPECT_TRUE(std::ranges::is_sorted(names, [](const QString& a, const QString& b) {
        return text::LanguageOrder::user().key(a) < text::LanguageOrder::user().key(b);
    }));
}

TEST_F(LinkedLists, AreNotAskedForOnceTheConnectionIsLost)
{
    select("Arnold");
    const ScopedValue lost(imDB::imServerIsConnected, false);
    const FailingStatement statements(imDB::connection(), 0);
    imLink::imSyncLinkedData(imModul::address, true);
    imLink::imSyncLinkedFolders(imModul::address, {});
    EXPECT_EQ(statements.statementCount(), 0);
}

TEST_F(LinkedLists, ReadBothDirectionsWithinAModuleAndFilterByAnyText)
{
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) VALUES (2, 4), (3, 2), (1, 4)");
    select("Brunner");
    EXPECT_THAT(lists::column(linked(imModul::address)), ElementsAre("O'Neil", "Zeller"));

    type(Main::WindowMain->imLinkedDataBox1->SearchControl1, "o'n\n");
    EXPECT_THAT(lists::column(linked(imModul::address)), ElementsAre("O'Neil"));

    // A link between two of the given records is listed from each of its ends.
    Main::WindowMain->imLinkedDataBox1->SearchControl1->SetText("");
    EXPECT_EQ(imDB::linkController(imModul::address, imModul::address)->FillListbox("2,3", imModul::address), 3);
    EXPECT_THAT(lists::column(linked(imModul::address)), ElementsAre("Brunner", "O'Neil", "Zeller"));
}

// Within one module the links are counted first, and the two halves of the list are read only if there are any.
TEST_F(LinkedLists, WithinAModuleTheyAreCountedBeforeTheyAreRead)
{
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) VALUES (2, 4)");
    const auto controller = imDB::linkController(imModul::address, imModul::address);
    ASSERT_EQ(controller->FillListbox("4", imModul::address), 1);
    {
        const FailingStatement lists(imDB::connection(), 0, "UNION ALL");
        EXPECT_EQ(controller->FillListbox("1,3", imModul::address), 0);
        EXPECT_EQ(lists.statementCount(), 0);
    }
    EXPECT_EQ(linked(imModul::address)->RowCount(), 0);

    const FailingStatement count(imDB::connection(), 1, "SELECT count(1) numrec FROM im_link_adr_adr");
    EXPECT_EQ(controller->FillListbox("4", imModul::address), 0);
    EXPECT_TRUE(count.happened());
    imLog::Flush();
    EXPECT_TRUE(imLog::Files().back().readText().contains(
        "[imUI_Link_ToSQL.FillListboxRows] DatabaseException: disk I/O error, SQL : SELECT count(1) numrec FROM "
        "im_link_adr_adr lnk JOIN im_addresses adr1 ON adr1.id = lnk.id_adr_from JOIN im_addresses adr2 ON adr2.id = "
        "lnk.id_adr_to WHERE (lnk.id_adr_from IN (4) OR lnk.id_adr_to IN (4))"));
}

TEST_F(LinkedLists, TheColumnsAreThoseOfThisDatabaseWhateverItsGuidHolds)
{
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1)");
    select("Arnold");
    ASSERT_THAT(lists::column(linked(imModul::event)), ElementsAre("Yoga"));

    // Another database, whose GUID holds what would end a quoted text.
    QString& guid = imDB::imGlobalPrefs->DB_GUID;
    const ScopedValue otherDatabase(guid, guid + "' --");
    select("Brunner");
    select("Arnold");
    EXPECT_THAT(lists::column(linked(imModul::event)), IsEmpty());
}

TEST_F(LinkedLists, AStoredColumnNameCannotChangeTheStatement)
{
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1)");
    imDB::SUPRT->SupportDB->ExecuteSQL(
        "UPDATE listcolumns SET DBFieldName = 'Title || (SELECT max(LastName) FROM im_addresses)' "
        "WHERE DBFieldName = 'Title' AND LinkTableName = 'link_adr_evt'");
    // The column takes the name of its field, or else the stored one, as one name.
    select("Arnold");
    EXPECT_THAT(lists::column(linked(imModul::event)), ElementsAre("Yoga"));
    imDB::SUPRT->SupportDB->ExecuteSQL("UPDATE listcolumns SET GUID = '' WHERE DBFieldName LIKE 'Title ||%'");
    select("Brunner");
    select("Arnold");
    EXPECT_THAT(lists::column(linked(imModul::event)), IsEmpty());
}

// The columns chosen for a list are kept in the personal settings, which a layout save on this or another computer does
// not change: a column follows its field by the field's GUID, as in a module's list.
TEST_F(LinkedLists, LeaveOutTheColumnOfADeletedFieldAndFollowARenamedOne)
{
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt, RegistrationStatus, Fee) VALUES (1, 1, 'open', 40)");
    execute("UPDATE im_events SET StartDate = '2024-05-01' WHERE id = 1");
    select("Arnold");
    const auto events = linked(imModul::event);
    ASSERT_EQ(events->ColumnCount(), 6);
    const QString date = events->CellTextAt(0, 1);
    const QString fee = events->CellTextAt(0, 4);

    // As a layout save leaves the table and the layout after the one field was deleted and the other renamed.
    imDB::imTempTables->ExecuteSQL(
        "DELETE FROM screen_fields WHERE Modul = 'link_adr_evt' AND DBFieldName = 'RegistrationStatus'");
    execute("ALTER TABLE im_link_adr_evt DROP COLUMN RegistrationStatus");
    imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET DBFieldName = 'Begins' WHERE Modul = 'event' AND "
                                   "DBFieldName = 'StartDate'");
    execute("ALTER TABLE im_events RENAME COLUMN StartDate TO Begins");
    select("Brunner");
    select("Arnold");
    ASSERT_THAT(lists::column(events), ElementsAre("Yoga"));
    EXPECT_EQ(events->ColumnCount(), 5);
    EXPECT_EQ(events->CellTextAt(0, 1), date);
    EXPECT_EQ(events->CellTextAt(0, 3), fee);
}

TEST_F(LinkedLists, TheLinkedFoldersAreNotThoseOfAnotherModulesRecordWithTheSameId)
{
    execute("INSERT INTO im_keyword_evt (id, parent_id, keyword) VALUES (1, 0, 'Spring')");
    execute("INSERT INTO im_key_evt (evt_id, key_id) VALUES (1, 1)");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1)");
    select("Arnold");
    // A record that is opened shows its folders even so.
    imDB::SUPRT->DoAutoShowLinkedFolders = false;

    lists::doubleClickCell(linked(imModul::event), 0);
    EXPECT_EQ(Main::WindowMain->imDataBox1->imGetActiveModul(), imModul::event);
    EXPECT_FALSE(Main::WindowMain->imDataBox1->imIsListView());
    EXPECT_EQ(Main::WindowMain->imDataBox1->imGetCurrentID(), 1);
    EXPECT_THAT(trees::rows(linkedFolderTree(imModul::event)), ElementsAre("SPRING"));
    EXPECT_THAT(lists::column(linked(imModul::address)), ElementsAre("Arnold"));
}

TEST_F(LinkedLists, ARecordCountsAsLinkedUnlessItSurelyIsNot)
{
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) VALUES (1, 2)");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (3, 1)");
    for (const QString id : {"1", "2", "3", "", "4) AND (0"})
        EXPECT_TRUE(imLink::imHasLinkedRecords(imModul::address, id)) << qPrintable(id);
    EXPECT_FALSE(imLink::imHasLinkedRecords(imModul::address, "4"));
    {
        const FailingStatement failure(imDB::connection(), 1, "link_adr_loc");
        EXPECT_TRUE(imLink::imHasLinkedRecords(imModul::address, "4"));
    }
    const ScopedValue eventsOff(App().vMODUL_EVENT, false);
    EXPECT_FALSE(imLink::imHasLinkedRecords(imModul::address, "3"));
}

TEST_F(LinkedLists, TheLinkWindowsSearchLooksIntoTheSearchFields)
{
    const imLinkListSQL& addresses = *imDB::linkListBuilders[imModul::address];
    const auto found = addresses.SelectListRows_Searchbox("O'%");
    ASSERT_EQ(found->RowCount(), 1);
    EXPECT_EQ(found->Column("id").IntegerValue(), 3);
    EXPECT_FALSE(addresses.SelectListRows_Searchbox(""));

    // Without a field to look into, nothing is found.
    imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET IsSearchField = 0 WHERE Modul = 'address'");
    EXPECT_EQ(addresses.SelectListRows_Searchbox("%")->RowCount(), 0);
}

TEST_F(LinkedLists, TheLinkWindowListsEachRecordLinkedWithinAModuleOnce)
{
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) VALUES (1, 4), (4, 1), (2, 4), (3, 1), (1, 1)");
    Main::WindowLink->Show(imModul::address, false);
    settle();
    EXPECT_EQ(imDB::linkController(imModul::address, imModul::address)->FillListB("1,2", imModul::address), 3);
    EXPECT_THAT(lists::column(Main::WindowLink->imLinkListB->imGetVisibleListbox(), 2),
                ElementsAre("Arnold", "O'Neil", "Zeller"));
}

TEST_F(LinkedLists, TakeTheUsersColumnWidthsOrElseThoseOfTheDatabase)
{
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1)");
    const QString where = "WHERE ListBoxName = 'ListboxEvents' AND LinkTable = 'link_adr_evt'";
    const QVariantList key{"ListboxEvents", "link_adr_evt", "address", "event", imDB::imGlobalPrefs->DB_GUID};
    const QString columns = " (ListBoxName, LinkTable, ModulLinkFrom, ModulLinkTo, DB_GUID, ColumnWidths) ";
    Database& personal = *imDB::SUPRT->SupportDB;
    personal.ExecuteSQL("DELETE FROM list_columnwidths " + where);
    execute("DELETE FROM im_list_columnwidths " + where);
    const auto widths = [] {
        imDB::linkController(imModul::address, imModul::event)->FillListbox("1", imModul::address);
        return linked(imModul::event)->ColumnWidths();
    };
    EXPECT_EQ(widths(), "*");

    execute("INSERT INTO im_list_columnwidths" + columns + "VALUES (?, ?, ?, ?, ?, '60,*')", key);
    EXPECT_EQ(widths(), "60,*");
    personal.ExecuteSQL("INSERT INTO list_columnwidths" + columns + "VALUES (?, ?, ?, ?, ?, '')", key);
    EXPECT_EQ(widths(), "*");
    personal.ExecuteSQL("UPDATE list_columnwidths SET ColumnWidths = '90,40,*' " + where);
    EXPECT_EQ(widths(), "90,40,*");

    // A failure is told, and leaves the sizing to the list without asking the database.
    const struct {
        Database& database;
        const char* message;
    } failures[] = {
        {personal, "Couldn't retrieve ColumnWidths settings from support database!\n\ndisk I/O error\nSQL: SELECT"},
        {imDB::connection(), "Couldn't retrieve default ColumnWidths settings from database!\n\ndisk I/O error\nSQL: "},
    };
    personal.ExecuteSQL("DELETE FROM list_columnwidths " + where);
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.message);
        const FailingStatement failing(failure.database, 1, "list_columnwidths WHERE");
        EXPECT_EQ(widths(), "*");
        EXPECT_THAT(messages(), ElementsAre(testing::StartsWith(failure.message)));
    }
}

// Each change of the selection takes the linked list's chosen columns and their widths from the personal settings:
// read once while nothing writes them, and as they are now once another program or the program itself has.
TEST_F(LinkedLists, ReadTheirChosenColumnsAndWidthsAgainOnceThePersonalSettingsAreWritten)
{
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1), (2, 1), (2, 2)");
    Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::event);
    const auto events = linked(imModul::event);
    const QString where = "WHERE ListBoxName = 'ListboxEvents' AND LinkTable = 'link_adr_evt'";
    Database& personal = *imDB::SUPRT->SupportDB;
    personal.ExecuteSQL("DELETE FROM list_columnwidths " + where);
    personal.ExecuteSQL("INSERT INTO list_columnwidths (ListBoxName, LinkTable, ModulLinkFrom, ModulLinkTo, DB_GUID, "
                        "ColumnWidths) VALUES ('ListboxEvents', 'link_adr_evt', 'address', 'event', ?, '70,*')",
                        {imDB::imGlobalPrefs->DB_GUID});
    select("Arnold");
    const int columns = events->ColumnCount();
    ASSERT_GT(columns, 1);
    ASSERT_EQ(events->ColumnWidths(), "70,*");
    {
        const FailingStatement reads(personal, 0, "FROM listcolumns", "FROM list_columnwidths");
        select("Brunner");
        EXPECT_EQ(reads.statementCount(), 0);
        EXPECT_EQ(events->RowCount(), 2);
    }

    SQLiteDatabase another;
    another.DatabaseFile = imDB::SUPRT->SupportDB->DatabaseFile;
    another.EncryptionKey = imDB::SUPRT->SupportDB->EncryptionKey;
    another.Connect();
    another.ExecuteSQL("DELETE FROM listcolumns WHERE LinkTableName = 'link_adr_evt' AND ListBoxName = "
                       "'ListboxEvents' AND ColIndex = (SELECT max(ColIndex) FROM listcolumns WHERE LinkTableName = "
                       "'link_adr_evt' AND ListBoxName = 'ListboxEvents')");
    another.ExecuteSQL("UPDATE list_columnwidths SET ColumnWidths = '90,*' " + where);
    select("Arnold");
    EXPECT_EQ(events->ColumnCount(), columns - 1);
    EXPECT_EQ(events->ColumnWidths(), "90,*");
    personal.ExecuteSQL("UPDATE list_columnwidths SET ColumnWidths = '50,*' " + where);
    select("Brunner");
    EXPECT_EQ(events->ColumnWidths(), "50,*");
}

TEST_F(LinkedLists, GiveTheIdsOfTheRecordsTheyList)
{
    const auto events = linked(imModul::event);
    events->DeleteAllRows();
    EXPECT_EQ(events->imGetAllRecordIDs(), "");
    for (const QString id : {"12", "", "17"}) {
        events->AddRow({id});
        events->SetRowTagAt(events->LastAddedRowIndex(), makeRef<imRowTag>(imRowTag{.ID = "9", .ID_TO = id}));
    }
    EXPECT_EQ(events->imGetAllRecordIDs(), "12,17");
    EXPECT_EQ(events->imGetSelectedRecordIDs(), "");
    events->SetRowSelectedAt(1, true);
    events->SetRowSelectedAt(2, true);
    EXPECT_EQ(events->imGetSelectedRecordIDs(), "17");
}

// The linked-data box goes to the first module that has linked records, but not past one that the user may not see.
TEST_F(LinkedLists, SwitchToTheFirstTabWithRecordsButNotPastAModuleThatIsKeptFromTheUser)
{
    addRecords(imModul::info, {"Note"});
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1)");
    execute("INSERT INTO im_link_adr_inf (id_adr, id_inf) VALUES (1, 1)");
    imLinkedDataBox& box = *Main::WindowMain->imLinkedDataBox1;
    box.imSetActiveModul(imModul::address);
    {
        const ScopedValue noEvents(imUI::imIsEnabled[imModul::event], false);
        box.fillTabs();
        select("Arnold");
        EXPECT_EQ(box.imGetActiveModul(), imModul::address);
        EXPECT_EQ(box.imTabBar1->imTabsMarked.at(*box.tabOf(imModul::info)), imTabBar::Mark::green);
    }
    box.fillTabs();
    select("Brunner");
    select("Arnold");
    EXPECT_EQ(box.imGetActiveModul(), imModul::event);
}

// Once the records are no longer selected, nothing holds on to their ids, which a million of take tens of megabytes.
TEST_F(LinkedLists, ASelectionsIdsAreLetGoOnceItHasGone)
{
    const std::vector<std::function<void()>> endings{
        [] { records()->selectRows({}); },
        [] { imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("Zeller"); },
    };
    for (const auto& end : endings) {
        list(imModul::address, "1,2,3,4");
        records()->SelectAll();
        const QString ids = Main::WindowMain->imDataBox1->LastSelectedID;
        ASSERT_EQ(ids, "1,2,3,4");
        ASSERT_FALSE(ids.isDetached());
        end();
        EXPECT_TRUE(ids.isDetached());
    }
}

// A selection of tens of thousands of records is asked for by the runs of its ids: every statement stays short, and
// the linked views show exactly what is linked to the selected records, not what the gaps between the runs hold.
TEST_F(LinkedLists, ALongSelectionIsAskedForInShortStatementsAndShowsOnlyWhatItsRecordsHave)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < 30004) "
            "INSERT INTO im_addresses (id, LastName, Linkbox) SELECT i, 'Person' || i, 'Person' || i FROM n");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (10002, 1), (20000, 2), (25000, 2), (30004, 2)");
    addFolders("(1, 0, 'Selected'), (2, 0, 'Parent'), (3, 2, 'Child'), (4, 0, 'Gaps')");
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (10002, 1), (25002, 3), (20000, 4), (25001, 4)");
    imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%");
    const auto list = records();
    ASSERT_EQ(list->RowCount(), 30004);

    const QSet<QString> gaps{"10001", "10003", "20000", "25000", "25001"};
    std::vector<int> selected;
    for (int row = 0; row < list->RowCount(); ++row)
        if (!gaps.contains(list->rowTag<imRowTag>(row)->ID))
            selected.push_back(row);
    qsizetype longest = 0;
    imDB::connection().BeforeStatement = [&](const QString& sql) { longest = std::max(longest, sql.size()); };
    list->selectRows(selected);
    imDB::connection().BeforeStatement = nullptr;

    EXPECT_LT(longest, 2000);
    // The folders of so long a selection, and which modules have its links, are read on readers of their own.
    waitUntilTheViewsHaveFollowed();
    EXPECT_EQ(Main::WindowMain->imLinkedDataBox1->imGetActiveModul(), imModul::event);
    EXPECT_THAT(lists::column(linked(imModul::event)), ElementsAre("Tango", "Yoga"));
    EXPECT_THAT(trees::rows(linkedFolderTree()), ElementsAre("PARENT", "  Child", "SELECTED"));
}

// Whether each module has links to a long selection spread over the table is asked on readers of their own, not on the
// window's connection, whose events go on meanwhile; once the answers have come the box marks its tabs, goes to the
// first with records and lists them, as for a short selection. A newer selection wins over one still being asked for.
TEST_F(LinkedLists, ALongSelectionIsCheckedForLinksAwayFromTheWindowAndANewerSelectionWins)
{
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (10002, 1), (30004, 2), (10003, 2)");
    const std::vector<int> even = listManyAndTakeTheEven();
    const auto list = records();
    imLinkedDataBox& box = *Main::WindowMain->imLinkedDataBox1;
    const auto& marks = box.imTabBar1->imTabsMarked;

    box.imSetActiveModul(imModul::address);
    bool answeredBeforeTheNextEvent = true;
    callLater(0, [&] { answeredBeforeTheNextEvent = box.imGetActiveModul() == imModul::event; });
    list->selectRows(even);
    waitUntilTheViewsHaveFollowed();
    ASSERT_EQ(box.imGetActiveModul(), imModul::event);
    EXPECT_FALSE(answeredBeforeTheNextEvent);
    EXPECT_EQ(marks.at(*box.tabOf(imModul::event)), imTabBar::Mark::green);
    EXPECT_EQ(std::ranges::count(marks, imTabBar::Mark::green), 1);
    settle();
    EXPECT_THAT(lists::column(linked(imModul::event)), ElementsAre("Tango", "Yoga"));

    box.imSetActiveModul(imModul::address);
    const int zeller = lists::rowWith(list, "Zeller");
    list->selectRows({zeller});
    list->selectRows(even);
    list->selectRows({zeller});
    waitUntilTheViewsHaveFollowed();
    EXPECT_EQ(box.imGetActiveModul(), imModul::address);
    EXPECT_EQ(std::ranges::count(marks, imTabBar::Mark::green), 0);
}

// The folders of a long selection spread over the table and the links within its module are read on readers of their
// own too: the window's connection does not count the links first, nor prepare the folders' statement. Until they
// have come the tree of folders is empty and the tabs show no marks, rather than those of the records selected before,
// and a folder that the records leave meanwhile is left out once they come. A newer selection wins here as well.
TEST_F(LinkedLists, ALongSelectionsFoldersAndLinksWithinItsModuleAreReadAwayFromTheWindow)
{
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) VALUES (10, 3), (7, 12)");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (4, 1)");
    addFolders("(1, 0, 'Even'), (2, 0, 'Left'), (3, 0, 'Zeller')");
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (10, 1), (12, 2), (4, 3)");
    const std::vector<int> even = listManyAndTakeTheEven();
    const auto list = records();
    imLinkedDataBox& box = *Main::WindowMain->imLinkedDataBox1;
    const auto& marks = box.imTabBar1->imTabsMarked;
    const auto folders = [] { return trees::rows(linkedFolderTree()); };
    imDB::SUPRT->DoAutoSwitchToLinkedDataPanel = false;
    box.imSetActiveModul(imModul::address);
    const int zeller = lists::rowWith(list, "Zeller");
    list->selectRows({zeller});
    ASSERT_THAT(folders(), ElementsAre("ZELLER"));
    ASSERT_EQ(marks.at(*box.tabOf(imModul::event)), imTabBar::Mark::green);

    const FailingStatement counts(imDB::connection(), 0, "SELECT count(1)");
    list->selectRows(even);
    EXPECT_THAT(marks, IsEmpty());
    EXPECT_THAT(folders(), IsEmpty());
    imDB::folderViews[imModul::address]->Show_Folder_Left(2);
    waitUntilTheViewsHaveFollowed();
    EXPECT_EQ(counts.statementCount(), 0);
    EXPECT_THAT(folders(), ElementsAre("EVEN"));
    EXPECT_THAT(lists::column(linked(imModul::address)), ElementsAre("O'Neil", "Person7"));
    EXPECT_EQ(marks.at(*box.tabOf(imModul::address)), imTabBar::Mark::green);
    EXPECT_EQ(marks.at(*box.tabOf(imModul::event)), imTabBar::Mark::grey);

    list->selectRows(even);
    list->selectRows({zeller});
    waitUntilTheViewsHaveFollowed();
    EXPECT_THAT(folders(), ElementsAre("ZELLER"));
    EXPECT_EQ(marks.at(*box.tabOf(imModul::event)), imTabBar::Mark::green);
}

// The statements about a long selection take its ids as one value, whichever view reads them, and stay short; a script
// that asks for the linked list's statement gets it with each id written in, and it lists the same rows.
TEST_F(LinkedLists, ALongSelectionsStatementsTakeItsIdsAsOneValueAndAScriptGetsThemWrittenIn)
{
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) VALUES (10, 3), (7, 12)");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (14, 1)");
    addFolders("(1, 0, 'Even'), (2, 0, 'Odd')");
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (10, 1), (11, 2)");
    const std::vector<int> even = listManyAndTakeTheEven();
    imLinkedDataBox& box = *Main::WindowMain->imLinkedDataBox1;
    const auto& marks = box.imTabBar1->imTabsMarked;
    imDB::SUPRT->DoAutoSwitchToLinkedDataPanel = false;
    box.imSetActiveModul(imModul::address);
    qsizetype longest = 0;
    imDB::connection().BeforeStatement = [&](const QString& sql) { longest = std::max(longest, sql.size()); };
    const ScopeExit unhook([] { imDB::connection().BeforeStatement = nullptr; });

    records()->selectRows(even);
    const auto addresses = linked(imModul::address);
    waitUntilTheViewsHaveFollowed();
    EXPECT_LT(longest, 2000);
    EXPECT_THAT(trees::rows(linkedFolderTree()), ElementsAre("EVEN"));
    EXPECT_THAT(lists::column(addresses), ElementsAre("O'Neil", "Person7"));
    EXPECT_EQ(marks.at(*box.tabOf(imModul::address)), imTabBar::Mark::green);
    EXPECT_EQ(marks.at(*box.tabOf(imModul::event)), imTabBar::Mark::green);
    EXPECT_EQ(marks.at(*box.tabOf(imModul::info)), imTabBar::Mark::grey);

    const QString forScripts = addresses->statementForScripts();
    EXPECT_THAT(forScripts.toStdString(), HasSubstr("lnk.id_adr_from IN (6,8,10,12,"));
    EXPECT_THAT(forScripts.toStdString(), HasSubstr(",30002,30004)"));
    QStringList listed;
    const auto rows = imDB::connection().SelectSQL(forScripts);
    for (const RowSet& row : *rows)
        listed << row.Column("LINKBOX$").StringValue();
    EXPECT_THAT(listed, ElementsAre("O'Neil", "Person7"));
}

// A change of module that asks nothing anew, as one made while the screens are laid out, leaves the tabs telling what
// the records asked about are linked to once the answers come, as they would have had the answers come at once; the
// linked-data box neither switches nor lists anything for them.
TEST_F(LinkedLists, TheTabsAreMarkedOnceALongSelectionsAnswersComeAfterAChangeOfModuleMeanwhile)
{
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (10002, 1)");
    const std::vector<int> even = listManyAndTakeTheEven();
    imLinkedDataBox& box = *Main::WindowMain->imLinkedDataBox1;
    const auto& marks = box.imTabBar1->imTabsMarked;
    box.imSetActiveModul(imModul::address);

    records()->selectRows(even);
    ASSERT_THAT(marks, IsEmpty());
    imUI::imState->SetIsLayoutMode(true);
    const ScopeExit leaveLayout([] { imUI::imState->SetIsLayoutMode(false); });
    Main::WindowMain->imAction->imViewModul(imModul::event);
    ASSERT_EQ(Main::WindowMain->imDataBox1->imGetActiveModul(), imModul::event);
    waitUntilTheViewsHaveFollowed();
    EXPECT_EQ(marks.at(*box.tabOf(imModul::event)), imTabBar::Mark::green);
    EXPECT_EQ(marks.at(*box.tabOf(imModul::address)), imTabBar::Mark::grey);
    EXPECT_EQ(box.imGetActiveModul(), imModul::address);
    EXPECT_EQ(linked(imModul::event)->RowCount(), 0);
}

// A Ctrl+click that takes one row out of a Select All while a long list still fills waits for none of the rows to come,
// and once the last row has come the linked views show what every selected row is linked to.
TEST_F(LinkedLists, ARowTakenOutOfASelectAllWhileTheListFillsWaitsForNoRow)
{
    const SteppedFeedClock clock(std::chrono::milliseconds(2));
    showLongListLinkedToBothEvents(30004);
    const auto list = records();
    press(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(list->isFilling());
    lists::clickCell(list, 2, -1, Qt::ControlModifier);
    EXPECT_TRUE(list->isFilling());
    EXPECT_FALSE(list->RowSelectedAt(2));
    EXPECT_THAT(lists::column(linked(imModul::event)), IsEmpty());

    ASSERT_TRUE(waitUntil([&] { return !list->isFilling(); }, 30'000));
    settle();
    EXPECT_EQ(list->SelectedRowCount(), 30004 - 1);
    EXPECT_FALSE(list->RowSelectedAt(2));
    waitUntilTheViewsHaveFollowed();
    EXPECT_THAT(lists::column(linked(imModul::event)), ElementsAre("Tango", "Yoga"));
}

// Select All over a long list of which many rows have come and more still come: the linked views keep what they
// showed until the last row has come, then show what every row is linked to, instead of reading the ids of the rows
// that have come first and all of them again at the end.
TEST_F(LinkedLists, ASelectAllOfManyRowsThatStillComeIsShownOnceTheLastHasCome)
{
    const SteppedFeedClock clock(std::chrono::milliseconds(2));
    showLongListLinkedToBothEvents(40004);
    const auto list = records();
    const QString clicked = Main::WindowMain->imDataBox1->LastSelectedID;
    ASSERT_FALSE(clicked.contains(u','));
    waitUntilEnded([&] { return list->arrivedRowCount() > 15'000 || !list->isFilling(); });
    ASSERT_TRUE(list->isFilling());
    const qsizetype logged = sessionLog().size();
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(list->isFilling());
    EXPECT_EQ(Main::WindowMain->imDataBox1->LastSelectedID, "");
    EXPECT_THAT(lists::column(linked(imModul::event)), IsEmpty());
    // Whoever wonders why reads it in the log.
    EXPECT_THAT(sessionLog().mid(logged).toStdString(),
                HasSubstr("[imLink.imSyncLinkedData] address: the linked lists are empty until the last selected rows "
                          "have come; no statement was read yet"));

    waitUntilEnded([&] { return !list->isFilling(); });
    settle();
    EXPECT_EQ(list->SelectedRowCount(), 40004);
    EXPECT_TRUE(Main::WindowMain->imDataBox1->LastSelectedID.startsWith("1,2,3,4,5,6,"));
    EXPECT_TRUE(Main::WindowMain->imDataBox1->LastSelectedID.endsWith(",40003,40004"));
    waitUntilTheViewsHaveFollowed();
    EXPECT_THAT(lists::column(linked(imModul::event)), ElementsAre("Tango", "Yoga"));
}

// Until the last row of such a Select All has come, the linked lists show none of the rows of the record clicked
// before, nor do the tabs tell of its links, nor does a linked list's statement pass for the selection's: a drop on
// them or a command would have acted on those rows.
TEST_F(LinkedLists, ASelectAllOfManyRowsThatStillComeLeavesNoneOfTheRowsOfTheRecordClickedBefore)
{
    const SteppedFeedClock clock(std::chrono::milliseconds(2));
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 2)");
    showLongListLinkedToBothEvents(40004);
    const auto list = records();
    waitUntilEnded([&] { return list->arrivedRowCount() > 15'000 || !list->isFilling(); });
    // Arnold's, the first in the list's order.
    lists::clickCell(list, 0);
    const auto events = linked(imModul::event);
    ASSERT_THAT(lists::column(events), ElementsAre("Tango"));
    ASSERT_FALSE(events->statementForScripts().isEmpty());
    const auto& marks = Main::WindowMain->imLinkedDataBox1->imTabBar1->imTabsMarked;
    ASSERT_FALSE(marks.empty());
    ASSERT_TRUE(list->isFilling());

    press(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(list->isFilling());
    EXPECT_FALSE(events->hasRows());
    EXPECT_THAT(marks, IsEmpty());
    EXPECT_EQ(events->statementForScripts(), "");

    waitUntilEnded([&] { return !list->isFilling(); });
    waitUntilTheViewsHaveFollowed();
    EXPECT_THAT(lists::column(events), ElementsAre("Tango", "Tango", "Yoga"));
    EXPECT_FALSE(marks.empty());
}

// A Select All while a list still fills of which only the first rows have come: until its last row has come, the linked
// views show neither what those rows are linked to nor their folders, as if that were the selection's, and a drop on
// the linked list links nothing to those records; then they show the whole selection's. A script that reads the linked
// records meanwhile waits for the rest, and reads those of the whole selection.
TEST_F(LinkedLists, ASelectAllOfAListOfWhichAFewRowsHaveComeShowsNoneOfTheirLinksUntilTheLastHasCome)
{
    const SteppedFeedClock clock(std::chrono::milliseconds(2));
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 2)");
    addFolders("(1, 0, 'Arnolds'), (2, 0, 'Last')");
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 1), (30004, 2)");
    collectRows(*linkBox(), {{"4", "Zeller", "address"}});
    showLongListLinkedToBothEvents(30004);
    const auto list = records();
    const auto events = linked(imModul::event);
    const auto folders = [] { return trees::rows(linkedFolderTree()); };
    const auto selectAllOfAFew = [&] {
        // Arnold's, the first in the list's order.
        lists::clickCell(list, 0);
        ASSERT_THAT(lists::column(events), ElementsAre("Tango"));
        ASSERT_THAT(folders(), ElementsAre("ARNOLDS"));
        press(Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(list->isFilling());
        ASSERT_LE(list->arrivedRowCount(), 10'000);
    };
    ASSERT_NO_FATAL_FAILURE(selectAllOfAFew());
    EXPECT_FALSE(events->hasRows());
    EXPECT_THAT(Main::WindowMain->imLinkedDataBox1->imTabBar1->imTabsMarked, IsEmpty());
    EXPECT_THAT(folders(), IsEmpty());
    EXPECT_EQ(Main::WindowMain->imDataBox1->LastSelectedID, "");
    // A command on rows picked in them, of which there are none, does not wait for the rest.
    listActions::deleteSelectedLinks();
    EXPECT_TRUE(list->isFilling());
    EXPECT_EQ(count("im_link_adr_evt"), 3);
    EXPECT_THAT(messages(), IsEmpty());

    ASSERT_TRUE(waitUntil([&] { return !list->isFilling(); }, 30'000));
    waitUntilTheViewsHaveFollowed();
    EXPECT_THAT(lists::column(events), ElementsAre("Tango", "Tango", "Yoga"));
    EXPECT_THAT(folders(), ElementsAre("ARNOLDS", "LAST"));

    imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%");
    ASSERT_NO_FATAL_FAILURE(selectAllOfAFew());
    EXPECT_EQ(printed(R"(Print Join(IDArrayOfLinkedRecords("Events"), ","))"), "2,2,1");
    EXPECT_FALSE(list->isFilling());
    EXPECT_THAT(lists::column(events), ElementsAre("Tango", "Tango", "Yoga"));
    // The list then tells of its last rows, which the views have followed already: they are not read again, and a
    // row picked in them stays picked.
    events->SetSelectedRowIndex(2);
    settle();
    EXPECT_THAT(events->selectedRows(), ElementsAre(2));
    EXPECT_EQ(Main::WindowMain->imDataBox1->LastSelectedID.count(u',') + 1, 30004);
    // A row picked in the list before it tells of them is followed, whatever comes after.
    imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%");
    ASSERT_NO_FATAL_FAILURE(selectAllOfAFew());
    EXPECT_EQ(printed(R"(Print Join(IDArrayOfLinkedRecords("Events"), ","))"), "2,2,1");
    list->SetSelectedRowIndex(0);
    settle();
    EXPECT_THAT(lists::column(events), ElementsAre("Tango"));
    EXPECT_EQ(Main::WindowMain->imDataBox1->LastSelectedID, "1");

    // A drop on the empty linked list is taken: it waits for the rest, and links to the whole selection's events.
    imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%");
    ASSERT_NO_FATAL_FAILURE(selectAllOfAFew());
    ASSERT_FALSE(events->hasRows());
    EXPECT_TRUE(drags::dragAndDrop(lists::cell(linkBox(), 0, imLinkBox::kTextColumn), Spot(events)));
    EXPECT_FALSE(list->isFilling());
    EXPECT_THAT(messages(), ElementsAre("New Registrations: 2"));
    EXPECT_EQ(count("im_link_adr_evt WHERE id_adr = 4"), 2);
}

// What reads or acts on the linked list of one module while a Select All takes the rest of its rows, as a script or a
// drop, finds that module's records of the whole selection, and the linked-data box stays on that tab, although records
// of a module before it are linked to the selection too: the automatic switch to the first tab with records would have
// left that list empty, so that the script read no id and the drop linked nothing.
TEST_F(LinkedLists, WhatReadsTheLinkedListWhileASelectAllTakesTheRestOfItsRowsFindsTheTabItReads)
{
    const SteppedFeedClock clock(std::chrono::milliseconds(2));
    imDB::SUPRT->DoAutoSwitchToLinkedDataPanel = true;
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) VALUES (1, 3)");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 2)");
    collectRows(*linkBox(), {{"4", "Zeller", "address"}});
    // Few enough that whether each module has links to them is asked at once, in the catch-up.
    showLongListLinkedToBothEvents(9000);
    imLinkedDataBox& box = *Main::WindowMain->imLinkedDataBox1;
    const auto list = records();
    const auto events = linked(imModul::event);
    const auto selectAllOnTheEventsTab = [&] {
        // Arnold's, the first in the list's order, whose linked addresses are shown first; the user goes to his events.
        lists::clickCell(list, 0);
        ASSERT_EQ(box.imGetActiveModul(), imModul::address);
        click(box.imTabBar1, box.imTabBar1->tabBounds(box.tabOf(imModul::event).value()).center());
        ASSERT_THAT(lists::column(events), ElementsAre("Tango"));
        press(Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(list->isFilling());
        ASSERT_FALSE(events->hasRows());
    };
    ASSERT_NO_FATAL_FAILURE(selectAllOnTheEventsTab());
    EXPECT_TRUE(drags::dragAndDrop(lists::cell(linkBox(), 0, imLinkBox::kTextColumn), Spot(events)));
    EXPECT_FALSE(list->isFilling());
    EXPECT_THAT(messages(), ElementsAre("New Registrations: 2"));
    EXPECT_EQ(rows("SELECT id_evt FROM im_link_adr_evt WHERE id_adr = 4 ORDER BY id_evt"), QStringList({"1", "2"}));

    imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%");
    ASSERT_NO_FATAL_FAILURE(selectAllOnTheEventsTab());
    EXPECT_EQ(printed(R"(Print Join(IDArrayOfLinkedRecords("Events"), ","))"), "2,2,1,1");
    EXPECT_FALSE(list->isFilling());
    EXPECT_EQ(box.imGetActiveModul(), imModul::event);
}

// A module's list whose rows come while another module is in view, as a search's that come once they are sorted, tells
// of its selection then: the linked views and the folders shown follow the list in view, and the records of that list
// are not taken for the other's, whose folders would have been read for them; the other list is followed once its tab
// comes to the front again.
TEST_F(LinkedLists, AListWhoseRowsComeBehindAnotherModulesTabLeavesTheViewsToTheListInView)
{
    const SteppedFeedClock clock(std::chrono::milliseconds(2));
    addFolders("(1, 0, 'Arnolds'), (2, 0, 'Brunners')");
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 1), (2, 2)");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 2)");
    execute("WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < 30004) "
            "INSERT INTO im_addresses (id, LastName, Linkbox) SELECT i, 'Person' || i, 'Person' || i FROM n");
    imDataBox& data = *Main::WindowMain->imDataBox1;
    const auto showModule = [&](imModul module) {
        click(data.imTabBar1, data.imTabBar1->tabBounds(data.tabOf(module).value()).center());
        ASSERT_EQ(data.imGetActiveModul(), module);
    };
    ASSERT_NO_FATAL_FAILURE(showModule(imModul::event));
    imDB::moduleControllers[imModul::event]->FillListboxWithSearchResult("%");
    const auto tango = lists::rowWith(data.lists[imModul::event], "Tango");
    lists::clickCell(data.lists[imModul::event], tango);
    ASSERT_EQ(data.LastSelectedID, "2");
    ASSERT_NO_FATAL_FAILURE(showModule(imModul::address));

    const auto addresses = records();
    imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%r%");
    ASSERT_TRUE(addresses->isFilling());
    ASSERT_NO_FATAL_FAILURE(showModule(imModul::event));
    ASSERT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 20000));
    settle();
    ASSERT_TRUE(addresses->hasSelection());
    EXPECT_EQ(data.LastSelectedID, "2");
    EXPECT_NE(imDB::folderViews[imModul::address]->shownRecordIDs(), "2");
    EXPECT_THAT(lists::column(linked(imModul::address)), ElementsAre("Arnold"));

    ASSERT_NO_FATAL_FAILURE(showModule(imModul::address));
    settle();
    const QString first = addresses->rowTag<imRowTag>(addresses->SelectedRowIndex())->ID;
    EXPECT_EQ(data.LastSelectedID, first);
    EXPECT_EQ(imDB::folderViews[imModul::address]->shownRecordIDs(), first);
}

// A Select All made before the first row of a long search has come selects no row yet, and the linked lists are empty:
// a drop on one of them then is taken, as later in the fill, and links to that module's records of the whole selection.
TEST_F(LinkedLists, ADropOnALinkedListAfterASelectAllBeforeTheFirstRowLinksToTheWholeSelection)
{
    const SteppedFeedClock clock(std::chrono::milliseconds(2));
    collectRows(*linkBox(), {{"4", "Zeller", "address"}});
    showLongListLinkedToBothEvents(30004);
    imLinkedDataBox& box = *Main::WindowMain->imLinkedDataBox1;
    click(box.imTabBar1, box.imTabBar1->tabBounds(box.tabOf(imModul::event).value()).center());
    const auto list = records();
    const auto events = linked(imModul::event);
    // The search's reader may have its first rows before the search returns, or before the key comes.
    const HeldFeed held;
    imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%Person%");
    ASSERT_EQ(list->arrivedRowCount(), 0);
    list->SetFocus();
    press(Qt::Key_A, Qt::ControlModifier);
    ASSERT_FALSE(list->hasRows());
    ASSERT_FALSE(events->hasRows());

    EXPECT_TRUE(drags::dragAndDrop(lists::cell(linkBox(), 0, imLinkBox::kTextColumn), Spot(events)));
    EXPECT_FALSE(list->isFilling());
    EXPECT_THAT(messages(), ElementsAre("New Registrations: 2"));
    EXPECT_EQ(rows("SELECT id_evt FROM im_link_adr_evt WHERE id_adr = 4 ORDER BY id_evt"), QStringList({"1", "2"}));
    EXPECT_EQ(box.imGetActiveModul(), imModul::event);
}

// A selection of very many rows is followed a step at a time, between the window's events: the key that made it comes
// back before the views change, they then show what every selected record is linked to, and a newer selection made
// before they have, as a click on one row, is not overtaken by the longer one. An edit begun meanwhile finds them as
// they would have been had they followed at once.
TEST_F(LinkedLists, FollowAVeryLongSelectionBetweenTheWindowsEventsAndANewerOneWins)
{
    showLongListLinkedToBothEvents(100'004);
    const auto list = records();
    ASSERT_TRUE(waitUntil([&] { return !list->isFilling(); }, 20000));
    settle();
    const QString clicked = Main::WindowMain->imDataBox1->LastSelectedID;
    ASSERT_FALSE(clicked.contains(u','));
    const auto linkedEvents = [] { return lists::column(linked(imModul::event)); };
    ASSERT_THAT(linkedEvents(), IsEmpty());

    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->SelectedRowCount(), 100'004);
    EXPECT_EQ(Main::WindowMain->imDataBox1->LastSelectedID, clicked);
    const auto showsTheLongSelection = [&] {
        waitUntilTheViewsHaveFollowed();
        EXPECT_TRUE(Main::WindowMain->imDataBox1->LastSelectedID.startsWith("1,2,3,4,5,6,"));
        EXPECT_TRUE(Main::WindowMain->imDataBox1->LastSelectedID.endsWith(",100003,100004"));
        EXPECT_THAT(linkedEvents(), ElementsAre("Tango", "Yoga"));
    };
    showsTheLongSelection();

    lists::clickCell(list, 1);
    settle();
    const QString one = Main::WindowMain->imDataBox1->LastSelectedID;
    ASSERT_FALSE(one.contains(u','));
    ASSERT_THAT(linkedEvents(), IsEmpty());
    list->SelectAll();
    lists::clickCell(list, 1);
    // Each step of the Select All has come, and has been dropped.
    waitUntilTheViewsHaveFollowed();
    EXPECT_EQ(list->SelectedRowCount(), 1);
    EXPECT_EQ(Main::WindowMain->imDataBox1->LastSelectedID, one);
    EXPECT_THAT(linkedEvents(), IsEmpty());

    list->SelectAll();
    imUI::imState->SetEditMode(imUI::imBox::dataBox, true);
    showsTheLongSelection();
    imUI::imState->SetEditMode(imUI::imBox::dataBox, false);

    // A script run before the views have followed, as one from a key pressed at once after the Select All, reads the
    // linked records of the whole selection, not those of the row clicked before.
    const QString linkedOfAll = printed(R"(Print Join(IDArrayOfLinkedRecords("Events"), ","))");
    ASSERT_EQ(linkedOfAll.count(u','), 1) << linkedOfAll.toStdString();
    lists::clickCell(list, 1);
    settle();
    ASSERT_THAT(linkedEvents(), IsEmpty());
    list->SelectAll();
    EXPECT_EQ(printed(R"(Print Join(IDArrayOfLinkedRecords("Events"), ","))"), linkedOfAll);
    EXPECT_THAT(linkedEvents(), ElementsAre("Tango", "Yoga"));
    EXPECT_TRUE(Main::WindowMain->imDataBox1->LastSelectedID.endsWith(",100003,100004"));
}

// What acts on the rows of the linked list before the views have followed a long selection, as a command or a drag
// at once after a Select All, finds the rows of that selection: those of the record clicked before, which the list
// still showed, are gone with the one picked among them, and nothing is done with it.
TEST_F(LinkedLists, WhatActsOnTheLinkedListBeforeItFollowsAVeryLongSelectionFindsTheRowsOfThatSelection)
{
    showLongListLinkedToBothEvents(100'004);
    const auto list = records();
    ASSERT_TRUE(waitUntil([&] { return !list->isFilling(); }, 20000));
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 2)");
    const auto events = linked(imModul::event);
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"delete", [] { listActions::deleteSelectedLinks(); }},
        {"show the links", [] { listActions::showSelectedLinks(); }},
        {"drag", [&] { drags::dragAndDrop(lists::cell(events, 0), Spot(linkBox())); }},
        {"open the record", [] { press(Qt::Key_Return); }},
    };
    for (const auto& [what, act] : cases) {
        SCOPED_TRACE(what);
        select("Arnold");
        settle();
        ASSERT_THAT(lists::column(events), ElementsAre("Tango"));
        lists::clickCell(events, 0);
        list->SelectAll();
        act();
        EXPECT_EQ(count("im_link_adr_evt"), 3);
        EXPECT_FALSE(Main::WindowMain->imWindowLinkIsVisible);
        EXPECT_EQ(linkBox()->RowCount(), 0);
        EXPECT_EQ(Main::WindowMain->imDataBox1->imGetActiveModul(), imModul::address);
        EXPECT_EQ(list->SelectedRowCount(), 100'004);
        EXPECT_THAT(lists::column(events), ElementsAre("Tango", "Tango", "Yoga"));
        EXPECT_THAT(messages(), IsEmpty());
    }
    // A menu opened on a row picked before, whose own events let the views follow meanwhile, finds no row picked, and
    // shows no registration of every row that the list now holds.
    select("Arnold");
    settle();
    lists::clickCell(events, 0);
    list->SelectAll();
    waitUntilTheViewsHaveFollowed();
    ASSERT_EQ(lists::column(events).size(), 3);
    listActions::showSelectedLinks();
    EXPECT_FALSE(Main::WindowMain->imWindowLinkIsVisible);

    // A row picked among those of the whole selection is the user's to act on.
    lists::clickCell(events, 2);
    answer("Delete");
    listActions::deleteSelectedLinks();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("to be deleted is: 1")));
    EXPECT_EQ(count("im_link_adr_evt"), 2);
    EXPECT_EQ(count("im_link_adr_evt WHERE id_evt = 1"), 0);
}

// The linked views take the selected records' ids as numbers, in ascending order and each once, whatever the order
// of the rows, ids far apart as well as ids of one range, and show what is linked to them. A row whose id names no
// record is left out, as a row without an id, and the others' links are shown without a message.
TEST_F(LinkedLists, TakeTheSelectedIdsInAscendingOrderWhateverTheOrderOfTheRows)
{
    addRecords(imModul::address, {"Aaron", "Baker"});
    execute("INSERT INTO im_addresses (id, LastName, Linkbox) VALUES (1000000000, 'Far', 'Far')");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (5, 1), (3, 2), (1000000000, 2)");
    list(imModul::address, "1,2,3,4,5,6,1000000000");
    ASSERT_THAT(lists::column(records()),
                ElementsAre("Aaron", "Arnold", "Baker", "Brunner", "Far", "O'Neil", "Zeller"));
    struct Case {
        std::vector<int> rows;
        QString ids;
        std::vector<std::string> linkedEvents;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 5, 6}, "1,2,3,4,5,6", {"Tango", "Yoga"}},
        {{3, 0}, "2,5", {"Yoga"}},
        {{4, 1}, "1,1000000000", {"Tango"}},
        {{6}, "4", {}},
    };
    for (const auto& [rows, ids, linkedEvents] : cases) {
        SCOPED_TRACE(ids.toStdString());
        records()->selectRows(rows);
        EXPECT_EQ(Main::WindowMain->imDataBox1->LastSelectedID, ids);
        EXPECT_EQ(lists::column(linked(imModul::event)), linkedEvents);
    }

    records()->AddRow({"Added"});
    records()->SetRowTagAt(records()->LastAddedRowIndex(), makeRef<imRowTag>(imRowTag{.ID = "x"}));
    records()->selectRows({records()->LastAddedRowIndex(), 0});
    EXPECT_EQ(Main::WindowMain->imDataBox1->LastSelectedID, "5");
    EXPECT_THAT(lists::column(linked(imModul::event)), ElementsAre("Yoga"));
    // An id with a blank before it names its record, here one far beyond the ids of the other rows selected.
    records()->SetRowTagAt(records()->LastAddedRowIndex(), makeRef<imRowTag>(imRowTag{.ID = " 1000000000"}));
    records()->selectRows({records()->LastAddedRowIndex(), 1});
    EXPECT_EQ(Main::WindowMain->imDataBox1->LastSelectedID, "1,1000000000");
    EXPECT_THAT(lists::column(linked(imModul::event)), ElementsAre("Tango"));
    EXPECT_THAT(messages(), IsEmpty());
}
