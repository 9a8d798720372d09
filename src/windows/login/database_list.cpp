#include "windows/login/database_list.h"

#include "controls/chrome/painting.h"

imListboxConnections::imListboxConnections()
{
    AllowResizableColumns = true;
    SetFontName("SmallSystem");
}

void imListboxConnections::startOver(const QStringList& titles, const QString& widths)
{
    RemoveAllRows();
    SetColumnCount(std::max(int(titles.size()), 1));
    SetColumnWidths(widths);
    SetHasHeader(!titles.isEmpty());
    for (int column = 0; column < titles.size(); ++column)
        SetHeaderAt(column, titles[column]);
    LastSelectedIndex = -2;
}

void imListboxConnections::addDatabase(const QStringList& cells, const DBA_RowTag& database)
{
    AddRow(cells);
    SetRowTagAt(LastAddedRowIndex(), makeRef<DBA_RowTag>(database));
}

Ref<DBA_RowTag> imListboxConnections::selectedDatabase() const
{
    return SelectedRowIndex() == NoSelection ? nullptr : rowTag<DBA_RowTag>(SelectedRowIndex());
}

bool imListboxConnections::imSearchList(const std::function<bool(const DBA_RowTag&)>& matches)
{
    for (int row = 0; row < RowCount(); ++row) {
        if (matches(*rowTag<DBA_RowTag>(row))) {
            SetSelectedRowIndex(row);
            return true;
        }
    }
    return false;
}

bool imListboxConnections::onPaintCellBackground(Graphics& g, int row, int)
{
    if (RowSelectedAt(row))
        imUI::imGradient(g, Active());
    else
        imUI::fillAlternatingRow(g, row);
    // The gradient is the selection: the theme's highlight must not cover it.
    return true;
}
