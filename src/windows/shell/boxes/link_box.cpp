/*
 * Builds a list of four columns and a title bar, paints the cells, explains them in tool tips and
 * opens what a row stands for. Painting, hover texts and opening all read a row through itemAt,
 * which works it out from the row's tag and the text of its id column. Much of what reaches beyond
 * the box goes through hooks that all link boxes share, so setHooks has to run before a drag or an
 * opening calls one.
 */
#include "windows/shell/boxes/link_box.h"

#include "controls/chrome/box_bar.h"
#include "controls/chrome/painting.h"
#include "controls/fields/lists/list_field.h"
#include "controls/screens/field.h"
#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/pictures/pictures.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "platform/base/formats/numbers.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "windows/shell/active_records.h"
#include "windows/shell/folder_panes.h"

namespace {

constexpr int kIconSize = 16;

imLinkBox::Hooks& installedHooks()
{
    return hooks::stored<imLinkBox::Hooks>();
}

void pointLineAtPointer()
{
    // The line follows the pointer only while the user is neither editing a record nor changing
    // the layout, and the current records are open.
    if (imUI::isEditingRecord() || imUI::isLayouting() || !ActiveRecords::current->isOpen())
        return;
    installedHooks().pointLineAtPointer();
}

void openFolder(const imLinkBox::Item& folder)
{
    // The order matters: listSelectedFolder is told only the module, so the folder has to be
    // selected before it is called.
    ActiveRecords::current->showModule(folder.module);
    installedHooks().selectFolder(folder.module, number::toInteger(folder.id));
    FolderPanes::current->listSelectedFolder(folder.module);
}

} // namespace

void imLinkBox::setHooks(Hooks hooks)
{
    installedHooks() = std::move(hooks);
}

imLinkBox::imLinkBox() : Box(225, 189)
{
    // The list comes first, since its handlers and the other methods reach it through
    // ListboxLinkBox, which is set here.
    addList();
    addTitleBar();
}

void imLinkBox::addList()
{
    ListboxLinkBox = add<imListbox>({"ListboxLinkBox", contentBounds(), Lock::All});
    imListbox& list = *ListboxLinkBox;
    list.SetAccessibleName(imStrings::imLinkBoxTitle());
    list.imName = list.Name();
    list.ParentName = "imLinkBox1";
    list.WindowName = kMainWindowName;
    list.GUID = "C807BE92-5EE1-4585-919D-41F542A0182F";
    setListLook(list);
    list.SetColumnCount(4);
    // The id column has no width: the user doesn't see it, but itemAt reads the row's id from it.
    // The widths must stay in the order of the column constants.
    list.SetColumnWidths("0,20,*,20");
    // No heading row shows; the tools name the keep box by its heading, as the pointer's hint does.
    list.SetHeaderAt(kKeepColumn, arbStrings::Check_to_keep_in_Linkbox());
    // The 16 pixels of the icon and 2 more make rows of 18.
    list.SetDefaultRowHeight(kIconSize + 2);
    list.SetHasBorder(false);
    list.SetGridLinesHorizontal(DesktopListBox::GridLines::None);
    list.SetGridLinesVertical(DesktopListBox::GridLines::ThinDotted);
    list.RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    list.AllowRowDragging = true;
    list.AcceptTextDrop();

    list.PaintCellBackground.connect([this](Graphics& g, int row, int column) { return paintCell(g, row, column); });
    list.MouseMove.connect([this](int x, int y) { showHoverText(x, y); });
    list.MouseExit.connect([] { im::ToolTipHide(); });
    list.CellPressed.connect([](int, int, int, int) {
        im::ToolTipHide();
        return false;
    });

    // Entering pushes a cursor and leaving pops one, so both ask the same question. If only one of
    // them were changed, the cursor stack would get out of balance.
    const auto wouldCollect = [](DragItem& drag) { return imUI::isBrowsing() && installedHooks().isLinkingDrag(drag); };
    list.DragEnter.connect([wouldCollect](DragItem& drag, int) {
        if (wouldCollect(drag))
            Cursors::push(MouseCursor::DragCopy);
        return false;
    });
    list.DragExit.connect([wouldCollect](DragItem& drag, int) {
        if (wouldCollect(drag))
            Cursors::pop();
    });
}

void imLinkBox::addTitleBar()
{
    imBoxBar1 = add<imBoxBar>({"imBoxBar1", barBounds(), Lock::LTR});
    imBoxBar1->BoxBarCaption = imStrings::imLinkBoxTitle();
    imBoxBar1->BoxBarColorFonts = SystemColors::TextColor();
    imBoxBar1->BoxBarColorLineTop = QColor(0x82, 0x92, 0xAC);
    // Only so that the link line follows a drag across the bar; nothing can be dropped there.
    imBoxBar1->AcceptTextDrop();
    imBoxBar1->DragOver.connect([](int, int, DragItem&, int) {
        pointLineAtPointer();
        return true;
    });
}

