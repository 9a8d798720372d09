// The Edit menu while the editor has the focus: the items follow its selection, the clipboard and the undo steps,
// Undo and Redo name the step, and the items carry out the editor's commands.
#include "richtext/editor/rich_text_editor.h"

#include "richtext/document/rich_document.h"
#include "richtext/undo/rich_undo.h"

#include "platform/ui/menus/menu_item.h"
#include "platform/ui/window/window.h"

namespace {

constexpr const char* kItems[] = {"EditUndo", "EditRedo", "EditCut", "EditCopy", "EditPaste", "EditClear"};

Ref<DesktopMenuItem> editItem(const DesktopControl& control, const char* name)
{
    const auto window = control.Window();
    const auto bar = window ? window->MenuBar() : nullptr;
    return bar ? bar->find(QString::fromLatin1(name)) : nullptr;
}

} // namespace

void RichTextEditor::setEditMenuAutoEnable(bool enable)
{
    bool* saved[] = {&editMenuAutoEnableState.undoAutoEnabled,  &editMenuAutoEnableState.redoAutoEnabled,
                     &editMenuAutoEnableState.cutAutoEnabled,   &editMenuAutoEnableState.copyAutoEnabled,
                     &editMenuAutoEnableState.pasteAutoEnabled, &editMenuAutoEnableState.clearAutoEnabled};
    if (!enable) {
        // Only the first gain saves: a second one, without a loss between, would save the switched-off state.
        if (m_editMenuTaken)
            return;
        m_editMenuTaken = true;
        for (size_t i = 0; i < std::size(kItems); ++i)
            if (const auto item = editItem(*this, kItems[i])) {
                *saved[i] = item->AutoEnabled();
                item->SetAutoEnabled(false);
            }
        return;
    }
    restorePlainCaptions();
    if (!m_editMenuTaken)
        return;
    m_editMenuTaken = false;
    for (size_t i = 0; i < std::size(kItems); ++i)
        if (const auto item = editItem(*this, kItems[i]))
            item->SetAutoEnabled(*saved[i]);
}

void RichTextEditor::restorePlainCaptions()
{
    for (auto [name, plain] : {std::pair{"EditUndo", &m_plainUndoCaption}, {"EditRedo", &m_plainRedoCaption}}) {
        if (plain->isEmpty())
            continue;
        if (const auto item = editItem(*this, name))
            item->SetText(*plain);
        plain->clear();
    }
}

void RichTextEditor::callEnableMenuItems()
{
    const auto enable = [this](const char* name, bool available) {
        if (const auto item = editItem(*this, name); item && available)
            item->SetEnabled(true);
    };
    enable("EditClear", isClearActionAvailable());
    enable("EditCopy", isCopyActionAvailable());
    enable("EditCut", isCutActionAvailable());
    enable("EditPaste", isPasteActionAvailable());
    // The bar's own caption comes first, with its access key, which the bar keeps apart from those of its other items.
    const auto caption = [this](const char* name, bool available, QString& plain, const QString& step) {
        const auto item = editItem(*this, name);
        if (!item)
            return;
        if (available)
            item->SetEnabled(true);
        if (plain.isEmpty())
            plain = item->Text();
        const QString trimmed = step.trimmed();
        item->SetText(available && !trimmed.isEmpty() ? plain + " " + trimmed : plain);
    };
    caption("EditUndo", isUndoActionAvailable(), m_plainUndoCaption,
            m_undoManager ? m_undoManager->getUndoName() : QString());
    caption("EditRedo", isRedoActionAvailable(), m_plainRedoCaption,
            m_undoManager ? m_undoManager->getRedoName() : QString());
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
