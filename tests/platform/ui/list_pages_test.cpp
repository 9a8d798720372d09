// A long list: its compact rows, and rows that come in pages.
#include "platform/base/number_bounds.h"
#include "platform/base/texts_in_parts.h"
#include "platform/base/thread.h"
#include "platform/basic/script_engine.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/list_rows.h"
#include "platform/ui/lists/row_texts.h"
#include "support/base/resident_memory.h"
#include "support/driver_lists.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <numeric>
#include <random>
#include <thread>
#include <tuple>

using namespace Qt::StringLiterals;
using testing::ElementsAre;

// The pieces of memory asked for by `new`, counted while `countingNews` is set: what the standard library and the
// list's own classes allocate, where the toolkit's texts and arrays go to malloc directly.
static std::atomic<bool> countingNews = false;
static std::atomic<qint64> newsCounted = 0;

// The pieces given back by `delete` on the thread that counts them, while it does.
static std::atomic<std::thread::id> countingDeletesOn;
static std::atomic<qint64> deletesCounted = 0;

// Every form of `new` and `delete` but the aligned ones is replaced, so that each piece is given back to malloc by
// the form that took it from there: the address sanitizer's run time has a `new` of each form of its own, and one
// left in place would hand a piece to a replaced `delete` that it had taken from its own allocator.
static void* counted(size_t size) noexcept
{
    if (countingNews.load(std::memory_order_relaxed))
        newsCounted.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

static void* countedOrThrow(size_t size)
{
    if (void* memory = counted(size))
        return memory;
    throw std::bad_alloc();
}

static void countedFree(void* memory) noexcept
{
    if (countingDeletesOn.load(std::memory_order_relaxed) == std::this_thread::get_id())
        deletesCounted.fetch_add(1, std::memory_order_relaxed);
    std::free(memory);
}

void* operator new(size_t size)
{
    return countedOrThrow(size);
}

void* operator new[](size_t size)
{
    return countedOrThrow(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return counted(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return counted(size);
}

void operator delete(void* memory) noexcept
{
    countedFree(memory);
}

void operator delete[](void* memory) noexcept
{
    countedFree(memory);
}

void operator delete(void* memory, size_t) noexcept
{
    countedFree(memory);
}

void operator delete[](void* memory, size_t) noexcept
{
    countedFree(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    countedFree(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    countedFree(memory);
}

namespace {

// Keeps each row's tag in a text beyond its columns.
class TaggedByText : public DesktopListBox {
public:
    QVariant madeRowTag(int row) const override { return "tag " + CellTextAt(row, ColumnCount()); }
};

// Counts the paint events of a widget.
class Paints : public QObject {
public:
    explicit Paints(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

class LongList : public WindowTest {
protected:
    LongList()
    {
        list->SetColumnCount(2);
        list->AllRowsAdded.connect([this] { ++completions; });
        window->Show();
        settle();
    }

    // Waits for the pages still to come, and then for what follows their end between events.
    bool theRestHasCome()
    {
        for (int tries = 0; tries < 500 && list->isFilling(); ++tries)
            wait(10);
        wait(20);
        return !list->isFilling();
    }

    // Pages of `pageRows` rows up to `total`, named by their number.
    DesktopListBox::PageSource pages(int total, int pageRows)
    {
        return [this, total, pageRows](bool all) {
            ++pagesAsked;
            for (int added = 0; next < total && (all || added < pageRows); ++added, ++next)
                list->AddRow({QString::number(next), "row"});
            return next < total;
        };
    }

    Ref<DesktopWindow> window = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {420, 300}});
    Ref<TaggedByText> list = window->add<TaggedByText>({"list", {10, 10, 400, 200}});
    int next = 0;
    int pagesAsked = 0;
    int completions = 0;
};

TEST_F(LongList, KeepsEveryTextAndAttributeOfItsRows)
{
    const QString longText = QString("long ").repeated(5000);
    const QStringList texts[] = {{QString(), "plain"},
                                 {"Müller", "Zoë"},
                                 {QString::fromUcs4(U"\U0001F600 face"), longText},
                                 {"a", "b", "hidden", "x"}};
    for (int round = 0; round < 2; ++round) {
        for (int row = 0; row < 30'000; ++row)
            list->AddRow(texts[row % std::size(texts)]);
        list->SetCellTextAt(5, 1, "changed");
        list->SetCellTooltipAt(6, 0, "tip");
        for (int row = 0; row < 8; ++row) {
            const QStringList& given = texts[row % std::size(texts)];
            for (int column = 0; column < given.size(); ++column)
                EXPECT_EQ(list->CellTextAt(row, column), row == 5 && column == 1 ? "changed" : given[column]);
        }
        EXPECT_EQ(list->RowTagAt(3).toString(), "tag hidden");
        EXPECT_EQ(list->CellTooltipAt(6, 0), "tip");
        EXPECT_EQ(list->CellTooltipAt(7, 0), "");
        list->SetRowTagAt(3, 7);
        EXPECT_EQ(list->RowTagAt(3).toInt(), 7);
        // The second round fills the list while the first one's rows are freed.
        list->RemoveAllRows();
    }
    list->AddRow(texts[3]);
    list->SetColumnCount(1);
    EXPECT_EQ(list->CellTextAt(DesktopListBox::AllRows, DesktopListBox::AllColumns), "a");

    // Halves of pairs that stand alone, beside a character whose UTF-8 form shares a byte with theirs.
    const QStringList halves = {u"한"_s + QChar(0xDE00) + "x" + QChar(0xD83D), QChar(0xD800) + longText};
    list->AddRow(halves);
    list->SetCellTextAt(0, 0, halves[0] + halves[0]);
    EXPECT_EQ(list->CellTextAt(0, 0), halves[0] + halves[0]);
    EXPECT_EQ(list->CellTextAt(1, 0), halves[0]);
    EXPECT_EQ(list->CellTextAt(1, 1), halves[1]);
}

// Cells given as bytes, as a database reads them, read as the texts of those bytes, QString::fromUtf8, also where they
// are no UTF-8: beside the same texts given as texts, which the column then keeps once, and after another cell of the
// row was changed. Digits read as a number as they do given as a text.
TEST_F(LongList, CellsGivenAsBytesReadAsTheTextsOfThoseBytes)
{
    using namespace std::string_view_literals;
    // Beyond ASCII, digits, a blank and a zero byte, and bytes that are no UTF-8: a byte that no character begins
    // with, the form of a half of a pair (and that of the last character before the halves, which is UTF-8), too long a
    // form, a cut one, and one beyond U+10FFFF.
    const std::string_view cases[] = {"Müller"sv,
                                      "Zoë"sv,
                                      "\xF0\x9F\x98\x80 face"sv,
                                      ""sv,
                                      "0"sv,
                                      "007"sv,
                                      "999999999999999999"sv,
                                      "1000000000000000000"sv,
                                      "12 "sv,
                                      "a\0b"sv,
                                      "A\xFF\x42"sv,
                                      "\xED\xA0\x80x"sv,
                                      "\xED\x9F\xBF"sv,
                                      "\xC0\xAF"sv,
                                      "\xE2\x82"sv,
                                      "\xF4\x90\x80\x80"sv,
                                      "%"sv};
    const std::string longText(300, 'w');
    list->SetColumnCount(3);
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        for (const std::string_view bytes : cases) {
            const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
            RowTexts cells(QStringList(3));
            cells.setUtf8(0, bytes);
            cells.setUtf8(1, longText);
            cells.editText(2) = text;
            list->AddRow(cells);
            list->AddRow({text, QString::fromStdString(longText), text});
        }
    }
    const auto wholeNumber = [](const QString& text) -> std::optional<quint64> {
        static const QRegularExpression digits("^(0|[1-9][0-9]{0,17})$");
        return digits.match(text).hasMatch() ? std::optional(text.toULongLong()) : std::nullopt;
    };
    list->SetCellTextAt(0, 2, "changed");
    for (int row = 0; row < list->RowCount(); ++row) {
        const std::string_view bytes = cases[size_t(row / 2) % std::size(cases)];
        const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        SCOPED_TRACE(row);
        for (const int column : {0, 2}) {
            EXPECT_EQ(list->CellTextAt(row, column), row == 0 && column == 2 ? QString("changed") : text);
            EXPECT_EQ(list->CellWholeNumberAt(row, column), wholeNumber(list->CellTextAt(row, column)));
        }
        EXPECT_EQ(list->CellTextAt(row, 1), QString::fromStdString(longText));
    }
}

// Texts that repeat in a column, texts that never do, texts that repeat at first and then stop, and numbers, some of
// which only look like numbers, whose digits read as a number without their text; a row whose texts change keeps its
// attributes.
TEST_F(LongList, ReadsBackEveryTextOfColumnsThatRepeatOrNot)
{
    const QStringList numbers = {"0", "007", "-3", "1.5", "999999999999999999", "1000000000000000000",
                                 "",  "12 ", "٣",  "+4"};
    const auto rowTexts = [&](int row) {
        return QStringList{"Name " + QString::number(row % 50), "mail" + QString::number(row) + "@example.org",
                           row % 3 == 0 ? QString::number(row) : numbers[row % numbers.size()],
                           "street " + QString::number(row < 2000 ? row % 1000 : row), QString::number(row % 7)};
    };
    const auto wholeNumber = [](const QString& text) -> std::optional<quint64> {
        static const QRegularExpression digits("^(0|[1-9][0-9]{0,17})$");
        return digits.match(text).hasMatch() ? std::optional(text.toULongLong()) : std::nullopt;
    };
    constexpr int kRows = 20'000;
    for (int row = 0; row < kRows; ++row)
        list->AddRow(rowTexts(row));
    list->SetCellTooltipAt(10, 2, "tip");
    list->SetRowTagAt(10, 5);
    list->SetCellTextAt(10, 0, "Name 3");
    list->SetCellTextAt(kRows - 1, 1, "Name 3");
    EXPECT_EQ(list->CellTooltipAt(10, 2), "tip");
    EXPECT_EQ(list->RowTagAt(10).toInt(), 5);
    for (int row = 0; row < kRows; ++row) {
        QStringList expected = rowTexts(row);
        if (row == 10)
            expected[0] = "Name 3";
        if (row == kRows - 1)
            expected[1] = "Name 3";
        for (int column = 0; column < expected.size(); ++column) {
            ASSERT_EQ(list->CellTextAt(row, column), expected[column]) << row << " " << column;
            ASSERT_EQ(list->CellWholeNumberAt(row, column), wholeNumber(expected[column])) << row << " " << column;
        }
    }
    // The attributes stay with their row when rows before it go.
    list->RemoveRowAt(3);
    EXPECT_EQ(list->RowTagAt(9).toInt(), 5);
    EXPECT_EQ(list->CellTooltipAt(9, 2), "tip");
    EXPECT_EQ(list->CellTextAt(9, 0), "Name 3");
    // A row larger than a block of texts, and rows after it.
    const QString huge(2'200'000, u'ü');
    list->AddRow({"Name 1", huge});
    list->AddRow({"Name 1", "after"});
    EXPECT_EQ(list->CellTextAt(kRows - 1, 1), huge);
    EXPECT_EQ(list->CellTextAt(kRows, 1), "after");
    EXPECT_EQ(list->CellTextAt(kRows, 0), "Name 1");
    // A last text far beyond the first, and a row of one text.
    list->AddRow({huge, "Name 1", "4711"});
    list->AddRow({"9"});
    EXPECT_EQ(list->CellTextAt(kRows + 1, 0), huge);
    EXPECT_EQ(list->CellTextAt(kRows + 1, 1), "Name 1");
    EXPECT_EQ(list->CellTextAt(kRows + 1, 2), "4711");
    EXPECT_EQ(list->CellWholeNumberAt(kRows + 1, 2), 4711u);
    EXPECT_EQ(list->CellWholeNumberAt(kRows + 2, 0), 9u);
    EXPECT_EQ(list->CellTextAt(kRows + 2, 1), "");
}

TEST_F(LongList, ShowsTheFirstPageAtOnceAndTakesInputWhileTheRestComes)
{
    // The rest is held back while the user acts, where the events of a click and a key, drawn out on a busy machine,
    // could take every page.
    bool held = false;
    const auto rest = pages(5000, 100);
    list->AddRowsInPages([&](bool all) { return held && !all ? true : rest(all); });
    EXPECT_EQ(list->arrivedRowCount(), 100);
    EXPECT_TRUE(list->isFilling());
    EXPECT_EQ(list->CellTextAt(99, 0), "99");

    ASSERT_TRUE(waitUntil([&] { return list->arrivedRowCount() > 100; }));
    held = true;
    EXPECT_LT(list->arrivedRowCount(), 5000);
    lists::clickCell(list, 1);
    press(Qt::Key_Down);
    EXPECT_THAT(list->selectedRows(), ElementsAre(2));
    // Whether Select All can be carried out is asked whenever a menu opens or its shortcut is pressed.
    list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    EXPECT_TRUE(list->canEdit(EditCommand::SelectAll));
    EXPECT_TRUE(list->isFilling());
    EXPECT_EQ(completions, 0);

    held = false;
    waitUntilEnded([&] { return !list->isFilling(); });
    EXPECT_EQ(list->arrivedRowCount(), 5000);
    EXPECT_EQ(completions, 1);
    EXPECT_THAT(list->selectedRows(), ElementsAre(2));
}

// What a list tells its handlers a turn of the events after its fill has ended, the rows of a Select All made before
// they came and the last row that End pressed meanwhile goes to, waits as the program's other calls later do while a
// work runs beside the events, as a handler's wait for a commit begun in that turn: it comes once the work has ended,
// not inside the handler that waits, whose own statements it would then make wait with the window unpainted.
TEST_F(LongList, WhatItsFillsEndTellsWaitsForAWorkBesideTheEvents)
{
    list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    const struct {
        const char* name;
        bool endPressed;
    } cases[] = {{"a Select All before the first rows", false}, {"End pressed while the rows came", true}};
    for (const auto& [name, endPressed] : cases) {
        list->RemoveAllRows();
        next = 0;
        int pagesAllowed = endPressed ? 1 : 0;
        bool workEnded = false;
        std::vector<bool> heldWhenTold;
        const auto told = list->SelectionChanged.connect([&] { heldWhenTold.push_back(callsLaterHeld()); });
        // A handler that waits for a commit, taken in the turn of the last page: the work ends once the window's
        // thread has taken its events a few times.
        const auto waitInTheSameTurn = [&] {
            std::atomic<int> turns = 0;
            QTimer turning;
            QObject::connect(&turning, &QTimer::timeout, [&] { ++turns; });
            turning.start(1);
            runBesideEvents(
                [&] {
                    while (turns < 5)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                },
                EventsBeside::exceptInput);
            workEnded = true;
        };
        const auto later = pages(300, 100);
        list->AddRowsInPages([&](bool all) {
            if (!all && pagesAllowed == 0)
                return true;
            --pagesAllowed;
            const bool more = later(all);
            if (!more)
                QMetaObject::invokeMethod(qApp, waitInTheSameTurn, Qt::QueuedConnection);
            return more;
        });
        if (endPressed) {
            ASSERT_TRUE(waitUntil([&] { return list->arrivedRowCount() > 0; })) << name;
            lists::clickCell(list, 0);
            press(Qt::Key_End);
        } else {
            list->SelectAll();
        }
        ASSERT_TRUE(list->isFilling()) << name;
        pagesAllowed = 10;
        waitUntilEnded([&] { return workEnded && !list->isFilling(); });
        settle();
        list->SelectionChanged.disconnect(told);
        EXPECT_THAT(heldWhenTold, testing::AllOf(testing::Not(testing::IsEmpty()), testing::Each(false))) << name;
        if (endPressed) {
            EXPECT_THAT(list->selectedRows(), ElementsAre(299)) << name;
        } else {
            EXPECT_EQ(list->selectedRows().size(), 300u) << name;
        }
    }
}

// The first rows of a long search may come from the reader seconds after the command: until then the list has no rows
// to show, and asking whether it has any (as the menus and the toolbar do at every key) does not wait for them.
TEST_F(LongList, SaysItHasNoRowsUntilTheFirstComeWithoutWaitingForThem)
{
    bool ready = false;
    const auto later = pages(5000, 100);
    list->AddRowsInPages([&](bool all) { return ready || all ? later(all) : true; });
    list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    EXPECT_FALSE(list->hasRows());
    // Select All selects them as they come.
    EXPECT_TRUE(list->canEdit(EditCommand::SelectAll));
    EXPECT_TRUE(list->isFilling());
    EXPECT_EQ(next, 0);

    ready = true;
    ASSERT_TRUE(waitUntil([&] { return list->hasRows(); }));
    EXPECT_TRUE(list->canEdit(EditCommand::SelectAll));
    EXPECT_TRUE(list->isFilling());
}

TEST_F(LongList, CallersThatNeedEveryRowTakeTheRestFirst)
{
    const std::vector<std::function<void()>> needEveryRow = {
        [&] { EXPECT_EQ(list->RowCount(), 5000); },
        [&] { EXPECT_EQ(list->CellTextAt(DesktopListBox::AllRows, 0).count(u'\n'), 4999); },
        // A row asked for by its index, before it has come.
        [&] { EXPECT_EQ(list->CellTextAt(4999, 0), "4999"); },
        [&] {
            list->SetRowTagAt(4000, 7);
            EXPECT_EQ(list->RowTagAt(4000).toInt(), 7);
        },
        [&] {
            list->SetRowSelectedAt(4500, true);
            EXPECT_THAT(list->selectedRows(), ElementsAre(4500));
        },
        [&] {
            list->AddRow({"added"});
            EXPECT_EQ(list->CellTextAt(5000, 0), "added");
        },
        [&] {
            list->SetColumnSortDirectionAt(0, ListSortDirection::Descending);
            list->SetSortingColumn(0);
            list->Sort();
        },
    };
    for (const auto& need : needEveryRow) {
        next = completions = 0;
        list->RemoveAllRows();
        list->AddRowsInPages(pages(5000, 100));
        lists::clickCell(list, 0);
        need();
        EXPECT_FALSE(list->isFilling());
        EXPECT_EQ(completions, 1);
        EXPECT_GE(list->arrivedRowCount(), 5000);
    }
    EXPECT_EQ(list->CellTextAt(0, 0), "999");
    EXPECT_EQ(list->CellTextAt(1, 0), "998");
}

// Select All while the rows come selects those still to come as they come, and does not wait for them; the handlers
// hear of the whole selection once more when the last row is in. Replacing the selection ends it.
TEST_F(LongList, SelectAllWhileTheRowsComeSelectsTheRowsStillToCome)
{
    list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    std::vector<int> heard;
    list->SelectionChanged.connect([&] { heard.push_back(list->SelectedRowCount()); });
    list->AddRowsInPages(pages(5000, 100));
    lists::clickCell(list, 1);
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(list->isFilling());
    const int arrived = list->arrivedRowCount();
    EXPECT_LT(arrived, 5000);
    EXPECT_TRUE(list->hasSelection());
    EXPECT_TRUE(list->RowSelectedAt(arrived - 1));
    // "One or several?" and the rows selected so far are answered from the rows that have come.
    EXPECT_EQ(list->selectedRowCountUpTo(2), 2);
    EXPECT_EQ(std::ssize(list->arrivedSelectedRows()), arrived);
    EXPECT_TRUE(list->isFilling());
    waitUntilEnded([&] { return !list->isFilling(); });
    settle();
    EXPECT_EQ(list->SelectedRowCount(), 5000);
    EXPECT_TRUE(list->RowSelectedAt(4999));
    EXPECT_THAT(heard, ElementsAre(1, testing::Le(arrived), 5000));

    // Whoever reads that selection, or needs every row, takes the rest first and finds every row selected; the
    // handlers hear of it after it. A selection of some rows is read as it stands.
    const std::pair<const char*, std::function<int()>> readers[] = {
        {"RowCount", [&] { return list->RowCount(); }},
        {"SelectedRowCount", [&] { return list->SelectedRowCount(); }},
        {"selectedRows", [&] { return int(list->selectedRows().size()); }},
    };
    for (const auto& [name, read] : readers) {
        list->RemoveAllRows();
        next = 0;
        heard.clear();
        list->AddRowsInPages(pages(5000, 100));
        list->SelectAll();
        ASSERT_TRUE(list->isFilling()) << name;
        EXPECT_EQ(read(), 5000) << name;
        EXPECT_FALSE(list->isFilling()) << name;
        EXPECT_EQ(list->SelectedRowCount(), 5000) << name;
        EXPECT_THAT(heard, ElementsAre(testing::Lt(5000))) << name;
        settle();
        EXPECT_THAT(heard, ElementsAre(testing::Lt(5000), 5000)) << name;

        list->RemoveAllRows();
        next = 0;
        list->AddRowsInPages(pages(5000, 100));
        list->selectRows({1, 3});
        if (std::string_view(name) != "RowCount") {
            EXPECT_EQ(read(), 2) << name;
            EXPECT_TRUE(list->isFilling()) << name;
        }
    }

    // A click after Select All selects that row alone, also once the rest has come.
    list->RemoveAllRows();
    next = 0;
    list->AddRowsInPages(pages(5000, 100));
    list->SelectAll();
    lists::clickCell(list, 2);
    EXPECT_TRUE(list->isFilling());
    waitUntilEnded([&] { return !list->isFilling(); });
    EXPECT_THAT(list->selectedRows(), ElementsAre(2));

    // A handler of the Select All that lets the events run, as one that waits for a commit behind the window, while
    // some pages come or the last of them: their rows are selected as well.
    bool letPagesCome = false;
    int cameInHandler = 0;
    const auto letting = list->SelectionChanged.connect([&] {
        if (!std::exchange(letPagesCome, false))
            return;
        const int arrived = list->arrivedRowCount();
        const int until = cameInHandler < 0 ? 5000 : arrived + cameInHandler;
        waitUntilEnded([&] { return list->arrivedRowCount() >= until || !list->isFilling(); });
    });
    for (const int came : {300, -1}) {
        list->RemoveAllRows();
        next = 0;
        list->AddRowsInPages(pages(5000, 100));
        lists::clickCell(list, 0);
        cameInHandler = came;
        letPagesCome = true;
        list->SelectAll();
        EXPECT_FALSE(letPagesCome) << came;
        waitUntilEnded([&] { return !list->isFilling(); });
        EXPECT_EQ(list->SelectedRowCount(), 5000) << came;
    }
    list->SelectionChanged.disconnect(letting);
}

// The texts that `tell` hands over, joined by a script whose array of them is made as they come; empty where the
// script fails, as it does where it may not hold `mostBytes`.
QString joinedByScript(const std::function<void(TextsInParts&)>& tell, qint64 mostBytes = ScriptEngine::Limits().bytes)
{
    QString joined;
    const auto host = makeRef<ScriptContext>();
    host->bind("Given", [&tell] { return ScriptTexts::told(tell); });
    host->bind("Take", [&joined](const QString& text) { joined = text; });
    ScriptEngine engine;
    engine.Context = host;
    engine.limits.bytes = mostBytes;
    engine.Source = "Dim given() As String = Given\nTake(Join(given, \",\"))";
    return engine.Run() ? joined : QString();
}

// The numbers and texts kept beyond the columns of a long selection, read in one pass over the rows, as each row gives
// its own, also as a script's array of them: spread over the list, a row without such a number or with a tag of its own
// among them, and the same selection made again, which changes nothing.
TEST_F(LongList, ReadsTheNumbersOfALongSelectionAsEachRowGivesThem)
{
    list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    constexpr int kRows = 300'000;
    for (int row = 0; row < kRows; ++row) {
        if (row % 1000 == 7)
            list->AddRow({"short", "row"}); // no number beyond the columns
        else
            list->AddRow({"name", "row", row % 1000 == 9 ? "x9" : QString::number(7 * qint64(row) + 1)});
    }
    for (const int row : {10, 150'002, kRows - 2})
        list->SetRowTagAt(row, QVariant("own"));
    int heard = 0;
    list->SelectionChanged.connect([&] { ++heard; });
    const auto ofRowWithTag = [](int row) { return qint64(1'000'000'000) + row; };
    const auto expected = [&] {
        std::vector<qint64> numbers;
        for (const int row : list->arrivedSelectedRows()) {
            if (list->hasOwnRowTag(row))
                numbers.push_back(ofRowWithTag(row));
            else if (list->arrivedRowCount() > row && list->CellTextAt(row, 0) == "short")
                numbers.push_back(0);
            else
                numbers.push_back(qint64(list->CellWholeNumberAt(row, 2).value_or(0)));
        }
        return numbers;
    };
    // And their texts, where a row with no text there gives what a row with a tag of its own does.
    const auto ofOtherRow = [](int row) { return "other " + QString::number(row); };
    const auto expectedTexts = [&] {
        QStringList texts;
        for (const int row : list->selectedRows())
            texts << (list->hasOwnRowTag(row) || list->CellTextAt(row, 0) == "short" ? ofOtherRow(row)
                                                                                     : list->CellTextAt(row, 2));
        return texts;
    };
    struct Case {
        const char* name;
        std::function<void()> select;
        size_t count;
    };
    const Case cases[] = {
        {"a few",
         [&] {
             list->selectRows({3, 10, 12});
         },
         3},
        {"every row", [&] { list->SelectAll(); }, kRows},
        {"a range", [&] { list->selectRowRange(kRows - 1, 5); }, kRows - 5},
        {"every row from the fifth but one",
         [&] {
             std::vector<int> rows(kRows - 5);
             std::iota(rows.begin(), rows.end(), 5);
             rows.erase(rows.begin() + 1000);
             list->selectRows(rows);
         },
         kRows - 6},
        {"every third",
         [&] {
             std::vector<int> rows;
             for (int row = 2; row < kRows; row += 3)
                 rows.push_back(row);
             list->selectRows(rows);
         },
         kRows / 3},
        {"every row but the last", [&] { list->selectRowRange(0, kRows - 2); }, kRows - 1},
        {"the last row alone", [&] { list->selectRows({kRows - 1}); }, 1},
        {"none", [&] { list->selectRows({}); }, 0},
        // Rows that come after the selection, and one before it, are not selected.
        {"every row from the fifth, then rows added",
         [&] {
             if (list->RowCount() != kRows)
                 return;
             list->selectRowRange(kRows - 1, 5);
             list->AddRow({"name", "row", "5"});
             list->AddRowAt(2, "added");
         },
         kRows - 5},
    };
    for (const auto& [name, select, count] : cases) {
        heard = 0;
        select();
        EXPECT_EQ(heard, 1) << name;
        PositiveBounds bounds;
        bounds.add(5); // what an earlier reading left
        const std::vector<qint64> numbers = list->arrivedSelectedWholeNumbers(2, ofRowWithTag, &bounds);
        ASSERT_EQ(numbers.size(), count) << name;
        EXPECT_EQ(numbers, expected()) << name;
        PositiveBounds ofNumbers;
        for (const qint64 number : numbers)
            ofNumbers.add(number);
        EXPECT_EQ(bounds, ofNumbers) << name;
        TextsIntoList texts;
        list->selectedTextsAt(2, ofOtherRow, texts);
        EXPECT_EQ(texts.texts, expectedTexts()) << name;
        EXPECT_EQ(joinedByScript([&](TextsInParts& into) { list->selectedTextsAt(2, ofOtherRow, into); }),
                  expectedTexts().join(','))
            << name;
        select();
        EXPECT_EQ(heard, 1) << name;
        EXPECT_EQ(list->SelectedRowCount(), int(count)) << name;
    }
    EXPECT_THAT(list->arrivedSelectedWholeNumbers(2, ofRowWithTag), testing::Contains(0));
    // The row with a tag of its own, one further down for the row added before it.
    EXPECT_THAT(list->arrivedSelectedWholeNumbers(2, ofRowWithTag), testing::Contains(1'000'150'003));
    // Those of every row, as bytes, in the same pass.
    std::vector<char> bytes(size_t(list->arrivedRowCount()) * sizeof(qint64));
    list->arrivedWholeNumbers(2, ofRowWithTag, bytes.data());
    std::vector<qint64> every(size_t(list->arrivedRowCount()));
    std::memcpy(every.data(), bytes.data(), bytes.size());
    std::vector<qint64> each;
    for (int row = 0; row < list->arrivedRowCount(); ++row) {
        try {
            each.push_back(list->hasOwnRowTag(row) ? ofRowWithTag(row)
                                                   : qint64(list->CellWholeNumberAt(row, 2).value_or(0)));
        } catch (const OutOfBoundsException&) {
            each.push_back(0); // a row with fewer texts
        }
    }
    EXPECT_EQ(every, each);
    // And their texts, in the same pass, also as a script's array of them, counted against the script's memory as the
    // texts would be.
    QStringList everyText;
    for (int row = 0; row < list->arrivedRowCount(); ++row) {
        const QString text = list->hasOwnRowTag(row) ? QString() : list->keptText(row, 2).value_or(QString());
        everyText << (text.isEmpty() ? ofOtherRow(row) : text);
    }
    TextsIntoList texts;
    list->textsAt(2, ofOtherRow, texts);
    EXPECT_EQ(texts.texts, everyText);
    const auto tellEvery = [&](TextsInParts& into) { list->textsAt(2, ofOtherRow, into); };
    EXPECT_EQ(joinedByScript(tellEvery), everyText.join(','));
    EXPECT_EQ(joinedByScript(tellEvery, 4 << 20), QString());
}

// The numbers of a selection that clicks made read as each selected row gives its own, through the last selected row
// and no further: one row clicked after a Select All, the last selected row taken away by a Ctrl+click, a Shift+click
// above the row clicked before, and a Ctrl+click below a selection.
TEST_F(LongList, ReadsTheNumbersOfASelectionThatClicksMade)
{
    list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    constexpr int kRows = 200;
    for (int row = 0; row < kRows; ++row)
        list->AddRow({"name", "row", QString::number(10 * row + 3)});
    const auto numbersOf = [](std::initializer_list<int> rows) {
        std::vector<qint64> numbers;
        for (const int row : rows)
            numbers.push_back(10 * row + 3);
        return numbers;
    };
    const auto read = [&] { return list->arrivedSelectedWholeNumbers(2, [](int) { return qint64(-1); }); };
    list->SelectAll();
    lists::clickCell(list, 4);
    EXPECT_EQ(read(), numbersOf({4}));
    lists::clickCell(list, 9, -1, Qt::ControlModifier);
    EXPECT_EQ(read(), numbersOf({4, 9}));
    lists::clickCell(list, 9, -1, Qt::ControlModifier);
    EXPECT_EQ(read(), numbersOf({4}));
    lists::clickCell(list, 4, -1, Qt::ControlModifier);
    EXPECT_THAT(read(), testing::IsEmpty());
    lists::clickCell(list, 7);
    lists::clickCell(list, 5, -1, Qt::ShiftModifier);
    EXPECT_EQ(read(), numbersOf({5, 6, 7}));
    lists::clickCell(list, 150, -1, Qt::ControlModifier);
    lists::clickCell(list, 5, -1, Qt::ControlModifier);
    EXPECT_EQ(read(), numbersOf({6, 7, 150}));
}

// Select All pressed before the first row of a long read has come selects every row as it comes, also where the first
// page selects its first row unless one is: the handlers hear that rows are selected once the first have come, and of
// the whole once the last has.
TEST_F(LongList, SelectAllBeforeTheFirstRowSelectsEveryRowAsItComes)
{
    list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    std::vector<int> heard;
    list->SelectionChanged.connect([&] { heard.push_back(list->arrivedSelectedRowCount()); });
    bool ready = false;
    const auto later = pages(5000, 100);
    list->AddRowsInPages([&](bool all) {
        if (!ready && !all)
            return true;
        const bool hadRows = list->hasRows();
        const bool more = later(all);
        if (!hadRows && list->SelectedRowIndex() < 0)
            list->SetSelectedRowIndex(0);
        return more;
    });
    list->SetFocus();
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(list->hasRows());
    EXPECT_FALSE(list->hasSelection());
    ready = true;
    ASSERT_TRUE(waitUntil([&] { return list->hasRows(); }));
    settle();
    ASSERT_TRUE(list->isFilling());
    EXPECT_EQ(list->selectedRowCountUpTo(2), 2);
    EXPECT_THAT(heard, ElementsAre(testing::Ge(100)));
    EXPECT_TRUE(list->isFilling());
    waitUntilEnded([&] { return !list->isFilling(); });
    settle();
    EXPECT_EQ(list->SelectedRowCount(), 5000);
    EXPECT_THAT(heard, ElementsAre(testing::Ge(100), 5000));
}

// A Select All once every row has come, while the read has yet to end (or before it fails), is announced once more as
// it ends, though no row comes after it: whoever waits for the last row of a Select All would wait for ever.
TEST_F(LongList, SelectAllIsAnnouncedWhenTheReadEndsWithoutAnotherRow)
{
    list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    std::vector<int> heard;
    list->SelectionChanged.connect([&] { heard.push_back(list->SelectedRowCount()); });
    bool ends = false;
    list->AddRowsInPages([&](bool all) {
        for (; next < 300; ++next)
            list->AddRow({QString::number(next), "row"});
        return !ends && !all;
    });
    ASSERT_TRUE(waitUntil([&] { return list->arrivedRowCount() == 300; }));
    list->SelectAll();
    ASSERT_TRUE(list->isFilling());
    ASSERT_TRUE(list->selectionTakesRowsToCome());
    EXPECT_THAT(heard, ElementsAre(300));
    ends = true;
    waitUntilEnded([&] { return !list->isFilling(); });
    settle();
    EXPECT_FALSE(list->selectionTakesRowsToCome());
    EXPECT_THAT(heard, ElementsAre(300, 300));
}

// Ctrl+A is the list's Select All where it selects several rows, also before the first row has come; a list that
// selects one row at a time leaves it to the window, with rows or without, and keeps its selection.
TEST_F(LongList, CtrlAReachesTheWindowUnlessTheListSelectsSeveral)
{
    std::vector<QString> heard;
    window->KeyDown.connect([&](const QString& key) { return heard.push_back(key), false; });
    for (const auto type : {DesktopListBox::RowSelectionTypes::Single, DesktopListBox::RowSelectionTypes::Multiple}) {
        for (const bool withRows : {false, true}) {
            const bool several = type == DesktopListBox::RowSelectionTypes::Multiple;
            SCOPED_TRACE(testing::Message() << "several " << several << ", with rows " << withRows);
            heard.clear();
            list->RemoveAllRows();
            list->RowSelectionType = type;
            if (withRows) {
                for (const QString text : {"a", "b", "c"})
                    list->AddRow({text});
                list->SetSelectedRowIndex(1);
            } else {
                list->AddRowsInPages([](bool all) { return !all; });
            }
            list->SetFocus();
            press(Qt::Key_A, Qt::ControlModifier);
            EXPECT_EQ(heard, several ? std::vector<QString>{} : std::vector<QString>{"a"});
            if (withRows) {
                EXPECT_EQ(list->SelectedRowCount(), several ? 3 : 1);
            } else {
                EXPECT_FALSE(list->hasRows());
                EXPECT_EQ(list->selectionTakesRowsToCome(), several);
            }
        }
    }
}

// A letter typed while the rows come finds the next row that begins with it among those that have come, without
// waiting for the rest; a text that none of them after the current one begins with is sought in each page as it
// comes, and from the top once the last has come, or answered with a beep, while the row current before its first
// letter stays selected. A click meanwhile wins.
TEST_F(LongList, TypingWhileTheRowsComeFindsItsRowAsTheRowsCome)
{
    const struct {
        const char* typed;
        int clicked;
        int atOnce;
        int found;
        int clickedAfter = -1;
    } cases[] = {
        {"3", 1, 3, 3}, {"4999", 1, 1, 4999}, {"0", 10, 10, 0}, {"x", 10, 10, 10}, {"4999", 1, 1, 5, 5},
    };
    for (const auto& [typed, clicked, atOnce, found, clickedAfter] : cases) {
        SCOPED_TRACE(typed);
        list->RemoveAllRows();
        next = 0;
        // The first page, rows 0 to 99, and the rest only once the case lets them come.
        bool rest = false;
        const auto later = pages(5000, 100);
        list->AddRowsInPages([&](bool all) { return all || rest || next == 0 ? later(all) : true; });
        lists::clickCell(list, clicked);
        typeInOneGo(typed);
        EXPECT_TRUE(list->isFilling());
        EXPECT_EQ(list->arrivedRowCount(), 100);
        EXPECT_THAT(list->arrivedSelectedRows(), ElementsAre(atOnce));
        if (clickedAfter >= 0)
            lists::clickCell(list, clickedAfter);
        rest = true;
        ASSERT_TRUE(theRestHasCome());
        EXPECT_THAT(list->arrivedSelectedRows(), ElementsAre(found));
    }
}

// Where the source of the rows tells that none still to come begins with the letters, they are sought from the top at
// once, as they would be once the last had come: the row before the current one that they find, or a beep and the
// row current before them. Where it cannot tell, the letters wait for the rows as before. The source is asked from the
// rows that have come on, with the place of what it finds.
TEST_F(LongList, LettersThatNoRowToComeBeginsWithAreSoughtFromTheTopAtOnce)
{
    using Answer = DesktopListBox::RowAhead::Answer;
    const struct {
        const char* typed;
        Answer ahead;
        int atOnce;
        int found;
    } cases[] = {
        {"0", Answer::none, 0, 0},
        {"x", Answer::none, 10, 10},
        {"0", Answer::unknown, 10, 0},
    };
    for (const auto& [typed, ahead, atOnce, found] : cases) {
        SCOPED_TRACE(std::string(typed) + (ahead == Answer::none ? " none ahead" : " unknown"));
        list->RemoveAllRows();
        next = 0;
        bool rest = false;
        const auto later = pages(5000, 100);
        list->AddRowsInPages([&](bool all) { return all || rest || next == 0 ? later(all) : true; });
        std::vector<std::tuple<QString, int, bool>> asked;
        list->findRowsAheadBy([&, ahead](const QString& text, int from, bool placed) {
            asked.emplace_back(text, from, placed);
            return DesktopListBox::RowAhead{ahead};
        });
        lists::clickCell(list, 10);
        // Apart from the keys of the case before.
        wait(QApplication::keyboardInputInterval() + 50);
        for (const QChar key : QString(typed))
            press(Qt::Key(key.unicode()));
        EXPECT_TRUE(list->isFilling());
        EXPECT_THAT(list->arrivedSelectedRows(), ElementsAre(atOnce));
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back(), std::tuple(QString(typed), 100, true));
        rest = true;
        ASSERT_TRUE(theRestHasCome());
        EXPECT_THAT(list->arrivedSelectedRows(), ElementsAre(found));
        EXPECT_EQ(list->rowAhead(typed, 0).answer, Answer::unknown) << "the pages have ended";
    }
}

// The row that letters typed while the rows come find ahead of them is selected at once at its place, before the rows
// before it have come, and every reader of the selection reads that row, without taking the rows up to it. When its
// row comes it stays selected, without another SelectionChanged. A key or a click ends the hold, and a key that goes
// from the held row takes the rows up to it first; a header click sorts with that row selected, and a new fill drops
// it. Each ends as the same acts give on the whole list. A finder that found a row that then comes otherwise, as after
// another program's write, leaves the letters to the rows as they come.
TEST_F(LongList, TheRowThatLettersFindAheadIsHeldSelectedAtItsPlaceUntilItComes)
{
    constexpr int kTotal = 6000;
    const auto cellsOf = [](int row) { return QStringList{QString::number(row), "row", QString::number(row)}; };
    bool rest = false;
    const auto fill = [&] {
        list->RemoveAllRows();
        next = 0;
        rest = false;
        list->AddRowsInPages([&](bool all) {
            const int page = all ? kTotal : rest || next == 0 ? 100 : 0;
            for (int added = 0; next < kTotal && added < page; ++added, ++next)
                list->AddRow(cellsOf(next));
            return next < kTotal;
        });
    };
    // The row that the whole list finds, at its place or `stale` rows before it, as a finder that read the rows before
    // a write.
    int stale = 0;
    const auto finder = [&](const QString& typed, int from, bool placed) {
        for (int row = from; row < kTotal; ++row)
            if (QString::number(row).startsWith(typed))
                return DesktopListBox::RowAhead{DesktopListBox::RowAhead::Answer::found, placed ? row - stale : -1,
                                                cellsOf(row)};
        return DesktopListBox::RowAhead{DesktopListBox::RowAhead::Answer::none};
    };
    int selections = 0;
    list->SelectionChanged.connect([&] { ++selections; });
    const auto typeWhileTheRowsCome = [&](const QString& typed) {
        fill();
        list->findRowsAheadBy(finder);
        lists::clickCell(list, 10);
        selections = 0;
        typeInOneGo(typed);
    };

    typeWhileTheRowsCome("4999");
    ASSERT_TRUE(list->isFilling());
    EXPECT_EQ(list->arrivedRowCount(), 100);
    EXPECT_EQ(list->SelectedRowIndex(), 4999);
    EXPECT_EQ(list->SelectedRowCount(), 1);
    EXPECT_TRUE(list->RowSelectedAt(4999));
    EXPECT_FALSE(list->RowSelectedAt(10));
    EXPECT_THAT(list->arrivedSelectedRows(), ElementsAre(4999));
    EXPECT_THAT(list->selectedRows(), ElementsAre(4999));
    EXPECT_EQ(list->SelectedRowText(), "4999");
    EXPECT_EQ(list->CellTextAt(4999, 1), "row");
    EXPECT_EQ(list->RowTagAt(4999).toString(), "tag 4999");
    EXPECT_EQ(list->currentRow(), 4999);
    PositiveBounds bounds;
    EXPECT_THAT(list->arrivedSelectedWholeNumbers(2, {}, &bounds), ElementsAre(4999));
    EXPECT_EQ(bounds.highest, 4999);
    // In view at its place, painted as it will be once it has come, with the rows before it as still to come.
    const QRect held = list->cellBounds(4999, 0).united(list->cellBounds(4999, 1));
    ASSERT_TRUE(QRect({}, list->Bounds().size()).contains(held)) << list->ScrollPosition();
    const QImage heldShot = screenshot(list);
    ASSERT_TRUE(list->isFilling()) << "nothing read took the rows up to it";
    selections = 0;
    rest = true;
    ASSERT_TRUE(theRestHasCome());
    EXPECT_EQ(selections, 0) << "the row that came took the selection as it stood";
    EXPECT_THAT(list->selectedRows(), ElementsAre(4999));
    EXPECT_EQ(list->currentRow(), 4999);
    const QImage cameShot = screenshot(list);
    const qreal ratio = cameShot.devicePixelRatio();
    const QRect pixels(held.topLeft() * ratio, held.size() * ratio);
    EXPECT_EQ(heldShot.copy(pixels), cameShot.copy(pixels));
    const QRect before = list->cellBounds(4998, 0);
    EXPECT_NE(heldShot.copy(QRect(before.topLeft() * ratio, before.size() * ratio)),
              cameShot.copy(QRect(before.topLeft() * ratio, before.size() * ratio)));
    // Letters from the row that came go on from it, as on the whole list.
    wait(QApplication::keyboardInputInterval() + 50);
    type("5");
    EXPECT_EQ(list->SelectedRowIndex(), 5000);

    // What ends the hold, and the selection that it leaves, as on the whole list: rows whose first cell reads so.
    const struct {
        const char* name;
        std::function<void()> act;
        std::vector<QString> selected;
        bool rowsTaken;
    } ends[] = {
        {"Down", [&] { press(Qt::Key_Down); }, {"5000"}, true},
        {"Up", [&] { press(Qt::Key_Up); }, {"4998"}, true},
        {"Home", [&] { press(Qt::Key_Home); }, {"0"}, false},
        {"a click on a row that has come", [&] { lists::clickCell(list, 20); }, {"20"}, false},
        {"a click on the held row", [&] { lists::clickCell(list, 4999); }, {"4999"}, true},
        {"a header click", [&] { list->PressHeader(0); }, {"4999"}, true},
        {"letters that find a row further on", [] { typeInOneGo("59"); }, {"5900"}, false},
        {"a new fill", [&] { fill(); }, {}, false},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        typeWhileTheRowsCome("4999");
        ASSERT_EQ(list->SelectedRowIndex(), 4999);
        wait(QApplication::keyboardInputInterval() + 50);
        end.act();
        settle();
        EXPECT_EQ(list->isFilling(), !end.rowsTaken);
        rest = true;
        ASSERT_TRUE(theRestHasCome());
        std::vector<QString> selected;
        for (const int row : list->selectedRows())
            selected.push_back(list->CellTextAt(row, 0));
        EXPECT_EQ(selected, end.selected);
        if (!selected.empty()) {
            EXPECT_EQ(list->CellTextAt(list->currentRow(), 0), selected.front());
        }
    }
    list->SetSortingColumn(-1);

    // A finder that placed the row one before its place: the row that comes there is another, and the letters' row is
    // selected as it comes.
    stale = 1;
    typeWhileTheRowsCome("4999");
    EXPECT_EQ(list->SelectedRowIndex(), 4998);
    rest = true;
    ASSERT_TRUE(theRestHasCome());
    EXPECT_THAT(list->selectedRows(), ElementsAre(4999));
}

// Keys typed in one go while the window takes the rows are one text, also where the window takes them further apart
// than they were typed: those that wait together select no row on the way, and the row that the whole text begins
// once it comes.
TEST_F(LongList, KeysTypedInOneGoWhileTheRowsComeSeekOneText)
{
    for (const bool takenApart : {false, true}) {
        SCOPED_TRACE(takenApart ? "taken apart" : "taken together");
        list->RemoveAllRows();
        next = 0;
        bool rest = false;
        const auto later = pages(5000, 100);
        list->AddRowsInPages([&](bool all) { return all || rest || next == 0 ? later(all) : true; });
        lists::clickCell(list, 1);
        QWidget* keys = QApplication::focusWidget();
        ASSERT_NE(keys, nullptr);
        std::vector<int> selected;
        const auto told = list->SelectionChanged.connect([&] { selected.push_back(list->SelectedRowIndex()); });
        const QString typed = "4999";
        for (int key = 0; key < typed.size(); ++key) {
            auto* event = new QKeyEvent(QEvent::KeyPress, typed[key].unicode(), Qt::NoModifier, typed[key]);
            event->setTimestamp(1'000'000 + 10 * key);
            QCoreApplication::postEvent(keys, event);
            if (takenApart)
                wait(QApplication::keyboardInputInterval() + 100);
        }
        settle();
        if (!takenApart) {
            EXPECT_THAT(selected, testing::IsEmpty());
        }
        EXPECT_TRUE(list->isFilling());
        EXPECT_THAT(list->arrivedSelectedRows(), ElementsAre(1));
        rest = true;
        ASSERT_TRUE(theRestHasCome());
        EXPECT_THAT(list->arrivedSelectedRows(), ElementsAre(4999));
        list->SelectionChanged.disconnect(told);
    }
}

// End while the rows come does not wait for them: the list goes on taking pages and input, and shows the last rows
// that have come. Once the last has come it is the current row, selected alone or with Shift from the row clicked, and
// in view, as End gives on the whole list. What the user does before then wins.
TEST_F(LongList, EndWhileTheRowsComeGoesToTheLastRowOnceItHasCome)
{
    list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    list->SetColumnSortDirectionAt(0, ListSortDirection::Descending);
    list->SetSortingColumn(0);
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers control = Qt::ControlModifier;
    struct Selection {
        int count;
        QString first;
        QString last;
    };
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> meanwhile;
        Selection selected;
        // With the same modifiers, Up from the current row, the last.
        std::optional<Selection> afterUp;
    };
    const Case cases[] = {
        {"End", {}, {}, {1, "4999", "4999"}, Selection{1, "4998", "4998"}},
        {"Ctrl+End", control, {}, {1, "4999", "4999"}, Selection{1, "4998", "4998"}},
        {"Shift+End", shift, {}, {4999, "1", "4999"}, Selection{4998, "1", "4998"}},
        {"Shift+Ctrl+End", shift | control, {}, {4999, "1", "4999"}, Selection{4998, "1", "4998"}},
        {"a click", {}, [&] { lists::clickCell(list, 2); }, {1, "2", "2"}, {}},
        {"a scroll elsewhere", shift, [&] { wheel(list, -3); }, {1, "1", "1"}, {}},
        // At the last rows that have come the wheel cannot move the view, and the view goes on following them.
        {"a wheel turned on at the end",
         shift,
         [&] { wheel(list, 3); },
         {4999, "1", "4999"},
         Selection{4998, "1", "4998"}},
        {"another key", shift, [&] { press(Qt::Key_Down); }, {1, "2", "2"}, {}},
        // Neither changes the selection, and what follows them (an edit, a drag, the menu's command, the key's own
        // action in the window) is for the row that was selected.
        {"a click on the selected row", {}, [&] { lists::clickCell(list, 1); }, {1, "1", "1"}, {}},
        {"a menu on the selected row", shift, [&] { lists::rightClickCell(list, 1); }, {1, "1", "1"}, {}},
        {"a key that the list leaves to the window", shift, [&] { press(Qt::Key_Delete); }, {1, "1", "1"}, {}},
        {"a sort", {}, [&] { list->Sort(); }, {1, "1", "1"}, {}},
        {"a new fill",
         shift,
         [&] {
             list->RemoveAllRows();
             next = 0;
             list->AddRowsInPages(pages(5000, 100));
         },
         {0, {}, {}},
         {}},
    };
    const auto selection = [&] {
        const std::vector<int> rows = list->selectedRows();
        if (rows.empty())
            return Selection{0, {}, {}};
        return Selection{int(rows.size()), list->CellTextAt(rows.front(), 0), list->CellTextAt(rows.back(), 0)};
    };
    for (const auto& [name, modifiers, meanwhile, selected, afterUp] : cases) {
        list->RemoveAllRows();
        next = 0;
        list->AddRowsInPages(pages(5000, 100));
        lists::clickCell(list, 1);
        int heard = 0;
        const auto listening = list->SelectionChanged.connect([&] { ++heard; });
        press(Qt::Key_End, modifiers);
        ASSERT_TRUE(list->isFilling()) << name;
        const int arrived = list->arrivedRowCount();
        EXPECT_LT(arrived, 5000) << name;
        EXPECT_EQ(list->RowFromXY(20, list->cellBounds(arrived - 1, 0).center().y()), arrived - 1) << name;
        EXPECT_EQ(heard, 0) << name;
        // The view follows the rows as they come.
        ASSERT_TRUE(waitUntil([&] { return list->arrivedRowCount() > arrived + 100; })) << name;
        if (list->isFilling()) {
            EXPECT_GE(list->ScrollPosition(), arrived) << name;
        }
        if (meanwhile)
            meanwhile();
        waitUntilEnded([&] { return !list->isFilling(); });
        settle();
        list->SelectionChanged.disconnect(listening);
        const Selection now = selection();
        EXPECT_EQ(now.count, selected.count) << name;
        EXPECT_EQ(now.first, selected.first) << name;
        EXPECT_EQ(now.last, selected.last) << name;
        if (!afterUp)
            continue;
        EXPECT_EQ(list->RowFromXY(20, list->cellBounds(4999, 0).center().y()), 4999) << name;
        press(Qt::Key_Up, modifiers & shift);
        const Selection up = selection();
        EXPECT_EQ(up.count, afterUp->count) << name;
        EXPECT_EQ(up.first, afterUp->first) << name;
        EXPECT_EQ(up.last, afterUp->last) << name;
    }
}

// Rows go and come at the front, in the middle and at the end of a long list, and the others keep their order.
TEST_F(LongList, RowsRemovedOrAddedAnywhereLeaveTheOthersInOrder)
{
    QStringList expected;
    for (int row = 0; row < 50'000; ++row) {
        list->AddRow({QString::number(row), "row"});
        expected << QString::number(row);
    }
    const auto removeAt = [&](qsizetype row) {
        list->RemoveRowAt(int(row));
        expected.removeAt(row);
    };
    const auto addAt = [&](qsizetype row, const QString& text) {
        list->AddRowAt(int(row), text);
        expected.insert(row, text);
    };
    for (int step = 0; step < 300; ++step)
        removeAt(0);
    addAt(0, "first");
    addAt(10, "tenth");
    removeAt(expected.size() / 3);
    addAt(expected.size() / 3, "third");
    removeAt(expected.size() - 1);
    addAt(expected.size(), "last");
    removeAt(expected.size() * 2 / 3);
    for (int step = 0; step < 400; ++step)
        addAt(step % 7, "front " + QString::number(step));
    addAt(expected.size() - 5, "near the end");
    ASSERT_EQ(list->RowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row)
        ASSERT_EQ(list->CellTextAt(row, 0), expected[row]) << row;
}

double residentMegabytes()
{
    std::ifstream status("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    status >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// A long list's rows and texts go back to the system as soon as they are freed, also when a long list came before:
// memory that the allocator kept would wait for a trim of its heap, which holds every allocation of the window's
// thread while it runs.
TEST_F(LongList, GivesItsMemoryBackToTheSystemWhenItGoes)
{
    if (!support::kFreedMemoryGoesBack)
        GTEST_SKIP() << support::kWhyFreedMemoryStays;
    for (int round = 0; round < 3; ++round) {
        const double before = residentMegabytes();
        for (int row = 0; row < 200'000; ++row)
            list->AddRow({"row " + QString::number(row) + " of a list that gives its memory back", "text"});
        const double filled = residentMegabytes();
        ASSERT_GT(filled - before, 10) << round;
        list->RemoveAllRows();
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_LT(residentMegabytes() - before, (filled - before) / 4) << round;
    }
}

// Rows cut from the end of a list, as a fill that reads its rows again cuts those from the first that changed, give
// their texts' memory back at once. The rows that come after them read their own texts, also where a text that a
// column kept once was first stored by a row that went; rows changed before the cut, as a fill writes rows again in
// place before it cuts the rest, keep their texts and attributes, which lay after those of the rows cut.
TEST_F(LongList, RowsCutFromTheEndGiveTheirTextsBack)
{
    constexpr int kRows = 200'000;
    constexpr int kKept = 10'000;
    const auto rowTexts = [](int row, const QString& round) {
        return QStringList{"Town " + QString::number(row / 20),
                           round + " person" + QString::number(row) +
                               "@example.org of a list that gives its memory back"};
    };
    for (const bool changedBeforeTheCut : {false, true}) {
        list->RemoveAllRows();
        QThreadPool::globalInstance()->waitForDone();
        const double before = residentMegabytes();
        for (int row = 0; row < kRows; ++row)
            list->AddRow(rowTexts(row, "first"));
        if (changedBeforeTheCut) {
            list->SetCellTooltipAt(5, 1, "tip");
            list->SetCellTextAt(5, 0, "Town changed");
            list->SetCellTextAt(kKept - 1, 0, "Town " + QString::number(kRows / 20 - 1));
        }
        const double filled = residentMegabytes();
        if (support::kFreedMemoryGoesBack) {
            ASSERT_GT(filled - before, 10);
        }
        list->RemoveArrivedRowsFrom(kKept);
        ASSERT_EQ(list->RowCount(), kKept);
        // The blocks are given back on another thread.
        QThreadPool::globalInstance()->waitForDone();
        // Where that cannot be measured, the texts of the rows that come after the cut still are.
        if (support::kFreedMemoryGoesBack) {
            EXPECT_LT(residentMegabytes() - before, (filled - before) / 2);
        }
        for (int row = kKept; row < kRows; ++row)
            list->AddRow(rowTexts(row, "again"));
        for (int row = 0; row < kRows; ++row) {
            QStringList expected = rowTexts(row, row < kKept ? "first" : "again");
            if (changedBeforeTheCut && row == 5)
                expected[0] = "Town changed";
            if (changedBeforeTheCut && row == kKept - 1)
                expected[0] = "Town " + QString::number(kRows / 20 - 1);
            ASSERT_EQ(list->CellTextAt(row, 0), expected[0]) << row;
            ASSERT_EQ(list->CellTextAt(row, 1), expected[1]) << row;
        }
        EXPECT_EQ(list->CellTooltipAt(5, 1), changedBeforeTheCut ? "tip" : "");
    }
}

// A column's texts are kept once, and a row that repeats one names it in a few bytes. Its table of them grows, and
// forgets those of rows cut from the end, by what it knows of each kept text: after a cut, other texts kept in the
// places of those forgotten, and the table grown past them, are still found when they come again.
TEST(ListTexts, FindsTextsKeptAfterACutOnceItsTableHasGrown)
{
    ListTexts texts;
    std::vector<ListTexts::Place> places;
    const auto add = [&](const QString& text) { places.push_back(texts.add({text}, 0)); };
    // A row of one text takes its count, its length and its bytes; one that names a kept text, its count and the
    // number. These rows all lie in the first block.
    const auto bytesOfRow = [&](size_t row) { return places[row + 1].value - places[row].value; };
    constexpr int kBefore = 100;
    constexpr int kCut = 50;
    for (int row = 0; row < kBefore; ++row)
        add("f" + QString::number(row));
    texts.dropFrom(places[kCut]);
    places.resize(kCut);
    for (int row = kCut; row < 3 * kBefore; ++row)
        add("a" + QString::number(row));
    for (int row = kCut; row < 3 * kBefore; ++row)
        add("a" + QString::number(row));
    add("end");
    const size_t once = size_t(3 * kBefore - kCut);
    for (size_t row = 0; row < once; ++row) {
        const QString text = "a" + QString::number(kCut + int(row));
        ASSERT_EQ(texts.at(places[size_t(kCut) + row], 0), text);
        ASSERT_EQ(texts.at(places[size_t(kCut) + once + row], 0), text);
        ASSERT_LE(bytesOfRow(size_t(kCut) + once + row), 4u) << text.toStdString() << " stored again";
    }
    for (int row = 0; row < kCut; ++row)
        ASSERT_EQ(texts.at(places[size_t(row)], 0), "f" + QString::number(row));
}

// Rows in the list's order repeat their first text row after row, which is found from the row before. A text that
// went with the rows cut from the end, or with a clear, is not found so any more, though the next rows lie where it
// lay: the rows after it read back as given, and a repeat still names a kept text in a few bytes.
TEST(ListTexts, ATextRepeatedRowAfterRowReadsBackThroughCutsAndClears)
{
    ListTexts texts;
    std::vector<ListTexts::Place> places;
    std::vector<QStringList> given;
    const auto add = [&](const QStringList& row) {
        places.push_back(texts.add(row, 0));
        given.push_back(row);
    };
    const auto cutTo = [&](size_t rows) {
        texts.dropFrom(places[rows]);
        places.resize(rows);
        given.resize(rows);
    };
    const auto check = [&] {
        for (size_t row = 0; row < places.size(); ++row)
            ASSERT_EQ(texts.all(places[row]), given[row]) << row;
    };
    for (int row = 0; row < 30; ++row)
        add({"Name" + QString::number(row / 3), "First"});
    cutTo(28); // within the last run of a name
    add({"Name9", "First"});
    add({"Name9", "First"});
    cutTo(27); // every row of the last name
    add({"Nbme9", "Other"});
    add({"Nbme9", "Other"});
    add({"end", ""});
    ASSERT_LE(places[29].value - places[28].value, 6u);
    ASSERT_NO_FATAL_FAILURE(check());
    cutTo(0);
    add({"x", "y"});
    add({"x", "y"});
    ASSERT_NO_FATAL_FAILURE(check());
    texts.clear();
    places.clear();
    given.clear();
    add({"y", "x"});
    add({"z", "w"});
    add({"y", "x"});
    ASSERT_NO_FATAL_FAILURE(check());
}

// Rows whose texts were written apart, into blocks of their own on other threads (TextsBlock), read back as AddRow
// would have kept them: texts that repeat those of earlier rows of their block, as bytes or as texts, texts of bytes
// that are no UTF-8, halves of pairs, numbers and long texts, from several blocks whose rows come in turns, the same
// block's rows over several takes; through a cut from the end, rows added after it and a sort of a column's texts. A
// block that another list took, or written for other texts beyond the columns, is refused, with nothing added.
TEST_F(LongList, RowsOfBlocksWrittenApartReadAsTheTextsGiven)
{
    using namespace std::string_view_literals;
    const QString halves = u"한"_s + QChar(0xDE00) + "x";
    const std::string_view bytes[] = {"Zoë"sv, "a\xC3"sv, "12"sv, "007"sv, ""sv};
    // Row `row` of block `block`: a text that repeats within the block, one given as bytes, a unique one, and the
    // one reached at once beyond the two columns, where the list keeps an id.
    const auto given = [&](int block, int row) {
        const auto& byte = bytes[size_t(row) % std::size(bytes)];
        return QStringList{row % 3 == 0 ? halves : "Town " + QString::number(row % 7),
                           QString::fromUtf8(byte.data(), qsizetype(byte.size())),
                           row % 50 == 0 ? QString(300, u'z') + QString::number(row) : "row " + QString::number(row),
                           QString::number(1000 * block + row)};
    };
    constexpr int kRows = 600;
    const auto written = [&](int block, int reachedAtOnce) {
        auto texts = std::make_unique<TextsBlock>(reachedAtOnce);
        std::thread([&] {
            for (int row = 0; row < kRows; ++row) {
                RowTexts cells(given(block, row));
                cells.setUtf8(1, bytes[size_t(row) % std::size(bytes)]);
                texts->add(cells);
            }
            texts->finish();
        }).join();
        return texts;
    };
    const int reached = list->textsReachedAtOnce();
    ASSERT_EQ(reached, 2);
    auto first = written(1, reached);
    auto second = written(2, reached);
    auto third = written(3, reached);
    std::vector<QStringList> expected;
    std::vector<TextsBlockRow> rows;
    // Rows of the first two blocks in turns, then the rest of the first beside the third.
    for (quint32 row = 0; row < kRows / 2; ++row) {
        rows.push_back({row % 2, row / 2});
        expected.push_back(given(int(row % 2) + 1, int(row / 2)));
    }
    std::vector<TextsBlock*> blocks{first.get(), second.get()};
    list->AddRow({"own", "row"});
    expected.insert(expected.begin(), {"own", "row"});
    ASSERT_TRUE(list->AddRows(blocks, rows));
    rows.clear();
    for (quint32 row = kRows / 4; row < kRows; ++row) {
        rows.push_back({0, row});
        expected.push_back(given(1, int(row)));
        rows.push_back({1, row});
        expected.push_back(given(3, int(row)));
    }
    blocks = {first.get(), third.get()};
    ASSERT_TRUE(list->AddRows(blocks, rows));
    const auto check = [&] {
        ASSERT_EQ(list->RowCount(), std::ssize(expected));
        for (int row = 0; row < list->RowCount(); ++row) {
            for (int column = 0; column < std::ssize(expected[size_t(row)]); ++column)
                ASSERT_EQ(list->CellTextAt(row, column), expected[size_t(row)][column]) << row << " " << column;
            if (expected[size_t(row)].size() > 3) {
                ASSERT_EQ(list->CellWholeNumberAt(row, 3), expected[size_t(row)][3].toULongLong()) << row;
            }
        }
    };
    ASSERT_NO_FATAL_FAILURE(check());

    // Another list, or this one once it has let go of the rows, does not take those blocks again.
    const auto other = window->add<TaggedByText>({"other", {10, 220, 400, 60}});
    other->SetColumnCount(2);
    EXPECT_FALSE(other->AddRows(blocks, rows));
    EXPECT_EQ(other->arrivedRowCount(), 0);
    auto ofOthers = written(4, reached + 1);
    blocks = {ofOthers.get()};
    rows = {{0, 0}};
    EXPECT_FALSE(list->AddRows(blocks, rows));
    ASSERT_NO_FATAL_FAILURE(check());

    list->RemoveArrivedRowsFrom(400);
    expected.resize(400);
    for (int row = 0; row < 30; ++row) {
        list->AddRow(given(5, row));
        expected.push_back(given(5, row));
    }
    ASSERT_NO_FATAL_FAILURE(check());
    const ColumnTexts column = list->columnTexts(0);
    for (int row = 0; row < list->RowCount(); ++row)
        ASSERT_EQ(column.at(row), expected[size_t(row)][0]) << row;
    list->SortRowsBy([&](int a, int b) { return QString::compare(column.at(a), column.at(b)); });
    std::ranges::stable_sort(expected, [](const QStringList& a, const QStringList& b) { return a[0] < b[0]; });
    ASSERT_NO_FATAL_FAILURE(check());

    list->RemoveAllRows();
    blocks = {first.get()};
    rows = {{0, 0}};
    EXPECT_FALSE(list->AddRows(blocks, rows));
    EXPECT_EQ(list->arrivedRowCount(), 0);
}

// Texts added after a clear, as a list's at each search, lie where the last ones lay, and each reads back as given:
// also those that were kept among the last ones, and in a column that had stopped keeping its texts, which keeps them
// again, whose repeats take a few bytes.
TEST(ListTexts, TextsAddedAfterAClearReadAsGiven)
{
    ListTexts texts;
    const auto fill = [&](int rows, const std::function<QStringList(int)>& textsOf) {
        std::vector<ListTexts::Place> places;
        for (int row = 0; row < rows; ++row)
            places.push_back(texts.add(textsOf(row), 1));
        places.push_back(texts.add(QStringList{"end"}, 0));
        for (int row = 0; row < rows; ++row) {
            ASSERT_EQ(texts.all(places[size_t(row)]), textsOf(row)) << row;
            ASSERT_EQ(texts.at(places[size_t(row)], 1), textsOf(row)[1]) << row;
        }
        // The last rows name a kept text in their first column, by its number.
        ASSERT_LE(places[size_t(rows)].value - places[size_t(rows) - 1].value, 12u);
    };
    const auto unique = [](int row) {
        return QStringList{"once " + QString::number(row), "Name " + QString::number(row % 7)};
    };
    const auto repeating = [](int row) {
        return QStringList{"Name " + QString::number(row % 5), "x" + QString::number(row % 3), QString::number(row)};
    };
    ASSERT_NO_FATAL_FAILURE(fill(300, repeating));
    texts.clear();
    ASSERT_NO_FATAL_FAILURE(fill(300, [](int row) { return QStringList{"Name " + QString::number(row % 9), "y"}; }));
    texts.clear();
    // The first column stops keeping its texts, and keeps them again after the clear.
    for (int row = 0; row < 10'000; ++row)
        texts.add(unique(row), 0);
    texts.clear();
    ASSERT_NO_FATAL_FAILURE(fill(2000, repeating));
}

// The rows of a page that land below those in view change the scroll bar alone: repainting the rows in view for each
// page cost the window about as much as adding the rows. Rows that land in view are painted.
TEST_F(LongList, RepaintsForThePagesThatLandInViewAlone)
{
    auto* view = qobject_cast<QAbstractScrollArea*>(list->widget());
    ASSERT_TRUE(view);
    const QScrollBar& bar = *view->verticalScrollBar();
    struct Case {
        int rows, pageRows;
        bool painted;
    };
    for (const auto [rows, pageRows, painted] : {Case{5000, 100, false}, Case{6, 1, true}}) {
        SCOPED_TRACE(rows);
        list->RemoveAllRows();
        next = 0;
        bool more = false;
        const auto later = pages(rows, pageRows);
        // The first page comes at once, the others once the list has been painted with it.
        list->AddRowsInPages([&](bool all) { return next == 0 || more || all ? later(all) : true; });
        settle();
        const Paints paints(*view->viewport());
        more = true;
        waitUntilEnded([&] { return !list->isFilling(); });
        settle();
        EXPECT_EQ(paints.count > 0, painted);
        EXPECT_EQ(bar.maximum() + bar.pageStep(), std::max(rows, bar.pageStep()));
    }
}

// A list emptied and filled again with rows that show as those in view showed paints none of them again, as a search
// made again: each change paints the rows in view that differ, and the screen then shows what a paint of the whole
// list shows.
TEST_F(LongList, RowsInViewGivenAgainAsTheyWerePaintOnlyWhatDiffers)
{
    auto* view = qobject_cast<QAbstractScrollArea*>(list->widget());
    ASSERT_TRUE(view);
    QWidget& rows = *view->viewport();
    // What the window holds of the rows, as last painted, and what a paint of them all gives now.
    const auto onScreen = [&] {
        settle();
        const QPoint at = rows.mapTo(window->shell(), QPoint());
        return QGuiApplication::primaryScreen()
            ->grabWindow(window->shell()->winId(), at.x(), at.y(), rows.width(), rows.height())
            .toImage();
    };
    const auto paintedAnew = [&] { return rows.grab().toImage(); };
    // The toolkit's grab of a window's screen at a scale other than 1 gives only a part of it (a quarter at 2, its
    // size taken in points as if they were pixels): there the paints are counted, and the screen is compared at 1.
    const bool screenReadable = rows.devicePixelRatioF() == 1.0;
    const auto showsAsPaintedAnew = [&] { return !screenReadable || onScreen() == paintedAnew(); };
    const QString longText = QString(600, u'w');
    const auto fill = [&](int count, const std::function<QStringList(int)>& change = {}) {
        list->RemoveAllRows();
        for (int row = 0; row < count; ++row) {
            QStringList texts{QString::number(row), row == 1 ? longText : "row"};
            list->AddRow(change ? change(row) : texts);
        }
        list->SetSelectedRowIndex(0);
    };
    fill(40);
    settle();
    ASSERT_TRUE(showsAsPaintedAnew());
    {
        const Paints paints(rows);
        fill(40);
        // Beyond what a cell shows of its text.
        fill(40, [&](int row) { return QStringList{QString::number(row), row == 1 ? longText + "x" : "row"}; });
        settle();
        EXPECT_EQ(paints.count, 0);
    }
    struct Case {
        const char* change;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a text",
         [&] { fill(40, [](int row) {
                   return QStringList{QString::number(row), row == 3 ? "other" : "row"};
               }); }},
        {"the first text",
         [&] { fill(40, [](int row) {
                   return QStringList{QString::number(row + (row == 0)), "row"};
               }); }},
        {"fewer rows", [&] { fill(4); }},
        {"more rows", [&] { fill(40); }},
        {"the selection", [&] { list->SetSelectedRowIndex(2); }},
        {"the selection again", [&] { fill(40); }},
        {"a check box",
         [&] {
             fill(40);
             list->SetCellTypeAt(5, 0, DesktopListBox::CellTypes::CheckBox);
         }},
        {"its state", [&] { list->SetCellCheckBoxStateAt(5, 0, DesktopListBox::CheckStates::Checked); }},
        {"a border", [&] { list->SetCellBorderColorAt(6, 1, QColor(200, 0, 0)); }},
        {"a row without them", [&] { fill(40); }},
        {"a heading", [&] { list->SetHeaderAt(0, "Number"); }},
        {"the column widths", [&] { list->SetColumnWidths("40,*"); }},
        {"the scroll position", [&] { list->SetScrollPosition(3); }},
        {"rows after scrolling",
         [&] { fill(40, [](int row) {
                   return QStringList{QString::number(row), row == 4 ? "four" : "row"};
               }); }},
        {"an expandable row",
         [&] {
             list->RemoveAllRows();
             list->AddRow({"parent", "row"});
             list->AddExpandableRow("child");
         }},
        {"the keys", [&] { list->SetFocus(); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.change);
        each.make();
        EXPECT_TRUE(showsAsPaintedAnew());
    }
}

// A list emptied and filled again with as many rows before it is painted shows the same scroll bar, and paints it no
// more: the first page's rows, laid out at the page or at the selection of the first row, had set the bar's range to
// that page and the rest set it back. A row selected below the view still scrolls it.
TEST_F(LongList, AFillOfAsManyRowsBeforeAPaintLeavesItsScrollBarUnpainted)
{
    auto* view = qobject_cast<QAbstractScrollArea*>(list->widget());
    ASSERT_TRUE(view);
    const QScrollBar& bar = *view->verticalScrollBar();
    const auto fill = [&](int firstPage, int selected) {
        list->RemoveAllRows();
        next = 0;
        for (; next < firstPage; ++next)
            list->AddRow({QString::number(next), "row"});
        list->SetSelectedRowIndex(selected);
        list->AddRowsInPages(pages(250, 1000));
        settle();
    };
    fill(250, 0);
    const QImage before = screenshot(list);
    for (const int firstPage : {200, 20}) {
        SCOPED_TRACE(firstPage);
        const Paints paints(*view->verticalScrollBar());
        fill(firstPage, 0);
        EXPECT_EQ(paints.count, 0);
        EXPECT_EQ(screenshot(list), before);
    }
    fill(250, 240);
    EXPECT_EQ(bar.value(), 240 - bar.pageStep() + 1);
    EXPECT_EQ(bar.maximum() + bar.pageStep(), 250);
    EXPECT_NE(screenshot(list), before);
}

// A list emptied for a fill keeps its scroll bar, and the width of its rows, until the fill's first rows come, and then
// paints the bar once: hidden while it waited and shown again, the bar was painted twice after the rows. A fill that
// ends without a row hides the bar.
TEST_F(LongList, AListEmptiedForAFillKeepsItsScrollBarUntilTheRowsCome)
{
    auto* view = qobject_cast<QAbstractScrollArea*>(list->widget());
    ASSERT_TRUE(view);
    const QScrollBar& bar = *view->verticalScrollBar();
    list->AddRowsInPages(pages(250, 1000));
    ASSERT_TRUE(theRestHasCome());
    const QImage before = screenshot(list);
    const int width = view->viewport()->width();
    // The paints of the bar as the rows come, once the list has been painted waiting for them.
    const auto refill = [&](int rows) {
        list->RemoveAllRows();
        next = 0;
        bool more = false;
        const auto later = pages(rows, 1000);
        list->AddRowsInPages([&](bool all) { return more || all ? later(all) : true; });
        settle();
        EXPECT_TRUE(bar.isVisible());
        EXPECT_EQ(view->viewport()->width(), width);
        const Paints paints(*view->verticalScrollBar());
        more = true;
        EXPECT_TRUE(theRestHasCome());
        return paints.count;
    };
    EXPECT_EQ(refill(250), 1);
    EXPECT_EQ(screenshot(list), before);
    refill(0);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_GT(view->viewport()->width(), width);
}

// A change of the scroll bar, as at each page of a long fill, paints the bar alone: where the window behind it painted
// the bar's strip as well, each of its widgets down to the list did, which took longer than the page's rows. The bar
// looks as it did.
TEST_F(LongList, AChangeOfItsScrollBarPaintsTheBarAlone)
{
    auto* view = qobject_cast<QAbstractScrollArea*>(list->widget());
    ASSERT_TRUE(view);
    QScrollBar& bar = *view->verticalScrollBar();
    list->AddRowsInPages(pages(250, 1000));
    ASSERT_TRUE(theRestHasCome());
    settle();
    const Paints barPaints(bar);
    const Paints listPaints(*view);
    const Paints windowPaints(*view->parentWidget());
    list->AddRow({"250", "row"});
    settle();
    EXPECT_EQ(bar.maximum() + bar.pageStep(), 251);
    EXPECT_GT(barPaints.count, 0);
    EXPECT_EQ(listPaints.count, 0);
    EXPECT_EQ(windowPaints.count, 0);
    // As painted over the window behind it.
    const QImage filled = screenshot(list);
    bar.setAutoFillBackground(false);
    bar.update();
    settle();
    EXPECT_EQ(screenshot(list), filled);
}

// A change to the rows in view still repaints when it comes right after rows that landed below them, before the
// list has laid itself out again: here a handler of the last page that changes a row, removes one or adds one in view.
TEST_F(LongList, RepaintsAChangeInViewThatFollowsRowsOutOfSight)
{
    auto* view = qobject_cast<QAbstractScrollArea*>(list->widget());
    ASSERT_TRUE(view);
    const std::function<void()> changes[] = {
        [&] { list->SetCellTextAt(0, 1, "changed"); },
        [&] { list->RemoveRowAt(0); },
        [&] { list->AddRowAt(1, "new"); },
    };
    for (size_t change = 0; change < std::size(changes); ++change) {
        SCOPED_TRACE(change);
        list->RemoveAllRows();
        next = 0;
        bool more = false;
        const auto later = pages(500, 100);
        list->AddRowsInPages([&](bool all) { return next == 0 || more || all ? later(all) : true; });
        settle();
        const auto handler = list->AllRowsAdded.connect([&] { changes[change](); });
        const Paints paints(*view->viewport());
        more = true;
        waitUntilEnded([&] { return !list->isFilling(); });
        settle();
        list->AllRowsAdded.disconnect(handler);
        EXPECT_GT(paints.count, 0);
    }
}

// Rows that each have a tag and a cell of their own, as those of the link window's lists: their attributes lie in a
// few large pieces, not one or two small ones a row, whose freeing, half a million of them, held the window at the
// paint after the list went.
TEST_F(LongList, RowsWithATagAndACellOfTheirOwnAreNotEachAPieceOfMemory)
{
    constexpr int kRows = 50'000;
    const QString tag = "address";
    for (int round = 0; round < 2; ++round) {
        newsCounted = 0;
        countingNews = true;
        for (int row = 0; row < kRows; ++row) {
            list->AddRow({QString::number(row), QString()});
            const int added = list->LastAddedRowIndex();
            list->SetRowTagAt(added, tag);
            list->SetCellTypeAt(added, 1, ListCellType::CheckBox);
            list->SetCellCheckBoxValueAt(added, 1, row % 3 == 0);
        }
        countingNews = false;
        EXPECT_LT(newsCounted, kRows / 10) << round;
        list->SetRowTagAt(kRows / 2, 7);
        list->SetCellTextAt(kRows / 3, 0, "changed");
        for (const int row : {0, 1, kRows / 3, kRows / 2, kRows - 1}) {
            EXPECT_EQ(list->RowTagAt(row), row == kRows / 2 ? QVariant(7) : QVariant(tag)) << row;
            EXPECT_EQ(list->CellTypeAt(row, 1), ListCellType::CheckBox) << row;
            EXPECT_EQ(list->CellCheckBoxValueAt(row, 1), row % 3 == 0) << row;
            EXPECT_EQ(list->CellTextAt(row, 0), row == kRows / 3 ? "changed" : QString::number(row)) << row;
        }
        list->RemoveRowAt(1);
        EXPECT_EQ(list->RowTagAt(1), QVariant(tag));
        EXPECT_EQ(list->CellTextAt(1, 0), "2");
        list->RemoveAllRows();
    }
}

// Such rows whose tags are plain values go with the rest of a long list on another thread: freeing their tags and
// cells on the window's thread held it when the link window of half a million registrations closed. A tag of any
// other kind is let go of here, since what it holds may belong to this thread.
TEST_F(LongList, ALongListsTagsAndCellsAreFreedAsideWhereTheyArePlainValues)
{
    struct Held {
        std::thread::id* freedOn;
        ~Held() { *freedOn = std::this_thread::get_id(); }
    };
    constexpr int kRows = 50'000;
    for (const bool plain : {true, false}) {
        SCOPED_TRACE(plain);
        std::thread::id freedOn;
        for (int row = 0; row < kRows; ++row) {
            list->AddRow({QString::number(row), QString()});
            list->SetRowTagAt(row, "address");
            list->SetCellCheckBoxValueAt(row, 1, row % 3 == 0);
        }
        if (!plain)
            list->SetRowTagAt(kRows / 2, QVariant::fromValue(std::make_shared<Held>(&freedOn)));
        deletesCounted = 0;
        countingDeletesOn = std::this_thread::get_id();
        list->RemoveAllRows();
        countingDeletesOn = std::thread::id();
        QThreadPool::globalInstance()->waitForDone();
        if (plain)
            EXPECT_LT(deletesCounted, 20);
        else
            EXPECT_EQ(freedOn, std::this_thread::get_id());
    }
}

// Work behind the window waits while any list of the program fills, and a whole rest after a fill that began and ended
// between two of its looks. A fill is under way until its last page has come, its rows are removed or its list is
// closed: a closed window's list, whose pages nothing takes any more, would hold that work for good.
TEST_F(LongList, TellsWhetherAnyListFillsAndHowManyFillsHaveBegun)
{
    const std::pair<const char*, std::function<void()>> ends[] = {
        {"the last page", [&] { ASSERT_TRUE(theRestHasCome()); }},
        {"the rows removed", [&] { list->RemoveAllRows(); }},
        {"the list closed", [&] { list->Close(); }},
    };
    for (const auto& [end, makeIt] : ends) {
        SCOPED_TRACE(end);
        const DesktopListBox::Fills before = DesktopListBox::fills();
        EXPECT_FALSE(before.underway);
        next = 0;
        list->AddRowsInPages(pages(5000, 100));
        EXPECT_TRUE(DesktopListBox::fills().underway);
        EXPECT_EQ(DesktopListBox::fills().begun, before.begun + 1);
        makeIt();
        EXPECT_FALSE(DesktopListBox::fills().underway);
        EXPECT_EQ(DesktopListBox::fills().begun, before.begun + 1);
    }
}

TEST_F(LongList, RemovingTheRowsEndsThePages)
{
    list->AddRowsInPages(pages(5000, 100));
    list->RemoveAllRows();
    const int asked = pagesAsked;
    wait(30);
    EXPECT_EQ(pagesAsked, asked);
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(completions, 0);

    // A page whose handler starts a new list leaves that list alone.
    list->AddRowsInPages([&](bool) {
        list->RemoveAllRows();
        next = 0;
        list->AddRowsInPages(pages(300, 100));
        return true;
    });
    EXPECT_EQ(list->RowCount(), 300);
    EXPECT_EQ(completions, 1);
}

} // namespace

// A list that is filled, changed anywhere, cut from its end again and again, and cleared, in an order that a fixed
// seed draws, shows after each step the texts, tooltips and tags that it was given: the texts that the cut rows alone
// named are freed, those that rows which stay still name are kept, also where a row changed before the cut stored its
// texts after those of the rows cut, or a column's repeated text was first stored by a row that went.
TEST_F(LongList, KeepsWhatItWasGivenThroughCutsFromItsEnd)
{
    std::mt19937 random(1);
    const auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    list->SetColumnCount(4);
    struct Row {
        QStringList texts;
        QString tip;
        QVariant tag;
    };
    std::vector<Row> model;
    int unique = 0;
    const auto makeTexts = [&] {
        return QStringList{"Town " + QString::number(pick(300)), "unique é€ " + QString::number(unique++),
                           QString("long repeated text number %1 ").repeated(3).arg(pick(40)),
                           QString::number(pick(100000))};
    };
    const auto check = [&](int row) {
        for (int column = 0; column < 4; ++column)
            ASSERT_EQ(list->CellTextAt(row, column), model[size_t(row)].texts.value(column)) << row << " " << column;
        ASSERT_EQ(list->CellTooltipAt(row, 1), model[size_t(row)].tip) << row;
        ASSERT_EQ(list->CellTagAt(row, 0), model[size_t(row)].tag) << row;
    };
    for (int step = 0; step < 1500; ++step) {
        const int op = pick(100);
        const int count = int(model.size());
        if (op < 40 || count < 10) {
            const int n = 1 + pick(3000);
            for (int i = 0; i < n; ++i) {
                model.push_back({makeTexts(), {}, {}});
                list->AddRow(model.back().texts);
            }
        } else if (op < 43) {
            const int at = pick(count + 1);
            const QString text = "Town " + QString::number(pick(300));
            model.insert(model.begin() + at, Row{{text, "", "", ""}, {}, {}});
            list->AddRowAt(at, text);
        } else if (op < 46) {
            const int at = pick(count);
            model.erase(model.begin() + at);
            list->RemoveRowAt(at);
        } else if (op < 70) {
            const int n = 1 + pick(50);
            for (int i = 0; i < n; ++i) {
                const int at = pick(count);
                const int column = pick(4);
                QStringList texts = makeTexts();
                model[size_t(at)].texts[column] = texts[column];
                list->SetCellTextAt(at, column, texts[column]);
            }
        } else if (op < 78) {
            const int at = pick(count);
            model[size_t(at)].tip = "tip " + QString::number(step);
            list->SetCellTooltipAt(at, 1, model[size_t(at)].tip);
        } else if (op < 82) {
            const int at = pick(count);
            model[size_t(at)].tag = step;
            list->SetCellTagAt(at, 0, step);
        } else if (op < 84) {
            list->RemoveAllRows();
            model.clear();
        } else {
            const int from = op < 92 ? pick(count) : count - 1 - pick(std::min(count, 20));
            model.resize(size_t(std::max(from, 0)));
            list->RemoveArrivedRowsFrom(std::max(from, 0));
        }
        ASSERT_EQ(list->RowCount(), int(model.size())) << step;
        for (int i = 0; i < 20 && !model.empty(); ++i)
            check(pick(int(model.size())));
        ASSERT_FALSE(HasFatalFailure()) << step;
    }
    for (int row = 0; row < int(model.size()) && !HasFatalFailure(); ++row)
        check(row);
}

// Rows with texts beyond their columns, as a module's list keeps its record's id and link text there, while the
// columns are added and taken away, rows are changed in place, inserted, removed and cut from the end: every reader
// finds each row's own texts, by cell, by column, and those of the selected rows.
TEST_F(LongList, ReadsEachRowsOwnTextsWhereverTheColumnsEnd)
{
    std::mt19937 random(7);
    const auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    const QString longText = QString(u'ä').repeated(20'000);
    const auto someText = [&](int step) -> QString {
        switch (pick(9)) {
        case 0: return {};
        case 1: return QString::number(pick(1'000'000));
        case 2: return "-" + QString::number(1 + pick(1000));
        case 3: return "x" + QString::number(pick(50));
        case 4: return longText + QString::number(step);
        case 5: return "Town " + QString::number(pick(20));
        case 6: return "000" + QString::number(pick(9));
        default: return "name é€ " + QString::number(step);
        }
    };
    const auto wholeNumber = [](const QString& text) -> std::optional<quint64> {
        static const QRegularExpression digits("^(0|[1-9][0-9]{0,17})$");
        return digits.match(text).hasMatch() ? std::optional(text.toULongLong()) : std::nullopt;
    };
    std::vector<QStringList> model;
    int columns = 2;
    const auto rowTexts = [&](int step) {
        // Mostly the columns and the id and link text beyond them; sometimes fewer, or one text alone.
        const int shape = pick(10);
        const int count = shape == 0 ? 1 : shape == 1 ? pick(columns + 1) : columns + 2;
        QStringList texts;
        for (int index = 0; index < count; ++index)
            texts << (index == columns && shape > 1 ? QString::number(step * 7 + 1) : someText(step));
        return texts;
    };
    const auto check = [&](int step) {
        ASSERT_EQ(list->RowCount(), int(model.size())) << step;
        for (int row = 0; row < int(model.size()); ++row) {
            const QStringList& texts = model[size_t(row)];
            for (int column = 0; column < std::max(columns, int(texts.size())); ++column) {
                ASSERT_EQ(list->CellTextAt(row, column), texts.value(column)) << step << " " << row << " " << column;
                ASSERT_EQ(list->CellWholeNumberAt(row, column), wholeNumber(texts.value(column)))
                    << step << " " << row << " " << column;
            }
        }
        for (int column = 0; column < columns; ++column) {
            const ColumnTexts cells = list->columnTexts(column);
            for (int row = 0; row < int(model.size()); ++row)
                ASSERT_EQ(cells.at(row), model[size_t(row)].value(column)) << step << " " << row << " " << column;
        }
        std::vector<int> selected;
        for (int row = 0; row < int(model.size()); ++row)
            if (pick(3) == 0)
                selected.push_back(row);
        list->selectRows(selected);
        const auto ofRow = [](int row) { return qint64(-row - 1); };
        const auto ofOtherRow = [](int row) { return "other " + QString::number(row); };
        for (const int column : {columns, columns + 1, 0}) {
            std::vector<qint64> numbers;
            QStringList texts;
            for (const int row : selected) {
                const QString text = model[size_t(row)].value(column);
                numbers.push_back(qint64(wholeNumber(text).value_or(0)));
                texts << (text.isEmpty() ? ofOtherRow(row) : text);
            }
            ASSERT_EQ(list->arrivedSelectedWholeNumbers(column, ofRow), numbers) << step << " " << column;
            TextsIntoList read;
            list->selectedTextsAt(column, ofOtherRow, read);
            ASSERT_EQ(read.texts, texts) << step << " " << column;
            QStringList every;
            for (int row = 0; row < int(model.size()); ++row) {
                const QString text = model[size_t(row)].value(column);
                every << (text.isEmpty() ? ofOtherRow(row) : text);
            }
            TextsIntoList readEvery;
            list->textsAt(column, ofOtherRow, readEvery);
            ASSERT_EQ(readEvery.texts, every) << step << " " << column;
        }
    };
    for (int step = 0; step < 300; ++step) {
        const int op = pick(100);
        const int count = int(model.size());
        if (op < 30 || count < 5) {
            for (int n = 1 + pick(200); n > 0; --n) {
                model.push_back(rowTexts(step));
                list->AddRow(model.back());
            }
        } else if (op < 40) {
            // Fewer columns cut every row to them; more keep the rows' texts.
            const int now = 1 + pick(5);
            if (now < columns)
                for (QStringList& texts : model)
                    if (texts.size() > now)
                        texts.resize(now);
            columns = now;
            list->SetColumnCount(columns);
        } else if (op < 60) {
            for (int n = 1 + pick(20); n > 0; --n) {
                const int row = pick(count);
                QStringList& texts = model[size_t(row)];
                const int column = pick(std::max(columns, int(texts.size())));
                const QString text = someText(step);
                if (column >= texts.size())
                    texts.resize(columns);
                texts[column] = text;
                list->SetCellTextAt(row, column, text);
            }
        } else if (op < 65) {
            const int row = pick(count);
            list->SetCellTooltipAt(row, 0, "tip");
            list->SetRowImageAt(row, Ref<Picture>());
        } else if (op < 75) {
            const int row = pick(count + 1);
            const QString text = someText(step);
            model.insert(model.begin() + row, QStringList{text});
            list->AddRowAt(row, text);
        } else if (op < 85) {
            const int row = pick(count);
            model.erase(model.begin() + row);
            list->RemoveRowAt(row);
        } else {
            const int from = count - 1 - pick(std::min(count, 100));
            model.resize(size_t(from));
            list->RemoveArrivedRowsFrom(from);
        }
        if (step % 10 == 0) {
            ASSERT_NO_FATAL_FAILURE(check(step));
        }
    }
    ASSERT_NO_FATAL_FAILURE(check(-1));
}
