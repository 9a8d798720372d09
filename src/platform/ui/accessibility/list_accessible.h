// A list box as the assistive tools read it: a table of its header and cells, or a list of items where it has one
// column and no header. Only the columns that are shown count, so that a row reads as what the user sees of it.
#pragma once

#include <QAccessibleWidget>

#include <map>
#include <vector>

class DesktopListBox;

class ListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ListAccessible(QWidget* view);
    ~ListAccessible() override;

    // Null once the control is gone.
    DesktopListBox* box() const;
    // The list's columns that are shown, in order.
    std::vector<int> shownColumns() const;
    bool hasHeader() const;
    // The child at a row (-1 for the header) and a shown column.
    int childIndex(int row, int shownColumn) const;

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override;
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
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

private:
    // The interfaces of the cells asked for, by row (-1 for the header) and shown column. They hold their places, so
    // they go whenever the rows or the columns change.
    QAccessibleInterface* cell(int row, int shownColumn) const;
    void forgetCells() const;
    void forgetChangedCells() const;

    mutable std::map<std::pair<int, int>, QAccessible::Id> m_cells;
    mutable quint64 m_rowChanges = 0;
    mutable std::vector<int> m_columns;
};
