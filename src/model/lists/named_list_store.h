// Where named lists are kept: the user's own in the personal settings, the administrator's in the connected database.
//
// A set is a JSON object from name keys to {"name": ..., "columns": [...]}, and belongs to a context such as
// "main:address". Everything here throws DatabaseException, or JSONException for what is stored in another form.
#pragma once

#include "platform/base/formats/json.h"

#include <QStringList>

namespace namedLists {

// What every column of a named list has; also columns of the table listcolumns.
const QStringList& columnMembers();
bool isColumn(const JSONValue& value);
QString nameKey(const QString& name);

// The user's own sets are read from tables that the first write of one makes: the menus that only read them create
// nothing, as that waits for the file's write lock.
bool hasLocalTables();
void createLocalTables();
// Those for which the user's own set hides the published one; none while the tables are missing.
QStringList localContexts(const QString& databaseGuid);
JSONItem readLocalSet(const QString& databaseGuid, const QString& context);
void writeLocalSet(const QString& databaseGuid, const QString& context, const JSONItem& set);
void deleteLocalSet(const QString& databaseGuid, const QString& context);

// An object from contexts to sets; empty if nothing was ever published.
JSONItem readDefaults();
void writeDefaults(const JSONItem& defaults);

} // namespace namedLists
