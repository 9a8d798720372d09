// Whether the stored scripts of the connected database run, and the question with which its user lets them. A stored
// script reads, writes and sends the user's files, so a database from elsewhere runs none of them until its user says
// so; the answer is kept for this installation (core/settings/script_trust.h). While they do not run, every attempt is
// logged, and a user who started one directly is told why nothing happened (windows/script/script.h).
#pragma once

#include <QString>

#include <optional>

namespace scriptTrust {

// As last decided; asks nothing.
bool storedScriptsRun();
// Right before a stored script runs: whether it may. A file's scripts run while what it holds is what its user allowed,
// or this installation wrote; where anything is new or changed since, nothing runs until the question has been
// answered, and that question comes once for each change.
bool mayRunStoredScripts();
// At the login of a file, once its tables are written: whether its scripts run. The scripts of a file made by that
// login (`madeNow`), or a download of this installation's, or of one that holds none, are this installation's own.
void decideForFile(bool madeNow);
// For a user who started the script of that name while they do not run: where to switch them on.
QString offMessage(const QString& name);
// Those with code in the connected database.
qint64 storedScriptCount();

// Asks, with "Don't run scripts" as the default; for a file, how many scripts are new or changed since they were
// allowed, or how many it holds while nothing was allowed. An answer is kept and takes effect at once; nothing if the
// question was closed without one, which keeps nothing.
std::optional<bool> ask();
// Asks whether the scripts that the layout file at `path` brings may run, `count` of them new or changed (-1 when not
// known), with the same answers. Keeps nothing: the import keeps the answer.
std::optional<bool> askAboutLayoutFile(const QString& path, qint64 count);
// Whether a login must ask, before any script can run: the database's scripts do not run yet, its user has not said
// that they do not, and it holds some.
bool mustAskAtLogin();

} // namespace scriptTrust
