// The texts of a screen field in other languages, which its column JSON holds as an array with one object for each.
#pragma once

#include <QString>

namespace imDB {

// The column JSON of a field of the session's layout; empty if there is no such field.
QString imJSONRetrieve(const QString& guid);

// `name` is "Caption", "CueText", "FieldNames", "DefaultValue" or "HelpTag". Gives `baseText` unless there is an entry
// for the user's language; an entry that lacks the name gives the empty text.
QString imJSONValue(const QString& json, const QString& name, const QString& baseText);

} // namespace imDB
