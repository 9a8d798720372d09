// The "Workbook" stream of an .xls file: the global records, followed by the sheets. Global records that we do not
// understand keep their order; the tables that we change are written anew in their proper places.
#pragma once

#include "platform/workbook/name_table.h"
#include "platform/workbook/style_table.h"
#include "platform/workbook/xls/shared_strings.h"
#include "platform/workbook/xls/sheet_stream.h"

#include <QStringList>

namespace xls {

class BookStream {
public:
    /// A workbook without sheets.
    BookStream();
    explicit BookStream(const QByteArray& stream);

    QByteArray write() const;
    void addSheet(const QString& name);
    /// Has a spreadsheet program calculate the formulas anew on opening, and stores the results calculated here.
    void requestRecalculation();

    StyleTable styles;
    SharedStrings strings;
    NameTable names;
    QStringList sheetNames;
    std::vector<SheetStream> sheets;

private:
    /// Returns where the sheets start in the stream.
    std::vector<qsizetype> readGlobals(const Records& globals);
    void readSheets(const QByteArray& stream, const std::vector<qsizetype>& positions);
    void writeSettings(Writer& out) const;
    /// Returns the places at which the sheets' positions must be filled in.
    std::vector<qsizetype> writeSheetList(Writer& out) const;

    Records m_beforeSheetList;
    Records m_beforeNames;
    Records m_beforeStrings;
    Records m_afterStrings;
    std::vector<quint16> m_sheetOptions; ///< Visibility and kind.
};

} // namespace xls
