// The session's memory database imDB::imTempTables. The login calls these in the order in which they stand here, with
// the schema check after the first pair, and stops at the first false.
#pragma once

#include <vector>

class DatabaseRow;

namespace imDB {

// A new memory database with a copy of the layout. This one is for backends with a managed
// session; it shows nothing and leaves the reason of a failure in imLastErrorMessage.
bool InitializeSessionMemory();
// The same for every backend, whose stored layout is first made and, if empty, filled with the default one.
// A failure is shown; unless the backend manages its session, which lets the login fail, the program is asked to quit.
bool Initialize_TempTables();

// Each of these shows its own failure.
bool imCreateTemporaryListcolumnsTables();
// Replaces the memory table listcolumns by the user's columns for the main lists of this database.
bool imCopyListcolumnsToDBMemory();
// Replaces it by the main lists' columns among `rows`, rows of the personal file's listcolumns that are being written
// to it, so that the lists show them before the write has ended.
bool imShowListcolumnsInMemory(const std::vector<DatabaseRow>& rows);
// Makes or refreshes the memory copy of the script menus.
bool imCreateTemporaryContextMenuTable();

} // namespace imDB
