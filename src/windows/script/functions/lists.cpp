// The list fields of the screens: rows, cells, columns, JSON and export. A wrong name, handle or index is told to the
// user and gives a stand-in result; the script goes on. Stored scripts test for these results, so each stays as it is.
#include "controls/fields/lists/list_field.h"
#include "core/app/main_windows.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "model/lists/list_export.h"
#include "platform/base/text.h"
#include "windows/script/functions/topics.h"
#include "windows/shell/active_records.h"

namespace script {

namespace {

// -2 covers two cases: in the counts it answers a negative handle or an empty name, in the
// selected-row functions a list that was not found. A script has to know which function it called
// to read it.
constexpr qint64 kNoList = -2;
// Given by selectedRowByHandle alone. ListIndex with handle -1 gives -3 without a message, while
// an unused handle such as 99 is reported and gives -2.
constexpr qint64 kNegativeHandle = -3;
// The limit is inclusive: setColumnCount takes 256 and passes over 257.
constexpr int kMaxColumns = 256;
// Both texts are returned in the place of a cell's content, so a script tells a failure from a
// value by comparing with exactly these words.
constexpr auto kNoListText = "ERROR NilObjectException";
constexpr auto kNoCellText = "ERROR OutOfBoundsException";

Ref<imListbox> listOf(const Call& call, const QString& name)
{
    return findFieldOrReport<imListbox>(call, "Listbox", name);
}

Ref<imListbox> listOf(const Call& call, qint64 handle, const QString& kind = "Handle",
                      const QString& heading = "Listbox Handle Not found :")
{
    const auto list = byHandle(call.context.imScriptListBoxes, handle);
    if (!list) {
        Call{call.context, "List"}.log("OutOfBoundsException : Handle = " + QString::number(handle));
        call.reportMissing(kind, QString::number(handle), heading);
    }
    return list;
}

// A handle is the list's index in the context's table. An empty or unknown name gives -1 without a
// message, and the functions that take handles have to cope with that value.
qint64 handleOf(const Call& call, const QString& name)
{
    const auto list = name.isEmpty() ? Ref<imListbox>() : call.window()->imLB(name);
    if (!list)
        return -1;
    auto& table = call.context.imScriptListBoxes;
    // Searching first keeps one handle for each list: if it already stands at index 1, asking
    // again gives 1 and the table does not grow.
    const auto known = std::find(table.begin(), table.end(), list);
    return known != table.end() ? known - table.begin() : newHandle(table, list);
}

// Rows

qint64 rowCountByHandle(const Call& call, qint64 handle)
{
    // This also catches the -1 that handleOf gives for a missing list: the count is then -2, with
    // no message. A handle of 0 or more that is not in the table is reported and gives 0, the same
    // as an empty list.
    if (handle < 0)
        return kNoList;
    const auto list = listOf(call, handle, "Listbox Handle", "Listbox not found! Handle :");
    return list ? list->RowCount() : 0;
}

// The counting method is a template argument, so RowCount and ColumnCount share the same checks,
// and each instance is a plain function that can be offered.
template <int (DesktopListBox::*count)() const>
qint64 countByName(const Call& call, const QString& name)
{
    if (name.isEmpty())
        return kNoList;
    // A wrong name is reported here and then counts as 0, while an empty name has already left
    // with -2.
    const auto list = listOf(call, name);
    return list ? ((*list).*count)() : 0;
}

qint64 selectedRowByHandle(const Call& call, qint64 handle)
{
    if (handle < 0)
        return kNegativeHandle;
    const auto list = listOf(call, handle);
    return list ? list->SelectedRowIndex() : kNoList;
}

qint64 selectedRowByName(const Call& call, const QString& name)
{
    // Unlike in countByName, an empty name is not caught beforehand. It goes through the lookup
    // like any other name, and the result is -2 if no list is found.
    const auto list = listOf(call, name);
    return list ? list->SelectedRowIndex() : kNoList;
}

// The list, if a row was added to it.
Ref<imListbox> appendRow(const Call& call, const QString& name, const QStringList& cells)
{
    // With an empty name or cells that hasText turns down, the lookup is skipped, so nothing is
    // reported and no row is added.
    const auto list = name.isEmpty() || !hasText(cells) ? Ref<imListbox>() : listOf(call, name);
    if (list)
        list->DesktopListBox::AddRow(cells); // without imRowsAdded
    return list;
}

// Drops the list that appendRow returns, so the script function has no result.
void addRow(const Call& call, const QString& name, const QStringList& cells)
{
    appendRow(call, name, cells);
}

void addTaggedRow(const Call& call, const QString& name, const QStringList& cells, const QString& tag)
{
    // LastAddedRowIndex must be read straight after the row was added, since another row added in
    // between would get the tag. Nil means that no row was added, and then no older row is tagged.
    if (const auto list = appendRow(call, name, cells))
        list->SetRowTagAt(list->LastAddedRowIndex(), tag);
}

// Shared by rows and columns. The number is put directly behind the heading, so the heading has to
// bring its own blank.
void reportNoSuch(const Call& call, const QString& kind, const QString& heading, int index)
{
    const QString number = QString::number(index);
    call.log("OutOfBoundsException! " + kind + " not found : " + number);
    im::imMessageBox(heading + number + im::nl2() + "OutOfBoundsException! in : " + call.caller());
}

void removeRow(const Call& call, const QString& name, int row)
{
    const auto list = listOf(call, name);
    // The name is looked up before the row is checked, so a wrong name is told even when the row
    // is negative; the negative row itself is ignored.
    if (!list || row < 0)
        return;
    // There are three outcomes. With 3 rows left and a last added index of 4, row 2 is removed,
    // rows 3 and 4 are reported as missing, and row 7 is passed over without a word.
    if (row < list->RowCount())
        list->RemoveRowAt(row);
    else if (row <= list->LastAddedRowIndex())
        reportNoSuch(call, "Row", " Row does not exist : ", row);
}

void deleteAllRows(const Call& call, const QString& name)
{
    if (name.isEmpty())
        return;
    // findField is used instead of listOf, so a wrong name goes to the log and opens no message
    // box.
    if (const auto list = findField<imListbox>(call, name))
        list->DeleteAllRows();
    else
        call.log("NilObjectException! Listbox not found : " + name);
}

// Cells

struct CellAddress {
    // "Handle = 0" or "ListboxName = imLB_adr_Children"
    QString list;
    // Row and column are kept as the script gave them, unchecked, because the report has to show
    // the numbers that failed.
    int row;
    int column;

