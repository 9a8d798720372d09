// The attachments of a record or link, which its file-box column lists by GUID.
#pragma once

#include "core/db/session/file_store.h"

#include <QStringList>

#include <vector>

namespace records {

// Deletes the attachments of the rows of a table (without prefix) that meet an SQL condition, such as "id = 7". To be
// called in the transaction that then deletes the rows. Throws DatabaseException, after logging it under `logSource`
// with the statement that failed.
void deleteAttachments(const QString& table, const QString& condition, const QString& logSource);

// Stores again the files whose working copies were edited, and gives the list with their new sizes, dates and users.
// One that cannot be stored keeps its entry, so that the next save tries again, is logged under `logSource` and is
// added to `problems`.
QString storeEditedFiles(const QString& fileList, const QString& screenName, const QString& logSource,
                         QStringList& problems);

// The GUIDs of the files of a list, in either of its forms.
QStringList guidsOf(const QString& fileList);

struct CopiedFiles {
    QString fileList;
    std::vector<imFileboxData> files;
};
// Stores each file of a list, in either of its forms, under a new GUID. What cannot be copied is added to `problems`.
CopiedFiles copyFiles(const QString& fileList, const QString& screenName, QStringList& problems);

} // namespace records
