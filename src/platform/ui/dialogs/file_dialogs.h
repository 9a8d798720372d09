// Modal dialogs that ask for a file. Each gives nil when the user cancels.
#pragma once

#include "platform/base/files/folder_item.h"

#include <QStringList>

struct FileType {
    QString Name = {};
    // Without dots, such as {"jpg", "jpeg"}; case does not matter.
    QStringList Extensions = {};
};

class FolderItemDialog {
public:
    QString Title;
    // Shown above the folders, or in place of a missing title.
    QString PromptText;
    QString ActionButtonCaption;
    QString SuggestedFileName;
    FolderItem InitialFolder;
    // None shows all files.
    std::vector<FileType> Filter;
};

class OpenFileDialog : public FolderItemDialog {
public:
    FolderItem ShowModal() const;
};

// Adds the first extension of the filter to a name without one, and asks before an existing file is chosen.
class SaveFileDialog : public FolderItemDialog {
public:
    FolderItem ShowModal() const;
};
