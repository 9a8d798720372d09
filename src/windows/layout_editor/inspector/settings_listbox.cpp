/*
 * Builds, lays out and paints the rows of the property list. The add functions append a row and
 * attach an imSettingsRowTag to it; painting and selection later fetch that tag through tagAt()
 * and choose by its kind. The colour of a name also depends on the uniqueness flags and
 * LastCellValue, which describe the edit in hand and not a particular row. The column widths are
 * worked out again whenever the list changes its size.
 */
#include "windows/layout_editor/inspector/settings_listbox.h"

#include "controls/chrome/painting.h"
#include "controls/fields/field_control.h"
#include "controls/screens/field.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"
#include "windows/layout_editor/property_sheets.h"

#include <QPainterPath>

#include <algorithm>

namespace {

constexpr QColor kHeadingFill(0xD1, 0xD6, 0xFF);
constexpr int kButtonColumn = 2;

// The shape and the preview field have their colours edited in the colour viewer.
bool isColorRow(const imSettingsRowTag& tag, const imUI::imField& field)
{
    return text::isOneOf(tag.rField, {"Text1", "Text2"}) &&
           text::isOneOf(field.ControlType, {"roundrectangle", "quicklook"});
}

// Both stand in the middle of the row's height, whatever the list's font makes it.
constexpr int kButtonSize = 12;
// A row 20 high puts the button at (20 - 12) / 2 = 4. Rows less than 14 high get 1, so the button
// never starts above the cell.
int topOfButton(const Graphics& g)
{
    return std::max(1, (g.Height() - kButtonSize) / 2);
}

void drawDialogButton(Graphics& g)
{
    const int top = topOfButton(g);
    g.SetDrawingColor(QColor(0xBB, 0xBB, 0xBB));
    g.FillOval(g.Width() - 17, top, kButtonSize, kButtonSize);
    g.SetDrawingColor(Qt::white);
    g.SetFontSize(10);
    g.SetFontName("arial");
    g.DrawText(QString(QChar(0x2026)), g.Width() - 16, top + 9);
}

// The triangle is 6 high, half of kButtonSize, so the extra 3 centres it where a dialog button
// would stand: in a row 20 high it reaches from 7 down to its tip at 13.
void drawPopUpTriangle(Graphics& g)
{
    const int w = g.Width();
    const int top = topOfButton(g) + 3;
    QPainterPath triangle;
    triangle.moveTo(w - 18, top);
    triangle.lineTo(w - 4, top);
    triangle.lineTo(w - 11, top + 6);
    triangle.closeSubpath();
    g.SetDrawingColor(Qt::black);
    g.FillPath(triangle);
}

} // namespace

imSettingsListbox::imSettingsListbox()
{
    SetColumnCount(3);
    fitColumns();
    SetHasHeader(true);
    SetInitialValue(arbStrings::Property_Value());
    AllowResizableColumns = true;
}

Ref<imSettingsRowTag> imSettingsListbox::addHeading(const QString& caption)
{
    AddRow(QStringList{});
    // Made without a field, since the filling constructor needs one. The default rType is already
    // Heading, and `fld` and rField stay empty, so code that reads them must expect that.
    auto tag = makeRef<imSettingsRowTag>();
    tag->rName = caption;
    tag->lb = weakRefTo(this);
    SetCellTextAt(LastAddedRowIndex(), 0, caption);
    SetCellAlignmentAt(LastAddedRowIndex(), 0, Alignments::Left);
    SetRowTagAt(LastAddedRowIndex(), tag);
    return tag;
}

Ref<imSettingsRowTag> imSettingsListbox::addProperty(const QString& caption, const QString& value, Kind kind,
                                                     const QString& column, const Ref<imUI::imField>& field,
                                                     const QString& tooltip)
{
    AddRow(QStringList{});
    const auto tag = makeRef<imSettingsRowTag>(caption, value, kind, *this, column, field, tooltip);
    // Until this line the new row has no tag, a state that the painting and selection handlers
    // accept by testing tagAt() for nil.
    SetRowTagAt(LastAddedRowIndex(), tag);
    return tag;
}

Ref<imSettingsRowTag> imSettingsListbox::addChoice(const QString& caption, const QString& value,
                                                   const QStringList& choices, const QString& column,
                                                   const Ref<imUI::imField>& field, const QString& tooltip)
{
    const auto tag = addProperty(caption, value, Kind::PopUp, column, field, tooltip);
    tag->rPopUp = choices;
    return tag;
}

Ref<imSettingsRowTag> imSettingsListbox::tagAt(int row) const
{
    // Callers pass indexes unchecked, such as the -1 of an empty selection, and rely on nil coming
    // back.
    if (row < 0 || row > LastAddedRowIndex() || row >= RowCount())
        return nullptr;
    return rowTag<imSettingsRowTag>(row);
}

int imSettingsListbox::rowOfColumn(const QString& column) const
{
    for (int row = 0; row < RowCount(); ++row)
        if (const auto tag = tagAt(row); tag && text::same(tag->rField, column))
            return row;
    return -1;
}

bool imSettingsListbox::refillSheet(FieldControl& control)
{
    if (!imScreenEditor::PropertySheetHost::current)
        return false;
    imScreenEditor::PropertySheetHost::current->showSheetOf(control);
    return true;
}

