// What formulas refer to by number: sheets (through the list of sheet references) and defined names, the print areas
// among them. Entries are only appended or replaced in place, because a template's formulas hold their positions.
#pragma once

#include "platform/workbook/xls/biff.h"

#include <optional>

namespace xls {

class NameTable {
public:
    static bool owns(Id id);
    /// Takes one of the records that it owns, with its continuations.
    void read(Records records);
    void write(Writer& out, int sheetCount) const;

    /// The number by which a formula refers to a sheet of this workbook.
    int referenceTo(int sheet);
    /// The sheet of this workbook that a formula's reference names; none for another workbook or several sheets.
    std::optional<int> sheetOf(int reference) const;
    /// The number of a defined name as seen from `sheet`, whose own names hide those of the workbook.
    std::optional<int> findName(const QString& name, int sheet) const;
    void setPrintArea(int sheet, const CellRange& area);

private:
    struct SheetReference {
        int book, firstSheet, lastSheet;
        bool operator==(const SheetReference&) const = default;
    };
    struct Name {
        QString text;
        int sheet; ///< -1 for the whole workbook.
        Records records;
    };

    void readSheetReferences(const Records& records);
    int ownBook();

    std::vector<Records> m_books; ///< Each with its external names and cached values.
    std::vector<SheetReference> m_sheetReferences;
    std::vector<Name> m_names;
};

} // namespace xls