    QString text() const
    {
        // Gives for example "OutOfBoundsException : Handle = 0, row = 3, col = 7". The numbers are
        // filled into the last piece before the pieces are joined, so a percent sign in the list's
        // name is not taken for a placeholder.
        return "OutOfBoundsException : " + list + QString(", row = %1, col = %2").arg(row).arg(column);
    }
};

// The log gets the bare address, the user the message made by the caller, which may carry a
// translated heading.
void reportNoCell(const Call& call, const CellAddress& cell, const QString& message)
{
    call.log(cell.text());
    im::imMessageBox(message + im::nl2() + " in : " + call.caller());
}

// A row or column of -1 stands for all of them.
QString readCell(const Call& call, const Ref<imListbox>& list, const CellAddress& cell, const QString& heading)
{
    if (!list)
        return kNoListText;
    try {
        // A cell type can be asked for one cell only. With -1 for the row or the column this test
        // fails first, and CellTextAt gets the -1 to collect the texts.
        const bool isSingle = cell.row != DesktopListBox::AllRows && cell.column != DesktopListBox::AllColumns;
        // A check box answers with its state as "1" or "0" instead of its text. This call stays
        // inside the try because it is the first one to meet an index that is out of range.
        if (isSingle && list->effectiveCellType(cell.row, cell.column) == ListCellType::CheckBox)
            return list->CellCheckBoxValueAt(cell.row, cell.column) ? "1" : "0";
        return list->CellTextAt(cell.row, cell.column);
    } catch (const OutOfBoundsException&) {
        reportNoCell(call, cell, heading + cell.text());
        return kNoCellText;
    }
}

QString cellByHandle(const Call& call, qint64 handle, int row, int column)
{
    // Negative handles are not caught beforehand as they are in rowCountByHandle; they go into the
    // lookup like any others.
    return readCell(call, listOf(call, handle), {"Handle = " + QString::number(handle), row, column}, "ERROR : ");
}

QString errorHeading(const QString& name, const QString& error = arbStrings::ERROR())
{
    return error + " : " + name + im::nl2();
}

// The link window's heading is not translated.
QString cellByName(const Call& call, const QString& name, int row, int column)
{
    const QString heading = call.isMain() ? errorHeading(name) : errorHeading(name, "ERROR");
    return readCell(call, listOf(call, name), {"ListboxName = " + name, row, column}, heading);
}

void setCell(const Call& call, const QString& name, int row, int column, const QString& text)
{
    // Reading accepts -1 for all rows or columns, writing does not: such a call ends here, before
    // the lookup, so that one text cannot overwrite a whole row or column.
    if (name.isEmpty() || row == DesktopListBox::AllRows || column == DesktopListBox::AllColumns)
        return;
    try {
        if (const auto list = listOf(call, name))
            list->SetCellTextAt(row, column, text);
    } catch (const OutOfBoundsException&) {
        // The log line names the list through the address. In the message the heading already
        // names it, so the text there is built from an address without a list.
        reportNoCell(call, {"ListboxName = " + name, row, column},
                     errorHeading(name) + CellAddress{{}, row, column}.text());
    }
}

// Columns

// The list, if it has that column.
Ref<imListbox> listWithColumn(const Call& call, const QString& name, int column)
{
    // An empty name or a negative column ends in nil without a message. Callers need only test for
    // nil, since whatever is to be told has been told here.
    const auto list = name.isEmpty() || column < 0 ? Ref<imListbox>() : listOf(call, name);
    // Columns count from 0: a list with 4 columns accepts 0 to 3, and 4 is the first one reported.
    if (!list || column < list->ColumnCount())
        return list;
    reportNoSuch(call, "Column", "Column Index does not exist : ", column);
    return {};
}

void setColumnCount(const Call& call, const QString& name, int count)
{
    // A count outside 1 to 256 leaves the list as it is, and as this comes before the lookup, a
    // wrong name is not reported then either.
    if (name.isEmpty() || count < 1 || count > kMaxColumns)
        return;
    if (const auto list = listOf(call, name))
        list->SetColumnCount(count);
}

void setAlignment(const Call& call, const QString& name, int column, const QString& word)
{
    using enum ListAlignment;
    static const TextMap<ListAlignment> kWords = {
        {"LEFT", Left}, {"CENTER", Center}, {"RIGHT", Right}, {"DECIMAL", Decimal}};
    // An empty word changes nothing, but an unknown one is not refused: it sets the column to
    // Default.
    if (word.isEmpty())
        return;
    if (const auto list = listWithColumn(call, name, column))
        list->SetColumnAlignmentAt(column, lookup(kWords, word, Default));
}

void setAlignmentOffset(const Call& call, const QString& name, int column, int offset)
{
    if (const auto list = listWithColumn(call, name, column))
        list->SetColumnAlignmentOffsetAt(column, offset);
}

void setTypeByNumber(const Call& call, const QString& name, int column, int number)
{
    // A number outside the enumeration becomes Normal instead of being refused. The range test
    // relies on Default being the first and TextArea the last enumerator, so a new type belongs
    // between them.
    const bool isKnown = number >= int(ListCellType::Default) && number <= int(ListCellType::TextArea);
    if (const auto list = listWithColumn(call, name, column))
        list->SetColumnTypeAt(column, isKnown ? ListCellType(number) : ListCellType::Normal);
}

void setTypeByWord(const Call& call, const QString& name, int column, const QString& word)
{
    using enum ListCellType;
    static const TextMap<ListCellType> kWords = {{"DEFAULT", Default},
                                                 {"NORMAL", Normal},
                                                 {"CHECKBOX", CheckBox},
                                                 {"EDITABLE", TextField},
                                                 {"TEXTAREA", TextArea}};
    // The word becomes a number and goes through setTypeByNumber, which keeps the column check in
    // one place. "EDITABLE" stands for TextField, an unknown word for Normal, and an empty word
    // changes nothing.
    if (!word.isEmpty())
        setTypeByNumber(call, name, column, int(lookup(kWords, word, Normal)));
}

// The whole content. Here a name that no list has is passed over in silence; only a window that is not there is
// told, in the log.

void logContentFailure(const Call& call, const QString& message)
{
    im::logEvent("[" + call.caller() + "] " + message);
}

QString getJson(const Call& call, const QString& name)
{
    // Only an empty name gives "ERROR"; a missing window or list gives the empty text.
    if (name.isEmpty())
        return "ERROR";
    if (!call.window()) {
        logContentFailure(call, "ERROR! " + name);
        return {};
    }
    const auto list = findField<imListbox>(call, name);
    return list ? list->imListboxToJSON() : QString();
}

void setJson(const Call& call, const QString& name, const QString& json)
{
    if (name.isEmpty())
        return;
    if (!call.window())
        return logContentFailure(call, arbStrings::ERROR_adding_contents_to() + "! : " + name);
    if (const auto list = findField<imListbox>(call, name))
        list->imListboxFromJSON(json);
}

// The list of that name; a window that is not there is told, a list that it lacks is not.
Ref<imListbox> listToExport(const Call& call, const QString& name)
{
    if (call.window())
        return findField<imListbox>(call, name);
    call.reportMissing("Listbox", name);
    return {};
}

void exportToSheet(const Call& call, const QString& name, const QString& sheetName)
{
    // An empty sheet name falls back to the name of the list.
    if (const auto list = listToExport(call, name))
        imUI::imListboxExportToExcelSheet(list, sheetName.isEmpty() ? name : sheetName);
}

void exportToWorkbook(const Call& call, const QString& name)
{
    exportToSheet(call, name, name);
}

void exportToText(const Call& call, const QString& name)
{
    if (const auto list = listToExport(call, name))
        list->imListboxExportTabDelimited();
}

// Whether the main window shows records, which the user is told where not.
bool recordsAreShown(const Call& call)
{
    if (ActiveRecords::current->isOpen())
        return true;
    // No list is named here, so the log line names none.
    call.log("NilObjectException! Listbox not found ");
    im::imMessageBox("Not found : Listbox" + im::nl2() + "NilObjectException in : " + call.caller());
    return false;
}

void exportRecordsToWorkbook(const Call& call)
{
    if (!recordsAreShown(call))
        return;
    // The module is read once, so the exported records and the table name passed along belong to
    // the same module.
    const imModul module = ActiveRecords::current->module();
    ActiveRecords::current->exportToWorkbook(module, moduleInfo(module).table);
}

// A module without a list, or a list without rows, has nothing to export.
void exportRecordsToText(const Call& call)
{
    if (!recordsAreShown(call))
        return;
    ActiveRecords::current->exportAsText(ActiveRecords::current->module());
}

} // namespace

// A name offered more than once is an overload: ListCount takes a handle or a name, and
// ListColumnCount reads with one argument and sets with two. Functions under one name must
// therefore differ in their parameters.
void offerLists(WindowContext& context)
{
    context.offer("ListGetHandle", handleOf);
    context.offer("ListCount", rowCountByHandle);
    context.offer("ListCount", countByName<&DesktopListBox::RowCount>);
    context.offer("ListIndex", selectedRowByHandle);
    context.offer("ListIndex", selectedRowByName);
    context.offer("ListAddRow", addRow);
    context.offer("ListAddRow", addTaggedRow);
    context.offer("ListRemoveRow", removeRow);
    context.offer("ListDeleteAllRows", deleteAllRows);
    context.offer("ListGetCell", cellByHandle);
    context.offer("ListGetCell", cellByName);
    context.offer("ListSetCell", setCell);
    context.offer("ListColumnCount", countByName<&DesktopListBox::ColumnCount>);
    context.offer("ListColumnCount", setColumnCount);
    context.offer("ListColumnAlignment", setAlignment);
    context.offer("ListColumnAlignmentOffset", setAlignmentOffset);
    context.offer("ListColumnType", setTypeByNumber);
    context.offer("ListColumnType", setTypeByWord);
    context.offer("ListGetJSON", getJson);
    context.offer("ListSetJSON", setJson);
    // The three forms take no name, a list's name, or a list's name and a sheet name. Without a
    // name the records of the main window are exported instead of a list.
    context.offerInMain("ListExportAsExcel", exportRecordsToWorkbook);
    context.offerInMain("ListExportAsExcel", exportToWorkbook);
    context.offerInMain("ListExportAsExcel", exportToSheet);
    context.offerInMain("ListExportAsTabDelimitedText", exportRecordsToText);
    context.offerInMain("ListExportAsTabDelimitedText", exportToText);
}

} // namespace script
