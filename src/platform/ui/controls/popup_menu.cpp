#include "platform/ui/controls/popup_menu.h"

#include "platform/base/text.h"
#include "platform/ui/accessibility/accessibility.h"
#include "platform/ui/accessibility/announcement.h"
#include "platform/ui/accessibility/combo_accessible.h"
#include "platform/ui/controls/widget_support.h"

#include <QtWidgets>

namespace {

constexpr int kVisibleRows = 25;
constexpr char kSeparator[] = "-";

class BoxWidget : public QComboBox {
public:
    // The list is as wide as its rows need, even under a narrow control. A list without rows does not open, and a
    // screen reader would hear nothing at all: it is told that the list is empty.
    void showPopup() override
    {
        if (count() == 0) {
            accessibility::announce(window(), accessibility::texts().emptyList);
            return;
        }
        constexpr int kWidestList = 700;
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        view()->setMinimumWidth(std::min(view()->sizeHintForColumn(0) + scrollBar, kWidestList));
        QComboBox::showPopup();
    }

    // A row chosen in the list closes it first; the box that takes the focus back then tells the row as its value.
    void hidePopup() override
    {
        m_closing = true;
        QTimer::singleShot(0, this, [this] { m_closing = false; });
        QComboBox::hidePopup();
    }
    bool isClosingItsList() const { return m_closing; }

    // The list's current row is what the tools read as the focused one, and it stays the current row after the list
    // has closed: it is let go while neither the box nor its open list has the focus, so that no row of a box the
    // user has left says it is focused.
    void forgetCurrentRowUnlessFocused()
    {
        if (!hasFocus() && !view()->isVisible())
            view()->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }

protected:
    void focusOutEvent(QFocusEvent* event) override
    {
        QComboBox::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason)
            forgetCurrentRowUnlessFocused();
    }

private:
    bool m_closing = false;
};

} // namespace

DesktopPopupMenu::DesktopPopupMenu() : DesktopPopupMenu(false) {}

DesktopPopupMenu::DesktopPopupMenu(bool editable)
    : DesktopControl(new BoxWidget, {.usesPresses = true, .pressesWhenDisabled = true, .takesText = editable})
{
    box()->setEditable(editable);
    box()->setInsertPolicy(QComboBox::NoInsert);
    box()->setMaxVisibleItems(kVisibleRows);
    box()->setFocusPolicy(editable ? Qt::StrongFocus : Qt::TabFocus);
    onSignal(box(), &QComboBox::activated, [this] { noteSelection(box()->currentIndex()); });
    releaseOnClose(SelectionChanged);
}

QComboBox* DesktopPopupMenu::box() const
{
    return static_cast<QComboBox*>(widget());
}

void DesktopPopupMenu::setInitialText(const QString& text)
{
    AddAllRows(text::lines(text));
}

void DesktopPopupMenu::changeRows(const std::function<void()>& change)
{
    const QSignalBlocker blocker(box());
    QLineEdit* field = box()->lineEdit();
    const QString text = box()->currentText();
    const int cursor = field ? field->cursorPosition() : 0;
    change();
    if (box()->currentIndex() != m_selected)
        box()->setCurrentIndex(m_selected);
    static_cast<BoxWidget*>(box())->forgetCurrentRowUnlessFocused();
    if (field && field->text() != text) {
        field->setText(text);
        field->setCursorPosition(cursor);
    }
}

void DesktopPopupMenu::AddRow(const QString& text, const QVariant& tag)
{
    AddRowAt(RowCount(), text, tag);
}

void DesktopPopupMenu::AddRowAt(int index, const QString& text, const QVariant& tag)
{
    checkIndex(index, RowCount() + 1);
    m_lastAdded = index;
    m_selected += m_selected >= index;
    changeRows([&] {
        if (text == kSeparator && !box()->isEditable()) {
            box()->insertSeparator(index);
            box()->setItemText(index, text);
        } else {
            box()->insertItem(index, text, tag);
            if (text.isEmpty())
                box()->setItemData(index, accessibility::texts().emptyRow, Qt::AccessibleTextRole);
        }
    });
}

void DesktopPopupMenu::AddAllRows(const QStringList& texts)
{
    for (const QString& text : texts)
        AddRow(text);
}

void DesktopPopupMenu::RemoveRowAt(int index)
{
    checkIndex(index, RowCount());
    const bool wasSelected = index == m_selected;
    m_selected = wasSelected ? -1 : m_selected - (m_selected > index);
    changeRows([&] { box()->removeItem(index); });
    if (wasSelected && !isClosed())
        onSelectionChanged();
}

void DesktopPopupMenu::RemoveAllRows()
{
    const bool hadSelection = std::exchange(m_selected, -1) >= 0;
    m_lastAdded = -1;
    changeRows([&] { box()->clear(); });
    if (hadSelection && !isClosed())
        onSelectionChanged();
}

