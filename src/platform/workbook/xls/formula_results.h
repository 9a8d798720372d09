// The results that the formulas of a workbook give, stored with them, so that a program that shows stored results
// rather than calculating shows the right ones.
#pragma once

namespace xls {

class BookStream;

/// Calculates every formula of the workbook's sheets and stores its result. A formula that uses what is not
/// calculated here (defined names, array formulas, functions beyond the common ones, other workbooks, circles) stores
/// an empty result instead of the one it had, which may no longer hold; spreadsheet programs calculate it on opening.
void storeFormulaResults(BookStream& book);

} // namespace xls
