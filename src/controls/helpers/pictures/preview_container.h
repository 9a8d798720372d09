// The preview of one file, with a contextual menu that opens the file, saves a copy of it or clears the preview.
#pragma once

#include "platform/base/files/folder_item.h"
#include "platform/ui/window/container.h"

class DesktopFilePreview;

class imPreviewContainer : public DesktopContainer {
public:
    imPreviewContainer();

    // Nil shows nothing.
    void SetPreviewFile(const FolderItem& file);
    FolderItem PreviewFile() const;
    // Reads the file again.
    void RefreshPreview();
    void ClearPreview() { SetPreviewFile({}); }

    bool onConstructContextualMenu(DesktopMenuItem& base, int x, int y) override;
    void onClosing() override;

private:
    Ref<DesktopFilePreview> m_preview;
};
