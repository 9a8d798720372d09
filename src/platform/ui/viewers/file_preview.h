// Shows a file: a picture, the pages of a PDF (turned with the wheel), the start of a text, or else its icon and name.
#pragma once

#include "platform/base/files/folder_item.h"
#include "platform/ui/controls/control.h"

class DesktopFilePreview : public DesktopControl {
public:
    enum class Kinds { Nothing, Picture, PDF, Text, Other };

    DesktopFilePreview();

    // Nil clears the preview.
    const FolderItem& PreviewItem() const { return m_file; }
    void SetPreviewItem(const FolderItem& file);
    // Reads the file again.
    void RefreshPreviewItem();
    Kinds kind() const;

    bool onMouseWheel(int x, int y, int deltaX, int deltaY) override;

private:
    FolderItem m_file;
};
