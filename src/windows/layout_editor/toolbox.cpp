/*
 * Fills the toolbox list from one fixed table and answers the list's events for painting, dragging
 * and keys. The tag of each row drives everything: it tells headings and spacers from control
 * types, finds the icon, travels in a drag and is handed to addFromToolbox. Adding a control type
 * therefore starts with a line in the table. The two functions at the end move the keyboard
 * between the toolbox and the property list, picking the list of the main window or of the link
 * window by where layout mode is.
 */
#include "windows/layout_editor/toolbox.h"

#include "core/pictures/pictures.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/lists/list_box.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/layout_editor/layout_mode.h"
#include "windows/layout_editor/layout_queries.h"
#include "windows/layout_editor/new_fields.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/link_window_face.h"

namespace {

const QString kHeading = QStringLiteral("title");
const QString kSpacer = QStringLiteral("empty");
const QColor kHeadingColor(0x00, 0x66, 0xCC);

// The tag names the control type or, as "title" or "empty", the kind of row. The icon is the name
// of a picture and stays empty for headings and spacers.
struct Row {
    const char* caption;
    const char* tag;
    const char* icon;
};

constexpr Row kRows[] = {
    {"CONTAINER", "title", ""},
    {"PanelBox", "imPanelBox", "ctl-TabPanel"},
    {"GroupBox", "imGroupBox", "ctl-GroupBox"},
    {"", "empty", ""},
    {"BACKGROUND", "title", ""},
    {"RoundRectangle", "imRoundRectangle", "ctl-RoundRectangle"},
    {"", "empty", ""},
    {"CONTROLS", "title", ""},
    {"Label", "imLabel", "ctl-Label"},
    {"TextField", "imTextField", "ctl-TextField"},
    {"TextArea", "imTextArea", "ctl-TextArea"},
    {"Combobox", "imComboBox", "ctl-ComboBox"},
    {"PopupMenu", "imPopupMenu", "ctl-PopupMenu"},
    {"CheckBox", "imCheckBox", "ctl-CheckBox"},
    {"RadioButton", "imRadioButton", "ctl-RadioButton"},
    {"DateControl", "imDateControl", "ctl-LittleArrows"},
    {"Picture", "imCanvas", "ctl-Canvas"},
    {"ListBox", "imListbox", "ctl-ListBox"},
    {"FileBox", "imFilebox", "ctl-Folder16"},
    {"Quicklook", "imQuicklook", "ctl-Canvas"},
    {"", "empty", ""},
    {"AUTOMATION", "title", ""},
    {"ScriptButton", "imScriptButton", "ctl-ScriptButton"},
    {"", "empty", ""},
    {"DECORATION", "title", ""},
    {"Separator", "imSeparator", "ctl-Separator"},
};

// The one test that keeps headings and spacers from being chosen, dragged or added; a new kind of
// passive row has to be known here.
bool isHeadingOrSpacer(const QString& tag)
{
    return tag == kHeading || tag == kSpacer;
}

} // namespace

imLayoutControls::imLayoutControls(DesktopListBox& box) : lbox(box) {}

// The connected handlers hold a plain pointer to the toolbox, so the caller must keep the returned
// Ref for as long as the list can raise events.
Ref<imLayoutControls> imLayoutControls::attach(DesktopListBox& box)
{
    const auto toolbox = makeRef<imLayoutControls>(box);
    box.SetTooltip(arbStrings::Drag_controls_to_the_Des());
    box.SetColumnCount(2);
    box.SetColumnWidths("25,*");
    box.SetHasBorder(false);
    box.SetAllowFocusRing(false);
    box.AllowRowDragging = true;
    // The 2 extra pixels are taken off again in ListBackgroundPaint: a picture 16 high gives rows
    // of 18 and icons of 16.
    box.SetDefaultRowHeight(pictures::named("ctl-TextField")->Height() + 2);
    toolbox->AddControlsToListbox();
    imLayoutControls* controls = toolbox.get();
    box.PaintCellBackground.connect(
        [controls](Graphics& g, int row, int column) { return controls->ListBackgroundPaint(g, row, column); });
    box.PaintCellText.connect([controls](Graphics& g, int row, int column, int x, int y) {
        return controls->ListCellTextPaint(g, row, column, x, y);
    });
    box.DragRow.connect([controls](DragItem& drag, int row) { return controls->ListDragRow(drag, row); });
    box.KeyDown.connect([controls](const QString& key) { return controls->ListKeyDown(key); });
    // The chosen row is marked only while the keyboard is here; the mouse needs no mark to drag.
    box.FocusReceived.connect([&box] { box.Refresh(); });
    box.FocusLost.connect([&box] { box.Refresh(); });
    // Headings and spacers never stay selected.
    box.SelectionChanged.connect([&box] {
        const int row = box.SelectedRowIndex();
        if (row >= 0 && isHeadingOrSpacer(box.RowTagAt(row).toString()))
            box.SetRowSelectedAt(row, false);
    });
    return toolbox;
}

void imLayoutControls::AddControlsToListbox()
{
    for (const Row& row : kRows) {
        lbox.AddRow(QStringList{QString(), QString(row.caption)});
        lbox.SetRowTagAt(lbox.LastAddedRowIndex(), QString(row.tag));
    }
}