// From a width of 325 on, 40 % gives the names at least 130 (325 * 2 / 5 = 130), and the
// percentage is used. Below that the names get a fixed width: 130 down to a list of 260, then what
// the values and buttons leave, so 70 in a list of 200 and 0 from 130 downwards.
void imSettingsListbox::fitColumns()
{
    if (Width() * 2 / 5 >= kLeastNameWidth) {
        SetColumnWidths("40%,*,20");
        return;
    }
    // A list narrower still, as one that the user narrowed beside the designed screen, keeps its values and their
    // buttons in reach: the names give way first.
    const int names = std::clamp(Width() - kLeastValueWidth - kButtonWidth, 0, kLeastNameWidth);
    SetColumnWidths(QString("%1,*,%2").arg(names).arg(kButtonWidth));
}

void imSettingsListbox::sizeChanged()
{
    fitColumns();
    DesktopListBox::sizeChanged();
}

void imSettingsListbox::onOpening()
{
    SetColumnCount(3);
    SetColumnAlignmentAt(0, Alignments::Right);
    SetColumnAlignmentAt(1, Alignments::Left);
    SetColumnAlignmentAt(kButtonColumn, Alignments::Center);
    fitColumns();
    if (!ListFont.isEmpty())
        SetFontName(ListFont);
    if (ListFontSize > 0)
        SetFontSize(ListFontSize);
    DesktopListBox::onOpening();
    Open();
}

// The rows keep the order of their sheet.
bool imSettingsListbox::onColumnSorted(int)
{
    // Sorting would tear the properties away from the headings they stand under.
    return true;
}

// A colour or Value1 row needs its field to tell whether it has a dialog, so it shows no button
// once the field is gone; a long text row shows its button regardless. Pop-up rows answer false
// because their triangle is drawn separately.
bool imSettingsListbox::hasDialogButton(const imSettingsRowTag& tag) const
{
    const auto field = tag.fld.lock();
    switch (tag.rType) {
    case Kind::Text: return field && isColorRow(tag, *field);
    case Kind::LongText: return true;
    case Kind::Number:
        return field && text::isOneOf(field->ControlType, {"listbox", "filebox"}) && text::same(tag.rField, "Value1");
    default: return false;
    }
}

bool imSettingsListbox::onPaintCellBackground(Graphics& g, int row, int column)
{
    if (const auto tag = tagAt(row)) {
        if (tag->rType == Kind::Heading) {
            g.SetDrawingColor(kHeadingFill);
            g.FillRectangle(0, 0, g.Width(), g.Height());
        } else {
            // The selection band goes first, as it would otherwise cover the button.
            if (RowSelectedAt(row))
                gradient(g);
            if (column == kButtonColumn && hasDialogButton(*tag))
                drawDialogButton(g);
            else if (column == kButtonColumn && tag->rType == Kind::PopUp)
                drawPopUpTriangle(g);
        }
    }
    // Raised for rows without a tag as well, and last, so that a handler paints over the band and
    // buttons.
    CellBackgroundPaint(g, row, column);
    return true;
}

void imSettingsListbox::gradient(Graphics& g) const
{
    imUI::imGradient(g, Active() && Enabled());
}

bool imSettingsListbox::onPaintCellText(Graphics& g, int row, int column, int x, int y)
{
    // The grid lines come before the early return below, so that they appear in every cell and not
    // just in name cells.
    if (GridLinesHorizontal > int(GridLines::None)) {
        g.SetDrawingColor(SystemColors::FrameColor());
        g.DrawLine(0, g.Height() - 1, g.Width(), g.Height() - 1);
    }
    if (GridLinesVertical > int(GridLines::None)) {
        g.SetDrawingColor(SystemColors::FrameColor());
        g.DrawLine(g.Width() - 1, 0, g.Width() - 1, g.Height());
    }
    // A text equal to the one at the start of the edit keeps its normal colour, whatever the flags
    // say: they tell about a changed name.
    const auto tag = tagAt(row);
    if (!tag || tag->rType != Kind::Text || column != 1 || CellTextAt(row, 1) == LastCellValue[2])
        return false;
    // A pointer keeps two cases apart: nil means that the column has no check and its colour is
    // left alone, false that the check failed.
    const bool* unique = text::same(tag->rField, "ScreenFieldName") ? &IsUniqueScreenFieldName
                         : text::same(tag->rField, "DBFieldName")   ? &IsUniqueDatabaseFieldName
                                                                    : nullptr;
    if (unique)
        g.SetDrawingColor(*unique ? SystemColors::TextColor() : QColor(Qt::red));
    // False leaves the drawing of the text to the list, with the colour set above.
    return false;
}

// A heading never stays selected: the arrow keys pass over it to the next row in their direction. Done here rather
// than in the painting, which must change nothing; a click on a heading selects nothing in the first place.
void imSettingsListbox::onSelectionChanged()
{
    const int row = SelectedRowIndex();
    if (const auto tag = tagAt(row); tag && tag->rType == Kind::Heading) {
        // The direction comes from the row selected before: with a heading at row 5, coming from 4
        // leads on to 6, and coming from 6 leads back to 4. Several headings in a row are passed
        // in one go.
        const int step = row >= m_lastSelectedRow ? 1 : -1;
        int next = row;
        do
            next += step;
        while (next >= 0 && next < RowCount() && tagAt(next) && tagAt(next)->rType == Kind::Heading);
        // Stored before the selection moves on, because SetSelectedRowIndex() may enter this
        // handler again and record the new row, which a later assignment would overwrite with the
        // heading's.
        m_lastSelectedRow = row;
        // With no row left in that direction, as above a heading in row 0, the heading is
        // deselected and nothing is selected instead.
        if (next >= 0 && next < RowCount())
            SetSelectedRowIndex(next);
        else
            SetRowSelectedAt(row, false);
        return;
    }
    m_lastSelectedRow = row;
    DesktopListBox::onSelectionChanged();
}
