/*
 * Adds column settings, record tags, selection handling and striped painting to the platform's
 * list box. Where a list has record tags, its rows carry the id and the link text in the two
 * places behind the visible columns, and stored amounts after those. Tags are made from these
 * places, while the readers of ids go straight to the cells unless a row has a tag of its own.
 * Adding and clearing rows raises events, and a change of the selection runs the field's script
 * through one handler, which can hold back the news of an emptied selection.
 */
#include "controls/fields/lists/list_field.h"

#include "controls/dialogs/progress_windows.h"
#include "controls/fields/field_menu.h"
#include "controls/fields/field_scripts.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/screens/field.h"
#include "controls/state/edit_state.h"
#include "controls/state/field_look.h"
#include "platform/base/guard.h"
#include "platform/base/number_bounds.h"
#include "platform/base/page_buffer.h"
#include "platform/base/text.h"
#include "platform/base/texts_in_parts.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/window/window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace {

struct SelectionColors {
    QColor top, bottom, rule;
};

const SelectionColors kActiveSelection{{80, 171, 233}, {0, 117, 215}, {15, 145, 224}};
const SelectionColors kInactiveSelection{{168, 168, 168}, {121, 121, 121}, {145, 145, 145}};

QColor stripeColor(int row)
{
    return row % 2 == 0 ? imUI::imDataBoxListBoxRowColor : imUI::imDataBoxListBoxRowOddColor;
}

DesktopListBox::GridLines gridLines(qint64 stored)
{
    using Lines = DesktopListBox::GridLines;
    // A stored number above the highest style becomes a thin solid line, and one below zero
    // becomes 0, so the cast does not meet a number outside the range.
    return stored > qint64(Lines::DoubleThinSolid) ? Lines::ThinSolid : Lines(std::max<qint64>(stored, 0));
}

// The id below zero that a row's text names, as a script's own INSERT may give a record; 0 for any other text.
qint64 idBelowZero(const QString& text)
{
    if (!text.startsWith(u'-') || !text::isDigits(text.mid(1)))
        return 0;
    // "-12" gives -12, while "12" and "-1x" give 0, and so does a number too large for 64 bits.
    bool fits = false;
    const qint64 id = text.toLongLong(&fits);
    return fits ? id : 0;
}

} // namespace

ListField::ListField()
{
    releaseOnClose(imRowsAdded, imRowsCleared);
}

void ListField::AddRow(const QStringList& cells)
{
    DesktopListBox::AddRow(cells);
    imRowsAdded();
}

void ListField::AddRow(const RowTexts& cells)
{
    DesktopListBox::AddRow(cells);
    imRowsAdded();
}

bool ListField::AddRows(std::span<TextsBlock* const> blocks, std::span<const TextsBlockRow> rows)
{
    // The event is raised once for the whole batch, and not at all if the batch brought no row.
    const int before = arrivedRowCount();
    if (!DesktopListBox::AddRows(blocks, rows))
        return false;
    if (arrivedRowCount() > before)
        imRowsAdded();
    return true;
}

QVariant ListField::madeRowTag(int row) const
{
    if (!m_recordTags)
        return {};
    try {
        // The first place behind the visible columns holds the id and the next one the link text:
        // places 5 and 6 in a list of 5 columns. Changing the column count while rows are present
        // would therefore move the places that are read here.
        const int id = ColumnCount();
        return QVariant::fromValue(
            makeRef<imRowTag>(imRowTag{CellTextAt(row, id), CellTextAt(row, id + 1), *m_recordTags}));
    } catch (const OutOfBoundsException&) {
        return {}; // a row that a script added
    }
}

QVariant ListField::madeCellTag(int row, int column) const
{
    const auto kept = std::ranges::find(m_storedAmounts, column);
    if (!m_recordTags || kept == m_storedAmounts.end())
        return {};
    // The amounts follow the id and the link text in the order of m_storedAmounts. With 5 columns
    // and amounts kept for columns 2 and 4, the one for column 4 is at 5 + 2 + 1 = 8.
    const int place = ColumnCount() + 2 + int(kept - m_storedAmounts.begin());
    try {
        bool isNumber = false;
        const double stored = CellTextAt(row, place).toDouble(&isNumber);
        return isNumber ? QVariant(stored) : QVariant();
    } catch (const OutOfBoundsException&) {
        return {}; // a row that a script added
    }
}

