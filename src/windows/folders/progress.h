// Long database work in the background, with a progress window that can cancel it. Both calls return at once, and the
// job shows its own result.
#pragma once

#include "core/modules.h"

#include <QStringList>

#include <vector>

class FolderItem;
class imDBProperties;

namespace imProgress {

// Files records into a folder, all or none; a cancel keeps those filed so far. Jobs that are started while another
// runs wait for their turn. The folder trees are brought up to date at the end.
void RunTagging(imModul module, std::vector<qint64> IDs, const QString& folderID, const QString& folderName);
// The same with the ids as texts; one that is no number fails the filing.
void RunTagging(imModul module, const QStringList& IDs, const QString& folderID, const QString& folderName);

// Takes the records (ids in the form the list gives them) out of the folder, all or none, as a filing files them, and
// then brings the trees up to date; `shownRecordIDs` names the records whose folders the second tree shows, where they
// are those taken out. False, having done nothing, where the backend has no connection for it.
bool RunUntagging(imModul module, const QStringList& IDs, const QString& folderID, const QString& folderName,
                  const QString& shownRecordIDs);
// The same with the ids as numbers; one that is not positive fails the removal.
bool RunUntagging(imModul module, std::vector<qint64> IDs, const QString& folderID, const QString& folderName,
                  const QString& shownRecordIDs);

// Whether a filing or a removal of the jobs above has yet to end; until then it may hold the database's writes.
bool IsFilingUnderWay();
// The same for those into that database: another file or server is not held by them.
bool IsFilingUnderWayIn(const imDBProperties& database);
// Where another program keeps the session's database file from being changed now, beyond a brief wait for it to end,
// by a write of its own or by a read that keeps a commit out: the words that tell the user so, and to save the edit,
// which stays on screen, again once that program has finished. Empty where none does.
QString WhyAnotherProgramKeepsTheSaveOut();
// What keeps the session's database from being changed now, in words for the user that say that the change asked for
// is not made and when it can be: a filing of the jobs above into it, or another program's write to its file or read
// of it that does not end within a brief wait. Empty where nothing does. For a change that the window would otherwise
// wait a second for, and then fail.
QString WhatHoldsTheDatabase();
// Where something holds the session's database, the user is told so, as above, and the answer is true.
bool TellsThatTheDatabaseIsHeld();
// The same for a change whose caller tells its failures: where something holds the session's database, it throws a
// DatabaseException that says so.
void RefuseChangesWhileTheDatabaseIsHeld();

// Copies the session's server database into a new file, and never overwrites one.
void RunDownload(const FolderItem& downloadFile, bool showDownloadFolder);

} // namespace imProgress
