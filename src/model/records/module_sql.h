// The statements of one module: its lists, its single records and its folder assignments. Ids come as decimal texts,
// several joined by commas; no other text is ever taken for one.
#pragma once

#include "core/modules.h"
#include "model/records/detail_form.h"
#include "platform/base/ref.h"

#include <QStringList>

class RowSet;

class imSQL {
public:
    struct Deletion {
        qint64 deleted = 0;
        // Records that have links, in a database that does not allow deleting those.
        qint64 refused = 0;
    };

    explicit imSQL(imModul module);

    // The whole statements of the module's list, as the list keeps them and scripts see them. Empty if there is nothing
    // to ask for. All of these throw DatabaseException.
    QString DoSQL_SelectList_ID(const QString& ids) const;
    QString DoSQL_SelectList_Keyword(const QString& folderIds) const;
    QString DoSQL_SelectList_Searchbox(const QString& preparedSearch) const;
    // One of those statements with only id, Linkbox and then `columns`, since the rest may hold pictures.
    QString narrowed(const QString& listStatement, const QStringList& columns) const;

    // Nil for what is no id. Throws DatabaseException.
    Ref<RowSet> SelectDetailRows(const QString& id) const;
    // Loads, inserts and updates through the main window's detail screen.
    DetailForm& form() { return m_form; }
    void Delete_NewlyAddedFiles_WhenCanceling() const { m_form.discardNewFiles(); }
    // A record with nothing but its editor. Throws DatabaseException.
    qint64 InsertBlank() const;
    // The records with their links and files, in one transaction. Throws DatabaseException, and has deleted nothing.
    Deletion Delete(const QStringList& ids) const;

    // All or none. Throws DatabaseException.
    void FolderDeleteFrom(const QString& folderId, const QStringList& recordIds) const;
    // The records that are in any of the folders; -1 if those are no ids. Throws DatabaseException.
    qint64 CountKeywordRecords(const QString& folderIds) const;

private:
    QString table() const;
    QString folderTable() const;
    QString listColumns() const;
    QString sortClause() const;
    QStringList withoutLinks(const QStringList& ids) const;
    void deleteRows(const QString& ids) const;

    const ModuleInfo& m_info;
    DetailForm m_form;
};
