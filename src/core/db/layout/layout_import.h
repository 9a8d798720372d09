// Taking a layout file's content into the connected database. The source comes from imOpenLayoutImportSource.
// Both functions throw DatabaseException with a message for the user, and have then changed nothing.
#pragma once

class Database;

namespace imDB {

// Replaces the whole layout. The record tables follow at the next login; a layout that they could not follow is
// refused.
void importLayout(Database& source);

// Replaces all of it but the screen fields: scripts, menus, lists, properties, AppleScripts and templates.
void importScriptsAndSettings(Database& source);

} // namespace imDB
