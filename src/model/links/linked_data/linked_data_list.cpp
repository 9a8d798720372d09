/*
 * Lists linked records and tells their ids. With a link kind set, four columns behind the listed
 * ones keep each row's ids and link text; row tags are made from them on demand, and ids are read
 * from them without a tag. A tag that a row has of its own goes before these columns.
 */
#include "model/links/linked_data/linked_data_list.h"

#include "controls/fields/lists/row_tag.h"
#include "platform/base/text.h"

void imListboxLinkData::DeleteAllRows()
{
    if (arrivedRowCount() > 0)
        SetSelectedRowIndex(0);
    ModuleList::DeleteAllRows();
}

void imListboxLinkData::SetVisible(bool visible)
{
    // Without a change nothing is passed on, so imVisibilityChanged() runs only for a real one.
    if (visible == Visible())
        return;
    ModuleList::SetVisible(visible);
    imVisibilityChanged();
}

QVariant imListboxLinkData::madeRowTag(int row) const
{
    if (!m_linkKind)
        return ModuleList::madeRowTag(row);
    try {
        // With 4 listed columns, ID_TO is in column 4, the link text in 5, the link's ID in 6 and
        // ID_FROM in 7. The statement that fills the list must keep this order.
        const int listed = ColumnCount();
        return QVariant::fromValue(makeRef<imRowTag>(imRowTag{.ID = CellTextAt(row, listed + 2),
                                                              .LinkText = CellTextAt(row, listed + 1),
                                                              .ID_FROM = CellTextAt(row, listed + 3),
                                                              .ID_TO = CellTextAt(row, listed),
                                                              .DBTableNameFrom = moduleInfo(m_linkKind->first).table,
                                                              .DBTableNameTo = moduleInfo(m_linkKind->second).table,
                                                              .DBTableName = m_linkKind->table,
                                                              .ModulName = m_linkKind->table}));
    } catch (const OutOfBoundsException&) {
        return {}; // a row that a script added
    }
}

QString imListboxLinkData::listedID(int row) const
{
    // Reads the kept column directly, which spares making a tag for every row; a row without that
    // column gives an empty id.
    if (m_linkKind && !hasOwnRowTag(row))
        return keptText(row, ColumnCount()).value_or(QString());
    const auto tag = rowTag<imRowTag>(row);
    return tag ? tag->ID_TO : QString();
}

quint64 imListboxLinkData::listedNumber(int row) const
{
    if (!m_linkKind || hasOwnRowTag(row)) {
        const QString id = listedID(row);
        // Text that is not all digits gives 0, as does a number too large for 64 bits.
        return text::isDigits(id) ? id.toULongLong() : 0;
    }
    return listedDigits(row).value_or(0);
}

std::optional<quint64> imListboxLinkData::listedDigits(int row) const
{
    // Nothing means that the column cannot answer for this row, and listedNumber() then looks at
    // the tag or gives 0.
    if (!m_linkKind || hasOwnRowTag(row))
        return std::nullopt;
    try {
        return CellWholeNumberAt(row, ColumnCount());
    } catch (const OutOfBoundsException&) {
        return std::nullopt; // a row that a script added
    }
}

bool imListboxLinkData::tellKeptIDs(bool onlySelected, const std::function<QString(int row)>& ofOtherRow,
                                    TextsInParts& into) const
{
    // False leaves `into` untouched: no ids are kept in columns here, so the caller has to get
    // them otherwise.
    if (!m_linkKind)
        return false;
    if (onlySelected)
        selectedTextsAt(ColumnCount(), ofOtherRow, into);
    else
        textsAt(ColumnCount(), ofOtherRow, into);
    return true;
}

QString imListboxLinkData::listedIDs(bool onlySelected) const
{
    QStringList ids;
    for (int row = 0; row < RowCount(); ++row) {
        if (onlySelected && !RowSelectedAt(row))
            continue;
        // Rows without an id are passed over, so the list may hold fewer ids than there are rows.
        if (const QString id = listedID(row); !id.isEmpty())
            ids << id;
    }
    return ids.join(',');
}

QString imListboxLinkData::imGetAllRecordIDs() const
{
    return listedIDs(false);
}

QString imListboxLinkData::imGetSelectedRecordIDs() const
{
    return listedIDs(true);
}
