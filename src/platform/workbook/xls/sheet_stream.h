// One sheet as the file stores it: the cell table, and around it all records that we pass on without understanding
// them (page set-up, merged cells, pictures, charts, validation).
#pragma once

#include "platform/workbook/cell_table.h"

namespace xls {

class SheetStream {
public:
    SheetStream(const Records& records, qsizetype stringCount);
    static SheetStream empty(bool selected);

    /// False for a chart or macro sheet, which is kept as a whole.
    bool isWorksheet() const { return m_isWorksheet; }
    void requestRecalculation();
    void write(Writer& out) const;

    CellTable cells;

private:
    bool m_isWorksheet;
    Records m_beforeColumns;
    Records m_beforeRows;
    Records m_afterRows;
};

} // namespace xls
