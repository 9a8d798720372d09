/*
 * Keeps the workbook's names, the books that formulas refer to and the list of sheet references,
 * from reading to saving. Formulas refer to these by position, so entries are only added or
 * replaced in place, never removed or reordered. Making a print area adds the reference it needs,
 * and that in turn the entry for the workbook itself.
 */
#include "platform/workbook/name_table.h"

#include "platform/workbook/xls/formula_tokens.h"

#include <algorithm>

namespace xls {

namespace {

constexpr int kOwnBookMark = 0x0401;
constexpr int kBuiltInName = 0x0020;
constexpr char16_t kPrintArea[] = u"\x06";

bool isOwnBook(const Records& book)
{
    return book.front().data.size() == 4 && Reader(book.front().data, 2).u16() == kOwnBookMark;
}

// The count matters only when saving, where write makes this record anew with the number of sheets
// at that time.
Record ownBookRecord(int sheetCount)
{
    return {Id::supportingBook, Writer().u16(sheetCount).u16(kOwnBookMark).bytes};
}

} // namespace

bool NameTable::owns(Id id)
{
    return id == Id::supportingBook || id == Id::externName || id == Id::externCacheCount || id == Id::externCache ||
           id == Id::externSheet || id == Id::name;
}

// Takes a record with those that continue it; the list must not be empty. Records of other kinds
// belong to the book read last, so the order of the file must be kept; before the first book they
// are dropped.
void NameTable::read(Records records)
{
    const auto& first = records.front();
    if (first.id == Id::supportingBook) {
        m_books.push_back(std::move(records));
    } else if (first.id == Id::externSheet) {
        readSheetReferences(records);
    } else if (first.id == Id::name) {
        const int length = Reader(first.data, 3).u8();
        // Stored from 1, with 0 for the whole workbook, which becomes -1 here.
        const int sheet = Reader(first.data, 8).u16() - 1;
        m_names.push_back({Reader(first.data, 14).text(length), sheet, std::move(records)});
    } else if (!m_books.empty()) {
        m_books.back().insert(m_books.back().end(), records.begin(), records.end());
    }
}

void NameTable::readSheetReferences(const Records& records)
{
    // An entry of six bytes may be split between two records, so all are joined before reading.
    QByteArray data;
    for (const auto& record : records)
        data += record.data;
    Reader reader(data);
    for (int count = reader.u16(); count > 0; --count)
        m_sheetReferences.push_back({reader.u16(), reader.u16(), reader.u16()});
}

void NameTable::write(Writer& out, int sheetCount) const
{
    for (const auto& book : m_books)
        out.records(isOwnBook(book) ? Records{ownBookRecord(sheetCount)} : book);
    if (!m_books.empty()) {
        Writer list;
        list.u16(int(m_sheetReferences.size()));
        for (const auto& reference : m_sheetReferences)
            list.u16(reference.book).u16(reference.firstSheet).u16(reference.lastSheet);
        // The list takes 2 + 6 bytes for each reference; what exceeds one record goes on in
        // continuations.
        for (qsizetype at = 0; at < list.bytes.size(); at += kMaxRecordSize)
            out.record({at == 0 ? Id::externSheet : Id::continuation, list.bytes.mid(at, kMaxRecordSize)});
    }
    for (const auto& name : m_names)
        out.records(name.records);
}

int NameTable::ownBook()
{
    // If there is none, the position is the list's size, which is just where the new entry goes.
    const auto position = std::find_if(m_books.begin(), m_books.end(), isOwnBook) - m_books.begin();
    if (position == std::ssize(m_books))
        m_books.push_back({ownBookRecord(0)});
    return int(position);
}

// An equal reference is used again, so repeated calls for a sheet do not lengthen the list.
int NameTable::referenceTo(int sheet)
{
    const SheetReference wanted{ownBook(), sheet, sheet};
    const auto position = std::ranges::find(m_sheetReferences, wanted) - m_sheetReferences.begin();
    if (position == std::ssize(m_sheetReferences))
        m_sheetReferences.push_back(wanted);
    return int(position);
}

std::optional<int> NameTable::sheetOf(int reference) const
{
    if (reference < 0 || reference >= std::ssize(m_sheetReferences))
        return std::nullopt;
    const auto& named = m_sheetReferences[size_t(reference)];
    const bool own = named.book < std::ssize(m_books) && isOwnBook(m_books[size_t(named.book)]);
    // None for a reference into another book or over several sheets: 2 to 2 gives 2, but 2 to 4
    // gives nothing.
    return own && named.firstSheet == named.lastSheet ? std::optional(named.firstSheet) : std::nullopt;
}

// A name of the sheet itself goes before one of the whole workbook (-1). The result counts from 1,
// so the first name gives 1.
std::optional<int> NameTable::findName(const QString& name, int sheet) const
{
    for (const int scope : {sheet, -1}) {
        for (size_t i = 0; i < m_names.size(); ++i) {
            if (m_names[i].sheet == scope && m_names[i].text.compare(name, Qt::CaseInsensitive) == 0)
                return int(i + 1);
        }
    }
    return std::nullopt;
}

void NameTable::setPrintArea(int sheet, const CellRange& area)
{
    Writer formula;
    formula.u8(token::area3d | token::asReference).u16(referenceTo(sheet));
    formula.u16(area.firstRow).u16(area.lastRow).u16(area.firstColumn).u16(area.lastColumn);

    Writer record;
    // These fields take 14 bytes, so the text starts where read looks for it, and the sheet is
    // again stored from 1.
    record.u16(kBuiltInName).u8(0).u8(1).u16(int(formula.bytes.size())).u16(0).u16(sheet + 1).u32(0);
    record.text(kPrintArea).raw(formula.bytes);

    Name printArea{QString::fromUtf16(kPrintArea), sheet, {{Id::name, record.bytes}}};
    // An existing print area of the sheet is replaced at its position, so the numbers of the other
    // names stay valid.
    const auto existing = std::ranges::find_if(
        m_names, [&](const Name& name) { return name.sheet == sheet && name.text == printArea.text; });
    (existing != m_names.end() ? *existing : m_names.emplace_back()) = std::move(printArea);
}

} // namespace xls