QString ListField::rowTagID(int row) const
{
    // Reading the cell spares making a tag. A row that was given its own tag answers from that one
    // instead, since its cells may say something else.
    if (m_recordTags && !hasOwnRowTag(row))
        return keptText(row, ColumnCount()).value_or(QString());
    const auto tag = rowTag<imRowTag>(row);
    return tag ? tag->ID : QString();
}

quint64 ListField::rowTagNumber(int row) const
{
    if (m_recordTags && !hasOwnRowTag(row)) {
        try {
            return CellWholeNumberAt(row, ColumnCount()).value_or(0);
        } catch (const OutOfBoundsException&) {
            return 0; // a row that a script added
        }
    }
    const auto tag = rowTag<imRowTag>(row);
    // An id with anything but digits in it gives 0, which includes one below zero;
    // arrivedRowTagNumbers() looks at the text again for that reason.
    return tag && text::isDigits(tag->ID) ? tag->ID.toULongLong() : 0;
}

std::vector<qint64> ListField::arrivedSelectedRowTagNumbers(PositiveBounds* bounds) const
{
    const auto ofRowWithTag = [this](int row) {
        const quint64 number = rowTagNumber(row);
        // A number beyond the signed range would turn negative when converted, so it is given as
        // 0.
        return number <= quint64(std::numeric_limits<qint64>::max()) ? qint64(number) : 0;
    };
    if (m_recordTags)
        return arrivedSelectedWholeNumbers(ColumnCount(), ofRowWithTag, bounds);
    // Without record tags the bounds are emptied here and then take in each number as it is read,
    // so nothing from an earlier call remains in them.
    if (bounds)
        *bounds = {};
    std::vector<qint64> numbers;
    for (const int row : arrivedSelectedRows()) {
        numbers.push_back(ofRowWithTag(row));
        if (bounds)
            bounds->add(numbers.back());
    }
    return numbers;
}

QByteArray ListField::arrivedRowTagNumbers() const
{
    const auto ofRowWithTag = [this](int row) {
        const quint64 number = rowTagNumber(row);
        return number <= quint64(std::numeric_limits<qint64>::max()) ? qint64(number) : 0;
    };
    const int count = arrivedRowCount();
    // May stay uninitialized because the loop below writes the place of each row. A row takes 8
    // bytes, so 1000 rows make 8000.
    QByteArray numbers(qsizetype(count) * qsizetype(sizeof(qint64)), Qt::Uninitialized);
    char* const out = numbers.data();
    // Megabytes at a million rows, whose first writes the parts take.
    preferLargePages(out, size_t(numbers.size()));
    if (m_recordTags)
        arrivedWholeNumbers(ColumnCount(), ofRowWithTag, out);
    // A row whose id is below zero keeps it as a text, which the numbers leave as 0.
    for (int row = 0; row < count; ++row) {
        qint64 number = 0;
        // The bytes are copied with memcpy, as a QByteArray holds characters and not qint64
        // objects that a pointer could be cast to.
        if (m_recordTags)
            std::memcpy(&number, out + size_t(row) * sizeof number, sizeof number);
        else
            number = ofRowWithTag(row);
        // 0 means either no usable id or one below zero. Only these rows have their text read, so
        // a row with the id "-7" ends as -7 and a row without an id stays 0.
        if (number == 0)
            number = idBelowZero(rowTagID(row));
        std::memcpy(out + size_t(row) * sizeof number, &number, sizeof number);
    }
    return numbers;
}

void ListField::selectedRowTagIDs(const std::function<QString(int row)>& ofOtherRow, TextsInParts& into) const
{
    if (m_recordTags) {
        selectedTextsAt(ColumnCount(), ofOtherRow, into);
        return;
    }
    // With nothing selected, `into` is left as it came.
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    into.begin(std::array{rows.size()});
    for (size_t place = 0; place < rows.size(); ++place) {
        const QString id = rowTagID(rows[place]);
        // A row without an id is given the text that the caller has for it, so each selected row
        // keeps its place in the result.
        into.put(0, place, id.isEmpty() ? ofOtherRow(rows[place]) : id);
    }
}

