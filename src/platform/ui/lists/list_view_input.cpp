#include "platform/base/timer.h"
#include "platform/ui/accessibility/accessibility.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/list_columns.h"
#include "platform/ui/lists/list_rows.h"
#include "platform/ui/lists/list_view.h"
#include "platform/ui/lists/row_keys.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kDividerReach = 3;
constexpr auto kSelectionModifiers = Qt::ShiftModifier | Qt::ControlModifier;

bool allowsSeveral(const DesktopListBox& box)
{
    return box.RowSelectionType == DesktopListBox::RowSelectionTypes::Multiple;
}

bool hasCell(const DesktopListBox& box, int row, int column)
{
    return row >= 0 && row < box.arrivedRowCount() && column >= 0 && column < box.ColumnCount();
}

// A letter, digit or underscore typed with no modifier but Shift: the underscore joins the words of names, which rows
// are found by. Other characters, such as "+", are commands of some lists.
bool findsARow(const QKeyEvent& event)
{
    if ((event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) || event.text().size() != 1)
        return false;
    const QChar typed = event.text()[0];
    return typed.isLetterOrNumber() || typed == u'_';
}

QString rowText(const DesktopListBox& box, int row)
{
    return typedRowText(
        box.ColumnCount(), [&](int column) { return box.ColumnWidthActual(column) > 0; },
        [&](int column) { return box.CellTextAt(row, column); });
}

} // namespace

int ListView::dividerAt(QPoint point)
{
    const auto* box = list();
    if (!box || !box->AllowResizableColumns || point.y() >= box->HeaderHeight())
        return -1;
    for (int column = 0; column < box->ColumnCount(); ++column) {
        const QRect header = headerRect(column);
        if (header.width() > 0 && std::abs(header.right() - point.x()) <= kDividerReach)
            return column;
    }
    return -1;
}

void ListView::mousePressEvent(QMouseEvent* event)
{
    withList([&](DesktopListBox& box) { press(box, *event); });
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    withList([&](DesktopListBox& box) {
        if (press(box, *event) && event->button() == Qt::LeftButton)
            box.onDoublePressed();
    });
}

// True if the press was on a row, and not on its check box or expander.
bool ListView::press(DesktopListBox& box, const QMouseEvent& event)
{
    m_press.reset();
    // Also a press that leaves the selection as it is, as for a drag, a menu or an edit: what follows is for that row,
    // and a letter typed after it begins a new text.
    dropEndToCome();
    m_typing.text.clear();
    box.endEditing();
    if (event.pos().y() < box.HeaderHeight()) {
        pressHeader(box, event);
        return false;
    }
    takeRowsPressedAhead(box, event.pos());

    const int row = rowAt(event.pos());
    if (row >= 0)
        return pressCell(box, row, columnAt(event.pos().x()), event);
    if (!box.RequiresSelection && event.button() == Qt::LeftButton && !(event.modifiers() & kSelectionModifiers))
        box.SetSelectedRowIndex(DesktopListBox::NoSelection);
    return false;
}

void ListView::takeRowsPressedAhead(DesktopListBox& box, QPoint point)
{
    if (!box.holdsRowAhead() || !QRect({}, contentSize()).contains(point))
        return;
    const int row = verticalScrollBar()->value() + (point.y() - box.HeaderHeight()) / box.RowHeight();
    if (row >= box.arrivedRowCount() && row < box.shownRowCount()) {
        const WaitCursor waiting;
        box.RowCount();
    }
}

void ListView::pressHeader(DesktopListBox& box, const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton)
        return;
    if (const int column = dividerAt(event.pos()); column >= 0)
        m_press = Press{event.pos(), -1, column, false, headerRect(column).width(), {}};
    else if (const int pressed = columnAt(event.pos().x()); pressed >= 0)
        box.PressHeader(pressed);
}

