// The statements that find what one kind of link joins to given records. They hold no parameters, because a list keeps
// its statement for scripts.
#pragma once

#include "core/modules.h"

#include <QVariantList>

#include <vector>

// One of the columns that the user has chosen for a list of linked records.
struct LinkedListColumn {
    // The field's, by which the column follows it through the layout.
    QString GUID;
    QString DBTableName;
    // A module's code, or "lnk" for a field of the link itself.
    QString TableAlias;
    // "From" for a field of the given record, "To" for one of the listed record.
    QString IsLink;
    QString DBFieldName;
    QString DBFieldType;
    // In the user's language.
    QString Caption;
};

// From the personal settings, as the layout has their fields now: a column whose field has gone is left out. Throws
// DatabaseException.
std::vector<LinkedListColumn> linkedListColumns(const LinkKind& kind, const QString& listName);
// The same, with a failure shown, which gives none.
std::vector<LinkedListColumn> chosenLinkedListColumns(const LinkKind& kind, const QString& listName);

class LinkedRecordsQuery {
public:
    // The first columns of listRows(). The chosen ones follow.
    enum Column { kListedID, kListedText, kLinkID, kGivenID, kFirstChosen };

    // `ids` are records of `given`. Each statement throws DatabaseException if they are no ids. With `idsAsValue`, on a
    // connection that TakesIdLists, the statements of a selection of numbers name its ids as the one value of values():
    // a long selection's statements are then short, and none is written for scripts.
    LinkedRecordsQuery(const LinkKind& kind, imModul given, const QString& ids, bool idsAsValue = false);

    // What the statements take: nothing, or the ids.
    QVariantList values() const;

    const ModuleInfo& listedModule() const { return m_listed; }

    // At most one row.
    QString anyLink() const;
    // The given records that have a link of this kind, each once; those that are not in their table are left out.
    QString linkedGiven() const;
    // `items`, such as "COUNT(*)", of the given records that are in their table.
    QString givenInTable(const QString& items) const;
    // The given records named in the link table, once for each of their links: for those that are not in their table.
    QString linkingGiven() const;
    // Within one module: the number, "numrec", of the links of the given records, each link once whichever way round
    // it is stored.
    QString linkCount() const;
    // The number, in one row, of the links of the given records, but of no more than `limit`: whether the list may be
    // long, told without counting every link of a long one.
    QString linksUpTo(int limit) const;
    // One row for each link and given record. With a `search`, only those that have it in one of the columns.
    QString listRows(const std::vector<LinkedListColumn>& columns, const QString& search) const;
    // An order before that of listRows(), as a stored sort of the list that the engine gives: by `value`, an SQL
    // expression of a chosen column's value (expressionOf), compared by `collation` unless that is empty.
    struct FirstOrder {
        QString value;
        QString collation;
        bool descending = false;
    };
    // The same rows in that order, each with the value last.
    QString listRows(const std::vector<LinkedListColumn>& columns, const QString& search,
                     const FirstOrder& first) const;
    // The value of a chosen column as the statements name it.
    QString expressionOf(const LinkedListColumn& column) const;
    // The id and text of each linked record, once.
    QString distinctRecords() const;

private:
    // Within one module a link may be stored either way round, and there are two of these.
    struct Direction {
        QString givenColumn;
        QString listedColumn;
    };

    QString aliasOf(const ModuleInfo& module, const QString& suffix) const;
    // The link table joined to the given and the listed records.
    QString tables(const Direction& direction) const;
    QString rows(const std::vector<LinkedListColumn>& columns, const QString& search, const FirstOrder* first) const;
    QString select(const QString& items, const QString& filter, const QString& combiner) const;
    // That the given column of any direction holds one of the ids, on the link table as `lnk` or as itself.
    void appendGivesOneOf(QString& statement, const QString& table) const;
    void appendHoldsOneOf(QString& statement, const QString& column) const;

    const LinkKind& m_kind;
    const ModuleInfo& m_given;
    const ModuleInfo& m_listed;
    const QString m_givenAlias;
    const QString m_listedAlias;
    const QString m_ids;
    // Empty unless the ids go as a value.
    const QByteArray m_idsValue;
    std::vector<Direction> m_directions;
};
