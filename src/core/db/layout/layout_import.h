// Taking a layout file's content into the connected database. The source comes from imOpenLayoutImportSource.
// Each step logs what it did. A step that fails logs why and throws DatabaseException with the text for the user; the
// transaction of the import then undoes all of it, so a failure has changed nothing.
#pragma once

#include <QString>

class Database;
class SQLiteDatabase;

namespace imDB {

enum class LayoutImport {
    ChosenFile, // the user's file replaces the layout
    Reset,      // the default layout file replaces it, after the tables of scripts and stored files were emptied
};

// "[imDB.…]", the operation under which an import logs.
QString layoutImportLogSource(LayoutImport kind);

// Replaces the whole layout: the screen fields, then all that imImportScriptsAndSettings and
// imImportTemplatesAndAppleScripts take. The record tables follow at the next login; a layout that they could not
// follow is refused. Returns the message to show now that the import is stored.
QString importLayout(SQLiteDatabase& source, LayoutImport kind = LayoutImport::ChosenFile);

// Scripts by GUID (those that the file lacks are removed), then script menus, list columns, column widths and custom
// properties, each replaced whole. Returns the message to show once the change is stored: empty for a new database.
QString imImportScriptsAndSettings(Database& sqlitedb, bool forNewDatabase);

// AppleScripts, then templates, by name; those that the file lacks are removed.
void imImportTemplatesAndAppleScripts(Database& sqlitedb);

// How many scripts with code the file would bring that the connected database does not hold as they are: new ones,
// and those whose code, or what runs them and where, differs from the stored script of that GUID; and likewise the
// programs that scripts start (the AppleScripts), by name. Throws DatabaseException when either cannot be read.
qint64 scriptsNewOrChanged(Database& sqlitedb);

} // namespace imDB
