// Files that are kept inside the database and written into the database's own folder when they are needed.
#pragma once

#include "platform/base/files/folder_item.h"

#include <QStringList>

class Database;

namespace imDB {

// The folder in the data folder that is named by the connected database's GUID. Nil if there can be none.
FolderItem databaseFolder();

// An attachment as temp/<GUID>/<its name>; an earlier copy is reused unless it is older than the stored file. Nil if
// it is unknown or cannot be written.
FolderItem imFileLoad(const QString& guid);

// Write the stored files that are missing in the folders "templates" and "scripts", or newer than their copies there.
// Only while the database's stored scripts run (StoredScriptsRun): a database whose code is new or changed since its
// user allowed it writes nothing there until the user does. A server database, trusted by where it is, always writes
// its templates.
void imCopyTemplatesToDataFolder();
void imCopyScriptsToDataFolder();

// What decides whether a database file's stored code runs here (core/settings/script_trust.h): the fingerprints of the
// scripts that have code and of the programs that scripts start, of the tables under `tablePrefix` in `database`, a
// file. A table that is not there holds none. Throws DatabaseException where they cannot be read.
QStringList storedCodeFingerprints(Database& database, const QString& tablePrefix);
// Those of the connected file, read anew only once another program wrote to it, or a write of this session reached the
// tables of code or the file's schema; `readAgain`, if given, tells whether they were.
QStringList storedCodeFingerprints(bool* readAgain = nullptr);
// A row as this installation writes it.
QString scriptFingerprint(const QString& guid, const QString& code, const QString& runOn, const QString& controlType,
                          const QString& windowName, const QString& controlName, const QString& scriptName);
QString programFingerprint(const QString& name, const QString& content);
// Whether the row of code with that fingerprint is the program's own: one of the scripts and programs of the default
// layout exactly as this version ships them, its code and everything that decides where and when it runs. Such code is
// no stranger's, whatever file holds it: none of it runs code, a program or an address that it reads from the data.
bool isProgramsOwnCode(const QString& fingerprint);
// The user's answer, or this installation's own, for the code that the connected file holds now; kept and saved.
// Throws DatabaseException where the code cannot be read, and keeps nothing then.
void keepStoredCodeAnswer(bool runs);
// The answer for the code whose fingerprints were read when the question was asked.
void keepStoredCodeAnswer(bool runs, const QStringList& fingerprints);
// What this installation has just written into the connected file keeps the answer given for it: a script saved in
// the script manager, the rows of a layout file that was allowed. Nothing for a database on a server, which is trusted
// by where it is.
void noteOwnStoredCode(const QStringList& fingerprints);

// Leaves a note in the database's folder, whose name is a GUID, that says which connection it belongs to.
void imWriteLocalInfoText();

} // namespace imDB
