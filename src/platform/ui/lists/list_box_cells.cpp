/*
 * Reads and writes single cells, with the stored values kept in m_rows and the indexes checked by
 * rowWithCell. That check goes through rowAt, which may first take the pages still to come, so
 * even a const read can add rows. Texts and whole numbers can also be asked of the held row, which
 * is known before its page has come and is answered from m_held. The last part steers the view's
 * cell editor, which takes the edit commands while it is open and leaves Select All to the list
 * otherwise.
 */
#include "platform/ui/lists/list_box.h"

#include "platform/ui/accessibility/accessibility.h"
#include "platform/ui/lists/list_cell_editor.h"
#include "platform/ui/lists/list_columns.h"
#include "platform/ui/lists/list_rows.h"
#include "platform/ui/lists/list_view.h"

#include <QKeyEvent>

#include <algorithm>

// A row may hold more texts than the list has columns, and those stay reachable: with 3 columns
// and a row of 5 texts, column 4 passes. The row is reached first, since the column's limit
// depends on it.
ListRow& DesktopListBox::rowWithCell(int row, int column) const
{
    ListRow& data = rowAt(row);
    checkIndex(column, std::max(ColumnCount(), m_rows->textCount(row)));
    return data;
}

const ListCell& DesktopListBox::cell(int row, int column) const
{
    // Called for its checks and for bringing the row in; the returned row is not needed.
    rowWithCell(row, column);
    return m_rows->cell(row, column);
}

// Reading through cell() first checks the indexes and keeps an unchanged value from reaching
// editCell() or assign().
template <class T>
void DesktopListBox::setInCell(int row, int column, T ListCell::*member, const T& value)
{
    if (cell(row, column).*member != value)
        assign(m_rows->editCell(row, column).*member, value);
}

// The limit applies only to a single cell of a row that has come; joined texts and those of a held
// row are returned whole.
QString DesktopListBox::CellTextBeginningAt(int row, int column, qsizetype longest) const
{
    if (row == AllRows || column == AllColumns || (isHeld(row) && row >= arrivedRowCount()))
        return CellTextAt(row, column);
    rowWithCell(row, column);
    return m_rows->text(row, column, longest);
}

QString DesktopListBox::CellTextAt(int row, int column) const
{
    if (isHeld(row) && row >= arrivedRowCount()) {
        checkIndex(column, std::max(ColumnCount(), int(m_held->cells.size())));
        // A column past the texts found for the held row reads as empty.
        return m_held->cells.value(column);
    }
    if (row != AllRows && column != AllColumns) {
        rowWithCell(row, column);
        return m_rows->text(row, column);
    }
    QStringList parts;
    // Cells are joined by tabs and rows by line feeds. With both wildcards each row recurses with
    // AllColumns, so two rows of two cells give a, tab, b, line feed, c, tab, d. RowCount() brings
    // in the rows still to come before the first is read.
    for (int index = 0; index < (row == AllRows ? RowCount() : ColumnCount()); ++index)
        parts << (row == AllRows ? CellTextAt(index, column) : CellTextAt(row, index));
    return parts.join(row == AllRows ? u'\n' : u'\t');
}

ColumnTexts DesktopListBox::columnTexts(int column) const
{
    checkIndex(column, ColumnCount());
    // Called for its effect: it takes the remaining pages, so that the texts cover the whole
    // column.
    RowCount();
    return m_rows->columnTexts(column);
}

std::optional<quint64> DesktopListBox::CellWholeNumberAt(int row, int column) const
{
    if (isHeld(row) && row >= arrivedRowCount()) {
        // As the row's texts will keep it: up to 18 digits, without a leading zero.
        const QString text = CellTextAt(row, column);
        // "0" and "120" count as numbers, while "007", "12a" and an empty text do not. Eighteen
        // digits always fit in a quint64, so the conversion cannot overflow.
        const bool digits = !text.isEmpty() && text.size() <= 18 && (text.size() == 1 || text.front() != u'0') &&
                            std::ranges::all_of(text, [](QChar digit) { return digit >= u'0' && digit <= u'9'; });
        return digits ? std::optional(text.toULongLong()) : std::nullopt;
    }
    rowWithCell(row, column);
    return m_rows->wholeNumber(row, column);
}

