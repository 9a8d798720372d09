// The rows, columns and cells of one sheet, and their records.
#pragma once

#include "platform/workbook/xls/biff.h"

#include <array>
#include <map>
#include <optional>
#include <variant>

namespace xls {

enum class StringIndex : quint32 {};
/// Numbers and texts, the bulk of a sheet, are held as values. Any other cell is its record (whose leading row, column
/// and format are filled in when saving) and the records that go with it.
using CellContent = std::variant<double, StringIndex, Records>;
using FormatIndex = std::optional<quint16>;

/// What a formula gave, as the file stores it beside the formula: nothing (an empty text), a number, a text, a truth
/// value or an error's code.
enum class CellError : quint8 {};
using FormulaResult = std::variant<std::monostate, double, QString, bool, CellError>;

CellContent blankCell();
CellContent booleanCell(bool value);
CellContent formulaCell(const QByteArray& tokens);

struct CellCounts {
    qint64 all = 0;
    qint64 texts = 0;
};

class CellTable {
public:
    /// Takes the record if it describes a row or cells, or goes with the cell read just before.
    bool read(const Record& record, qsizetype stringCount);
    void readColumns(const Record& record);
    void writeColumns(Writer& out) const;
    void writeRows(Writer& out) const;

    /// Without a format the cell keeps the one it shows: its own, its row's or its column's.
    void setCell(int row, int column, CellContent content, FormatIndex format);
    void setColumn(int column, int width, FormatIndex format, bool hidden);
    void setRow(int row, int height, FormatIndex format, bool hidden);

    /// Has every formula calculated anew when a spreadsheet program opens the file. Each keeps its stored result (the
    /// one it came with, as programs that do not calculate show it) and its tokens. Tells whether there are formulas.
    bool markForRecalculation();
    void count(CellCounts& counts) const;

    /// Null for a cell that holds nothing.
    const CellContent* contentAt(int row, int column) const;
    /// Calls `each(row, column, content)` for the cells in the range that hold something, row by row.
    template <class Each>
    void forEachCellIn(const CellRange& range, Each each) const
    {
        for (auto line = m_rows.lower_bound(range.firstRow); line != m_rows.end() && line->first <= range.lastRow;
             ++line)
            for (const auto& cell : line->second.cells)
                if (cell.column >= range.firstColumn && cell.column <= range.lastColumn)
                    each(line->first, int(cell.column), cell.content);
    }
    /// The rows and columns of the formulas, row by row.
    std::vector<std::pair<int, int>> formulaCells() const;
    /// Stores the result with the formula, in place of the one it had.
    void storeResult(int row, int column, const FormulaResult& result);
    /// The tokens of a formula cell's record, and the formula that a part of a shared one points to.
    static QByteArrayView formulaTokens(const Records& formula);
    static const Record* sharedFormula(const Records& formula);

private:
    struct Cell {
        quint16 column;
        quint16 format;
        CellContent content;
    };
    struct Row {
        quint16 height = 255;
        quint32 options = 0x000F0100; ///< Flags, and the format index from bit 16 on.
        std::vector<Cell> cells;      ///< Ordered by column.
    };
    struct Column {
        quint16 width, format, options;
        bool operator==(const Column&) const = default;
    };

    Row& rowAt(int row);
    Cell& cellAt(int row, int column);
    quint16 inheritedFormat(const Row& row, int column) const;
    void readRow(const Record& record);
    void readCell(const Record& record, qsizetype stringCount);
    void readCellRun(const Record& record);
    bool readAttachment(const Record& record);
    void handOverSharedFormula(int row, int column, const Records& formula);
    void writeDimensions(Writer& out) const;
    static void writeCell(Writer& out, int row, const Cell& cell);

    std::map<int, Row> m_rows;
    std::array<std::optional<Column>, kColumnCount> m_columns;
    std::vector<CellRange> m_arrayFormulas;
    std::optional<std::pair<int, int>> m_lastFormulaRead;
};

} // namespace xls
