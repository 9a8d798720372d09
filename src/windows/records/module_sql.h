// The statements of one module: its lists, its single records and its folder assignments. Ids come as decimal texts,
// several joined by commas; no other text is ever taken for one.
#pragma once

#include "core/modules.h"
#include "model/records/detail_form.h"
#include "platform/base/exception.h"
#include "platform/base/ref.h"
#include "platform/sql/transaction.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class RowSet;

struct ListQuery {
    // With all columns under their captions, as the list keeps it and scripts see it.
    QString statement;
    // From "FROM" on, for the same records with just the columns that are shown. The others may hold pictures.
    QString source;
    // The end of `source` that sorts the rows; empty for a module whose list is not sorted.
    QString order;
    // The columns by which `order` sorts texts in the order of the user's language, first to last; where the backend
    // cannot, the list sorts by them itself.
    QStringList textOrder = {};
    // Whether `source` tests each record for a search that not every record matches, so that its first rows in order
    // may lie anywhere in the table.
    bool searches = false;
    // What `source` and `statement` take for their `?`: the ids of a long list, as one value. Such a list keeps no
    // statement that names each id, but writes it when a script asks for it (`forScripts`).
    QVariantList values = {};
    std::function<QString()> forScripts = {};
    // Where given, the same as `source` for a first page, by a plan that may walk an index in its order, where that of
    // `source` would first take every row or id that it names.
    QString firstRowsSource = {};
    // Where given, the same as `source` for those of the records whose ids `?1` names as one value: a first page of
    // records known to come first. Only for a `source` that names no value.
    QString namedRowsSource = {};
};

class imSQL {
public:
    struct Deletion {
        qint64 deleted = 0;
        // Those deleted, as plain numbers in ascending order.
        QStringList deletedIds = {};
        // Records kept back for their links, in a database that does not allow deleting those; none after a cancel.
        qint64 refused = 0;
        // The database's reason, if some could not be deleted.
        QString error = {};
    };

    explicit imSQL(imModul module);

    // Nothing if there is nothing to ask for. These throw DatabaseException.
    std::optional<ListQuery> DoSQL_SelectList_ID(const QString& ids) const;
    // The same for ids as one value (sql::idListValue), on a connection that TakesIdLists; a 0 among them names none.
    std::optional<ListQuery> DoSQL_SelectList_IDs(const QByteArray& ids) const;
    std::optional<ListQuery> DoSQL_SelectList_Keyword(const QString& folderIds) const;
    std::optional<ListQuery> DoSQL_SelectList_Searchbox(const QString& preparedSearch) const;
    // The columns of fields that the table lacks, as where another program dropped one, which the list statements
    // leave out: a list's column reads as an empty value under its caption, and a search looks into the other fields.
    void leaveColumnsOut(const QStringList& columns) { m_columnsLeftOut = columns; }
    // A list statement that one of these built while `before` were left out, with the columns left out now: the
    // columns of its rows, which every list statement names alike, read an empty value in place of each. The
    // statement as it stands where it holds no such columns, as one built before a change of the layout.
    QString withColumnsLeftOut(const QString& statement, const QStringList& before) const;

    // Nil for what is no id. Throws DatabaseException.
    Ref<RowSet> SelectDetailRows(const QString& id) const;
    // Loads, inserts and updates through the main window's detail screen.
    DetailForm& form() { return m_form; }
    void Delete_NewlyAddedFiles_WhenCanceling() const { m_form.discardNewFiles(); }
    // A record with nothing but its editor, by the statement that blankStatement() gives. Throws DatabaseException.
    QString blankStatement() const;
    qint64 InsertBlank(const QString& statement) const;
    // The records with their links and files, in one transaction. Each is deleted whole or not at all.
    Deletion Delete(const QStringList& ids) const;

    // Delete() a part at a time, for a window that shows how far it has come between the parts and may stop it. It
    // is one transaction, which finish() commits or undoes whole; from the first part until then the connection is in
    // it.
    class Deleting {
    public:
        // The ids in any order, each as often as it comes; those that are not positive are left out. The first part
        // puts them in order, so that a long selection is not sorted before the window that shows the deletion opens.
        Deleting(const imSQL& sql, std::vector<qint64> ids);
        Deleting(const Deleting&) = delete;
        Deleting& operator=(const Deleting&) = delete;

        // Does the next part, and tells whether one is left; false too after a failure, which finish() reports.
        bool next();
        // Undoes everything unless `keep`.
        Deletion finish(bool keep);

