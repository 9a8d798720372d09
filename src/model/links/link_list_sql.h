// The search of the link window's lists, over the search fields of one module.
#pragma once

#include "core/modules.h"
#include "platform/base/ref.h"

#include <QStringList>

class DatabaseException;
class RowPages;
class RowSet;

class imLinkListSQL {
public:
    explicit imLinkListSQL(imModul module) : m_module(moduleInfo(module)) {}

    // The columns "id" and "Linkbox" of the records that match a LIKE pattern; nil for an empty one, and when the
    // search fields cannot be read, which is logged and shown. Throws DatabaseException.
    Ref<RowSet> SelectListRows_Searchbox(const QString& pattern) const;
    // The same rows, read on a thread of their own (see RowPages) where the table is long, so that its search does not
    // hold the window; in the order of the user's language also where the backend leaves that order to its caller.
    Ref<RowPages> SelectListRows_SearchboxInBackground(const QString& pattern) const;
    // Where a search of the pattern failed, now or as its rows were read, for the module's search index: the index is
    // left aside (records::searchIndexLeftAside), so that the same search, made again, looks into every record.
    // Whether it was; the failure is the caller's to tell where not.
    bool leftSearchIndexAside(const QString& pattern, const DatabaseException& error) const;
    // Where a search failed, for search fields whose columns the table lacks, as where another program dropped one:
    // those fields are left out of the next searches, which look into the others and log the field, until the table
    // has the column again. Whether any was left out anew, so that the same search, made again, may find records.
    bool leftMissingColumnsOut() const;

private:
    // Whether the module's table holds 20,000 records or more, by its largest id.
    bool isLong() const;
    // Empty where the search gives nil. Logged where `logged`.
    QString searchboxStatement(const QString& pattern, bool logged = true) const;

    const ModuleInfo& m_module;
    // What the failed searches learnt of the table (leftMissingColumnsOut).
    mutable QStringList m_columnsLeftOut;
};