std::optional<imLinkBox::Item> imLinkBox::itemAt(int row) const
{
    // A row that has come is there: the paint asks of each row in view, and a long collection still comes in pages.
    if (row < 0 || (row >= ListboxLinkBox->arrivedRowCount() && row >= ListboxLinkBox->RowCount()))
        return std::nullopt;
    // The prefix is matched in any case and cut off by its length: "Folder_x" leaves the code "x",
    // which is looked up by code, while a tag without the prefix is looked up whole as a word. If
    // neither finds a module, the row counts as no item.
    const QString folderPrefix = "folder_";
    const QString tag = ListboxLinkBox->RowTagAt(row).toString();
    const bool isFolder = tag.startsWith(folderPrefix, Qt::CaseInsensitive);
    const ModuleInfo* info = isFolder ? moduleByCode(tag.mid(folderPrefix.size())) : moduleByWord(tag);
    if (!info)
        return std::nullopt;
    return Item{info->module, isFolder, ListboxLinkBox->CellTextAt(row, kIdColumn)};
}

void imLinkBox::imLoadRecord(bool showDetail)
{
    const auto item = itemAt(ListboxLinkBox->SelectedRowIndex());
    // A stored item can outlast the user's right to its module.
    if (!item || item->id.trimmed().isEmpty() || !imUI::isAvailable(item->module))
        return;
    // For a folder showDetail makes no difference. For records the hook asks the opposite
    // question, whether to show a list, hence the negation.
    if (item->isFolder)
        openFolder(*item);
    else
        installedHooks().openRecords(item->module, item->id, !showDetail);
}

bool imLinkBox::paintCell(Graphics& g, int row, int column) const
{
    // Rows count from 0, so the first row gets the even colour.
    const QColor stripe = row % 2 == 0 ? imUI::imLinkBoxListBoxRowEvenColor : imUI::imLinkBoxListBoxRowColor;
    const bool isSelected = ListboxLinkBox->RowSelectedAt(row);
    const bool isHighlighted = isSelected && ListboxLinkBox->ShowsSelectionActive();
    // A selected row has two looks: the full highlight while the list shows its selection as
    // active, and the inactive one otherwise. Either replaces the stripe.
    g.SetDrawingColor(isHighlighted ? SystemColors::HighlightColor()
                      : isSelected  ? SystemColors::InactiveHighlightColor()
                                    : stripe);
    // The background has to be filled before the icon is drawn, or it would cover it.
    g.FillRectangle(0, 0, g.Width(), g.Height());

    // Only the icon column needs the item, so cells of other columns are painted without looking
    // up the row's tag.
    if (const auto item = column == kIconColumn ? itemAt(row) : std::nullopt) {
        const auto icon = item->isFolder ? pictures::moduleFolderIcon(item->module, kIconSize)
                                         : pictures::moduleIcon(item->module, kIconSize);
        imUI::drawRowIcon(g, icon, isHighlighted);
    }
    return true;
}

QString imLinkBox::hoverText(int row, int column) const
{
    // A row that stands for nothing, such as a negative one, has no text, and showHoverText then
    // hides the tip.
    const auto item = itemAt(row);
    if (!item)
        return {};
    switch (column) {
    case kIconColumn: return item->isFolder ? QString() : arbStrings::Show_registrations();
    case kTextColumn:
        if (item->isFolder)
            return arbStrings::Double_click_to_show_lis();
        // The text depends on the Option key at the moment of asking, so a change of the key shows
        // with the next move of the mouse.
        return Keyboard::OptionKey() ? arbStrings::Click_to_open_in_registr() : arbStrings::Double_click_for_details();
    case kKeepColumn: return arbStrings::Check_to_keep_in_Linkbox();
    default: return {};
    }
}

void imLinkBox::showHoverText(int x, int y) const
{
    if (!imUI::isBrowsing())
        return;
    // The row and column come from the position in the list, while the tip is placed by the
    // pointer's position on the screen, 15 below it so that the pointer doesn't cover the text.
    const QString text = hoverText(ListboxLinkBox->RowFromXY(x, y), ListboxLinkBox->ColumnFromXY(x, y));
    if (text.isEmpty())
        im::ToolTipHide();
    else
        im::ToolTipShow(text, System::MouseX(), System::MouseY() + 15);
}
