/*
 * Sorts a sheet's records into three lists around the cell table, so that saving can put newly
 * built columns and rows between them. A chart or macro sheet has no use for the table: its
 * records stay in the first list, and write stops after that one. Marking for recalculation edits
 * the first list in place.
 */
#include "platform/workbook/xls/sheet_stream.h"

namespace xls {

namespace {

/// These hold file positions, which saving changes. They are only an aid to fast loading.
bool isPositionIndex(Id id)
{
    return id == Id::rowIndex || id == Id::rowBlockIndex;
}

bool followsTheRows(Id id)
{
    return id == Id::drawing || id == Id::object || id == Id::note || id == Id::mergedCells || id == Id::sheetWindow ||
           id == Id::endOfStream;
}

} // namespace

SheetStream::SheetStream(const Records& records, qsizetype stringCount)
    : m_isWorksheet(kindOf(records) == StreamKind::worksheet)
{
    Records* section = &m_beforeColumns;
    // Moves on from the first list only. A column record met after the rows leaves the section
    // alone, so the order never runs backwards.
    const auto leaveColumns = [&] { section = section == &m_beforeColumns ? &m_beforeRows : section; };
    int depth = 0;
    for (const auto& record : records) {
        depth += record.id == Id::beginOfStream;
        const bool isForeign = !m_isWorksheet || depth > 1; // An embedded chart has cell records of its own.
        // Lowered after isForeign is set: the end record of an embedded chart is still seen at
        // depth 2 and stays with the chart.
        depth -= record.id == Id::endOfStream;

        if (isPositionIndex(record.id))
            continue;
        if (isForeign) {
            section->push_back(record);
        } else if (cells.read(record, stringCount)) {
            section = &m_afterRows;
        } else if (record.id == Id::columnInfo) {
            cells.readColumns(record);
            leaveColumns();
        } else if (record.id != Id::dimensions) {
            if (followsTheRows(record.id))
                section = &m_afterRows;
            section->push_back(record);
            if (record.id == Id::defaultColumnWidth)
                leaveColumns();
        }
    }
}

SheetStream SheetStream::empty(bool selected)
{
    constexpr int kGridHeadingsAndZeros = 0x00B6, kSelectedAndShown = 0x0600, kGridColor = 64, kColumnWidth = 8;
    Writer window;
    window.u16(kGridHeadingsAndZeros | (selected ? kSelectedAndShown : 0)).u32(0).u32(kGridColor).u32(0).u32(0);
    return SheetStream({beginOfStream(StreamKind::worksheet),
                        {Id::defaultColumnWidth, Writer().u16(kColumnWidth).bytes},
                        {Id::sheetWindow, window.bytes},
                        {Id::endOfStream, {}}},
                       0);
}

void SheetStream::requestRecalculation()
{
    const bool isMarked = m_beforeColumns.size() > 1 && m_beforeColumns[1].id == Id::uncalculated;
    // Marking the cells stands first in the condition, so it happens even if the record is already
    // there. The record goes to index 1, right behind the begin record.
    if (cells.markForRecalculation() && !isMarked)
        m_beforeColumns.insert(m_beforeColumns.begin() + 1, {Id::uncalculated, Writer().u16(0).bytes});
}

void SheetStream::write(Writer& out) const
{
    out.records(m_beforeColumns);
    if (!m_isWorksheet)
        return;
    cells.writeColumns(out);
    out.records(m_beforeRows);
    cells.writeRows(out);
    out.records(m_afterRows);
}

} // namespace xls