bool ListView::pressCell(DesktopListBox& box, int row, int column, const QMouseEvent& event)
{
    const bool left = event.button() == Qt::LeftButton;
    if (column >= 0) {
        const QRect cell = cellRect(row, column);
        const QPoint point = event.pos() - cell.topLeft();
        const CellParts parts = partsOf(row, column, cell.width());
        if (left && parts.expander.contains(point)) {
            box.SetRowExpandedAt(row, !box.RowExpandedAt(row));
            return false;
        }
        const bool onCheckBox = left && !parts.checkBox.isEmpty() &&
                                (point.x() < parts.textLeft || box.CellTextAt(row, column).trimmed().isEmpty());
        if (box.onCellPressed(row, column, point.x(), point.y())) {
            if (!left)
                DesktopControl::suppressContextualMenu();
            return !onCheckBox;
        }
        if (box.isClosed() || !hasCell(box, row, column))
            return false;
        if (onCheckBox) {
            box.SetCellCheckBoxValueAt(row, column, !box.CellCheckBoxValueAt(row, column));
            box.onCellAction(row, column);
            return false;
        }
    }
    if (left)
        m_press = Press{event.pos(), row, column, box.RowSelectedAt(row), {}, {}};
    selectByPress(box, row, event);
    return true;
}

void ListView::selectByPress(DesktopListBox& box, int row, const QMouseEvent& event)
{
    const bool selected = box.RowSelectedAt(row);
    const auto modifiers = event.button() == Qt::LeftButton ? event.modifiers() : Qt::NoModifier;
    if (modifiers & Qt::ControlModifier) {
        setCurrentRow(row);
        if (!(selected && box.RequiresSelection && box.selectedRowCountUpTo(2) == 1))
            box.SetRowSelectedAt(row, !selected);
    } else if (modifiers & Qt::ShiftModifier) {
        moveCurrentRow(box, row, true);
    } else if (!selected) {
        // A press on a selected row keeps the others, for a drag or a menu; the release narrows the selection.
        moveCurrentRow(box, row, false);
    }
}

void ListView::moveCurrentRow(DesktopListBox& box, int row, bool extend)
{
    if (!box.RowSelectedAt(m_anchorRow))
        m_anchorRow = box.SelectedRowIndex();
    if (!extend || !allowsSeveral(box) || m_anchorRow < 0)
        m_anchorRow = row;
    m_currentRow = row;
    box.selectRowRange(m_anchorRow, row);
}

void ListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        m_press.reset();
        if (dividerAt(event->pos()) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->unsetCursor();
    }
    if (!m_press)
        return;
    withList([&](DesktopListBox& box) {
        const QPoint moved = event->pos() - m_press->point;
        if (m_press->resizedFrom) {
            box.m_columns->resize(m_press->column, *m_press->resizedFrom + moved.x(), contentSize().width(),
                                  leastSharedWidths(box));
            invalidate();
        } else if (m_press->gap || moved.manhattanLength() >= QApplication::startDragDistance()) {
            dragRows(box, event->pos());
        }
    });
}

// A list that allows both reorders its rows while the pointer is inside, and starts a real drag when it leaves.
void ListView::dragRows(DesktopListBox& box, QPoint point)
{
    const int row = m_press->row;
    if (!box.RowSelectedAt(row))
        return;
    if (box.AllowRowReordering && (!box.AllowRowDragging || viewport()->rect().contains(point))) {
        const int slot = qRound(double(point.y() - box.HeaderHeight()) / box.RowHeight());
        m_press->gap = std::clamp(verticalScrollBar()->value() + slot, 0, box.arrivedRowCount());
        if (slot < 0 || slot > rowsPerPage())
            box.SetScrollPosition(box.ScrollPosition() + (slot < 0 ? -1 : 1));
        viewport()->update();
    } else if (box.AllowRowDragging) {
        m_press.reset();
        viewport()->update();
        DragItem drag(point.x(), point.y(), contentSize().width(), box.RowHeight());
        if (box.onDragRow(drag, row))
            drag.Drag();
    }
}

void ListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (const auto finished = std::exchange(m_press, std::nullopt))
        withList([&](DesktopListBox& box) { release(box, *finished, *event); });
}