void DesktopListBox::SetCellTextAt(int row, int column, const QString& text)
{
    rowWithCell(row, column);
    QStringList texts = m_rows->texts(row);
    // A short row grows to the full column count: with 3 columns and one text, writing column 2
    // leaves an empty text in column 1.
    if (column >= texts.size())
        texts.resize(ColumnCount());
    if (texts[column] != text) {
        texts[column] = text;
        m_rows->setTexts(row, texts);
        contentChanged();
        if (const int cell = accessibility::listCellChild(*this, row, column); cell >= 0)
            announceAccessibly(AccessibleChange::Name, cell);
    }
    // Outside the comparison above, since the open editor may show typed text that differs from
    // the stored one even when the latter stays the same.
    if (view().editor().isAt(row, column))
        view().editor().showText(text);
}

// The cell's own tag wins, then the one madeCellTag() supplies, then the column's. A text past the
// last column has no column to fall back on, so its own tag is returned even if invalid.
QVariant DesktopListBox::CellTagAt(int row, int column) const
{
    const QVariant& own = cell(row, column).tag;
    if (own.isValid() || column >= ColumnCount())
        return own;
    QVariant made = madeCellTag(row, column);
    return made.isValid() ? made : (*m_columns)[column].cellTag;
}
// Kept once for the column and not copied into its cells, so rows that come later share it.
void DesktopListBox::setCellTagsOfColumn(int column, const QVariant& tag)
{
    (*m_columns)[column].cellTag = tag;
}
ListCellType DesktopListBox::CellTypeAt(int row, int column) const
{
    return cell(row, column).type;
}
ListAlignment DesktopListBox::CellAlignmentAt(int row, int column) const
{
    return cell(row, column).alignment;
}
int DesktopListBox::CellAlignmentOffsetAt(int row, int column) const
{
    return cell(row, column).offset;
}
ListCheckState DesktopListBox::CellCheckBoxStateAt(int row, int column) const
{
    return cell(row, column).checkState;
}
QString DesktopListBox::CellTooltipAt(int row, int column) const
{
    return cell(row, column).tooltip;
}

// Indeterminate reads as false, so pressing such a box checks it.
bool DesktopListBox::CellCheckBoxValueAt(int row, int column) const
{
    return CellCheckBoxStateAt(row, column) == CheckStates::Checked;
}

ListCellType DesktopListBox::effectiveCellType(int row, int column) const
{
    const auto own = CellTypeAt(row, column);
    return own != CellTypes::Default ? own : ColumnTypeAt(column);
}

ListAlignment DesktopListBox::effectiveAlignment(int row, int column) const
{
    const auto own = CellAlignmentAt(row, column);
    return own != Alignments::Default ? own : ColumnAlignmentAt(column);
}

// Unlike the setters below, this writes without comparing with the old tag.
void DesktopListBox::SetCellTagAt(int row, int column, const QVariant& tag)
{
    rowWithCell(row, column);
    m_rows->setCellTag(row, column, tag);
}
void DesktopListBox::SetCellTypeAt(int row, int column, CellTypes type)
{
    setInCell(row, column, &ListCell::type, type);
}
void DesktopListBox::SetCellAlignmentAt(int row, int column, Alignments alignment)
{
    setInCell(row, column, &ListCell::alignment, alignment);
}
void DesktopListBox::SetCellAlignmentOffsetAt(int row, int column, int offset)
{
    setInCell(row, column, &ListCell::offset, offset);
}
void DesktopListBox::SetCellTooltipAt(int row, int column, const QString& text)
{
    setInCell(row, column, &ListCell::tooltip, text);
}
void DesktopListBox::SetCellBorderColorAt(int row, int column, const QColor& color)
{
    setInCell(row, column, &ListCell::borderColor, color);
}