int DesktopPopupMenu::RowCount() const
{
    return box()->count();
}

QString DesktopPopupMenu::RowTextAt(int index) const
{
    checkIndex(index, RowCount());
    return box()->itemText(index);
}

QVariant DesktopPopupMenu::RowTagAt(int index) const
{
    checkIndex(index, RowCount());
    return box()->itemData(index);
}

int DesktopPopupMenu::indexOfRow(const QString& text) const
{
    for (int index = 0; index < RowCount(); ++index)
        if (text::same(box()->itemText(index), text))
            return index;
    return -1;
}

QString DesktopPopupMenu::SelectedRowText() const
{
    return box()->itemText(m_selected);
}

bool DesktopPopupMenu::isListOpen() const
{
    return !isClosed() && box()->view()->isVisible();
}

void DesktopPopupMenu::scrollRowToTop(int index)
{
    if (!isListOpen() || index < 0 || index >= RowCount())
        return;
    QAbstractItemView* list = box()->view();
    const QModelIndex row = box()->model()->index(index, box()->modelColumn());
    list->setCurrentIndex(row);
    list->scrollTo(row, QAbstractItemView::PositionAtTop);
}

void DesktopPopupMenu::SetSelectedRowIndex(int index)
{
    noteSelection(index >= 0 && index < RowCount() ? index : -1);
}

void DesktopPopupMenu::noteSelection(int index)
{
    if (std::exchange(m_selected, index) == index)
        return;
    changeRows([] {});
    if (!box()->isEditable() && !static_cast<BoxWidget*>(box())->isClosingItsList())
        accessibility::announceChosenRow(*this);
    rowChosen();
    if (!isClosed())
        onSelectionChanged();
}

void DesktopPopupMenu::dropSelection()
{
    m_selected = -1;
    changeRows([] {});
}

DesktopComboBox::DesktopComboBox() : DesktopPopupMenu(true)
{
    box()->setCompleter(nullptr);
    // Otherwise Qt would look for a row with the typed text at Return, and change the text to that row's.
    box()->setDuplicatesEnabled(true);
    // Qt would also choose the first row with the box's text when the field loses the keyboard or takes Return. A row
    // is chosen only from the list: a name typed, or set from code, that equals another row's is still only a text.
    QObject::disconnect(box()->lineEdit(), &QLineEdit::editingFinished, box(), nullptr);
    box()->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    box()->lineEdit()->setAcceptDrops(false);
    onSignal(box()->lineEdit(), &QLineEdit::textEdited, [this] { noteText(box()->currentText()); });
    // Completion changes the text without an edit.
    onSignal(box()->lineEdit(), &QLineEdit::selectionChanged, [this] {
        if (AllowAutoComplete() && !box()->signalsBlocked() && box()->currentIndex() == SelectedRowIndex())
            noteText(box()->currentText());
    });
    releaseOnClose(TextChanged);
}

void DesktopComboBox::SetText(const QString& text)
{
    if (box()->currentText() != text) {
        const QSignalBlocker blocker(box());
        box()->setEditText(text);
        if (!HasFocus())
            box()->lineEdit()->setCursorPosition(0);
    }
    noteText(text);
}

void DesktopComboBox::SetSelectionStart(int start)
{
    QLineEdit* field = box()->lineEdit();
    field->setCursorPosition(std::clamp(start, 0, int(field->text().size())));
}

void DesktopComboBox::noteText(const QString& text)
{
    if (std::exchange(m_text, text) == text)
        return;
    if (text != SelectedRowText())
        dropSelection();
    if (!isClosed())
        onTextChanged();
}

void DesktopComboBox::rowChosen()
{
    SetText(SelectedRowText());
}

bool DesktopComboBox::AllowAutoComplete() const
{
    return box()->completer() != nullptr;
}

void DesktopComboBox::SetAllowAutoComplete(bool allow)
{
    if (allow == AllowAutoComplete())
        return;
    QCompleter* completer = allow ? new QCompleter(box()->model(), box()->lineEdit()) : nullptr;
    if (completer) {
        completer->setCompletionMode(QCompleter::InlineCompletion);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
    }
    box()->setCompleter(completer);
}

void DesktopComboBox::SetBackgroundColor(const QColor& color)
{
    if (std::exchange(m_background, color) != color)
        widgets::setFieldColors(*box(), color, {});
}

void DesktopComboBox::accessibleNameShown(const QString& name)
{
    box()->lineEdit()->setAccessibleName(name);
}

bool DesktopComboBox::canEdit(EditCommand command) const
{
    return widgets::canEdit(*box()->lineEdit(), command);
}

void DesktopComboBox::edit(EditCommand command)
{
    widgets::edit(*box()->lineEdit(), command);
}

void DesktopComboBox::showStandardMenu(QPoint screenPoint)
{
    widgets::showStandardMenu(*box()->lineEdit(), screenPoint);
}