void ListView::release(DesktopListBox& box, const Press& press, const QMouseEvent& event)
{
    if (press.resizedFrom) {
        if (headerRect(press.column).width() != *press.resizedFrom)
            box.onColumnsResized();
    } else if (press.gap) {
        viewport()->update();
        box.moveSelectedRows(std::min(*press.gap, box.RowCount()));
    } else if (press.wasSelected && !(event.modifiers() & kSelectionModifiers) && rowAt(event.pos()) == press.row) {
        // Counted among the rows that are there: a Select All whose rows still come is narrowed without them.
        if (box.m_rows->selectedCount() > 1 || box.m_selectingArrivals)
            moveCurrentRow(box, press.row, false);
        else if (hasCell(box, press.row, press.column) && !box.isEditing() &&
                 box.effectiveCellType(press.row, press.column) >= ListCellType::TextField)
            box.EditCellAt(press.row, press.column);
    }
}

void ListView::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
    // Any key but a modifier, also one that the window handles, acts on the rows selected now.
    static constexpr int kModifierKeys[] = {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Meta, Qt::Key_Alt, Qt::Key_AltGr};
    if (std::ranges::find(kModifierKeys, event->key()) == std::end(kModifierKeys)) {
        // Letters typed before this key are sought first, in the order of the keys.
        if (m_typing.searchDue && !findsARow(*event))
            withList([&](DesktopListBox& box) { seekTyped(box); });
        dropEndToCome();
    }
    withList([&](DesktopListBox& box) {
        // Select All is for the rows still to come as well, also before the first has come.
        const bool selectsAll = event->matches(QKeySequence::SelectAll) && box.isFilling() && allowsSeveral(box);
        event->setAccepted(((box.arrivedRowCount() > 0 || selectsAll) && handleKey(box, *event)) ||
                           selectByTyping(box, *event));
    });
}

// Letters and digits select the next row whose text begins with what has been typed in quick succession. A key that
// finds none is answered with a beep, not dropped without a sign.
bool ListView::selectByTyping(DesktopListBox& box, const QKeyEvent& event)
{
    if (!findsARow(event))
        return false;
    // By the time the keys were typed, not handled: a window busy with the rows that come takes keys typed in one go
    // further apart than they came.
    if (!m_keysClock.isValid())
        m_keysClock.start();
    const quint64 at = event.timestamp() != 0 ? event.timestamp() : quint64(m_keysClock.elapsed());
    if (m_typing.text.isEmpty() || at - m_typing.lastKeyAt > quint64(QApplication::keyboardInputInterval())) {
        // A first letter moves on from the current row, so that repeating it walks through the rows that begin with
        // it; the letters that follow it seek from the same row.
        m_typing.text.clear();
        m_typing.before = currentRow(box);
        m_typing.from = m_typing.before + 1;
    }
    m_typing.lastKeyAt = at;
    m_typing.text += event.text();
    // While the rows come the window takes them between the keys, and keys typed meanwhile wait together: they are
    // sought as one text once the window has taken them all, rather than each picking a row of its own on the way.
    if (!box.isFilling()) {
        seekTyped(box);
        return true;
    }
    if (!std::exchange(m_typing.searchDue, true))
        callLater(0, [this, alive = QPointer<ListView>(this)] {
            if (alive && m_typing.searchDue)
                withList([&](DesktopListBox& list) { seekTyped(list); });
        });
    return true;
}

