// The Edit menu while the editor has the focus: the items follow its selection, the clipboard and the undo steps,
// Undo and Redo name the step, and the items carry out the editor's commands.
#include "richtext/editor/rich_text_editor.h"

#include "richtext/document/rich_document.h"
#include "richtext/undo/rich_undo.h"

#include "platform/ui/menus/edit_items.h"
#include "platform/ui/menus/menu_item.h"
#include "platform/ui/window/window.h"

#include <map>

namespace {

constexpr EditCommand kItems[] = {EditCommand::Undo, EditCommand::Redo,  EditCommand::Cut,
                                  EditCommand::Copy, EditCommand::Paste, EditCommand::Clear};

// An Edit menu item as its bar made it. The windows of a kind share one bar, whose editors take and give back its items
// in any order: the first to take an item keeps its enabling and the last gives it back. The caption is kept for the
// item's whole life, from the first time an editor sees it, and every caption that an editor shows is built from it,
// never from the one on the screen, which may still name the step of an editor that did not give it back.
struct HeldItem {
    // An item made where a gone one was is another item.
    WeakRef<DesktopMenuItem> item;
    QString caption;
    bool autoEnabled = false;
    int holders = 0;
};

HeldItem& heldItem(const Ref<DesktopMenuItem>& item)
{
    // Never destroyed: an editor may give its items back while the program ends.
    static auto& held = *new std::map<const DesktopMenuItem*, HeldItem>;
    HeldItem& entry = held[item.get()];
    if (entry.item.lock() != item) {
        std::erase_if(held, [](const auto& kept) { return !kept.second.item; });
        HeldItem& fresh = held[item.get()];
        fresh = {item, item->Text(), item->AutoEnabled(), 0};
        return fresh;
    }
    return entry;
}

Ref<DesktopMenuItem> editItem(const DesktopControl& control, EditCommand command)
{
    const auto window = control.Window();
    const auto bar = window ? window->MenuBar() : nullptr;
    return bar ? bar->find(editItemName(command)) : nullptr;
}

} // namespace

// Those of the window's bar that the editor has not taken yet: a window may get its bar after the editor the focus.
void RichTextEditor::takeEditItems()
{
    for (const EditCommand command : kItems) {
        const auto item = editItem(*this, command);
        if (!item || std::ranges::find(m_takenEditItems, item) != m_takenEditItems.end())
            continue;
        HeldItem& held = heldItem(item);
        if (held.holders++ == 0)
            held.autoEnabled = item->AutoEnabled();
        item->SetAutoEnabled(false);
        m_takenEditItems.push_back(item);
    }
}

void RichTextEditor::setEditMenuAutoEnable(bool enable)
{
    if (!enable) {
        // Only the first gain takes the items: a second one, without a loss between, would keep the switched-off state.
        if (!std::exchange(m_editMenuTaken, true))
            takeEditItems();
        return;
    }
    if (!std::exchange(m_editMenuTaken, false))
        return;
    // The items taken, not those of the window now: a closing editor may have none.
    for (const Ref<DesktopMenuItem>& item : std::exchange(m_takenEditItems, {})) {
        HeldItem& held = heldItem(item);
        item->SetText(held.caption);
        if (held.holders > 0 && --held.holders == 0)
            item->SetAutoEnabled(held.autoEnabled);
    }
}

// The bar is the application's, the focus the window's own: the editor of a window behind keeps its focus there, and
// gives the items back to the window in front until its own comes to the front again.
void RichTextEditor::followWindowActivation()
{
    const auto window = Window();
    if (m_followsWindow || !window)
        return;
    m_followsWindow = true;
    window->Deactivated.connect(this, [this] {
        if (m_focus)
            setEditMenuAutoEnable(true);
    });
    window->Activated.connect(this, [this] {
        if (m_focus && m_doc)
            setEditMenuAutoEnable(false);
    });
}

void RichTextEditor::callEnableMenuItems()
{
    // Only the editor with the focus is asked, and it may have had the focus since before it had a document.
    m_editMenuTaken = true;
    takeEditItems();
    const auto enable = [this](EditCommand command, bool available) {
        if (const auto item = editItem(*this, command); item && available)
            item->SetEnabled(true);
    };
    enable(EditCommand::Clear, isClearActionAvailable());
    enable(EditCommand::Copy, isCopyActionAvailable());
    enable(EditCommand::Cut, isCutActionAvailable());
    enable(EditCommand::Paste, isPasteActionAvailable());
    // The bar's own caption comes first, with its access key, which the bar keeps apart from those of its other items.
    const auto caption = [this](EditCommand command, bool available, const QString& step) {
        const auto item = editItem(*this, command);
        if (!item)
            return;
        if (available)
            item->SetEnabled(true);
        const QString& plain = heldItem(item).caption;
        const QString trimmed = step.trimmed();
        item->SetText(available && !trimmed.isEmpty() ? plain + " " + trimmed : plain);
    };
    caption(EditCommand::Undo, isUndoActionAvailable(), m_undoManager ? m_undoManager->getUndoName() : QString());
    caption(EditCommand::Redo, isRedoActionAvailable(), m_undoManager ? m_undoManager->getRedoName() : QString());
    EnableMenuItems();
}

void RichTextEditor::onEnableMenuItems()
{
    callEnableMenuItems();
}

bool RichTextEditor::canEdit(EditCommand command) const
{
    switch (command) {
    case EditCommand::Undo: return isUndoActionAvailable();
    case EditCommand::Redo: return isRedoActionAvailable();
    case EditCommand::Cut: return isCutActionAvailable();
    case EditCommand::Copy: return isCopyActionAvailable();
    case EditCommand::Paste: return isPasteActionAvailable();
    case EditCommand::Clear: return isClearActionAvailable();
    case EditCommand::SelectAll: return bool(m_doc);
    }
    return false;
}

void RichTextEditor::edit(EditCommand command)
{
    switch (command) {
    case EditCommand::Undo: return editUndoAction();
    case EditCommand::Redo: return editRedoAction();
    case EditCommand::Cut: return editCutAction();
    case EditCommand::Copy: return editCopyAction();
    case EditCommand::Paste: return editPasteAction();
    case EditCommand::Clear: return editClearAction();
    case EditCommand::SelectAll: return selectAll();
    }
}
