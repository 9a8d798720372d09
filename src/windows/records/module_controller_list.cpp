// Filling the module's list.
#include "controls/fields/lists/list_field.h"
#include "controls/fields/lists/row_tag.h"
#include "core/db/backend.h"
#include "core/db/session/field_translations.h"
#include "core/db/session/session.h"
#include "model/lists/list_columns.h"
#include "model/records/record_statements.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "windows/lists/list_selection.h"
#include "windows/lists/main_list_sort.h"
#include "windows/main/main_window.h"
#include "windows/records/module_controller.h"
#include "windows/records/module_sql.h"

namespace {

// One for each column of the list; a column that no field claims has a field without a name.
std::vector<RecordField> fieldsByColumn(const ModuleInfo& module)
{
    const auto fields = records::listFields(module.word);
    std::vector<RecordField> columns(fields.size());
    for (const RecordField& field : fields) {
        if (field.ListColumnIdx >= 0 && field.ListColumnIdx < std::ssize(columns))
            columns[field.ListColumnIdx] = field;
    }
    return columns;
}

void setHeaders(imListbox& list, const std::vector<RecordField>& fields)
{
    for (int column = 0; column < std::ssize(fields) && column < list.ColumnCount(); ++column) {
        const RecordField& field = fields[column];
        const QString caption =
            field.JSON.isEmpty() ? field.Caption : imDB::imJSONValue(field.JSON, "Caption", field.Caption);
        lists::setUpColumn(list, column, {caption, field.DBFieldType, field.SortType});
    }
}

// Answers the field of each column.
std::vector<RecordField> setUpColumns(imListbox& list, const ModuleInfo& module)
{
    const auto fields = fieldsByColumn(module);
    QStringList names;
    for (const RecordField& field : fields)
        names << field.DBFieldName;
    Main::WindowMain->imGetMainListSort()->SetFields(list, names);
    list.SetColumnCount(int(fields.size()));
    list.SetColumnWidths(lists::storedColumnWidths(list.Name(), module.table));
    setHeaders(list, fields);
    return fields;
}

// The rows go straight from the engine into the list, so no handler may run meanwhile.
void addRows(imListbox& list, imModul module, const std::vector<RecordField>& fields, const QString& source)
{
    constexpr int kIdColumn = 0, kLinkTextColumn = 1, kFirstCellColumn = 2;
    QString query = "SELECT id,Linkbox";
    std::vector<lists::CellFormatter> formatters;
    for (const RecordField& field : fields) {
        query += "," + (field.DBFieldName.isEmpty() ? QString("NULL") : records::sqlName(field.DBFieldName));
        formatters.emplace_back(field.DBFieldType);
    }
    const Silenced silenced(list.imRowsAdded);
    imDB::connection().ForEachRow(query + " " + source, {}, [&](const RowSet& row) {
        QStringList cells;
        cells.reserve(std::ssize(formatters));
        for (const lists::CellFormatter& format : formatters)
            cells << format(row, kFirstCellColumn + int(cells.size()));
        list.AddRow(cells);
        list.SetRowTagAt(list.LastAddedRowIndex(),
                         makeRef<imRowTag>(imRowTag{row.StringAt(kIdColumn), row.StringAt(kLinkTextColumn), module}));
    });
}

} // namespace

void imUI_ToSQL::setUpListColumns()
{
    setUpColumns(*pListBox(), info());
}

void imUI_ToSQL::FillListRows(imListbox& list)
{
    const WaitCursor waiting;
    addRows(list, pMod, setUpColumns(list, info()), m_listSource);
    Main::WindowMain->imGetMainListSort()->Apply(list, pMod);
    list.SetVisible(true);
    if (list.RowCount() > 0) {
        list.imRowsAdded();
        list.SetSelectedRowIndex(0);
    }
}

qint64 imUI_ToSQL::fillList(const QString& logSource, const std::function<std::optional<ListQuery>()>& makeQuery)
{
    const auto list = pListBox();
    list->DeleteAllRows();
    list->imSQL.clear();
    try {
        const auto query = makeQuery();
        if (!query)
            return 0;
        records::logStatement(logSource + " " + info().word, query->statement);
        list->imSQL = query->statement;
        m_listSource = query->source;
        FillListRows(*list);
        return list->RowCount();
    } catch (const DatabaseException& error) {
        list->DeleteAllRows();
        list->imSQL.clear();
        return records::reportSearchError(error) ? -1 : 0;
    }
}

qint64 imUI_ToSQL::FillListbox(const QString& folderIds)
{
    return fillList("[imSQL.SelectListRows_Keyword]", [&] { return msql->DoSQL_SelectList_Keyword(folderIds); });
}

void imUI_ToSQL::FillListboxForID(const QString& ids)
{
    if (!ids.isEmpty())
        fillList("[imSQL.SelectListRows_ID]", [&] { return msql->DoSQL_SelectList_ID(ids); });
}

void imUI_ToSQL::FillListboxWithSearchResult(const QString& pattern)
{
    fillList("[imSQL.SelectListRows_Searchbox]",
             [&] { return msql->DoSQL_SelectList_Searchbox(imDB::imDatabase->PrepareSearch(pattern)); });
}

void imUI_ToSQL::FillListboxRefresh()
{
    const auto list = pListBox();
    const QString statement = list->imSQL;
    if (statement.trimmed().isEmpty() || m_listSource.isEmpty())
        return;
    list->DeleteAllRows();
    // Whoever heard that the list is empty may have forgotten its statement.
    list->imSQL = statement;
    try {
        FillListRows(*list);
    } catch (const DatabaseException& error) {
        list->DeleteAllRows();
        records::reportSearchError(error);
    }
}

void imUI_ToSQL::ReloadListColumns()
{
    const auto list = pListBox();
    const QStringList selected = lists::selectedIds(*list);
    FillListboxForID(list->RowCount() > 0 ? lists::allIds(*list).join(u',') : QString("0"));
    lists::selectIds(*list, selected);
}