void ListView::seekTyped(DesktopListBox& box)
{
    m_typing.searchDue = false;
    TypedToCome typed{m_typing.text, m_typing.from};
    typed.looked = typed.first;
    // The rows that have come after the current one are looked through first. Rows still to come are looked through
    // as they come, and those before the current one once the last has come: taking the rest first held the window for
    // seconds at a million rows.
    if (findTyped(box, typed, false))
        return;
    if (!box.isFilling()) {
        findTyped(box, typed, true);
        return;
    }
    // From the held row on the finder looks further ahead; where it finds no row there, the rows up to the held one
    // are taken, and the letters sought among all of them. Letters that follow those that found the held row find
    // that row again, or one after it: no row between where they began and it begins with the letters before them.
    if (typed.first > box.arrivedRowCount()) {
        int from = typed.first;
        if (box.holdsRowAhead() && box.SelectedRowIndex() >= from) {
            if (findsTypedRow(rowText(box, box.SelectedRowIndex()), typed.text)) {
                typed.changes = box.rowChangeCount();
                m_typedToCome = std::move(typed);
                return;
            }
            from = box.SelectedRowIndex() + 1;
        }
        if (const auto ahead = box.rowAhead(typed.text, from);
            ahead.answer == DesktopListBox::RowAhead::Answer::found) {
            holdTyped(box, std::move(typed), ahead);
            return;
        }
        const WaitCursor waiting;
        box.RowCount();
        findTyped(box, typed, true);
        return;
    }
    // Until a row that begins with the whole text comes, the row current before its first letter is selected again,
    // not left on one that only its first letters found.
    const auto selectBefore = [&] {
        const int before = m_typing.before;
        if (before >= 0 && before < box.arrivedRowCount() && currentRow(box) != before) {
            box.scrollToRow(before);
            moveCurrentRow(box, before, false);
        }
    };
    // Where the source of the rows tells that none of those still to come begins with the text, it is sought from the
    // top at once, as it would be once the last had come; the row that it finds among them is held selected at its
    // place until it comes.
    const auto ahead = box.rowAhead(typed.text, box.arrivedRowCount());
    if (ahead.answer == DesktopListBox::RowAhead::Answer::none) {
        if (!findTyped(box, typed, true))
            selectBefore();
        return;
    }
    if (ahead.answer == DesktopListBox::RowAhead::Answer::found) {
        holdTyped(box, std::move(typed), ahead);
        return;
    }
    selectBefore();
    typed.changes = box.rowChangeCount();
    m_typedToCome = std::move(typed);
}

// The rows still to come are looked through as they come as well, in case the row that comes at the held place is
// another one, as after another program's write.
void ListView::holdTyped(DesktopListBox& box, TypedToCome typed, const DesktopListBox::RowAhead& found)
{
    box.holdRowAhead(found);
    typed.changes = box.rowChangeCount();
    m_typedToCome = std::move(typed);
}

namespace {

// Whether a row's text begins with the typed letters. Letters of ASCII are mostly told from the bytes of the first
// shown column as they lie, without making its text: making the texts of a million rows for each letter held the
// window for a fifth of a second. A row that those bytes cannot tell of is read as a whole.
class TypedTest {
public:
    TypedTest(const DesktopListBox& box, const ListRows& rows, const QString& typed)
        : m_box(box), m_rows(rows), m_typed(typed)
    {
        for (int column = 0; column < box.ColumnCount() && m_firstShown < 0; ++column)
            if (box.ColumnWidthActual(column) > 0)
                m_firstShown = column;
        const bool ascii = std::ranges::all_of(typed, [](QChar typed) { return typed.unicode() < 0x80; });
        if (ascii && !typed.isEmpty())
            m_lowered = typed.toLower().toLatin1();
    }

    bool begins(int row) const
    {
        if (m_firstShown >= 0 && !m_lowered.isEmpty())
            if (const auto told = m_rows.beginsWithAscii(row, m_firstShown, QLatin1StringView(m_lowered)))
                return *told;
        return findsTypedRow(rowText(m_box, row), m_typed);
    }

private:
    const DesktopListBox& m_box;
    const ListRows& m_rows;
    const QString& m_typed;
    int m_firstShown = -1;
    QByteArray m_lowered;
};

} // namespace

bool ListView::findTyped(DesktopListBox& box, TypedToCome& typed, bool whole)
{
    const auto select = [&](int row) {
        box.scrollToRow(row);
        moveCurrentRow(box, row, false);
        return true;
    };
    const int arrived = box.arrivedRowCount();
    const TypedTest test(box, *box.m_rows, typed.text);
    for (; typed.looked < arrived; ++typed.looked)
        if (test.begins(typed.looked))
            return select(typed.looked);
    if (!whole)
        return false;
    for (int row = 0; row < std::min(typed.first, arrived); ++row)
        if (test.begins(row))
            return select(row);
    System::Beep();
    return false;
}

void ListView::rowsReordered(const std::vector<int>& order)
{
    int current = -1;
    int anchor = -1;
    for (int row = 0; row < std::ssize(order); ++row) {
        if (order[size_t(row)] == m_currentRow)
            current = row;
        if (order[size_t(row)] == m_anchorRow)
            anchor = row;
    }
    m_currentRow = current;
    m_anchorRow = anchor;
}

int ListView::currentRow(const DesktopListBox& box) const
{
    return box.RowSelectedAt(m_currentRow) ? m_currentRow : box.SelectedRowIndex();
}

