// A list box as the assistive tools read it: a table of its header and cells, or a list of items where it has one
// column and no header. Only the columns that are shown count, so that a row reads as what the user sees of it. A
// list out of sight, as in a view not shown, has no cells: a screen reader that looks for the focus walks every node
// of the window, and a hidden list of some thousand rows held it for seconds. As the list shows, the tools learn it
// from the list's state, and ask for its cells anew. A list in sight offers as children only the cells of the rows in
// view and of the row with the focus, where the toolkit's own tables offer every cell; the table counts every row.
#pragma once

#include "platform/ui/accessibility/control_accessible.h"

#include <map>
#include <vector>

class DesktopListBox;

class ListAccessible : public ControlAccessible, public QAccessibleTableInterface {
public:
    explicit ListAccessible(QWidget* view) : ControlAccessible(view, QAccessible::Table) {}
    ~ListAccessible() override;
    ListAccessible(const ListAccessible&) = delete;
    ListAccessible& operator=(const ListAccessible&) = delete;

    // Null once the control is gone.
    DesktopListBox* box() const;
    // The list's columns that are shown, in order.
    std::vector<int> shownColumns() const;
    bool hasHeader() const;
    // The header cell of a shown column: where no heading row shows, one that is no child of the table and tells the
    // column's heading to the cells that ask for it; none for a column without a heading.
    QAccessibleInterface* heading(int shownColumn) const;
    // The shown column whose cell has the focus while its row has it: the one that Left and Right have moved to, else
    // the first that tells something, by its text or its check box, so that an empty column before the names, as of a
    // marker, is not what the tools read out; the first where none does.
    int focusedColumn(int row) const;
    // Moves the focus along the row by so many cells, where the row has a cell there.
    bool moveFocusedColumn(int row, int step);
    // The child at a row (-1 for the header) and a shown column.
    int childIndex(int row, int shownColumn) const;

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override;
    int rowCount() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetParts(); }

    // The cells, the header's first, then row by row; none while the list is out of sight.
    int partCount() const override;
    // The children are the header's cells, then the cells of the rows in view and of the row with the focus, wherever
    // it is: a screen reader that looks for the focus walks every child of the window, and the 12,000 cells of a list
    // of 2,000 addresses held it for seconds at each key. The table still counts every row, and gives the cell of any
    // row, selected or not, as it is asked for.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    int childOfPart(int index) const override;
    // As the list comes into sight: the cells kept are let go, and the toolkit is told that the table changed whole;
    // its bridge to the desktop passes nothing of that on, so a reader learns of the cells by the list's showing.
    void tellCellsShown();

protected:
    QAccessibleInterface* makePart(int index) const override;
    int focusedPart() const override;
    int partAt(QPoint point) const override;
    bool readsWidgetsInside() const override { return false; }
    // The cells kept hold their places, so they go whenever rows move or go, or the columns change. A change of a
    // row in its place keeps them, so that a row that the keys move by its contents, as in an order of items, stays
    // the row that the tools are on; the list tells the tools what changed in the cell.
    void checkParts() const override;

private:
    // The rows whose cells are children, in order: so many from the first in view, and the row with the focus where
    // it lies outside them, before or after.
    struct OfferedRows {
        int first = 0;
        int count = 0;
        int focus = -1;
        int total() const { return count + (focus >= 0 ? 1 : 0); }
        int at(int index) const;
        int indexOf(int row) const;
    };
    OfferedRows offeredRows() const;

    // The cell at a row (-1 for the header) and a shown column.
    QAccessibleInterface* cell(int row, int shownColumn) const { return part(childIndex(row, shownColumn)); }

    // The shown column that Left and Right have moved to, kept from row to row as in a sheet; -1 before they have.
    int m_movedColumn = -1;
    mutable quint64 m_rowMoves = 0;
    mutable std::vector<int> m_columns;
    // The headings told apart, by shown column.
    mutable std::map<int, QAccessible::Id> m_headings;
    void forgetHeadings() const;
};
