// A pop-up menu as the assistive tools read it: a combo box named by its label, whose value is the text of the row
// chosen, read as its text, with the list of its rows inside it. The bridge to the tools in this toolkit tells them no
// value of a combo box and no row of its list as chosen, so a reader would read only "Status, combo box"; a row chosen
// while the list is closed, as Down does, is told as the focus of that row, as the tools hear a row chosen in an open
// list. One that the user types into has its field as a second child, which carries the text; its value is that text.
// The toolkit's own combo boxes, as in its dialogs that set up a page and print, read so too, named by their labels.
#pragma once

#include "platform/ui/accessibility/control_accessible.h"
#include "platform/ui/accessibility/text_pieces.h"

class DesktopPopupMenu;
class QComboBox;

class ComboAccessible : public ControlAccessible, public AccessibleTextPieces {
public:
    explicit ComboAccessible(QWidget* widget) : ControlAccessible(widget, QAccessible::ComboBox) {}

    QAccessible::Role role() const override { return QAccessible::ComboBox; }
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    // The list of the rows, which the toolkit's list tells, also while it is closed.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // The value, read only, as a text, where the box has no field that carries it.
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override { return int(value().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

protected:
    // Nothing of the value is selected.
    std::pair<int, int> selectedRange() const override { return {0, 0}; }
    void selectRange(int, int) override {}

private:
    QComboBox* box() const;
    QAccessibleInterface* list() const;
    // The field of one that the user types into, else none.
    QAccessibleInterface* field() const;
    QString value() const;
};

namespace accessibility {

// Tells the tools the row just chosen in the pop-up menu, where a reader would otherwise hear nothing: while it has
// the focus and its list is closed.
void announceChosenRow(const DesktopPopupMenu& menu);

} // namespace accessibility
