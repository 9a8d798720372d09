// The lists that show what is linked to given records. Their failures are only logged.
#include "controls/fields/lists/row_tag.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "model/links/linked_data/linked_data_list.h"
#include "model/links/linked_data/linked_records_query.h"
#include "model/lists/list_columns.h"
#include "model/records/record_statements.h"
#include "platform/base/language_order.h"
#include "platform/base/text.h"
#include "platform/ui/controls/text/search_field.h"
#include "windows/link/link_list.h"
#include "windows/link/link_window.h"
#include "windows/links/link_box/collected_rows.h"
#include "windows/links/link_controller.h"
#include "windows/lists/linked_list_sort.h"
#include "windows/main/boxes/linked_data_box.h"
#include "windows/main/main_window.h"

namespace {

using Query = LinkedRecordsQuery;

void logFailure(const QString& source, const DatabaseException& error, const QString& statement)
{
    im::logError("[imUI_Link_ToSQL." + source + "] DatabaseException: " + error.Message + ", SQL : " + statement);
}

QString sortTypeOf(const QString& fieldType)
{
    return text::isOneOf(fieldType, {"double", "integer"}) ? "number" : text::same(fieldType, "text") ? "text" : "";
}

void setUpColumns(DesktopListBox& list, const std::vector<LinkedListColumn>& columns, const QString& widths)
{
    list.SetColumnCount(int(columns.size()));
    list.AllowResizableColumns = true;
    list.SetColumnWidths(widths);
    for (int index = 0; index < std::ssize(columns); ++index) {
        const LinkedListColumn& column = columns[index];
        lists::setUpColumn(list, index, {column.Caption, column.DBFieldType, sortTypeOf(column.DBFieldType)});
    }
}

Ref<imRowTag> tagOf(const RowSet& row, const LinkKind& kind)
{
    return makeRef<imRowTag>(imRowTag{.ID = row.StringAt(Query::kLinkID),
                                      .LinkText = row.StringAt(Query::kListedText),
                                      .ID_FROM = row.StringAt(Query::kGivenID),
                                      .ID_TO = row.StringAt(Query::kListedID),
                                      .DBTableNameFrom = moduleInfo(kind.first).table,
                                      .DBTableNameTo = moduleInfo(kind.second).table,
                                      .DBTableName = kind.table,
                                      .ModulName = kind.table});
}

// Captions may repeat, so the columns are read by their places. The statement orders the rows by the linked records'
// texts, which a backend that cannot order texts as the user's language does gives in its plain order, with a letter
// with an accent after Z; the list then sorts them itself.
void addRows(DesktopListBox& list, RowSet& rows, const std::vector<LinkedListColumn>& columns, const LinkKind& kind)
{
    std::vector<lists::CellFormatter> formatters;
    for (const LinkedListColumn& column : columns)
        formatters.emplace_back(column.DBFieldType);
    const bool sortsItself = imDB::imDatabase->LeavesLanguageOrderToTheCaller();
    std::vector<QByteArray> keys;

    for (const RowSet& row : rows) {
        if (sortsItself)
            keys.push_back(text::LanguageOrder::user().key(row.StringAt(Query::kListedText)));
        QStringList cells;
        for (int index = 0; index < std::ssize(formatters); ++index)
            cells << formatters[index](row, Query::kFirstChosen + index);
        list.AddRow(cells);
        list.SetRowTagAt(list.LastAddedRowIndex(), tagOf(row, kind));
        for (int index = 0; index < std::ssize(formatters); ++index) {
            if (const auto value = formatters[size_t(index)].hiddenValue(row, Query::kFirstChosen + index))
                list.SetCellTagAt(list.LastAddedRowIndex(), index, *value);
        }
    }
    if (sortsItself && std::ssize(keys) == list.RowCount())
        list.SortRowsBy([&keys](int first, int second) { return keys[size_t(first)].compare(keys[size_t(second)]); });
}

} // namespace

int imUI_Link_ToSQL::HasRegistrations(const QString& ids, imModul side) const
{
    if (ids.isEmpty())
        return -2;
    try {
        return imDB::imDatabase->SelectChecked(Query(kind, side, ids).anyLink())->RowCount();
    } catch (const DatabaseException& error) {
        im::logError("[imUI_Link_ToSQL.HasRegistrations] " + error.Message);
        return -3;
    }
}

QSet<QString> imUI_Link_ToSQL::linkedIDs(const QString& ids, imModul side) const
{
    QSet<QString> linked;
    try {
        const auto rows = imDB::imDatabase->SelectChecked(Query(kind, side, ids).distinctRecords());
        for (const RowSet& row : *rows)
            linked.insert(row.StringAt(0));
    } catch (const DatabaseException& error) {
        im::logError("[imUI_Link_ToSQL.linkedIDs] " + error.Message);
    }
    return linked;
}

int imUI_Link_ToSQL::FillListbox(const QString& ids, imModul side) const
{
    if (ids.isEmpty())
        return 0;
    const imLinkedDataBox& box = *Main::WindowMain->imLinkedDataBox1;
    const ModuleInfo& listed = moduleInfo(side == kind.first ? kind.second : kind.first);
    imListboxLinkData& list = *box.lists[listed.module];
    list.DeleteAllRows();
    list.imSQL.clear();
    const auto columns = chosenLinkedListColumns(kind, listed.listBox);
    if (columns.empty())
        return 0;

    QString statement;
    try {
        const Query query(kind, side, ids);
        // Within one module the list is read in two halves, which the count spares where there is nothing to list.
        if (kind.isWithinOneModule()) {
            statement = query.linkCount();
            if (imDB::imDatabase->SelectChecked(statement)->Column("numrec").IntegerValue() == 0)
                return 0;
        }
        statement = query.listRows(columns, box.SearchControl1->Text());
        im::logEvent(
            [&] { return "[imUI_Link_ToSQL.FillListboxRows]  SQL : " + records::shortenedStatement(statement); });
        const auto rows = imDB::imDatabase->SelectChecked(statement);
        list.imSQL = statement;
        setUpColumns(list, columns,
                     lists::storedColumnWidths(listed.listBox, kind.table, moduleInfo(side).word, listed.word));
        addRows(list, *rows, columns, kind);
    } catch (const DatabaseException& error) {
        logFailure("FillListboxRows", error, statement);
        return 0;
    }
    imUI::imLinkedListSort::imApplySort();
    return list.RowCount();
}

int imUI_Link_ToSQL::FillListB(const QString& ids, imModul side) const
{
    if (ids.isEmpty())
        return 0;
    const auto list = Main::WindowLink->imLinkListB->imGetVisibleListbox();
    list->DeleteAllRows();

    QString statement;
    try {
        const Query query(kind, side, ids);
        statement = query.distinctRecords();
        const auto rows = imDB::imDatabase->SelectChecked(statement);
        for (const RowSet& row : *rows)
            appendCollectedRow(*list, {row.StringAt(0), row.StringAt(1), query.listedModule().word, true});
    } catch (const DatabaseException& error) {
        list->imSQL.clear();
        logFailure("FillListBRows", error, statement);
    }
    return list->RowCount();
}
