/*
 * Wraps a file preview that fills the container and holds the only record of which file is shown.
 * The setters, the menu and the closing all go through that preview, so there is no second copy of
 * the file to keep in step.
 */
#include "controls/helpers/pictures/preview_container.h"

#include "controls/fields/field_menu.h"
#include "controls/state/edit_state.h"
#include "core/db/session/file_store.h"
#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "platform/ui/menus/menu_item.h"
#include "platform/ui/viewers/file_preview.h"

imPreviewContainer::imPreviewContainer()
    : DesktopContainer(200, 100), m_preview(add<DesktopFilePreview>({"preview", {0, 0, 200, 100}, Lock::All}))
{}

void imPreviewContainer::SetPreviewFile(const FolderItem& file)
{
    m_preview->SetPreviewItem(file);
}

FolderItem imPreviewContainer::PreviewFile() const
{
    return m_preview->PreviewItem();
}

void imPreviewContainer::RefreshPreview()
{
    m_preview->RefreshPreviewItem();
}

bool imPreviewContainer::onConstructContextualMenu(DesktopMenuItem& base, int x, int y)
{
    const auto file = PreviewFile();
    // Without an existing file, or while the layout is edited, the menu is left to the base class.
    if (!file.Exists() || imUI::isLayouting())
        return DesktopContainer::onConstructContextualMenu(base, x, y);

    // Each acts on the file shown when it is chosen, and only while that file is still there.
    const auto offer = [&](const QString& text, FieldMenuItem name, std::function<void(const FolderItem&)> action) {
        // The action is captured by value, because the parameter of offer is gone by the time the
        // user chooses the item.
        base.addItem(text, name)->MenuItemSelected.connect(this, [this, action] {
            // The file is asked for again here, since the preview may have changed or the file
            // vanished after the menu was built.
            const auto shown = PreviewFile();
            if (!shown.Exists())
                return false;
            action(shown);
            return true;
        });
    };
    offer(arbStrings::Open_File(), FieldMenuItem::OpenFiles, [](const FolderItem& shown) { im::imFileOpen(shown); });
    offer(arbStrings::Save_File_As() + "…", FieldMenuItem::SaveFiles,
          [](const FolderItem& shown) { attachments::imFileSaveAs(shown); });
    offer(arbStrings::Clear_Preview(), FieldMenuItem::ClearPreview, [this](const FolderItem&) { ClearPreview(); });
    return true;
}

void imPreviewContainer::onClosing()
{
    // The preview is emptied first, while the container has not yet gone through the base class's
    // closing.
    ClearPreview();
    DesktopContainer::onClosing();
}
