// A script's Excel workbook: a template of the connected database, saved under a name that the user chooses.
#pragma once

#include "platform/base/files/folder_item.h"
#include "platform/workbook/workbook.h"

class imXL {
public:
    // 1 when the workbook stands in its file, else 0. Nothing is shown if the template is missing or the user cancels.
    int CreateFromTemplate(const QString& templateName);

    // The workbook's file; nil until the template is loaded and the user has chosen one.
    const FolderItem& xlSheet() const { return m_file; }

    // Both nil while xlSheet() is.
    Ref<Workbook> book;
    Ref<Worksheet> sheet;
    // What the script has added; its handles are the indexes.
    std::vector<Ref<WorkbookFont>> fonts;
    std::vector<Ref<CellFormat>> formats;
    // Why the first of the cells that were refused since the last save could not be written.
    QString refusal;

private:
    FolderItem m_file;
};