std::optional<std::pair<QString, QString>> ListField::rowTagIDAndText(int row) const
{
    // As in rowTagID(), the cells answer unless the row has its own tag. A row that lacks the two
    // places gives nothing, which a caller can tell from an empty id.
    if (m_recordTags && !hasOwnRowTag(row)) {
        try {
            return std::pair(CellTextAt(row, ColumnCount()), CellTextAt(row, ColumnCount() + 1));
        } catch (const OutOfBoundsException&) {
            return std::nullopt;
        }
    }
    if (const auto tag = rowTag<imRowTag>(row))
        return std::pair(tag->ID, tag->LinkText);
    return std::nullopt;
}

void ListField::RemoveRowAt(int row)
{
    DesktopListBox::RemoveRowAt(row);
    // Removing one of several rows raises nothing; the event belongs to the list having become
    // empty.
    if (RowCount() == 0)
        imRowsCleared();
}

void ListField::RemoveAllRows()
{
    // Both describe the rows that are about to go, so they are reset before the event, whose
    // handlers then find them cleared. The event is raised even if the list was empty already.
    holdsOnlyAPart = false;
    readFailure.clear();
    DesktopListBox::RemoveAllRows();
    imRowsCleared();
}

void ListField::DeleteAllRows()
{
    SetScrollPosition(0);
    RemoveAllRows();
}

void ListField::ImSetColumns(const QString& headers)
{
    // An asterisk separates the captions: "Name*Size" makes two columns. If the split yields none,
    // the header and the columns stay as they are.
    const QStringList captions = text::split(headers, "*");
    if (captions.isEmpty())
        return;
    SetHasHeader(true);
    SetColumnCount(int(captions.size()));
    for (int column = 0; column < captions.size(); ++column)
        SetHeaderAt(column, captions[column]);
}

void ListField::imSetColumnBehavior(int column, imListColumnProperties::SortType type)
{
    // A column outside the present ones is ignored, so the column count has to be set before the
    // behaviours.
    if (column >= 0 && column < ColumnCount())
        m_columnBehaviors[column] = type;
}

void ListField::applyColumnSettings(const QString& json)
{
    // Cleared before the check for empty settings, since sorting would otherwise still follow the
    // behaviours of the settings applied before.
    imClearColumnBehaviors();
    if (json.isEmpty())
        return;
    for (int column = 0; column < ColumnCount(); ++column) {
        const auto settings = imListColumnProperties::ReadColumn(json, column);
        SetColumnAlignmentAt(column, settings.ColumnAlignment);
        SetColumnAlignmentOffsetAt(column, settings.ColumnAlignmentOffset);
        SetColumnTypeAt(column, settings.ColumnType);
        imSetColumnBehavior(column, settings.ColumnBehavior);
    }
}

// A list has no columns of its own in the layout table, so it borrows those that mean nothing to it otherwise.
void ListField::applyLook(const imUI::imField& field)
{
    // The columns come first: applyColumnSettings() goes through ColumnCount() columns, and would
    // miss those added later.
    applyColumns(field);
    SetColumnWidths(field.Text1);
    applyColumnSettings(field.Text2);
    RowSelectionType = field.Value2 == 1 ? RowSelectionTypes::Multiple : RowSelectionTypes::Single;
    SetGridLinesVertical(gridLines(field.Value3));
    SetGridLinesHorizontal(gridLines(field.LimitText));
    AllowResizableColumns = field.Bool1;
    SetHasHeader(field.Bool2);
    SetHasBorder(field.Bool3);
    SetAllowAutoHideScrollbars(field.AutoComplete);
    AllowRowReordering = field.IsNumberField;
    imReadOnly = field.ReadOnly;
    SetAllowFocusRing(field.UseFocusRing);
    SetFontSize(imUI::imFontSizeMacLists);
    SetFontName(imUI::imFontListMac);
}

void ListField::applyInitialValue(const imUI::imField& field)
{
    SetInitialValue(field.ListInitialContents());
}

int ListField::findRow(const QString& value, int column, const QString& tagText) const
{
    // A column outside the list finds nothing. Otherwise the first matching row is given, and an
    // empty `tagText` accepts whatever tag the row has.
    if (column < 0 || column >= ColumnCount())
        return NoSelection;
    for (int row = 0; row < RowCount(); ++row)
        if (text::same(CellTextAt(row, column), value) &&
            (tagText.isEmpty() || text::same(RowTagAt(row).toString(), tagText)))
            return row;
    return NoSelection;
}

