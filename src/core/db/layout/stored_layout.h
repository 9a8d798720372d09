// Reading screen fields from any of their homes, and writing them into the connected database. These are the steps that
// loading, saving and importing a layout share. They throw DatabaseException.
#pragma once

#include "core/db/layout/screen_field_record.h"

#include <vector>

class Database;

namespace imDB {

using ScreenFields = std::vector<ScreenFieldRecord>;

// `source` is the table, optionally with a WHERE clause. In the order of Priority, Modul and TabOrder.
ScreenFields readScreenFields(Database& database, const QString& source = "screen_fields");
// From a layout file, where a field may lack its GUID or its date.
ScreenFields readScreenFieldsOfFile(Database& file);

// The caller holds a transaction. `message` is for the progress window.
void insertStoredFields(const ScreenFields& fields, const QString& message);
// Keeps the scripts of all fields.
void replaceStoredFields(const ScreenFields& fields);

} // namespace imDB
