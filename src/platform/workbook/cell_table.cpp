/*
 * Keeps the contents of one sheet while it is read, changed and saved, and turns them into records
 * again. Rows lie in an ordered map and the cells of each in a vector sorted by column, so
 * reading, setting and storing results find or make their cell through the same lookup. A formula
 * cell keeps its own record first and the records that belong to it behind, and the place of the
 * formula read last tells where such a record goes. Saving takes row, column and format from the
 * table, not from the kept records.
 */
#include "platform/workbook/cell_table.h"

#include "platform/workbook/style_table.h"
#include "platform/workbook/xls/formula_tokens.h"

#include <algorithm>
#include <bit>

namespace xls {

namespace {

constexpr int kCellHeaderSize = 6;
// A formula's record holds the cell header (6 bytes), the result (8), the flags (2), a field of 4
// bytes and the tokens' length (2): so the flags begin at 6 + 8 = 14 and the tokens at 22.
constexpr int kFormulaFlagsOffset = 14, kFormulaTokensOffset = 22;
constexpr int kCalculateOnLoad = 0x0003;
constexpr quint32 kRowHidden = 0x20, kRowHasOwnHeight = 0x40, kRowHasFormat = 0x80, kRowFormatMask = 0x0FFF0000;
constexpr quint16 kColumnHidden = 0x01, kColumnHasOwnWidth = 0x02;
constexpr int kRowsPerBlock = 32;

// Eight bytes, as long as a number, so that any result can be patched over any other. The 0xFFFF
// at the end marks a result that is not a number.
Writer emptyResult()
{
    constexpr int kEmptyText = 3, kNotANumber = 0xFFFF;
    return Writer().u16(kEmptyText).u32(0).u16(kNotANumber);
}

// The six zeros only hold the place of row, column and format, so that offsets are the same as in
// a record that was read. writeCell puts the real values there.
CellContent cellRecord(Id id, const QByteArray& body)
{
    return Records{{id, QByteArray(kCellHeaderSize, '\0') + body}};
}

// Null for a cell that is not a formula. The pointer leads into the content itself, so it must not
// be used after the content is replaced or its cell has moved.
Records* formulaIn(CellContent& content)
{
    auto* records = std::get_if<Records>(&content);
    return records && records->front().id == Id::formula ? records : nullptr;
}

// The two lowest bits tell how to read the other 30: as a signed integer or as the upper bits of a
// double, and whether to divide by 100. For example, 493803 has both bits set: 493803 >> 2 is
// 123450, and a hundredth of that is 1234.5.
double decodeCompactNumber(quint32 bits)
{
    constexpr quint32 kHundredths = 1, kInteger = 2;
    const double value = bits & kInteger ? qint32(bits) >> 2 : std::bit_cast<double>(quint64(bits & ~3u) << 32);
    return bits & kHundredths ? value / 100 : value;
}

CellRange rangeOf(const Record& formulaGroup)
{
    Reader reader(formulaGroup.data);
    return {reader.u16(), reader.u16(), reader.u8(), reader.u8()};
}

// These five bytes are all the tokens of a cell that shares a formula: the row and column of the
// cell that holds it. They serve both to recognise such cells and to point them elsewhere.
Writer sharedFormulaToken(int row, int column)
{
    return Writer().u8(token::partOfShared).u16(row).u16(column);
}

} // namespace

CellContent blankCell()
{
    return cellRecord(Id::blank, {});
}

CellContent booleanCell(bool value)
{
    return cellRecord(Id::boolean, Writer().u8(value).u8(0).bytes);
}

CellContent formulaCell(const QByteArray& tokens)
{
    return cellRecord(Id::formula,
                      emptyResult().u16(kCalculateOnLoad).u32(0).u16(int(tokens.size())).raw(tokens).bytes);
}

/// Sheets are mostly filled from top to bottom, with rows of equal length.
CellTable::Row& CellTable::rowAt(int row)
{
    // Only a row after the last one takes the short way below, where the map is told the place and
    // the cells get room for as many as the row before has.
    if (m_rows.empty() || row < m_rows.rbegin()->first)
        return m_rows[row];
    auto& [lastIndex, last] = *m_rows.rbegin();
    if (row == lastIndex)
        return last;
    auto& added = m_rows.try_emplace(m_rows.end(), row)->second;
    added.cells.reserve(last.cells.size());
    return added;
}

// Finds the cell, or makes one with the number 0 and the format of its row or column. The
// reference holds only until another cell is put into the same row, which can move the cells.
CellTable::Cell& CellTable::cellAt(int row, int column)
{
    if (column >= kColumnCount)
        failAsDamaged();
    auto& line = rowAt(row);
    auto place = line.cells.end();
    // The last cell is at this column or beyond, so the search finds a cell and `place` can be
    // read without a check for the end. Otherwise the new cell goes at the end.
    if (!line.cells.empty() && line.cells.back().column >= column) {
        place = std::ranges::lower_bound(line.cells, column, {}, &Cell::column);
        if (place->column == column)
            return *place;
    }
    return *line.cells.insert(place, Cell{quint16(column), inheritedFormat(line, column), 0.0});
}

// The row's format goes before the column's, but only with its flag set: options 0x000F0180 give
// format 15, while the initial 0x000F0100 lacks the flag and leaves the choice to the column.
quint16 CellTable::inheritedFormat(const Row& row, int column) const
{
    if (row.options & kRowHasFormat)
        return (row.options & kRowFormatMask) >> 16;
    return m_columns[column] ? m_columns[column]->format : kDefaultCellFormat;
}

bool CellTable::read(const Record& record, qsizetype stringCount)
{
    // Attachments come first, because the next line forgets the formula: any other record, even
    // one not taken here, ends the group that belongs to it.
    if (readAttachment(record))
        return true;
    m_lastFormulaRead.reset();
    switch (record.id) {
    case Id::row: readRow(record); return true;
    case Id::blanks:
    case Id::compactNumbers: readCellRun(record); return true;
    case Id::blank:
    case Id::boolean:
    case Id::compactNumber:
    case Id::formula:
    case Id::label:
    case Id::number:
    case Id::richLabel:
    case Id::sharedLabel: readCell(record, stringCount); return true;
    default: return false;
    }
}

void CellTable::readRow(const Record& record)
{
    // The row may exist already, and then keeps its cells. Height and options are at the offsets
    // where writeRows puts them.
    auto& row = m_rows[Reader(record.data).u16()];
    row.height = Reader(record.data, 6).u16();
    row.options = Reader(record.data, 12).u32();
}

void CellTable::readCell(const Record& record, qsizetype stringCount)
{
    Reader reader(record.data);
    const int row = reader.u16(), column = reader.u16();
    auto& cell = cellAt(row, column);
    cell.format = reader.u16();
    if (record.id == Id::number) {
        cell.content = reader.f64();
    } else if (record.id == Id::compactNumber) {
        cell.content = decodeCompactNumber(reader.u32());
    } else if (record.id == Id::sharedLabel) {
        const quint32 index = reader.u32();
        // Checked here once, so that an index read from a file lies within the list of strings.
        if (index >= stringCount)
            failAsDamaged();
        cell.content = StringIndex(index);
    } else {
        cell.content = Records{record};
    }
    if (record.id == Id::formula) {
        // Results and flags are later patched at fixed offsets, so a formula's record must reach
        // at least to its tokens.
        if (record.data.size() < kFormulaTokensOffset)
            failAsDamaged();
        m_lastFormulaRead = {row, column};
    }
}

// One record for neighbouring cells of a row: the row, the first column, an entry for each cell
// and the last column. The loop ends at those last two bytes. Three blanks take 4 + 3 * 2 + 2 = 12
// bytes: 8 remain after the first column, then 6, 4 and 2.
void CellTable::readCellRun(const Record& record)
{
    constexpr int kTrailingLastColumn = 2;
    Reader reader(record.data);
    const int row = reader.u16();
    for (int column = reader.u16(); reader.remaining() > kTrailingLastColumn; ++column) {
        auto& cell = cellAt(row, column);
        cell.format = reader.u16();
        cell.content = record.id == Id::blanks ? blankCell() : decodeCompactNumber(reader.u32());
    }
}

bool CellTable::readAttachment(const Record& record)
{
    const bool isArray = record.id == Id::arrayFormula || record.id == Id::dataTable;
    const bool isResult = record.id == Id::formulaText || record.id == Id::continuation;
    if (!m_lastFormulaRead || !(isArray || isResult || record.id == Id::sharedFormula))
        return false;
    if (isArray) {
        const auto range = rangeOf(record);
        // An array over a single cell is not noted, so setCell may replace it like any other
        // formula.
        if (range.firstRow != range.lastRow || range.firstColumn != range.lastColumn)
            m_arrayFormulas.push_back(range);
    }
    // The cell was filled from a formula record just before, so formulaIn cannot give null here.
    formulaIn(cellAt(m_lastFormulaRead->first, m_lastFormulaRead->second).content)->push_back(record);
    return true;
}

void CellTable::readColumns(const Record& record)
{
    Reader reader(record.data);
    const int first = reader.u16(), last = std::min<int>(reader.u16(), kColumnCount - 1);
    // Braces read the three values from left to right, in the order of the record.
    const Column settings{reader.u16(), reader.u16(), reader.u16()};
    for (int column = first; column <= last; ++column)
        m_columns[column] = settings;
}

void CellTable::setCell(int row, int column, CellContent content, FormatIndex format)
{
    // Comes before the lookup, so that a refused change leaves the table as it was.
    if (std::ranges::any_of(m_arrayFormulas, [&](const CellRange& range) { return range.contains(row, column); }))
        throw Failure{"A part of an array formula cannot be changed."};
    auto& cell = cellAt(row, column);
    cell.format = format.value_or(cell.format);
    // The old content is taken out first: were it still in its cell, the search for the next
    // holder of a shared formula would find that very cell.
    auto replaced = std::exchange(cell.content, std::move(content));
    if (const auto* formula = formulaIn(replaced))
        handOverSharedFormula(row, column, *formula);
}

/// A formula that was filled over a range is stored once, with its first cell; the others point there. When that cell
/// is overwritten, the next one takes its place.
void CellTable::handOverSharedFormula(int row, int column, const Records& formula)
{
    const auto shared = std::ranges::find(formula, Id::sharedFormula, &Record::id);
    if (shared == formula.end())
        return;
    // Say B2 holds the formula for B2 to B5 and is overwritten. The cells whose tokens are row 1,
    // column 1 belong to it; B3, the first found, gets the shared record, and B3, B4 and B5 then
    // point to row 2, column 1. The range in the record stays as it was.
    const auto oldPointer = sharedFormulaToken(row, column).bytes;
    const int lastRow = rangeOf(*shared).lastRow;
    std::optional<Writer> newPointer;
    for (auto line = m_rows.find(row); line != m_rows.end() && line->first <= lastRow; ++line) {
        for (auto& cell : line->second.cells) {
            auto* member = formulaIn(cell.content);
            if (!member || member->front().data.mid(kFormulaTokensOffset) != oldPointer)
                continue;
            if (!newPointer) {
                newPointer = sharedFormulaToken(line->first, cell.column);
                // Directly behind the formula, so before a text result that the cell may have.
                member->insert(member->begin() + 1, *shared);
            }
            patch(member->front().data, kFormulaTokensOffset, *newPointer);
        }
    }
}

// Replaces the width, but keeps the other options and, without a new format, the old one. Cells
// that exist already have a format of their own and do not change. The column must be below
// kColumnCount, as it is not checked.
void CellTable::setColumn(int column, int width, FormatIndex format, bool hidden)
{
    const auto old = m_columns[column].value_or(Column{0, kDefaultCellFormat, 0});
    const int options = (old.options & ~kColumnHidden) | kColumnHasOwnWidth | (hidden ? kColumnHidden : 0);
    m_columns[column] = Column{quint16(width), format.value_or(old.format), quint16(options)};
}

void CellTable::setRow(int row, int height, FormatIndex format, bool hidden)
{
    auto& line = m_rows[row];
    // The format has no height 0: such a row is a hidden one.
    if (height > 0)
        line.height = quint16(height);
    // Height 0 hides the row and keeps the height it had. With height 0 and format 20, the initial
    // options 0x000F0100 become 0x000F0160 here and 0x001401E0 below.
    line.options = (line.options & ~kRowHidden) | kRowHasOwnHeight | (hidden || height == 0 ? kRowHidden : 0);
    if (format)
        line.options = (line.options & ~kRowFormatMask) | kRowHasFormat | *format << 16;
}

bool CellTable::markForRecalculation()
{
    bool hasFormulas = false;
    for (auto& [index, row] : m_rows) {
        for (auto& cell : row.cells) {
            auto* formula = formulaIn(cell.content);
            if (!formula)
                continue;
            hasFormulas = true;
            auto& data = formula->front().data;
            // Adds the flags to those already set and touches neither the result before them nor
            // the tokens after.
            patch(data, kFormulaFlagsOffset, Writer().u16(Reader(data, kFormulaFlagsOffset).u16() | kCalculateOnLoad));
        }
    }
    return hasFormulas;
}

// The pointer leads into the table and holds until the table is changed.
const CellContent* CellTable::contentAt(int row, int column) const
{
    const auto line = m_rows.find(row);
    if (line == m_rows.end())
        return nullptr;
    const auto& cells = line->second.cells;
    const auto place = std::ranges::lower_bound(cells, column, {}, &Cell::column);
    return place != cells.end() && place->column == column ? &place->content : nullptr;
}

std::vector<std::pair<int, int>> CellTable::formulaCells() const
{
    std::vector<std::pair<int, int>> places;
    for (const auto& [index, row] : m_rows)
        for (const auto& cell : row.cells)
            if (const auto* records = std::get_if<Records>(&cell.content);
                records && records->front().id == Id::formula)
                places.emplace_back(index, cell.column);
    return places;
}

void CellTable::storeResult(int row, int column, const FormulaResult& result)
{
    constexpr int kText = 0, kTruth = 1, kError = 2, kNoNumber = 0xFFFF;
    // A text goes in a record of its own after the formula, which must fit in one.
    constexpr qsizetype kLongestText = (kMaxRecordSize - 3) / 2;
    auto* formula = formulaIn(cellAt(row, column).content);
    if (!formula)
        return;
    const auto text = std::get_if<QString>(&result);
    const bool textFits = text && !text->isEmpty() && text->size() <= kLongestText;
    // Stays as it is for no result, an empty text or one too long for a record.
    Writer value = emptyResult();
    if (const auto* number = std::get_if<double>(&result))
        value = Writer().f64(*number);
    else if (textFits)
        value = Writer().u16(kText).u32(0).u16(kNoNumber);
    else if (const auto* truth = std::get_if<bool>(&result))
        value = Writer().u8(kTruth).u8(0).u8(*truth).u8(0).u16(0).u16(kNoNumber);
    else if (const auto* error = std::get_if<CellError>(&result))
        value = Writer().u8(kError).u8(0).u8(int(*error)).u8(0).u16(0).u16(kNoNumber);
    patch(formula->front().data, kCellHeaderSize, value);

    // The text that a formula gave before goes, with its continuations.
    const auto stale = std::ranges::find(*formula, Id::formulaText, &Record::id);
    // Without an old text both ends are the end of the list, and nothing is erased.
    auto staleEnd = stale;
    while (staleEnd != formula->end() && (staleEnd == stale || staleEnd->id == Id::continuation))
        ++staleEnd;
    formula->erase(stale, staleEnd);
    if (textFits) {
        Writer record;
        record.u16(int(text->size())).text(*text);
        formula->push_back({Id::formulaText, record.bytes});
    }
}

// A view into the record, which must outlive it. The stored length is cut to the bytes that are
// there.
QByteArrayView CellTable::formulaTokens(const Records& formula)
{
    const QByteArrayView data(formula.front().data);
    const qsizetype length = Reader(data, kFormulaTokensOffset - 2).u16();
    return data.sliced(kFormulaTokensOffset, std::min(length, data.size() - kFormulaTokensOffset));
}

const Record* CellTable::sharedFormula(const Records& formula)
{
    const auto shared = std::ranges::find(formula, Id::sharedFormula, &Record::id);
    return shared == formula.end() ? nullptr : &*shared;
}

// Adds to the counts without resetting them, so one object can sum up several tables.
void CellTable::count(CellCounts& counts) const
{
    for (const auto& [index, row] : m_rows) {
        counts.all += std::ssize(row.cells);
        for (const auto& cell : row.cells)
            counts.texts += std::holds_alternative<StringIndex>(cell.content);
    }
}

// Neighbouring columns with equal settings share one record: if 0 to 2 are alike, `last` stops at
// 2 and the next run starts at 3. Columns without settings form runs too, which are passed over.
void CellTable::writeColumns(Writer& out) const
{
    for (int first = 0, last = 0; first < kColumnCount; first = ++last) {
        while (last + 1 < kColumnCount && m_columns[last + 1] == m_columns[first])
            ++last;
        if (const auto& column = m_columns[first]) {
            out.header(Id::columnInfo, 12).u16(first).u16(last);
            out.u16(column->width).u16(column->format).u16(column->options).u16(0);
        }
    }
}

// The ends are one past the last row and column in use. Rows without cells do not count, and a
// sheet without cells gives 0 for all four.
void CellTable::writeDimensions(Writer& out) const
{
    int firstRow = kRowCount, endRow = 0, firstColumn = kColumnCount, endColumn = 0;
    for (const auto& [index, row] : m_rows) {
        if (row.cells.empty())
            continue;
        firstRow = std::min(firstRow, index);
        endRow = index + 1;
        firstColumn = std::min<int>(firstColumn, row.cells.front().column);
        endColumn = std::max(endColumn, row.cells.back().column + 1);
    }
    out.header(Id::dimensions, 14).u32(std::min(firstRow, endRow)).u32(endRow);
    out.u16(std::min(firstColumn, endColumn)).u16(endColumn).u16(0);
}

void CellTable::writeRows(Writer& out) const
{
    writeDimensions(out);
    for (auto block = m_rows.begin(); block != m_rows.end();) {
        // Blocks start at multiples of 32, whichever rows exist: from row 40 the block ends before
        // (40 / 32 + 1) * 32 = 64. Within a block all row records come before the cells.
        const auto blockEnd = m_rows.lower_bound((block->first / kRowsPerBlock + 1) * kRowsPerBlock);
        for (auto line = block; line != blockEnd; ++line) {
            const auto& [index, row] = *line;
            out.header(Id::row, 16).u16(index);
            out.u16(row.cells.empty() ? 0 : row.cells.front().column);
            out.u16(row.cells.empty() ? 0 : row.cells.back().column + 1);
            out.u16(row.height).u32(0).u32(row.options);
        }
        for (; block != blockEnd; ++block) {
            for (const auto& cell : block->second.cells)
                writeCell(out, block->first, cell);
        }
    }
}

void CellTable::writeCell(Writer& out, int row, const Cell& cell)
{
    const auto start = [&](Id id, qsizetype bodySize) -> Writer& {
        return out.header(id, kCellHeaderSize + bodySize).values(quint16(row), cell.column, cell.format);
    };
    if (const auto* number = std::get_if<double>(&cell.content)) {
        start(Id::number, sizeof(double)).f64(*number);
    } else if (const auto* index = std::get_if<StringIndex>(&cell.content)) {
        start(Id::sharedLabel, sizeof(quint32)).u32(quint32(*index));
    } else {
        const auto& records = std::get<Records>(cell.content);
        // The first six bytes of the kept record are dropped for those that `start` writes, which
        // is how a changed format reaches the file.
        const auto body = QByteArrayView(records.front().data).sliced(kCellHeaderSize);
        start(records.front().id, body.size()).raw(body);
        std::for_each(records.begin() + 1, records.end(), [&](const Record& record) { out.record(record); });
    }
}

} // namespace xls