bool ListField::imSearchList(const QString& value, int column, const QString& tagText)
{
    const int row = findRow(value, column, tagText);
    if (row != NoSelection)
        SetRowSelectedAt(row, true);
    return row != NoSelection;
}

bool ListField::imRemoveFromList(const QString& value, int column, const QString& tagText)
{
    // Selecting runs handlers, which may change the rows.
    const int row = imSearchList(value, column, tagText) ? findRow(value, column, tagText) : NoSelection;
    if (row != NoSelection)
        RemoveRowAt(row);
    return row != NoSelection;
}

bool ListField::imSearchListRowTagID(const QString& id, const QString& side)
{
    // An empty id ends the search before the first row, as it would otherwise match a tag whose ID
    // is empty.
    for (int row = 0; row < RowCount() && !id.isEmpty(); ++row) {
        if (const auto tag = rowTag<imRowTag>(row); tag && text::same(tag->ID, id) && text::same(tag->IsLink, side)) {
            SetRowSelectedAt(row, true);
            return true;
        }
    }
    return false;
}

void ListField::onOpening()
{
    imColWidths = ColumnWidths();
    Field::onOpening();
}

// Starts to hold back the news of an emptied selection and remembers whether that was already
// being done. Holds can be nested this way: one that found the flag set leaves the telling to the
// hold that set it.
ListField::EmptiedSelectionHeld::EmptiedSelectionHeld(ListField& list)
    : m_list(list), m_heldBefore(std::exchange(list.m_holdsEmptiedSelection, true))
{}

ListField::EmptiedSelectionHeld::~EmptiedSelectionHeld()
{
    // Where an outer hold lives, it tells.
    if (m_heldBefore)
        return;
    m_list.m_holdsEmptiedSelection = false;
    // Nothing is left to tell if the selection was not emptied, or if a row selected since then
    // has been told in its place.
    if (!std::exchange(m_list.m_emptiedSelectionHeld, false))
        return;
    // Told as it was held: of a list emptied, whose script of the selection does not run for it, though rows that
    // came since stand in it unselected.
    const ScopedValue telling(m_list.m_tellsEmptiedSelection, true);
    // An exception leaving a destructor would end the program, so the handlers run inside
    // guarded(). The flag for holding is already down, or the news would be held back once more.
    guarded([this] { m_list.onSelectionChanged(); });
}

void ListField::onSelectionChanged()
{
    // During a hold an emptied selection is just noted, while a selected row ends the hold at
    // once. Emptying the list and then selecting row 2 thus goes on to the steps below once, with
    // row 2.
    if (m_holdsEmptiedSelection) {
        if (!hasSelection()) {
            m_emptiedSelectionHeld = true;
            return;
        }
        // The row selected is told, for the selection emptied before it.
        m_holdsEmptiedSelection = m_emptiedSelectionHeld = false;
    }
    if (!isOnOfferedScreen())
        return;
    // The script and those who follow the selection read the file, a row's linked records among them.
    if (!awaitOwnCommitBesideEvents())
        return;
    // An empty list, a contextual click and a selection told late after a hold leave out the
    // script alone; the base class still hears of the change.
    if (hasRows() && !IsContextualClick() && !m_tellsEmptiedSelection)
        runScript({.trigger = ScriptTrigger::keyUpOrSelection, .isAutomatic = true});
    Field::onSelectionChanged();
}

void ListField::SelectAll()
{
    Field::SelectAll();
    // Every row selected is kept so as the rows are read again.
    readWholeFirst();
}

bool ListField::onHeaderPressed(int column)
{
    if (IsSortable)
        return Field::onHeaderPressed(column);
    // A list that cannot be sorted drops its heading mark and returns without asking the base
    // class, whose handling of the press is thereby left out.
    SetHeadingIndex(-1);
    return true;
}

DesktopListBox::RowOrder ListField::rowOrder(int column)
{
    // A column with a behaviour of its own is sorted by the values of its cells, the others as the
    // base class does it.
    const auto type = lookup(m_columnBehaviors, column);
    return type == imListColumnProperties::SortType::Default
               ? Field::rowOrder(column)
               : imListColumnProperties::orderByValue(*this, column, type);
}

DesktopListBox::AsideOrder ListField::rowOrderAside(int column)
{
    // The order by value is made on this thread only.
    return lookup(m_columnBehaviors, column) == imListColumnProperties::SortType::Default ? Field::rowOrderAside(column)
                                                                                          : AsideOrder();
}