void DesktopListBox::SetCellCheckBoxStateAt(int row, int column, CheckStates state)
{
    checkIndex(int(state), int(CheckStates::Indeterminate) + 1);
    // Returning here keeps an unchanged state from being announced; the announcement follows the
    // write, so a tool that reads the cell then finds the new state.
    if (cell(row, column).checkState == state)
        return;
    setInCell(row, column, &ListCell::checkState, state);
    if (const int cell = accessibility::listCellChild(*this, row, column); cell >= 0)
        announceAccessibly(AccessibleChange::Check, cell);
}

void DesktopListBox::SetCellCheckBoxValueAt(int row, int column, bool checked)
{
    SetCellCheckBoxStateAt(row, column, checked ? CheckStates::Checked : CheckStates::Unchecked);
}

bool DesktopListBox::pressCheckBoxAt(int row, int column)
{
    // The ranges are tested before the type is read, and against the rows that have come, so a
    // press neither fails on a bad index nor waits for pages.
    if (!isUsable() || row < 0 || row >= arrivedRowCount() || column < 0 || column >= ColumnCount() ||
        effectiveCellType(row, column) != ListCellType::CheckBox)
        return false;
    const QPoint onTheBox = view().partsOf(row, column, view().cellRect(row, column).width()).checkBox.center();
    // The handler may take the press over by returning true, or close the list; either way the box
    // keeps its state.
    if (onCellPressed(row, column, onTheBox.x(), onTheBox.y()) || isClosed())
        return false;
    // Toggled before onCellAction(), whose handler thus reads the new state.
    SetCellCheckBoxValueAt(row, column, !CellCheckBoxValueAt(row, column));
    accessibility::moveListFocusCellTo(*this, row, column);
    onCellAction(row, column);
    return true;
}

void DesktopListBox::RefreshCell(int row, int column)
{
    // A wildcard repaints everything in view. update() only queues the paint, so several calls in
    // a row can share one.
    if (row == AllRows || column == AllColumns)
        view().viewport()->update();
    else
        view().viewport()->update(view().cellRect(row, column));
}

void DesktopListBox::EditCellAt(int row, int column)
{
    // An editor already open on this cell stays as it is, with what was typed in it.
    if (isClosed() || view().editor().isAt(row, column))
        return;
    endEditing();
    // A handler of the old editor has moved on to a cell of its own choice.
    if (isEditing())
        return;
    checkIndex(column, ColumnCount());
    scrollToRow(row);
    view().editor().open(row, column);
}

bool DesktopListBox::isEditing() const
{
    return view().editor().isOpen();
}

void DesktopListBox::endEditing()
{
    view().editor().close();
}

// The color goes to the field that is there now; without one it is not remembered.
void DesktopListBox::SetEditorTextColor(const QColor& color)
{
    if (QWidget* field = view().editor().field()) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, color);
        field->setPalette(palette);
    }
}

// With the editor open, a letter or Shift with a letter counts as raw, but Ctrl+C does not.
bool DesktopListBox::takesRawKey(const QKeyEvent& event) const
{
    return isEditing() && !(event.modifiers() & Qt::ControlModifier);
}

bool DesktopListBox::canEdit(EditCommand command) const
{
    // An open editor decides alone: if it refuses Select All, the list does not offer its own
    // instead.
    if (isEditing())
        return view().editor().canEdit(command);
    // A list whose first rows are still to come selects them as they come.
    return command == EditCommand::SelectAll && RowSelectionType == RowSelectionTypes::Multiple &&
           (hasRows() || isFilling());
}

void DesktopListBox::edit(EditCommand command)
{
    if (isEditing())
        view().editor().edit(command);
    else if (command == EditCommand::SelectAll)
        SelectAll();
}