bool ListView::handleKey(DesktopListBox& box, const QKeyEvent& event)
{
    // A list that selects one row at a time has nothing to select all of: the key goes on to the window.
    if (event.matches(QKeySequence::SelectAll)) {
        if (!allowsSeveral(box))
            return false;
        box.SelectAll();
        return true;
    }
    if (event.key() == Qt::Key_End && box.isFilling()) {
        goToEndToCome(box, {.extend = bool(event.modifiers() & Qt::ShiftModifier)});
        return true;
    }
    // A key that goes from the held row to the rows around it takes the rows up to it first; Home needs none of them.
    if (box.holdsRowAhead() && event.key() != Qt::Key_Home && rowForKey(event.key(), 0, 1, 1)) {
        const WaitCursor waiting;
        box.RowCount();
    }
    const int current = currentRow(box);
    if (const auto row = rowForKey(event.key(), current, box.arrivedRowCount(), rowsPerPage())) {
        box.scrollToRow(*row);
        moveCurrentRow(box, *row, event.modifiers() & Qt::ShiftModifier);
        return true;
    }
    const bool sideways = event.key() == Qt::Key_Left || event.key() == Qt::Key_Right;
    if (!sideways || current < 0)
        return false;
    // The key goes on to the window as before; only the tools hear of it, by the cell of the row that it moves to.
    if (!box.RowExpandableAt(current)) {
        accessibility::moveListFocusCell(box, event.key() == Qt::Key_Right ? 1 : -1);
        return false;
    }
    box.SetRowExpandedAt(current, event.key() == Qt::Key_Right);
    return true;
}

// Taking the rest first held the window for seconds at a million rows.
void ListView::goToEndToCome(DesktopListBox& box, EndToCome move)
{
    if (box.hasRows())
        box.scrollToRow(box.arrivedRowCount() - 1);
    m_followedTo = verticalScrollBar()->value();
    m_endToCome = std::move(move);
}

void ListView::pageHasCome()
{
    auto* box = list();
    if (box && m_typedToCome) {
        // Rows that had come went and came again, or changed their order: they are looked through again.
        if (box->rowChangeCount() != m_typedToCome->changes) {
            m_typedToCome->changes = box->rowChangeCount();
            m_typedToCome->looked = std::min(m_typedToCome->looked, m_typedToCome->first);
        }
        if (findTyped(*box, *m_typedToCome, false))
            m_typedToCome.reset();
    }
    if (!box || !m_endToCome || verticalScrollBar()->value() != m_followedTo)
        return;
    box->scrollToRow(box->arrivedRowCount() - 1);
    m_followedTo = verticalScrollBar()->value();
}

void ListView::findTypedLater(std::optional<TypedToCome> typed)
{
    m_typedToCome = std::move(typed);
    if (!m_typedToCome)
        return;
    // As the move to the end is made: whatever drops it before then wins.
    callLater(0, [this, alive = QPointer<ListView>(this)] {
        if (!alive)
            return;
        withList([&](DesktopListBox& box) {
            auto typed = std::exchange(m_typedToCome, std::nullopt);
            if (!typed || box.isFilling())
                return;
            if (box.rowChangeCount() != typed->changes)
                typed->looked = std::min(typed->looked, typed->first);
            findTyped(box, *typed, true);
        });
    });
}

void ListView::goToEndLater(std::optional<EndToCome> move)
{
    m_endToCome = std::move(move);
    if (!m_endToCome)
        return;
    // Whatever drops the move before then (a click, a key, emptying the list) wins. Held as the program's other calls
    // later while a work runs beside the events, so that the move is not made inside a handler that waits for it.
    callLater(0, [this, alive = QPointer<ListView>(this)] {
        if (!alive)
            return;
        withList([&](DesktopListBox& box) {
            const auto move = std::exchange(m_endToCome, std::nullopt);
            if (!move || box.isFilling() || !box.hasRows() || (move->stillWanted && !move->stillWanted()))
                return;
            const int last = box.arrivedRowCount() - 1;
            box.scrollToRow(last);
            moveCurrentRow(box, last, move->extend);
            if (move->made)
                move->made();
        });
    });
}
