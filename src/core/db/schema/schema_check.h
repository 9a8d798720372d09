// The check at login that brings a database up to what the program needs.
#pragma once

namespace imDB {

// Creates what is missing, rebuilds the record tables (after a backup) if the layout has changed, and gives a new
// database its default scripts, menus, lists and templates. False, after telling the user, if the login must stop.
// Needs the memory database, imGlobalPrefs with its DB_GUID and the session's folders. Raises PreparationProgress.
bool CreateDBObjectsIfNotExisting();

} // namespace imDB
