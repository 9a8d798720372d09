/*
 * Takes the workbook stream apart into parsed tables and untouched records, and joins them again
 * on writing. Reading sorts the untouched global records into four lists, divided by where the
 * sheet list, the names and the strings stood, and then reads the sheets at the positions that the
 * sheet list gives. Writing puts out the same lists in the same order with the tables between
 * them, and fills in the sheet positions last. The sheets, their names and their options are
 * parallel lists, so an index must mean the same sheet in all three.
 */
#include "platform/workbook/xls/book_stream.h"

#include "platform/workbook/xls/formula_results.h"

#include <algorithm>

namespace xls {

namespace {

// The smallest set of globals that readGlobals can take in, so that a new workbook is built on the
// same path as a loaded one.
Records globalsOfEmptyBook()
{
    constexpr int kUtf16 = 1200, kWidth = 16000, kHeight = 10000, kScrollBarsAndTabs = 0x38, kTabBarShare = 600;
    Writer window;
    window.u32(0).u16(kWidth).u16(kHeight).u16(kScrollBarsAndTabs).u16(0).u16(0).u16(1).u16(kTabBarShare);
    Records records{
        beginOfStream(StreamKind::globals), {Id::codePage, Writer().u16(kUtf16).bytes}, {Id::bookWindow, window.bytes}};
    std::ranges::move(StyleTable::requiredRecords(), std::back_inserter(records));
    return records;
}

/// Removes the record at the front of `rest`, with its continuations, and returns them.
std::span<const Record> takeContinuedRecord(std::span<const Record>& rest)
{
    // The first record counts whatever its id, so `rest` must not be empty, and a loop over it
    // ends because each call shortens it.
    size_t count = 1;
    while (count < rest.size() && rest[count].id == Id::continuation)
        ++count;
    return std::exchange(rest, rest.subspan(count)).first(count);
}

/// What would be wrong in the saved file: the mark of a template, and the index of file positions of the strings.
bool isObsolete(Id id)
{
    return id == Id::templateMark || id == Id::sharedStringIndex || id == Id::endOfStream;
}

bool hidesPaletteUse(const Records& sheet)
{
    // The search skips the first record, the sheet's own beginOfStream, which would otherwise make
    // every worksheet match.
    return kindOf(sheet) != StreamKind::worksheet || std::any_of(sheet.begin() + 1, sheet.end(), [](const Record& r) {
               return r.id == Id::beginOfStream || r.id == Id::conditionalFormat || r.id == Id::drawing;
           });
}

} // namespace

BookStream::BookStream()
{
    readGlobals(globalsOfEmptyBook());
}

BookStream::BookStream(const QByteArray& stream)
{
    qsizetype position = 0;
    const auto globals = readSubstream(stream, position);
    if (kindOf(globals) != StreamKind::globals)
        failAsDamaged();
    // The globals are read before the sheets, since readSheets passes on the number of strings.
    readSheets(stream, readGlobals(globals));
}

std::vector<qsizetype> BookStream::readGlobals(const Records& globals)
{
    styles.read(globals);
    std::vector<qsizetype> sheetPositions;
    // Points to the list that takes the untouched records at this point of the stream; the sheet
    // list, the names and the strings each move it on.
    Records* section = &m_beforeSheetList;
    for (std::span rest(globals); !rest.empty();) {
        const auto records = takeContinuedRecord(rest);
        const auto& first = records.front();
        if (first.id == Id::sheetEntry) {
            Reader reader(first.data);
            sheetPositions.push_back(reader.u32());
            m_sheetOptions.push_back(reader.u16());
            sheetNames.append(reader.text(reader.u8()));
            section = &m_beforeNames;
        } else if (NameTable::owns(first.id)) {
            names.read({records.begin(), records.end()});
            section = &m_beforeStrings;
        } else if (first.id == Id::sharedStrings) {
            strings.read(records);
            section = &m_afterStrings;
        } else if (!isObsolete(first.id) && first.id != Id::palette) {
            // In a workbook without names these records would otherwise stay in m_beforeNames,
            // ahead of names added later, and requestRecalculation would not find the engine
            // record.
            if (section == &m_beforeNames && (first.id == Id::calculationEngine || first.id == Id::drawingGroup))
                section = &m_beforeStrings;
            // Fonts and formats go to the first list wherever they stood, because writeSettings
            // looks only there for the places of their tables.
            const bool isStyle = first.id == Id::font || first.id == Id::cellFormat;
            auto& target = isStyle ? m_beforeSheetList : *section;
            target.insert(target.end(), records.begin(), records.end());
        }
    }
    return sheetPositions;
}

void BookStream::readSheets(const QByteArray& stream, const std::vector<qsizetype>& positions)
{
    // Sheets that overlap would multiply the memory that a small file takes.
    qsizetype unread = stream.size();
    for (const qsizetype start : positions) {
        qsizetype end = start;
        const auto records = readSubstream(stream, end);
        // In a stream of 10000 bytes, sheets of 6000 and 5000 bytes leave 4000 and then -1000,
        // which is refused.
        if ((unread -= end - start) < 0)
            failAsDamaged();
        if (hidesPaletteUse(records))
            styles.freezePalette();
        sheets.emplace_back(records, strings.size());
    }
    if (sheets.empty())
        failAsDamaged();
}

void BookStream::addSheet(const QString& name)
{
    sheets.push_back(SheetStream::empty(sheets.empty()));
    sheetNames.append(name);
    m_sheetOptions.push_back(0);
    // A list of tab ids that came with the file does not cover the new sheet.
    std::erase_if(m_beforeSheetList, [](const Record& record) { return record.id == Id::tabIds; });
}

void BookStream::requestRecalculation()
{
    // A file that does not say which engine calculated it is calculated anew on opening.
    std::erase_if(m_beforeStrings, [](const Record& record) { return record.id == Id::calculationEngine; });
    for (auto& sheet : sheets)
        sheet.requestRecalculation();
    storeFormulaResults(*this);
}

QByteArray BookStream::write() const
{
    if (sheets.empty())
        throw Failure{"A workbook needs at least one sheet."};
    // The counts are needed before the first sheet is written: the buffer is sized by them, and
    // the strings, which come earlier, store the number of text cells.
    CellCounts counts;
    for (const auto& sheet : sheets)
        sheet.cells.count(counts);

    // Growing the buffer step by step would copy a large workbook several times.
    constexpr int kUsualBytesPerCell = 40;
    Writer out;
    out.bytes.reserve(counts.all * kUsualBytesPerCell);
    writeSettings(out);
    const auto positionFields = writeSheetList(out);
    out.records(m_beforeNames);
    names.write(out, int(sheets.size()));
    out.records(m_beforeStrings);
    strings.write(out, counts.texts);
    out.records(m_afterStrings).header(Id::endOfStream, 0);
    for (size_t i = 0; i < sheets.size(); ++i) {
        // A sheet starts where the output ends at this moment, so its position can be filled in
        // only now.
        patch(out.bytes, positionFields[i], Writer().u32(out.bytes.size()));
        sheets[i].write(out);
    }
    return out.bytes;
}

void BookStream::writeSettings(Writer& out) const
{
    // The first font and the first format record mark where the whole table goes, and the later
    // ones are dropped. The palette goes before naturalFormulas, or to the end if there is no such
    // record.
    bool fontsWritten = false, formatsWritten = false, paletteWritten = false;
    for (const auto& record : m_beforeSheetList) {
        if (record.id == Id::naturalFormulas && !std::exchange(paletteWritten, true))
            styles.writePalette(out);
        if (record.id == Id::font && !std::exchange(fontsWritten, true))
            styles.writeFonts(out);
        else if (record.id == Id::cellFormat && !std::exchange(formatsWritten, true))
            styles.writeFormats(out);
        else if (record.id != Id::font && record.id != Id::cellFormat)
            out.record(record);
    }
    if (!paletteWritten)
        styles.writePalette(out);
}

std::vector<qsizetype> BookStream::writeSheetList(Writer& out) const
{
    std::vector<qsizetype> positionFields;
    for (qsizetype i = 0; i < sheetNames.size(); ++i) {
        Writer entry;
        entry.u32(0).u16(m_sheetOptions[i]).u8(int(sheetNames[i].size())).text(sheetNames[i]);
        out.header(Id::sheetEntry, entry.bytes.size());
        // The position is the first field of the entry, so its place is right behind the header.
        positionFields.push_back(out.bytes.size());
        out.raw(entry.bytes);
    }
    return positionFields;
}

} // namespace xls
