// ListField is what the program's lists and the file box share: striped rows, sorting by value, and the whole content
// as one text. imListbox is the list field of designed screens and the class of the module, link and column lists.
#pragma once

#include "controls/fields/field_control.h"
#include "controls/fields/lists/list_column_properties.h"
#include "core/modules.h"

#include <functional>
#include <optional>
#include <vector>

struct PositiveBounds;
class ListField : public Field<DesktopListBox> {
public:
    // The statement that last filled the list, kept for whoever filled it.
    QString imSQL;
    // That statement as a script is given it: imSQL, or where that is empty, what imSQLWhenAsked writes. A long list
    // read with its ids as a value (a selection's linked records, a module list rebuilt by the ids of its rows) has
    // the text that names each of its ids written only for a script that asks for it.
    QString statementForScripts() const { return imSQL.isEmpty() && imSQLWhenAsked ? imSQLWhenAsked() : imSQL; }
    std::function<QString()> imSQLWhenAsked;
    // The read of that statement failed after some rows had come: the list shows only those, until its rows go.
    bool holdsOnlyAPart = false;
    // The database's message where the last read failed, whether rows had come or not, as whoever filled the list
    // notes it: the list's rows are then not all of its records. Empty again once its rows go.
    QString readFailure;
    // Reads the list again where it holds only a part, or its read failed, as whoever filled it can.
    std::function<void()> readAgain;
    // For whatever takes the list's rows as its whole, as an export, a script's count of them or Select All: a list
    // that holds only a part is read again first, whose rows RowCount then waits for, as for any list that fills.
    void readWholeFirst() const
    {
        if ((holdsOnlyAPart || !readFailure.isEmpty()) && readAgain)
            readAgain();
    }
    // Also the rows that a list holding only a part did not hold: it is read again, and they are selected as they come.
    void SelectAll() override;
    // The widths that the list had when it opened.
    QString imColWidths;
    bool imReadOnly = true;
    // With this off, a click on a header does nothing.
    bool IsSortable = true;

    using DesktopListBox::AddRow;
    void AddRow(const QStringList& cells) override;
    void AddRow(const RowTexts& cells) override;
    bool AddRows(std::span<TextsBlock* const> blocks, std::span<const TextsBlockRow> rows) override;
    void RemoveRowAt(int row) override;
    void RemoveAllRows() override;
    // Also scrolls back to the top.
    virtual void DeleteAllRows();

    // Headers separated by "*", which also decide the number of columns. An empty text changes nothing.
    void ImSetColumns(const QString& headers);
    // Ignored for a column that does not exist.
    void imSetColumnBehavior(int column, imListColumnProperties::SortType type);
    void imClearColumnBehaviors() { m_columnBehaviors.clear(); }
    // Alignment, cell type and sorting of every column, from the JSON of imListColumnProperties.
    void applyColumnSettings(const QString& json);

    // The stored form: cells joined by im::DelimiterField, each row followed by im::DelimiterRecord; a check box is "1"
    // or "0".
    QString imListboxContentsRetrieve() const;
    void imListboxContentsPopulate(const QString& contents);
    // An array of rows, each an array of texts; "{}" without rows. Reading stops, silently, at what is not of that
    // form.
    QString imListboxToJSON() const;
    void imListboxFromJSON(const QString& json);
    // Takes either form: JSON if the text begins with "[[".
    void setContents(const QString& contents);
    // Whether the rows are the whole of a content in either form, so that storing them loses nothing of it.
    bool holdsAllOf(const QString& contents) const;
    // Asks for a file, writes the headers and rows into it and opens it. A failure is shown and leaves the old file.
    void imListboxExportTabDelimited() const;

    // Each acts on the first row that matches, ignoring case, and is false if there is none. An empty `tagText` matches
    // any row tag; the third is for rows with an imRowTag.
    bool imSearchList(const QString& value, int column, const QString& tagText = {});
    bool imRemoveFromList(const QString& value, int column, const QString& tagText = {});
    bool imSearchListRowTagID(const QString& id, const QString& side);

    // The background of a selected row.
    void gradient(Graphics& g) const;