        // Until the first part, that of the ids as given, which may name a record twice.
        qint64 total() const { return m_total; }
        // While the records are asked whether they have links, before any is deleted.
        bool checkingLinks() const { return m_asksForLinks && m_asked < m_total; }
        qint64 checked() const { return std::min<qint64>(m_asked, m_total); }
        // Those that are deleted once the check has kept those with links.
        qint64 toDelete() const { return m_total - m_result.refused; }
        qint64 deleted() const { return m_result.deleted; }
        int partsDone() const { return m_partsDone; }
        // A part has failed, and finish() will undo everything.
        bool failed() const { return !m_failure.isEmpty(); }
        int partCount() const;
        // A part asks for the links of up to so many records.
        static qsizetype recordsPerPart();
        // A deletion of more records than a part deletes runs in parts beside the window's events: in a long table
        // each record's rows of every index lie apart, and the window's thread would write them all at once.
        static qsizetype recordsDeletedAtOnce();
        // Their many links go a part at a time before the records: the deletion wants a window that shows it.
        bool deletesLinksInParts() const { return m_linksInParts; }

    private:
        void fail(const DatabaseException& error);
        // Deletes a part of the links of the records of `ids`; false once none is left, after deleting the last.
        bool deletedLinksOf(const QString& ids);

        qsizetype idCount() const { return qsizetype(m_ids.size()); }

        const imSQL& m_sql;
        // Ascending and each once from the first part on.
        std::vector<qint64> m_ids;
        bool m_inOrder = false;
        const bool m_asksForLinks;
        qint64 m_total = 0;
        // From the first part until finish().
        std::optional<Transaction> m_transaction;
        bool m_finished = false;
        QSet<qint64> m_linked;
        qsizetype m_asked = 0;
        qsizetype m_next = 0;
        int m_partsDone = 0;
        Deletion m_result;
        QString m_failure;
        bool m_linksInParts = false;
        // Counted in the first part.
        qint64 m_links = 0;
        // The side of a kind of link whose rows the next part deletes.
        size_t m_side = 0;
        // Whether the links of the batch in hand have been counted for the window's bar.
        bool m_batchLinksCounted = false;
        // Keeps the links of the records in hand until they are deleted too; a failure takes back those links only.
        std::optional<Transaction> m_linksOfPart;
    };

    // Files one record in one folder. False, after logging, if those are no ids or the database refuses it, as it does
    // for a record that is in the folder already. Inside a caller's transaction the row is kept when that commits.
    bool FolderAddTo(const QString& folderId, const QString& recordId) const;
    // All or none, of records with positive ids. Throws DatabaseException, after logging it with the statement.
    void FolderDeleteFrom(const QString& folderId, std::span<const qint64> recordIds) const;
    // The records that are in any of the folders; -1 if those are no ids. Throws DatabaseException.
    qint64 CountKeywordRecords(const QString& folderIds) const;
    // The statement that CountKeywordRecords runs, for another connection; empty if those are no ids.
    QString CountKeywordRecordsStatement(const QString& folderIds) const;
    // Those of the records (positive ids, ascending and each once) that are in exactly that folder, ascending and each
    // once. Throws DatabaseException.
    std::vector<qint64> FiledIn(const QString& folderId, std::span<const qint64> recordIds) const;
    // The folders that hold each of the records, by record id; those in none are left out. Throws DatabaseException.
    QHash<qint64, QSet<qint64>> FoldersOf(const QStringList& recordIds) const;
    // The record's name as link lists show it, trimmed; empty where it has none. Throws DatabaseException.
    QString LinkTextOf(qint64 recordId) const;

private:
    QString table() const;
    QString folderTable() const;
    // The list's ORDER BY, and the columns of its texts in that order.
    struct ListOrder {
        QString clause;
        QStringList texts;
    };
    ListOrder listOrder() const;
    // The sort clause, whose terms the statement's columns would take, beside captions of their names.
    static QString sortClauseBesideCaptions(QString clause, const std::vector<RecordField>& fields,
                                            const QString& tableName);
    // Every record for an empty condition. `namedCondition`, where given, holds for the records that `?1` names as
    // `condition` holds for all of them (ListQuery::namedRowsSource), by a test of each record alone.
    ListQuery listWhere(const std::vector<RecordField>& fields, const QString& condition,
                        const std::optional<QString>& namedCondition = std::nullopt) const;
    // Without `withLinks`, their links have gone before.
    bool tryDeleting(const QStringList& ids, Deletion& result, bool withLinks = true) const;
    struct LinkSide {
        QString table;
        QString column;
    };
    // The link tables, by their column that names a record of this module; one kind within a module twice.
    std::vector<LinkSide> linkSides() const;
    // The links of those records on that side, as many as there are up to `atMost`; all for a negative one.
    qint64 countLinks(const QString& ids, const LinkSide& side, qint64 atMost) const;
    // Deletes up to `count` of them; answers how many it deleted.
    qint64 deleteLinks(const QString& ids, const LinkSide& side, qint64 count) const;
    // `statement` is the one that runs.
    void deleteRows(const QString& ids, QString& statement, bool withLinks) const;

    const ModuleInfo& m_info;
    DetailForm m_form;
    QStringList m_columnsLeftOut;
};
