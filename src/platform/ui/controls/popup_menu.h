// The pop-up menu control and the combo box. MouseDown comes before the list opens and may refill it; true keeps it
// closed. Both raise MouseDown also while they are disabled, and neither lets the wheel change its value.
#pragma once

#include "platform/ui/controls/control.h"

#include <QColor>
#include <QVariant>

class QComboBox;

class DesktopPopupMenu : public DesktopControl {
public:
    DesktopPopupMenu();

    // Adding rows selects nothing. In a pop-up menu the row "-" is a separator. Bad indexes throw.
    void AddRow(const QString& text, const QVariant& tag = {});
    void AddRowAt(int index, const QString& text, const QVariant& tag = {});
    void AddAllRows(const QStringList& texts);
    void RemoveRowAt(int index);
    void RemoveAllRows();
    int RowCount() const;
    int LastAddedRowIndex() const { return m_lastAdded; }
    QString RowTextAt(int index) const;
    QVariant RowTagAt(int index) const;
    // The first row with that text, ignoring case, or -1.
    int indexOfRow(const QString& text) const;

    // -1 for none; an index without a row selects none.
    int SelectedRowIndex() const { return m_selected; }
    void SetSelectedRowIndex(int index);
    // Empty when no row is selected.
    QString SelectedRowText() const;
    bool isListOpen() const;
    // While the list is open, scrolls it so that the row is the first one shown, as far as the rows below it allow,
    // and makes it the list's current row. A closed list and a bad index are left alone.
    void scrollRowToTop(int index);

    // After the user's choice of another row, and after a real change from code.
    Event<void()> SelectionChanged;
    virtual void onSelectionChanged() { SelectionChanged(); }

protected:
    explicit DesktopPopupMenu(bool editable);

    void setInitialText(const QString& text) override;
    QComboBox* box() const;
    // Changes the widget without its own ideas about the selection and the text taking effect.
    void changeRows(const std::function<void()>& change);
    void noteSelection(int index);
    // Without an event, and without touching the text.
    void dropSelection();
    virtual void rowChosen() {}

private:
    int m_selected = -1;
    int m_lastAdded = -1;
};

// Can hold a text with no row selected. Adding and removing rows keeps the text.
class DesktopComboBox : public DesktopPopupMenu {
public:
    DesktopComboBox();

    const QString& Text() const { return m_text; }
    // A text other than the selected row's ends the selection.
    void SetText(const QString& text);
    // Puts the caret there, counted from 0; a caret at 0 shows a long text from its beginning.
    void SetSelectionStart(int start);
    void SelectAll() { edit(EditCommand::SelectAll); }
    bool AllowAutoComplete() const;
    void SetAllowAutoComplete(bool allow);
    // An invalid colour, the default, is the theme's.
    QColor BackgroundColor() const { return m_background; }
    void SetBackgroundColor(const QColor& color);

    Event<void()> TextChanged;
    virtual void onTextChanged() { TextChanged(); }

    bool canEdit(EditCommand command) const override;
    void edit(EditCommand command) override;

protected:
    void rowChosen() override;
    void showStandardMenu(QPoint screenPoint) override;
    // The field that the text is typed into is read by the same name.
    void accessibleNameShown(const QString& name) override;

private:
    void noteText(const QString& text);

    QString m_text;
    QColor m_background;
};
