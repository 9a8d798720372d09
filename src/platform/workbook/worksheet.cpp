/*
 * Checks the arguments of the sheet calls and passes them on to the cells, strings, names and
 * styles of the shared Document. The cell writers all go through writeCell() and differ in the
 * function that makes the content. Checks throw inside attempt() and come before the change they
 * guard, so a refused call leaves the sheet as it was.
 */
#include "platform/workbook/workbook.h"

#include "platform/workbook/document.h"
#include "platform/workbook/xls/formula_compiler.h"

#include <cmath>

using namespace xls;

namespace {

constexpr double kMaxColumnWidth = 255, kMaxRowHeight = 409;
constexpr int kWidthUnitsPerCharacter = 256;

// Both ends are inclusive, so row 65535 is the last valid one. The comparison is made in 64 bits
// before narrowing: row 4294967296 would otherwise turn into row 0.
CellRange checkedRange(qint64 firstRow, qint64 lastRow, qint64 firstColumn, qint64 lastColumn)
{
    if (firstRow < 0 || lastRow >= kRowCount || firstColumn < 0 || lastColumn >= kColumnCount)
        throw Failure{"A sheet holds at most 65,536 rows and 256 columns."};
    if (firstRow > lastRow || firstColumn > lastColumn)
        throw Failure{"The range ends before it begins."};
    return {int(firstRow), int(lastRow), int(firstColumn), int(lastColumn)};
}

// Written as a negation so that NaN is refused too, since it fails every comparison. Infinity is
// capped like any large size. A width of 10.5 gives 10.5 * 256 = 2688, and the greatest, 255,
// gives 65280, which still fits 16 bits.
int checkedSize(double size, double maximum, int unit)
{
    if (!(size >= 0))
        throw Failure{"A width or height cannot be negative."};
    return qRound(std::min(size, maximum) * unit);
}

/// Cells break their lines at LF only.
QString withLineFeeds(QString text)
{
    // The pair has to go first; replacing single CRs before it would turn one line break into two.
    return text.contains(u'\r') ? text.replace("\r\n", "\n").replace(u'\r', u'\n') : text;
}

} // namespace

Worksheet::Worksheet(std::shared_ptr<Document> document, int index) : m_document(std::move(document)), m_index(index) {}

// The content is made by a function rather than passed in, so it comes into being inside attempt()
// and after the checks of place and format. A string for row -1 is thus never added to the shared
// strings.
template <class MakeContent>
bool Worksheet::writeCell(qint64 row, qint64 column, const Ref<CellFormat>& format, MakeContent makeContent)
{
    auto& book = m_document->book;
    return m_document->attempt([&] {
        const auto place = checkedRange(row, row, column, column);
        const auto formatIndex = book.styles.indexOf(format);
        book.sheets[m_index].cells.setCell(place.firstRow, place.firstColumn, makeContent(), formatIndex);
        // Set last, after the cell has really changed; saving then asks for a recalculation of the
        // formulas.
        m_document->cellsChanged = true;
    });
}

bool Worksheet::WriteString(qint64 row, qint64 column, const QString& text, const Ref<CellFormat>& format)
{
    return writeCell(row, column, format,
                     [&] { return StringIndex(m_document->book.strings.intern(withLineFeeds(text))); });
}

bool Worksheet::WriteNumber(qint64 row, qint64 column, double number, const Ref<CellFormat>& format)
{
    return writeCell(row, column, format, [&] {
        // Thrown inside the callback, hence within attempt() like any other refusal.
        if (!std::isfinite(number))
            throw Failure{"A cell cannot hold an infinite or undefined number."};
        return number;
    });
}

bool Worksheet::WriteBoolean(qint64 row, qint64 column, bool value, const Ref<CellFormat>& format)
{
    return writeCell(row, column, format, [&] { return booleanCell(value); });
}

bool Worksheet::WriteBlank(qint64 row, qint64 column, const Ref<CellFormat>& format)
{
    return writeCell(row, column, format, blankCell);
}

bool Worksheet::WriteFormula(qint64 row, qint64 column, const QString& formula, const Ref<CellFormat>& format)
{
    auto& book = m_document->book;
    return writeCell(row, column, format, [&] {
        // The compiler gets the sheet's own index along with the names, since a defined name can
        // belong to a single sheet.
        return formulaCell(compileFormula(formula, {book.names, book.sheetNames, m_index}));
    });
}

// Rows play no part, so row 0 stands in for the range check. Sizes do not set cellsChanged and
// cause no recalculation.
bool Worksheet::SetCol(qint64 first, qint64 last, double width, const Ref<CellFormat>& format, bool hidden)
{
    auto& book = m_document->book;
    return m_document->attempt([&] {
        const auto range = checkedRange(0, 0, first, last);
        const int units = checkedSize(width, kMaxColumnWidth, kWidthUnitsPerCharacter);
        // A format of another workbook throws while the arguments for the first column are
        // evaluated, before any column is changed.
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            book.sheets[m_index].cells.setColumn(column, units, book.styles.indexOf(format), hidden);
    });
}

bool Worksheet::SetRow(qint64 row, double height, const Ref<CellFormat>& format, bool hidden)
{
    auto& book = m_document->book;
    return m_document->attempt([&] {
        const auto range = checkedRange(row, row, 0, 0);
        // A height of 15.75 points becomes 315 twips.
        const int twips = checkedSize(height, kMaxRowHeight, kTwipsPerPoint);
        book.sheets[m_index].cells.setRow(range.firstRow, twips, book.styles.indexOf(format), hidden);
    });
}

// The area is kept among the defined names of the workbook, not with the cells.
bool Worksheet::SetPrintArea(qint64 firstRow, qint64 lastRow, qint64 firstColumn, qint64 lastColumn)
{
    return m_document->attempt([&] {
        m_document->book.names.setPrintArea(m_index, checkedRange(firstRow, lastRow, firstColumn, lastColumn));
    });
}
