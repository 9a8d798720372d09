// A table drawn into a PdfDocument, over as many pages as it needs. Rows and columns count from 0; a row or column
// of -1 in a setter means all of them, and what is set for one cell wins over its row, which wins over its column,
// which wins over the whole table.
//
// A row is as high as it was made, or higher where its text needs it, unless it has the static flag. DrawTable draws
// from the next row not yet drawn, and on every page after the first it repeats the header rows at the top of the
// table first. The first row on a page is drawn even when it is higher than the room, so that drawing always goes
// on. Defaults: columns of equal width, the font "Arial" at 10 points, black text, padding 2 points on each side,
// no spacing, no borders and no grid.
#pragma once

#include <QString>

#include <array>
#include <map>
#include <optional>
#include <vector>

class PdfDocument;

class PdfTable {
public:
    enum Flags { kStatic = 1, kHeaderRow = 2, kNoLineBreak = 4, kScaleToRect = 8, kUseImageColorSpace = 16 };
    static constexpr quint32 kMostRows = 1'000'000;

    PdfTable(PdfDocument& document, quint32 rows, quint32 columns, double width, double defaultRowHeight);

    // Draws on this document from now on.
    void SetPDF(PdfDocument& document);

    // The new row's number, or -1. A height of 0 or less takes the default row height.
    qint64 AddRow(double height = 0);
    // The number of the last new row, or -1 for a count below 1 or beyond kMostRows in all.
    qint64 AddRows(qint64 count, double height = 0);
    qint64 rowCount() const { return qint64(m_rows.size()); }
    qint64 columnCount() const { return qint64(m_columnWidths.size()); }

    // Horizontal 0 left, 1 centred, 2 right, 3 justified; vertical 0 top, 1 bottom, 2 centred.
    bool SetCellText(qint64 row, qint64 column, int horizontal, int vertical, const QString& text);
    bool SetFont(qint64 row, qint64 column, const QString& name, int style, bool embed = true, int codePage = 0);
    bool SetFontSize(qint64 row, qint64 column, double size);
    bool SetBorderWidth(qint64 row, qint64 column, double left, double top, double right, double bottom);
    bool SetCellPadding(qint64 row, qint64 column, double left, double top, double right, double bottom);
    bool SetCellSpacing(qint64 row, qint64 column, double left, double top, double right, double bottom);
    bool SetFlags(qint64 row, qint64 column, qint64 flags);
    bool SetGridWidth(double horizontal, double vertical);
    // With `extendTable` the table grows by the change; otherwise the next column gives or takes it, and the table
    // changes only where there is no next column or it would become narrower than nothing.
    bool SetColWidth(quint32 column, double width, bool extendTable);

    // Draws from (x, y), the table's upper left corner, at most `maxHeight` down (0 or less: no limit). The height
    // drawn, or -1 if nothing could be drawn.
    double DrawTable(double x, double y, double maxHeight);
    bool HaveMore() const;
    // The first row below the header rows that the last DrawTable drew, and the row that the next one starts with.
    qint64 GetFirstRow() const;
    qint64 GetNextRow() const;
    // The height that the next DrawTable would take within `maxHeight`; `nextRow` becomes the row after it.
    double GetNextHeight(double maxHeight, qint64& nextRow);
    double GetTableHeight();
    double GetTableWidth() const;

private:
    struct Style {
        std::optional<QString> fontName;
        std::optional<int> fontStyle;
        std::optional<double> fontSize;
        std::optional<std::array<double, 4>> border;
        std::optional<std::array<double, 4>> padding;
        std::optional<std::array<double, 4>> spacing;
        std::optional<qint64> flags;
    };
    struct Cell {
        QString text;
        int horizontal = 0;
        int vertical = 0;
    };
    struct Row {
        double height = 0;
        std::map<qint64, Cell> cells;
    };
    struct Resolved;

    bool validCell(qint64 row, qint64 column) const;
    template <class Apply>
    bool setStyle(qint64 row, qint64 column, Apply apply);
    Resolved resolve(qint64 row, qint64 column) const;
    double rowHeight(qint64 row);
    void drawRow(qint64 row, double x, double top);
    // The rows that a draw from `from` within `maxHeight` takes, after the header rows: [from, end).
    qint64 fit(qint64 from, double maxHeight, double& height);
    double headerHeight();

    PdfDocument* m_document;
    double m_defaultRowHeight;
    std::vector<double> m_columnWidths;
    std::vector<Row> m_rows;
    Style m_table;
    std::map<qint64, Style> m_columnStyles;
    std::map<qint64, Style> m_rowStyles;
    std::map<std::pair<qint64, qint64>, Style> m_cellStyles;
    std::map<qint64, double> m_heights;
    double m_gridHorizontal = 0;
    double m_gridVertical = 0;
    qint64 m_next = 0;
    qint64 m_firstDrawn = 0;
};
