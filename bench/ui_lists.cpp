#include "bench/support/figures.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/date_control.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/lists/list_box.h"
#include "support/driver.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <malloc.h>

namespace {

constexpr int kRows = 100'000;
constexpr int kColumns = 8;
constexpr QSize kSize(900, 600);

struct RecordTag {
    qint64 id;
};

// Of one length in every row, so that a long list paints as much text for a row as a short one.
QStringList cellsOf(int row)
{
    QStringList cells;
    cells.reserve(kColumns);
    for (int column = 0; column < kColumns; ++column)
        cells << u"Cell text "_qs + QString::number(row * kColumns + column).rightJustified(7, u'0');
    return cells;
}

// The resident size would hide a leak in memory that an earlier benchmark has freed.
double allocatedMegabytes()
{
    const auto heap = mallinfo2();
    return double(heap.uordblks + heap.hblkhd) / (1024 * 1024);
}

struct BareModel : QAbstractTableModel {
    int rowCount(const QModelIndex&) const override { return int(rows.size()); }
    int columnCount(const QModelIndex&) const override { return kColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? rows[index.row()][index.column()] : QVariant();
    }
    std::vector<QStringList> rows;
};

class Lists : public WindowTest {
protected:
    Lists() { window->Show(); }

    Ref<DesktopListBox> filledList(int rows)
    {
        const auto list = window->add<DesktopListBox>({"list", {{}, kSize}});
        list->SetColumnCount(kColumns);
        list->SetHasHeader(true);
        for (int row = 0; row < rows; ++row) {
            list->AddRow(cellsOf(row));
            list->SetRowTagAt(row, makeRef<RecordTag>(RecordTag{row}));
        }
        list->widget()->grab();
        return list;
    }

    Ref<DesktopWindow> window = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = kSize});
};

TEST_F(Lists, Filling)
{
    filledList(10)->Close();
    const double before = bench::residentMegabytes();
    {
        const auto list = filledList(kRows);
        bench::report("list_fill_megabytes", bench::residentMegabytes() - before, 120);
        list->Close();
    }
    settle();

    const double bare = bench::seconds([] {
        BareModel model;
        for (int row = 0; row < kRows; ++row)
            model.rows.push_back(cellsOf(row));
        QTableView view;
        view.setModel(&model);
        view.resize(kSize);
        view.grab();
    });
    const double ours = bench::seconds([&] {
        filledList(kRows)->Close();
        settle();
    });
    bench::report("list_fill_vs_bare_table", ours / bare, 2);
}

TEST_F(Lists, ScrollingAndSelecting)
{
    // Both lists stand in the window, and only the one measured is shown.
    const auto many = filledList(kRows);
    const auto few = filledList(1000);
    const ScopeExit close([&] {
        many->Close();
        few->Close();
    });
    const auto secondsOf = [](const Ref<DesktopListBox>& shown, const Ref<DesktopListBox>& hidden) {
        hidden->SetVisible(false);
        shown->SetVisible(true);
        const int rows = shown->RowCount();
        return bench::seconds(
            [&] {
                for (int step = 0; step < 100; ++step) {
                    shown->SetSelectedRowIndex(int(step * 7919LL % 1000 * rows / 1000));
                    shown->Refresh(true);
                }
            },
            1);
    };
    // The two take turns, the fastest of each, so that a spell of load falls on both alike.
    double manySeconds = 1e9, fewSeconds = 1e9;
    for (int round = 0; round < 5; ++round) {
        manySeconds = std::min(manySeconds, secondsOf(many, few));
        fewSeconds = std::min(fewSeconds, secondsOf(few, many));
    }
    std::printf("seconds: %.3f against %.3f\n", manySeconds, fewSeconds);
    bench::report("list_scroll_100000_vs_1000_rows", manySeconds / fewSeconds, 1.25);
}

TEST_F(Lists, MakingAndClosingControls)
{
    const auto makeAndClose = [&] {
        for (int index = 0; index < 100; ++index) {
            const ControlDesign design{"control", {index * 5, index * 5, 120, 22}, Lock::LT, "Text"};
            window->add<DesktopTextField>(design);
            window->add<DesktopLabel>(design);
            window->add<DesktopButton>(design);
            window->add<DesktopDateControl>(design);
            window->add<DesktopListBox>(design);
        }
        settle();
        for (const auto& control : window->Controls())
            control->Close();
        settle();
    };
    // The first rounds fill Qt's caches.
    for (int round = 0; round < 5; ++round)
        makeAndClose();
    const double before = allocatedMegabytes();
    for (int round = 0; round < 100; ++round)
        makeAndClose();
    bench::report("controls_growth_megabytes", allocatedMegabytes() - before, 2);
}

} // namespace