    // The rows of a module's list carry their record's id and Linkbox text after their cells, and their tags are made
    // from those when asked for, so that a list of a million records holds no object for each. After those come, for
    // each of the columns `storedAmounts`, the amount as it is stored where the cell shows it rounded, else an empty
    // text: that amount is the cell's tag, which the export writes in place of the rounded one.
    void keepRecordTags(std::optional<::imModul> module, std::vector<int> storedAmounts = {})
    {
        m_recordTags = module;
        m_storedAmounts = std::move(storedAmounts);
    }
    QVariant madeRowTag(int row) const override;
    QVariant madeCellTag(int row, int column) const override;
    // The ID of the row's imRowTag, without making the tag of a module list's row; empty without such a tag.
    QString rowTagID(int row) const;
    // That ID as a number, read without making its text where the list keeps it; 0 where it is no number that the
    // list keeps as one (up to 18 digits, without a leading zero) or that fits, or empty.
    quint64 rowTagNumber(int row) const;
    // rowTagNumber() of each selected row that has come (arrivedSelectedRows), in their order, read in one pass; 0 also
    // for one beyond the range of an id. `bounds`, where given, learns their lowest and highest positive one.
    std::vector<qint64> arrivedSelectedRowTagNumbers(PositiveBounds* bounds = nullptr) const;
    // rowTagNumber() of every row that has come, in their order, 0 also for one beyond the range of an id, as the eight
    // bytes of a qint64 each, in this machine's order: the value of sql::idListValue. Read in one pass, in parts. An id
    // below zero, which a row keeps as its text, is read from that text.
    QByteArray arrivedRowTagNumbers() const;
    // rowTagID() of each selected row (selectedRows), in their order, read in one pass and handed over as they are read
    // (DesktopListBox::selectedTextsAt); for a row whose tag is its own or gives no ID, what `ofOtherRow` gives.
    void selectedRowTagIDs(const std::function<QString(int row)>& ofOtherRow, TextsInParts& into) const;
    // The ID and LinkText of the row's imRowTag in the same way; nothing without such a tag.
    std::optional<std::pair<QString, QString>> rowTagIDAndText(int row) const;

    // Raised for every row, so handlers must be cheap.
    Event<void()> imRowsAdded;
    // The list has become empty, or was emptied again.
    Event<void()> imRowsCleared;

    // While a fill empties the list and selects a row of its new rows in the same call, those who follow the
    // selection hear of that row alone: told of the emptied selection on the way, they emptied the linked views and
    // disabled the toolbar's items, to fill and enable them again a moment later, and the window painted the items
    // twice changed. The selection emptied is held while this lives and told at its end, unless a row was selected
    // meanwhile, which is told as it is selected.
    class EmptiedSelectionHeld {
    public:
        explicit EmptiedSelectionHeld(ListField& list);
        ~EmptiedSelectionHeld();
        EmptiedSelectionHeld(const EmptiedSelectionHeld&) = delete;
        EmptiedSelectionHeld& operator=(const EmptiedSelectionHeld&) = delete;

    private:
        ListField& m_list;
        bool m_heldBefore;
    };

    void applyLook(const imUI::imField& field) override;
    void applyInitialValue(const imUI::imField& field) override;
    void onOpening() override;
    void onSelectionChanged() override;
    bool onHeaderPressed(int column) override;
    RowOrder rowOrder(int column) override;
    AsideOrder rowOrderAside(int column) override;
    bool onPaintCellBackground(Graphics& g, int row, int column) override;
    std::optional<QString> cellPaintKey() const override;

protected:
    ListField();

    virtual void applyColumns(const imUI::imField& field) = 0;
    void addContents(const QString& contents);

private:
    void addValues(const QStringList& values);
    QStringList valuesOf(int row) const;
    int findRow(const QString& value, int column, const QString& tagText) const;

    std::map<int, imListColumnProperties::SortType> m_columnBehaviors;
    std::optional<::imModul> m_recordTags;
    std::vector<int> m_storedAmounts;
    // EmptiedSelectionHeld: whether one lives, and whether it holds the news of an emptied selection.
    bool m_holdsEmptiedSelection = false;
    bool m_emptiedSelectionHeld = false;
    bool m_tellsEmptiedSelection = false;
};

class imListbox : public ListField {
public:
    QString controlType() const override { return "listbox"; }
    void applyLook(const imUI::imField& field) override;
    bool onCellPressed(int row, int column, int x, int y) override;
    void onCellAction(int row, int column) override;
    void onCellTextChanged(int row, int column) override;

protected:
    void applyColumns(const imUI::imField& field) override;
    void buildMenu(FieldMenu& menu) override;
};
