/*
 * Copies a list cell by cell into a new workbook, saves it and opens the saved file. The exported
 * function does the checks and the dialogs, while writeWorkbook fills the sheet and reports
 * trouble only by throwing. Both kinds of exception are caught in the exported function and end in
 * a message, so the file is opened only after a complete save.
 */
#include "model/lists/list_export.h"
#include "controls/fields/lists/list_field.h"

#include "core/texts/texts.h"
#include "core/util/conversions.h"
#include "core/util/file_helpers.h"
#include "core/util/text_helpers.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "platform/ui/lists/list_box.h"
#include "platform/workbook/workbook.h"

namespace imUI {
namespace {

constexpr int kHeaderRow = 2;
constexpr int kFirstDataRow = 3;
// Data starts at index 3, so 65533 rows fit and the last one lands on index 65535.
constexpr int kMostRows = 65536 - kFirstDataRow;
constexpr int kMostColumns = 256;

// Throws InvalidArgumentException for a cell that should be a number and is none, and IOException.
void writeWorkbook(const DesktopListBox& list, const QString& title, const FolderItem& file)
{
    constexpr int kTwoDecimalsRedIfNegative = 40;
    constexpr double kPixelsPerCharacter = 8;
    Workbook book;
    // Turns each failed workbook call into an IOException that carries the workbook's own message,
    // so writing stops at the first failure.
    const auto require = [&](bool done) {
        if (!done)
            throw IOException(book.ErrorMessage());
    };
    const auto amount = book.AddFormat();
    amount->NumFormat = kTwoDecimalsRedIfNegative;
    amount->AlignH = CellFormat::Horizontal::right;

    const auto sheet = book.AddSheet(title);
    require(sheet && sheet->WriteString(0, 0, title.toUpper()));
    for (int column = 0; column < list.ColumnCount(); ++column) {
        // Pixels become characters here: a column 120 pixels wide gets a width of 15.
        require(sheet->SetCol(column, column, list.ColumnWidthActual(column) / kPixelsPerCharacter));
        require(sheet->WriteString(kHeaderRow, column, list.HeaderAt(column)));
    }
    for (int row = 0; row < list.RowCount(); ++row) {
        for (int column = 0; column < list.ColumnCount(); ++column) {
            const QString cell = list.CellTextAt(row, column);
            // An amount that the cell shows rounded has its stored value as its tag, in place of its type.
            const QVariant tag = list.CellTagAt(row, column);
            // A tag holding a double is itself the value to write, so the sheet gets the full
            // amount and not the rounded text.
            const bool isStored = tag.typeId() == QMetaType::Double;
            const bool isAmount = isStored || text::same(tag.toString(), u"double"_qs);
            const bool isNumber = isAmount || text::same(tag.toString(), u"integer"_qs);
            // A number that the record does not have stays an empty cell: 0 would be a value that nobody entered.
            if (isNumber && cell.trimmed().isEmpty())
                continue;
            if (isNumber)
                require(sheet->WriteNumber(kFirstDataRow + row, column,
                                           isStored ? tag.toDouble() : im::imListNumber(cell),
                                           isAmount ? amount : nullptr));
            else
                require(sheet->WriteString(kFirstDataRow + row, column, cell));
        }
    }
    // The target path is first used here, so a cell that throws earlier leaves the file untouched.
    require(book.Save(file.NativePath()));
}

} // namespace

void imListboxExportToExcelSheet(const Ref<DesktopListBox>& list, const QString& title)
{
    // Rows may still be arriving in pages, so this comes before the row checks and the copy.
    if (const auto field = list.as<ListField>())
        field->readWholeFirst();
    if (!list || list->RowCount() == 0)
        return;
    const QString cancelled = im::nl1() + imStrings::imListExcelExportCanceled();
    if (list->RowCount() > kMostRows || list->ColumnCount() > kMostColumns)
        return MessageBox(imStrings::imListExcelTooLarge().arg(kMostRows).arg(kMostColumns) + cancelled);
    // A slash would read as a folder separator: "A/B" is offered as "list_A_B".
    const FolderItem file =
        im::askForNewWorkbook(imStrings::imLinkedDataBoxExcelSaveAs(), "list_" + QString(title).replace(u'/', u'_'));
    if (!file)
        return;
    try {
        // Its scope ends before a handler runs, so it is gone when a message shows.
        const WaitCursor waiting;
        writeWorkbook(*list, title, file);
    } catch (const InvalidArgumentException& error) {
        return MessageBox(error.Message + cancelled);
    } catch (const IOException& error) {
        return MessageBox(arbStrings::Failed_to_create_file() + im::nl2() + error.Message);
    }
    im::imFileOpen(file);
}

} // namespace imUI
