// The settings of one column of a list field, as the field's Text2 stores them, and sorting by a column's values:
// {"Columns": {"Column0": {"Caption", "ColumnType", "ColumnAlignment", "ColumnAlignmentOffset", "ColumnBehavior"}}}
#pragma once

#include "platform/ui/lists/list_box.h"

#include <optional>

struct imListColumnProperties {
    enum class SortType { Default = 0, Date = 1, Number = 2, Boolean = 3 };

    QString Caption;
    ListAlignment ColumnAlignment = ListAlignment::Default;
    int ColumnAlignmentOffset = 0;
    ListCellType ColumnType = ListCellType::Default;
    SortType ColumnBehavior = SortType::Default;

    // Whatever is missing or unusable keeps its default.
    static imListColumnProperties ReadColumn(const QString& json, int column);

    // Nothing if the cell is no date, number or truth value.
    static std::optional<double> CellValue(const DesktopListBox& list, int row, int column, SortType type);
    // The ascending order of the rows by CellValue, each cell being read once. Cells without a value come last, in the
    // order of their texts.
    static DesktopListBox::RowOrder orderByValue(const DesktopListBox& list, int column, SortType type);
};
