/*
 * Fills lists from query results for two windows. Both constructors build their list with
 * addTable(), which sets the headers and the number of columns, before rows go in: the viewer
 * copies the RowSet it is given through appendRows(), and the info window queries the session's
 * database through imLoadInfoRows(). The rows are loaded while the window is constructed, so
 * imDB::SUPRT and imDB::imDatabase must exist before a WindowInfo is made.
 */
#include "controls/dialogs/table_windows.h"

#include "controls/dialogs/close_button.h"
#include "controls/fields/lists/list_field.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "platform/sql/row_set.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/text/text_controls.h"

namespace {

Ref<DesktopListBox> addTable(DesktopWindow& window, const QString& name, const QRect& bounds,
                             const QStringList& headers)
{
    const auto list = window.add<imListbox>({name, bounds, Lock::All});
    list->SetHasHeader(true);
    list->SetGridLinesVertical(DesktopListBox::GridLines::ThinDotted);
    // No headers, as for a null RowSet, still gives one column, and the loop below then sets no
    // header.
    list->SetColumnCount(std::max(1, int(headers.size())));
    for (int column = 0; column < headers.size(); ++column)
        list->SetHeaderAt(column, headers[column]);
    return list;
}

// Moves the row set's own cursor: rows before the current one are skipped, and afterwards it
// stands past the last row, so a second call would add nothing.
void appendRows(DesktopListBox& list, RowSet& rows)
{
    QStringList cells(rows.ColumnCount());
    for (; !rows.AfterLastRow(); rows.MoveToNextRow()) {
        for (int column = 0; column < cells.size(); ++column)
            cells[column] = rows.StringAt(column);
        list.AddRow(cells);
    }
}

void imLoadInfoRows(DesktopListBox& list)
{
    const QString statement = "SHOW INFO", source = "[WindowInfo.imLoadInfoRows] ";
    // A database error is logged with the statement and goes no further, so the window still
    // opens, with whatever rows were added before it.
    try {
        const auto rows = imDB::imDatabase->SelectChecked(statement);
        im::logEvent(source + "SQL : " + statement);
        for (const auto& row : *rows)
            list.AddRow({row.Column("key").StringValue(), row.Column("value").StringValue()});
    } catch (const DatabaseException& error) {
        im::logError(source + "Unable to retrieve Database Server Info : " + error.Message);
        im::logError(source + "SQL : " + statement);
    }
}

} // namespace

WindowRecordsetViewer::WindowRecordsetViewer(const Ref<RowSet>& rows)
    : DesktopWindow({.title = "Recordset",
                     .size = {954, 438},
                     .type = Types::Sheet,
                     .resizeable = true,
                     .hasMinimizeButton = true})
{
    lbRecordset = addTable(*this, "lbRecordset", {20, 52, 914, 334}, rows ? rows->ColumnNames() : QStringList());
    lbRecordset->AllowResizableColumns = true;
    addCloseButton(*this, {"PushButton1", {814, 398, 120, 20}, Lock::RB, arbStrings::Close()});
    if (rows)
        appendRows(*lbRecordset, *rows);
    // Called once here, as the handler connected below hears only of later changes of the heading.
    nameTable();
    lblTitle->TextChanged.connect([this] { nameTable(); });
}

void WindowRecordsetViewer::nameTable()
{
    // Tied only to a heading that says something, which then names the table as it changes.
    if (!lblTitle->Text().trimmed().isEmpty())
        lbRecordset->SetAccessibleLabel(*lblTitle);
    // A heading of blanks counts as empty, and the table then takes the window's title,
    // "Recordset" at first. Otherwise the name is cleared, so that the heading tied above does the
    // naming.
    lbRecordset->SetAccessibleName(lblTitle->Text().trimmed().isEmpty() ? Title() : QString());
}

WindowInfo::WindowInfo()
    : DesktopWindow({.title = arbStrings::Show_Info(),
                     .size = {733, 628},
                     .type = Types::Sheet,
                     .resizeable = true,
                     .minimumSize = {630, 330},
                     .hasMinimizeButton = true})
{
    addConnectionFields();
    const auto list = addTable(*this, "lbInfo", {20, 72, 693, 510}, {"key", "value"});
    list->SetColumnWidths("40%,*");
    list->SetHasHorizontalScrollbar(true);
    addCloseButton(*this, {"pbClose", {593, 594, 120, 20}, Lock::RB, arbStrings::Close()});
    imLoadInfoRows(*list);
}

void WindowInfo::addConnectionFields()
{
    const auto& settings = *imDB::SUPRT;
    const struct {
        QString name, caption, value;
        int top, captionLeft, left, width;
    } fields[] = {
        {"Host", arbStrings::Host(), settings.DBHost, 13, 20, 128, 208},
        {"Port", arbStrings::Port(), settings.DBPort, 13, 352, 404, 66},
        {"Type", arbStrings::Type(), settings.DBType, 13, 482, 534, 179},
        {"Database", arbStrings::Database(), settings.DBDatabaseName, 38, 20, 128, 208},
        {"Prefix", arbStrings::Prefix(), settings.DBTablePrefix, 38, 352, 404, 66},
    };
    for (const auto& [name, caption, value, top, captionLeft, left, width] : fields) {
        // The caption ends 4 points before its field: for Host, 128 - 20 - 4 makes it 104 wide.
        add<DesktopLabel>({"Label" + name, {captionLeft, top + 1, left - captionLeft - 4, 20}, Lock::LT, caption});
        add<DesktopTextField>({"tf" + name, {left, top, width, 22}, Lock::LT, value})->SetReadOnly(true);
    }
}
