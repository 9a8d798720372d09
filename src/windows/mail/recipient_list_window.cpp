/*
 * Lets the user edit a copy of a recipient list in a modal sheet. The rows of the list box are the
 * only working state: openFor fills them from the compose window's list, the buttons and cell
 * editors change them, and OK replaces the whole list with them. The compose window is held
 * weakly, so the sheet does not keep it alive.
 */
#include "windows/mail/recipient_list_window.h"

#include "controls/state/field_look.h"
#include "core/texts/texts.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/lists/list_box.h"
#include "windows/mail/send_mail_window.h"

namespace {

// Narrower, Cancel and OK, which keep their distance to the right edge, would slide over Add and Remove, which keep
// theirs to the left: at this width the two pairs stand as far apart as the buttons of a pair.
constexpr int kLeastWidth = 516;

} // namespace

WindowSendMailBCCClass::WindowSendMailBCCClass()
    : DesktopWindow({.title = {},
                     .size = {542, 300},
                     .type = Types::Sheet,
                     .resizeable = true,
                     .minimumSize = {kLeastWidth, 200},
                     .hasMinimizeButton = true,
                     .name = "WindowSendMailBCCClass"})
{
    lbBCC = add<DesktopListBox>({"lbBCC", {20, 51, 502, 193}, Lock::All, {}, {}, 0, {}, true, true, 0});
    // Locked to the right, its left edge stays 232 from the window's right edge. At the least
    // width of 516 that puts it at 284, which is 12 past the end of Remove at 272, the same gap as
    // between Add (ending at 140) and Remove (starting at 152).
    pbCancel =
        add<DesktopButton>({"pbCancel", {310, 260, 120, 20}, Lock::RB, arbStrings::Cancel(), {}, 0, {}, true, true, 3});
    pbOK = add<DesktopButton>({"pbOK", {442, 260, 80, 20}, Lock::RB, arbStrings::OK(), {}, 0, {}, true, true, 4});
    pbAdd = add<DesktopButton>({"pbAdd", {20, 260, 120, 20}, Lock::LB, arbStrings::Add(), {}, 0, {}, true, true, 1});
    pbRemove =
        add<DesktopButton>({"pbRemove", {152, 260, 120, 20}, Lock::LB, arbStrings::Remove(), {}, 0, {}, true, true, 2});

    lbBCC->SetColumnCount(2);
    lbBCC->SetHasHeader(true);
    // Both headings come from one text, parted by a tab. With value() a text without a tab gives
    // an empty second heading instead of an index out of range.
    const QStringList headings = arbStrings::Email_Name().split('\t');
    lbBCC->SetHeaderAt(0, headings.value(0));
    lbBCC->SetHeaderAt(1, headings.value(1));
    lbBCC->SetColumnWidths("50%,50%");
    lbBCC->AllowResizableColumns = true;
    lbBCC->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    lbBCC->SetHasHorizontalScrollbar(false);
    lbBCC->SetHasVerticalScrollbar(true);
    lbBCC->SetAllowAutoHideScrollbars(true);
    pbCancel->SetCancel(true);
    pbOK->SetDefault(true);

    lbBCC->Opening.connect([this] {
        lbBCC->SetColumnTypeAt(0, DesktopListBox::CellTypes::TextField);
        lbBCC->SetColumnTypeAt(1, DesktopListBox::CellTypes::TextField);
    });
    lbBCC->CellPressed.connect([this](int row, int column, int, int) { return lbBCC_CellPressed(row, column); });
    lbBCC->PaintCellBackground.connect([this](Graphics& g, int row, int) { return lbBCC_PaintCellBackground(g, row); });
    pbCancel->Pressed.connect([this] { Close(); });
    pbOK->Pressed.connect([this] { pbOK_Pressed(); });
    pbAdd->Pressed.connect([this] { pbAdd_Pressed(); });
    pbRemove->Pressed.connect([this] { pbRemove_Pressed(); });
}

Ref<WindowSendMailBCCClass> WindowSendMailBCCClass::openFor(const Ref<WindowSendMailClass>& window)
{
    const auto sheet = makeWindow<WindowSendMailBCCClass>();
    // Set before the sheet is shown, as OK finds the list to write to through it.
    sheet->win = window;
    for (const MailRecipient& recipient : window->recipientListOfButton()) {
        // Only an entry with neither part is left out; one with just a name or just an address
        // keeps its row. As OK rebuilds the list from the rows, an entry left out here is gone
        // from the list afterwards.
        if (recipient.left.isEmpty() && recipient.right.isEmpty())
            continue;
        sheet->lbBCC->AddRow({recipient.left, recipient.right});
    }
    sheet->ShowModal(window);
    return sheet;
}

bool WindowSendMailBCCClass::lbBCC_CellPressed(int row, int column)
{
    // A plain press starts no editing here; it takes a contextual click or the Control key, in
    // either column.
    if (IsContextualClick() || Keyboard::AsyncControlKey())
        lbBCC->EditCellAt(row, column);
    return false;
}

bool WindowSendMailBCCClass::lbBCC_PaintCellBackground(Graphics& g, int row)
{
    if (lbBCC->RowSelectedAt(row)) {
        WindowSendMailClass::gradient(g);
    } else {
        // Counted from zero, so rows 0, 2 and 4 take the first colour and rows 1, 3 and 5 the odd
        // one.
        g.SetDrawingColor(row % 2 == 0 ? imUI::imDataBoxListBoxRowColor : imUI::imDataBoxListBoxRowOddColor);
        g.FillRectangle(0, 0, g.Width(), g.Height());
    }
    return false;
}

void WindowSendMailBCCClass::pbAdd_Pressed()
{
    lbBCC->AddRow(QStringList{QString(), QString()});
    lbBCC->EditCellAt(lbBCC->LastAddedRowIndex(), 0);
}

void WindowSendMailBCCClass::pbRemove_Pressed()
{
    // Runs from the last row up, because removing a row moves those below it. With rows 1 and 2
    // selected, going down would remove 1, turn 2 into 1 and step past it.
    for (int row = lbBCC->RowCount() - 1; row >= 0; --row)
        if (lbBCC->RowSelectedAt(row))
            lbBCC->RemoveRowAt(row);
}

void WindowSendMailBCCClass::pbOK_Pressed()
{
    // Ends a cell edit that is still open before the cells are read, so that the text being typed
    // is part of what is handed back.
    lbBCC->endEditing();
    // If the compose window is gone by now, there is nothing to write to and the sheet just
    // closes.
    if (const auto window = win.lock()) {
        // A reference to the window's own list, so clearing and refilling it changes the
        // recipients directly, in the order of the rows. The count is shown afterwards, once the
        // list is complete.
        auto& list = window->recipientListOfButton();
        list.clear();
        for (int row = 0; row < lbBCC->RowCount(); ++row)
            list.push_back({lbBCC->CellTextAt(row, 0), lbBCC->CellTextAt(row, 1)});
        window->showRecipientCount();
    }
    Close();
}