// Searches the table by tag. Headings and spacers are found too, but their icon is empty, so they
// give the same result as an unknown tag.
QString imLayoutControls::iconOf(const QString& tag)
{
    const auto row = std::ranges::find_if(kRows, [&](const Row& each) { return tag == each.tag; });
    return row == std::end(kRows) ? QString() : QString(row->icon);
}

bool imLayoutControls::ListBackgroundPaint(Graphics& g, int row, int column)
{
    // Painting can reach below the last row, where there is no tag to read.
    if (row >= lbox.RowCount())
        return true;
    const QString tag = lbox.RowTagAt(row).toString();
    if (isHeadingOrSpacer(tag)) {
        g.SetDrawingColor(tag == kHeading ? kHeadingColor : QColor(Qt::white));
        g.FillRectangle(0, 0, g.Width(), g.Height());
        return true;
    }
    // Painted before the test of the column below, so that the highlight covers the caption's cell
    // as well as the icon's.
    if (lbox.HasFocus() && lbox.SelectedRowIndex() == row) {
        g.SetDrawingColor(SystemColors::HighlightColor());
        g.FillRectangle(0, 0, g.Width(), g.Height());
    }
    const QString icon = iconOf(tag);
    if (column != 0 || icon.isEmpty() || !pictures::exists(icon))
        return true;
    // Leaves a margin of one pixel above and below: in a cell 25 wide and 18 high the icon is 16
    // in size and stands at 4, 1.
    const int size = g.Height() - 2;
    if (size > 0)
        g.DrawPicture(pictures::named(icon, size), (g.Width() - size) / 2, (g.Height() - size) / 2, size, size);
    return true;
}

bool imLayoutControls::ListCellTextPaint(Graphics& g, int row, int column, int x, int y)
{
    // Only the colour is set here; for other rows the list's own colour stays.
    if (row < lbox.RowCount() && isHeadingOrSpacer(lbox.RowTagAt(row).toString()))
        g.SetDrawingColor(Qt::white);
    return false;
}

bool imLayoutControls::ListDragRow(DragItem& drag, int row)
{
    const QString tag = lbox.RowTagAt(row).toString();
    drag.SetText(tag);
    return !isHeadingOrSpacer(tag);
}

bool imLayoutControls::ListKeyDown(const QString& key)
{
    if (key == Keys::Up || key == Keys::Down) {
        const int step = key == Keys::Down ? 1 : -1;
        // From GroupBox in row 2, Down passes the spacer and the heading in rows 3 and 4 and
        // chooses RoundRectangle in row 5. With nothing chosen, at index -1, Down starts at row 0
        // and reaches PanelBox. If no control type follows in that direction, the choice stays.
        for (int row = lbox.SelectedRowIndex() + step; row >= 0 && row < lbox.RowCount(); row += step) {
            if (!isHeadingOrSpacer(lbox.RowTagAt(row).toString())) {
                lbox.SetSelectedRowIndex(row);
                lbox.scrollToRow(row);
                break;
            }
        }
        // The key is taken even where the choice could not move, so the list doesn't act on it as
        // well and land on a heading.
        return true;
    }
    if (Keys::isReturnOrEnter(key) || key == " ") {
        const int row = lbox.SelectedRowIndex();
        if (row >= 0 && !isHeadingOrSpacer(lbox.RowTagAt(row).toString()))
            imScreenEditor::addFromToolbox(lbox.RowTagAt(row).toString());
        return true;
    }
    // Must come before the next test: when the property list can't take the keyboard,
    // focusPropertyList returns false and Tab falls through to the designed screen.
    if (key == Keys::Tab && !Keyboard::ShiftKey() && imScreenEditor::focusPropertyList())
        return true;
    if (key == Keys::Tab || key == Keys::Escape) {
        imScreenEditor::focusDesignedScreen();
        return true;
    }
    return false;
}

namespace imScreenEditor {

void focusToolbox()
{
    const DesignedScreen designed = designedScreen();
    if (!designed.window)
        return;
    const auto list =
        designed.window->isMain() ? FolderPanes::current->toolbox() : Main::linkFace()->imListboxImControls;
    if (!list || !list->Visible())
        return;
    // The loop ends as soon as something is selected, so an earlier choice is kept and otherwise
    // the first control type is taken.
    for (int row = 0; list->SelectedRowIndex() < 0 && row < list->RowCount(); ++row)
        if (!isHeadingOrSpacer(list->RowTagAt(row).toString()))
            list->SetSelectedRowIndex(row);
    list->SetFocus();
}

bool focusPropertyList()
{
    const DesignedScreen designed = designedScreen();
    if (!designed.window)
        return false;
    const auto list =
        designed.window->isMain() ? FolderPanes::current->propertyList() : Main::linkFace()->imSettingsListbox1;
    // An empty or hidden list refuses before anything changes, which lets ListKeyDown send Tab on
    // to the screen.
    if (!list || !list->Visible() || list->RowCount() == 0)
        return false;
    // Rows without a tag are passed over like headings. If no row qualifies, the list still gets
    // the keyboard, with nothing selected.
    for (int row = 0; list->SelectedRowIndex() < 0 && row < list->RowCount(); ++row)
        if (const auto tag = list->tagAt(row); tag && tag->rType != imSettingsRowTag::Heading)
            list->SetSelectedRowIndex(row);
    list->SetFocus();
    return true;
}

} // namespace imScreenEditor