void ListField::gradient(Graphics& g) const
{
    const SelectionColors& colors = ShowsSelectionActive() ? kActiveSelection : kInactiveSelection;
    const int height = g.Height();
    std::vector<QColor> lines;
    lines.reserve(size_t(std::max(height, 0)));
    for (int y = 0; y < height; ++y) {
        const auto mix = [&](int top, int bottom) { return (bottom * y + top * (height - y)) / height; };
        lines.push_back(y == 0 ? colors.rule
                               : QColor(mix(colors.top.red(), colors.bottom.red()),
                                        mix(colors.top.green(), colors.bottom.green()),
                                        mix(colors.top.blue(), colors.bottom.blue())));
    }
    g.FillLines(lines);
    // Leaves the lowest line's colour set for what is drawn next. A height of 0 has no last line
    // to take it from.
    if (!lines.empty())
        g.SetDrawingColor(lines.back());
}

std::optional<QString> ListField::cellPaintKey() const
{
    // The stripes and the selection's gradient, as onPaintCellBackground paints them.
    const std::optional<QString> handlers = Field::cellPaintKey();
    if (!handlers)
        return std::nullopt;
    // The name is part of the key because the link box is painted differently, and the last letter
    // because the gradient has an active and an inactive set of colours. Anything new that
    // onPaintCellBackground() depends on for the whole list belongs in here too.
    return *handlers + imName + u' ' + QString::number(imUI::imDataBoxListBoxRowColor.rgba()) + u' ' +
           QString::number(imUI::imDataBoxListBoxRowOddColor.rgba()) + (ShowsSelectionActive() ? u'a' : u'i');
}

bool ListField::onPaintCellBackground(Graphics& g, int row, int column)
{
    // The link box has colours of its own.
    if (imName == "ListboxLinkBox")
        return Field::onPaintCellBackground(g, row, column);
    if (RowSelectedAt(row)) {
        gradient(g);
    } else {
        g.SetDrawingColor(stripeColor(row));
        g.FillRectangle(0, 0, g.Width(), g.Height());
    }
    // Called after the fill, so that what the base class paints lies on top. Its answer is
    // dropped, since the background has been painted here in either case.
    Field::onPaintCellBackground(g, row, column);
    return true;
}

void imListbox::applyColumns(const imUI::imField& field)
{
    SetColumnCount(field.columnCount(1));
}

void imListbox::applyLook(const imUI::imField& field)
{
    ListField::applyLook(field);
    // Any text but "1", the empty one included, makes the list unsortable, and onHeaderPressed()
    // then just clears the heading mark.
    IsSortable = field.Text3 == "1";
}

bool imListbox::onCellPressed(int row, int column, int x, int y)
{
    // A check box stays one: as a text cell it would be saved as the empty text.
    if (!imReadOnly && IsContextualClick() && imUI::isEditingRecordOrLink() &&
        effectiveCellType(row, column) != CellTypes::CheckBox) {
        // The cell is made a text field before the editing starts, whatever type its column has.
        SetCellTypeAt(row, column, CellTypes::TextField);
        EditCellAt(row, column);
    }
    return ListField::onCellPressed(row, column, x, y);
}

void imListbox::onCellAction(int row, int column)
{
    if (row < RowCount() && !IsContextualClick()) {
        // The row is selected before the script runs, so that the script finds the row of the
        // clicked check box selected. A row beyond the end is neither selected nor given to the
        // script.
        SetSelectedRowIndex(row);
        if (column < ColumnCount() && ColumnTypeAt(column) == CellTypes::CheckBox)
            runScript({.trigger = ScriptTrigger::checkBoxCell, .isAutomatic = true});
    }
    ListField::onCellAction(row, column);
}

void imListbox::onCellTextChanged(int row, int column)
{
    // Marked before the base class is called, so that its handlers find the window already
    // changed.
    Window()->SetChanged(true);
    ListField::onCellTextChanged(row, column);
}

void imListbox::buildMenu(FieldMenu& menu)
{
    // A list without a name has none to show; the script items are added regardless.
    if (FieldMenu::wantsInformation() && !imName.isEmpty())
        menu.addScreenName();
    menu.addScriptItems(FieldMenu::EditItem::directlyBelow);
}
