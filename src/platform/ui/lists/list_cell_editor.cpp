/*
 * Puts a Qt text field over one cell and carries each edit straight into that cell. Opening fills
 * the field under a flag that keeps textEdited from writing back, and after that each change the
 * user makes goes to the list at once. Keys and loss of focus come in through the event filter,
 * which may end in close. Closing therefore has no text to save: it gives up the field and tells
 * the list's handlers.
 */
#include "platform/ui/lists/list_cell_editor.h"

#include "platform/ui/input/key_router.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/list_view.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <limits>
#include <map>

ListCellEditor::ListCellEditor(ListView& view) : m_view(view) {}

QWidget* ListCellEditor::makeField(bool multiline)
{
    if (multiline) {
        auto* area = new QPlainTextEdit(m_view.viewport());
        area->document()->setDocumentMargin(1);
        connect(area, &QPlainTextEdit::textChanged, this, &ListCellEditor::textEdited);
        return area;
    }
    auto* line = new QLineEdit(m_view.viewport());
    // Qt's default limit is 32767 characters: a longer cell text would be cut on showing, and the
    // first edit would write the cut text to the cell.
    line->setMaxLength(std::numeric_limits<int>::max());
    connect(line, &QLineEdit::textChanged, this, &ListCellEditor::textEdited);
    return line;
}

void ListCellEditor::open(int row, int column)
{
    auto& box = *m_view.list();
    m_row = row;
    m_column = column;
    m_originalText = box.CellTextAt(row, column);
    m_field = makeField(box.effectiveCellType(row, column) == ListCellType::TextArea);
    m_field->setFont(m_view.font());
    m_field->installEventFilter(this);
    showText(m_originalText);
    edit(EditCommand::SelectAll);
    place();
    m_field->show();
    m_field->setFocus();
    // Comes last because the handler may close the editor, after which m_field is null.
    box.onCellFocusReceived(row, column);
}

void ListCellEditor::close()
{
    // Emptied first, so that isOpen() is already false for whatever runs below and a nested call
    // returns at once.
    QWidget* field = std::exchange(m_field, nullptr);
    if (!field)
        return;
    field->removeEventFilter(this);
    field->disconnect(this);
    // Only a field that still has the focus passes it to the list. If the user went to another
    // widget, the focus stays there.
    if (field->window()->focusWidget() == field)
        m_view.setFocus();
    field->hide();
    // Closing can start inside the field's own key or focus event, so it must outlive this call.
    field->deleteLater();

    // The first handler may open the editor anew, elsewhere.
    const int row = m_row;
    const int column = m_column;
    if (auto* box = m_view.list()) {
        box->onCellFocusLost(row, column);
        box->onCellAction(row, column);
    }
}

void ListCellEditor::place()
{
    if (!isOpen() || !m_view.list())
        return;
    constexpr int kLinesOfAnArea = 3;
    QRect cell = m_view.cellRect(m_row, m_column);
    // Moves only the left edge, so that check box or picture room before the text stays uncovered.
    cell.setLeft(cell.left() + m_view.partsOf(m_row, m_column, cell.width()).textLeft - ListView::kPadding);
    if (qobject_cast<QPlainTextEdit*>(m_field))
        cell.setHeight(kLinesOfAnArea * cell.height());
    // One pixel more above and below: a cell 20 high gets a line of 22 or an area of 62.
    m_field->setGeometry(cell.adjusted(0, -1, 0, 1));
}

QString ListCellEditor::text() const
{
    if (const auto* line = qobject_cast<QLineEdit*>(m_field))
        return line->text();
    return static_cast<QPlainTextEdit*>(m_field.data())->toPlainText();
}

void ListCellEditor::showText(const QString& newText)
{
    // Setting an equal text would still lose the cursor position and the undo history.
    if (newText == text())
        return;
    const ScopedValue showing(m_showingText, true);
    if (auto* line = qobject_cast<QLineEdit*>(m_field))
        line->setText(newText);
    else
        static_cast<QPlainTextEdit*>(m_field.data())->setPlainText(newText);
}

bool ListCellEditor::canEdit(EditCommand command) const
{
    const bool needsSelection =
        command == EditCommand::Cut || command == EditCommand::Copy || command == EditCommand::Clear;
    return !needsSelection || !m_field->inputMethodQuery(Qt::ImCurrentSelection).toString().isEmpty();
}

void ListCellEditor::edit(EditCommand command)
{
    // Both kinds of field have these slots.
    static const std::map<EditCommand, const char*> kSlots{
        {EditCommand::Undo, "undo"}, {EditCommand::Redo, "redo"},   {EditCommand::Cut, "cut"},
        {EditCommand::Copy, "copy"}, {EditCommand::Paste, "paste"}, {EditCommand::SelectAll, "selectAll"},
    };
    // Clear has no entry in the map, where at() would throw. Without a selection del() removes the
    // character after the cursor, so canEdit is to be asked first.
    if (command != EditCommand::Clear)
        QMetaObject::invokeMethod(m_field, kSlots.at(command));
    else if (auto* line = qobject_cast<QLineEdit*>(m_field))
        line->del();
    else
        static_cast<QPlainTextEdit*>(m_field.data())->textCursor().removeSelectedText();
}

void ListCellEditor::textEdited()
{
    if (m_showingText)
        return;
    m_view.withList([this](DesktopListBox& box) {
        box.SetCellTextAt(m_row, m_column, text());
        box.onCellTextChanged(m_row, m_column);
    });
}

bool ListCellEditor::eventFilter(QObject*, QEvent* event)
{
    bool handled = false;
    if (event->type() == QEvent::KeyPress) {
        m_view.withList([&](DesktopListBox& box) { handled = handleKey(box, static_cast<QKeyEvent&>(*event)); });
    } else if (event->type() == QEvent::FocusOut) {
        // A menu or a message box only borrows the focus.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && reason != Qt::MenuBarFocusReason)
            m_view.withList([this](DesktopListBox&) { close(); });
    }
    return handled;
}

bool ListCellEditor::handleKey(DesktopListBox& box, const QKeyEvent& event)
{
    const QString key = KeyRouter::textOf(event);
    if (key.isEmpty() || event.modifiers() & Qt::ControlModifier)
        return false;
    // A handler that closed the editor has also used up the key, and the code below needs a field.
    if (box.onCellKeyDown(m_row, m_column, key) || !isOpen())
        return true;

    switch (event.key()) {
    // The cell has followed the typing, so the text from before open is written back.
    case Qt::Key_Escape: box.SetCellTextAt(m_row, m_column, m_originalText); break;
    case Qt::Key_Return:
        // Shift+Return goes on to the area as a line break, while plain Return closes.
        if (qobject_cast<QPlainTextEdit*>(m_field) && event.modifiers() & Qt::ShiftModifier)
            return false;
        break;
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // A line has no use for them, and would hand them to the list.
        return qobject_cast<QLineEdit*>(m_field);
    default: return false;
    }
    close();
    return true;
}
