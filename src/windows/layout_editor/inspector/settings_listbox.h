// The property list of layout mode (imSettingsListbox): one row for each stored property of the selected screen field,
// grouped under headings, in three columns: the caption, the value, and a drawn button ("…" for a dialog, a triangle
// for a menu). The property sheets fill it; a press, an edit in the cell or a dialog changes the field through
// imUI::imField::UpdateScreenFields, each press or edit being one step of the layout history.
//
// The list never sorts, and its handlers may empty and refill it (a combo box's new table, a text field's "No Database
// Field"): they hold the pressed row's tag, never its index, once a sheet may have been rebuilt.
#pragma once

#include "platform/base/event.h"
#include "platform/ui/lists/list_box.h"
#include "windows/layout_editor/inspector/row_tag.h"

#include <array>
#include <optional>

class FieldControl;

class imSettingsListbox : public DesktopListBox {
public:
    using Kind = imSettingsRowTag::ListBoxRowType;

    // Three resizable columns under a header, as every property list shows them.
    imSettingsListbox();

    // The rows, as the sheets add them. Each returns the row's tag, also kept as its row tag.
    Ref<imSettingsRowTag> addHeading(const QString& caption);
    Ref<imSettingsRowTag> addProperty(const QString& caption, const QString& value, Kind kind, const QString& column,
                                      const Ref<imUI::imField>& field, const QString& tooltip = {});
    // A pop-up row with its choices.
    Ref<imSettingsRowTag> addChoice(const QString& caption, const QString& value, const QStringList& choices,
                                    const QString& column, const Ref<imUI::imField>& field,
                                    const QString& tooltip = {});
    // Nil for a row without a tag or beyond the last.
    Ref<imSettingsRowTag> tagAt(int row) const;
    // The first row that edits that column, or -1.
    int rowOfColumn(const QString& column) const;

    // The ScreenFieldName of the field shown; set by the sheets.
    QString CurrentImName;
    // The results of the latest uniqueness checks of the cell being edited; a name that failed is drawn red.
    bool IsUniqueCaptionName = true;
    bool IsUniqueDatabaseFieldName = true;
    bool IsUniqueScreenFieldName = true;
    // The cell in hand: its row and column as decimal text, and the value column's text when the press or edit began.
    std::array<QString, 3> LastCellValue;
    // Applied when the list opens, if set.
    QString ListFont = QStringLiteral("Arial");
    int ListFontSize = 12;
    int GridLinesHorizontal = 0;
    int GridLinesVertical = 0;
    // What the longest property names need, where 40 % of a narrow list (at a large display scale) would cut them.
    static constexpr int kLeastNameWidth = 130;
    // The column of the values' buttons, and what the values keep beside the names' least width in a list of 260.
    static constexpr int kButtonWidth = 20;
    static constexpr int kLeastValueWidth = 110;

    // After the list painted a cell's background.
    Event<void(Graphics& g, int row, int column)> CellBackgroundPaint;
    // At the end of opening, once the columns are set.
    Event<void()> Open;

    // Reloads the sheet of the field's control into the list, through the installed sheets; used where a change alters
    // which rows the field has (a combo box's table, a text field's "No Database Field"). False if there are no sheets.
    static bool refillSheet(FieldControl& control);

protected:
    void onOpening() override;
    bool onColumnSorted(int column) override;
    void onSelectionChanged() override;
    bool onPaintCellBackground(Graphics& g, int row, int column) override;
    bool onPaintCellText(Graphics& g, int row, int column, int x, int y) override;
    // Its cells are painted from its rows' tags and the sheet's state: every change paints every row in view.
    std::optional<QString> cellPaintKey() const override { return std::nullopt; }
    bool onCellPressed(int row, int column, int x, int y) override;
    void onCellAction(int row, int column) override;
    void onCellFocusReceived(int row, int column) override;
    bool onCellKeyDown(int row, int column, const QString& key) override;
    void onCellTextChanged(int row, int column) override;
    void onCellFocusLost(int row, int column) override;
    bool onKeyDown(const QString& key) override;
    void sizeChanged() override;

private:
    // The property names take 40 % of the list, but never less than they need; what is left goes to the values.
    void fitColumns();
    // The selection band of a selected row.
    void gradient(Graphics& g) const;
    // Whether the row's button column shows the "…" button.
    bool hasDialogButton(const imSettingsRowTag& tag) const;
    void rememberCell(int row, int column);
    void editingColour(bool unique);

    // A press by the mouse or the keyboard, at that point of the screen; true leaves out the list's own handling.
    bool press(int row, int column, QPoint screenPoint);
    // The presses, by kind of row; each runs inside the press's history step and answers whether the list's own
    // handling (selecting, toggling the check box) is to be left out.
    bool pressText(int row, int column, const Ref<imSettingsRowTag>& tag);
    bool pressLongText(int row, int column, const Ref<imSettingsRowTag>& tag);
    bool pressNumber(int row, int column, const Ref<imSettingsRowTag>& tag);
    bool pressCheckBox(int row, int column, const Ref<imSettingsRowTag>& tag);
    bool pressPopUp(int row, int column, const Ref<imSettingsRowTag>& tag);
    void editInPlace(int row);
    // The rows whose value cell is edited in the cell, which Tab reaches and typing opens.
    static bool editsInPlace(const imSettingsRowTag& tag);
    // Puts a dialog of a press at the pointer, `offset` to the right of it, and shows it modally.
    void showAtPointer(DesktopWindow& dialog, int offset) const;
    // After a dialog: the value cell shows the tag's value, which is stored if the dialog was confirmed; true if it was
    // stored. `before` is the value before the dialog.
    bool writeBack(int row, imSettingsRowTag& tag, bool accepted, const QString& before);
    // A choice of the pop-up menu of a row.
    void storeChoice(int row, imSettingsRowTag& tag, const QString& chosen);

    // What the finished edit of a value cell stores, or nothing after it was refused with a message.
    std::optional<QString> checkedEdit(int row, imSettingsRowTag& tag);
    // Stores a value of the row's column; on success updates rValue, SettingsChanged and the history.
    bool store(imSettingsRowTag& tag, const QString& value, bool applyLayout);
    // Tells why the text is refused (`taken`: by another field) and shows the value of the start of the edit again.
    void refuse(int row, const QString& text, const QString& reason, bool taken = false);
    // The actions of a finished edit or a clicked check box that do more than store one value.
    void renameComboTable(imSettingsRowTag& tag, const QString& newName);
    void protectSystemField(int row, imSettingsRowTag& tag);
    // Tab in a cell editor: on to the next (or previous) row that is edited in place.
    void editNextCell(int row, bool backwards);

    // Where the pointer was at the press, or by the keyboard the value cell, on the screen.
    QPoint m_pressPoint;
    int m_lastSelectedRow = -1;
    // The row whose value cell is being edited, until the edit has ended with its CellAction.
    WeakRef<imSettingsRowTag> m_editedTag;
    bool m_editing = false;
};
