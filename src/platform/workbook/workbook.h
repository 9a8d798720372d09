// Excel 97-2003 workbooks (.xls): new ones, and templates whose untouched content survives saving.
//
//     Workbook book;
//     auto sheet = book.AddSheet("Guests");      // or book.Load(path) and book.GetSheet(0)
//     sheet->WriteString(0, 0, "Meier");
//     if (!book.Save(path)) show(book.ErrorMessage());
//
// No call throws: one that fails answers false or nil, changes nothing and leaves its reason in ErrorMessage().
#pragma once

#include "platform/workbook/cell_format.h"

#include <QColor>

#include <memory>

namespace xls {
struct Document;
}

/// A sheet of a workbook. Rows and columns count from 0 and end at 65,535 and 255. A cell written without a format
/// keeps the one it has in the template.
class Worksheet {
public:
    Worksheet(std::shared_ptr<xls::Document> document, int index);

    bool WriteString(qint64 row, qint64 column, const QString& text, const Ref<CellFormat>& format = {});
    bool WriteNumber(qint64 row, qint64 column, double number, const Ref<CellFormat>& format = {});
    bool WriteBoolean(qint64 row, qint64 column, bool value, const Ref<CellFormat>& format = {});
    bool WriteBlank(qint64 row, qint64 column, const Ref<CellFormat>& format = {});
    /// With or without "=": English function names, "." in numbers, "," or ";" between arguments. The spreadsheet
    /// program calculates the result when it opens the file.
    bool WriteFormula(qint64 row, qint64 column, const QString& formula, const Ref<CellFormat>& format = {});

    /// `width` is in characters; more than 255 counts as 255.
    bool SetCol(qint64 first, qint64 last, double width, const Ref<CellFormat>& format = {}, bool hidden = false);
    /// `height` is in points; more than 409 counts as 409.
    bool SetRow(qint64 row, double height, const Ref<CellFormat>& format = {}, bool hidden = false);
    bool SetPrintArea(qint64 firstRow, qint64 lastRow, qint64 firstColumn, qint64 lastColumn);

private:
    template <class MakeContent>
    bool writeCell(qint64 row, qint64 column, const Ref<CellFormat>& format, MakeContent makeContent);

    std::shared_ptr<xls::Document> m_document;
    int m_index;
};

class Workbook {
public:
    /// An empty workbook, which needs a sheet before it can be saved.
    Workbook();

    /// Replaces the content by that of an .xls or .xlt file. Sheets, fonts and formats taken before no longer belong.
    bool Load(const QString& path);
    bool LoadFromMemory(const QByteArray& file);
    /// Can be repeated. An existing file is replaced only by a complete one.
    bool Save(const QString& path);
    /// Empty on failure.
    QByteArray SaveToMemory();
    /// Why the last failing call of the workbook or one of its sheets failed.
    QString ErrorMessage() const;

    /// The name is made legal and unique: at most 31 characters, none of : \ / ? * [ ].
    Ref<Worksheet> AddSheet(const QString& name);
    /// Nil if there is no such sheet, or if it is a chart.
    Ref<Worksheet> GetSheet(int index);

    /// Nil when the file format has no room for more (about 500 fonts and 4,000 formats).
    Ref<WorkbookFont> AddFont();
    Ref<CellFormat> AddFormat();
    bool SetDefaultFont(const QString& name, int size);
    /// The value for a colour property. The file has a palette of 56 colours: a new colour takes an unused place, and
    /// when there is none the nearest colour stands in.
    int PackColor(const QColor& color);

private:
    std::shared_ptr<xls::Document> m_document;
};
