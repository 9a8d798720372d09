// The custom properties of the connected database: named values that scripts read and write, which the script manager
// lists, edits, adds and deletes. Names are unique in the table.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace scriptManager {

struct CustomerProperty {
    QString description;
    QString name;
    // "Text", "Integer", "Double" or "Boolean".
    QString type;
    QString value;

    bool operator==(const CustomerProperty&) const = default;
};

// A row of the property list: what it shows, and what was loaded into it (none for a row added since the load).
struct PropertyRow {
    CustomerProperty shown;
    std::optional<CustomerProperty> stored;
};

class CustomPropertyStore {
public:
    // Every property, ordered by name. Nothing after a failure, which is shown.
    static std::optional<std::vector<CustomerProperty>> load();

    // Inserts the rows without a stored property and updates those that differ from theirs in any letter; the others
    // are not written. Each row is its own statement, and one that fails does not stop the others; each row written
    // holds what it stored from then on, so that a later save neither inserts it twice nor looks for it under its old
    // name. True if every row was written: the caller then loads the list again. After a failure, which is logged and
    // shown (the last one), the list is as the user left it and its failed rows still wait to be saved.
    static bool save(std::vector<PropertyRow>& rows);

    // The question before a deletion. False unless the user answers Yes.
    static bool confirmDeletion();
    // Deletes the property of that name; a name that is not stored is no failure. False after a failure, which is
    // shown.
    static bool remove(const QString& name);
};

} // namespace scriptManager
