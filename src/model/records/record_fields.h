// What the session's layout says about the fields of one screen. `modul` is a value of the layout's column Modul: a
// module's word ("address") or a link table ("link_adr_evt"). Tables are named without the connection's prefix.
#pragma once

#include <QString>

#include <optional>
#include <vector>

class DatabaseException;
class ScreenWindow;

struct RecordField {
    // The table of the field's column; of a code combo box, its code table.
    QString DBTableName;
    QString DBFieldName;
    QString DBFieldType;
    QString ScreenFieldName;
    QString SortType;
    QString ControlType;
    QString Caption;
    QString JSON;
    bool Editable = false;
    bool IsSearchField = false;
    int ListColumnIdx = 0;
    // The field's identity, which outlives a new name or caption.
    QString GUID = {};

    // A combo box whose column holds the id of a row of a code table.
    bool holdsCode() const;
    // id, DateCreated, DateUpdated or LastEditedBy, which no screen writes.
    bool isStandardColumn() const;
};

namespace records {

// All but the captions, by control type. Throws DatabaseException.
std::vector<RecordField> screenFields(const QString& modul);
// The columns of a module's list in their order: the user's choice, or else the layout's. Throws DatabaseException.
std::vector<RecordField> listFields(const QString& modul);
// The list's columns from the left, each with the field whose index names it; a column that no field claims has a
// field without a name, and a field whose index lies beyond the columns is not shown.
std::vector<RecordField> byListColumn(const std::vector<RecordField>& fields);

// The four field lists of a module's statement builder.
enum class FieldList {
    // Of every statement: all but the captions, by control type.
    statement,
    // To fill the detail screen: the same, in the layout's order.
    screen,
    // The columns of the main list, as listFields.
    list,
    // The search fields, by control type.
    search,
    // The same for the search of the link window's lists, which has failure texts of its own.
    linkSearch,
};
// Nullopt after a failed query, which is logged and shown in the texts of that list.
std::optional<std::vector<RecordField>> retrieveFields(FieldList list, const QString& modul);

// A column or table of the layout as part of a statement: as it is if that is harmless, else quoted.
QString sqlName(const QString& name);
// Whether a text from the backend's PrepareSearch is nothing but "%", which takes every record: also one whose searched
// fields are all NULL, which no LIKE matches.
bool takesEveryRecord(const QString& preparedSearch);
// The condition, without "WHERE", that one of the search fields of the table (without the prefix) matches a text from
// the backend's PrepareSearch; empty where it takes every record, which needs none, as long as there is a search field.
// Without a table, each record is asked alone, as by its columns, and no index of the table is consulted.
QString searchCondition(const QString& table, const std::vector<RecordField>& fields, const QString& preparedSearch);
// Of the columns named, those that the table (without the prefix) lacks, as where another program dropped one, each
// once; nullopt where the table's columns cannot be read.
std::optional<QStringList> columnsLacking(const QString& table, const QStringList& named);
// Adds to `leftOut` the columns of the fields that the table lacks; whether it added any.
bool leaveOutColumnsLacking(const QString& table, const std::vector<RecordField>& fields, QStringList& leftOut);
// Takes out of the search fields those whose column is left out, so that the others are searched; the log names each,
// after `source`, where `logged`.
void leaveOutSearchFields(std::vector<RecordField>& searched, const QStringList& leftOut, const QString& source,
                          bool logged = true);
// Where a search's statement over the table (without the prefix) asked the search index and failed as the engine fails
// on a damaged file: the index is left aside (imDB::leaveSearchIndexAside) and the log says so, with `source`.
// Whether it was, so that the search may be built and read again, looking into every record; false on a server, and
// where the failure did not come of the index, which the caller tells as before.
bool searchIndexLeftAside(const QString& table, const QString& statement, const DatabaseException& error,
                          const QString& source);

// The screen names of the visible and editable fields of a table in tab order; empty if there is none, or after a
// failure, which is logged.
QString firstFocusField(const QString& table);
QString nextFocusField(const QString& table, qint64 tabPosition);
// A field on a page of the record that is not shown: left hidden, where it takes no focus and the window's Tab goes on
// into the page shown, or turned to, where typing is to begin there.
enum class HiddenPage { left, turnedTo };
// Does nothing for an unknown name and for the kinds of field that take no focus.
void focusField(const ScreenWindow& window, const QString& screenName, HiddenPage hidden = HiddenPage::left);

} // namespace records
