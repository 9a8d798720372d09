/*
 * Describes the worksheet functions in one constant table and finds an entry by its name or by the
 * number that stands for it in the file. The formula compiler takes from an entry the number to
 * write, the allowed argument counts, and how each argument is passed. Both lookups return a
 * pointer into the table, which stays valid for the whole run, or null for an unknown function.
 * Callers must check for null before they use the entry.
 */
#include "platform/workbook/xls/formula_functions.h"

#include <algorithm>

namespace xls {

namespace {

// Short forms that keep the table readable; they are separate flags and can be joined, as for
// OFFSET.
constexpr int kReference = SheetFunction::returnsReference;
constexpr int kVolatile = SheetFunction::isVolatile;

// An entry holds the name, the code, the fewest and the most arguments, the letters for passing
// them, and the traits if there are any. R passes a reference, A asks for arrays, and V leaves the
// value class as it is. The last letter repeats, so "R" is enough for the 30 arguments of SUM,
// while SUMIF spells out "RVR". Equal bounds make the compiler write a token without a count, so
// widening the bounds of a function also changes how it is stored.
constexpr SheetFunction kFunctions[] = {
    {"ABS", 24, 1, 1, "V"},
    {"ACOS", 99, 1, 1, "V"},
    {"ADDRESS", 219, 2, 5, "V"},
    {"AND", 36, 1, 30, "R"},
    {"ASIN", 98, 1, 1, "V"},
    {"ATAN", 18, 1, 1, "V"},
    {"ATAN2", 97, 2, 2, "V"},
    {"AVERAGE", 5, 1, 30, "R"},
    {"AVERAGEA", 361, 1, 30, "R"},
    {"CEILING", 288, 2, 2, "V"},
    {"CHAR", 111, 1, 1, "V"},
    {"CHOOSE", 100, 2, 30, "VR", kReference},
    {"CLEAN", 162, 1, 1, "V"},
    {"CODE", 121, 1, 1, "V"},
    {"COLUMN", 9, 0, 1, "R"},
    {"COLUMNS", 77, 1, 1, "R"},
    {"COMBIN", 276, 2, 2, "V"},
    {"CONCATENATE", 336, 1, 30, "V"},
    {"COS", 16, 1, 1, "V"},
    {"COUNT", 0, 1, 30, "R"},
    {"COUNTA", 169, 1, 30, "R"},
    {"COUNTBLANK", 347, 1, 1, "R"},
    {"COUNTIF", 346, 2, 2, "RV"},
    {"DATE", 65, 3, 3, "V"},
    {"DATEDIF", 351, 3, 3, "V"},
    {"DATEVALUE", 140, 1, 1, "V"},
    {"DAY", 67, 1, 1, "V"},
    {"DAYS360", 220, 2, 3, "V"},
    {"DEGREES", 343, 1, 1, "V"},
    {"DOLLAR", 13, 1, 2, "V"},
    {"EVEN", 279, 1, 1, "V"},
    {"EXACT", 117, 2, 2, "V"},
    {"EXP", 21, 1, 1, "V"},
    {"FACT", 184, 1, 1, "V"},
    {"FALSE", 35, 0, 0, "V"},
    {"FIND", 124, 2, 3, "V"},
    {"FIXED", 14, 1, 3, "V"},
    {"FLOOR", 285, 2, 2, "V"},
    {"FV", 57, 3, 5, "V"},
    {"HLOOKUP", 101, 3, 4, "VRRV"},
    {"HOUR", 71, 1, 1, "V"},
    {"HYPERLINK", 359, 1, 2, "V"},
    {"IF", 1, 2, 3, "VR", kReference},
    {"INDEX", 29, 2, 4, "RV", kReference},
    {"INDIRECT", 148, 1, 2, "V", kReference | kVolatile},
    {"INT", 25, 1, 1, "V"},
    {"IRR", 62, 1, 2, "RV"},
    {"ISBLANK", 129, 1, 1, "V"},
    {"ISERR", 126, 1, 1, "V"},
    {"ISERROR", 3, 1, 1, "V"},
    {"ISLOGICAL", 198, 1, 1, "V"},
    {"ISNA", 2, 1, 1, "V"},
    {"ISNONTEXT", 190, 1, 1, "V"},
    {"ISNUMBER", 128, 1, 1, "V"},
    {"ISTEXT", 127, 1, 1, "V"},
    {"LARGE", 325, 2, 2, "RV"},
    {"LEFT", 115, 1, 2, "V"},
    {"LEN", 32, 1, 1, "V"},
    {"LN", 22, 1, 1, "V"},
    {"LOG", 109, 1, 2, "V"},
    {"LOG10", 23, 1, 1, "V"},
    {"LOOKUP", 28, 2, 3, "VR"},
    {"LOWER", 112, 1, 1, "V"},
    {"MATCH", 64, 2, 3, "VR"},
    {"MAX", 7, 1, 30, "R"},
    {"MEDIAN", 227, 1, 30, "R"},
    {"MID", 31, 3, 3, "V"},
    {"MIN", 6, 1, 30, "R"},
    {"MINUTE", 72, 1, 1, "V"},
    {"MOD", 39, 2, 2, "V"},
    {"MODE", 330, 1, 30, "A"},
    {"MONTH", 68, 1, 1, "V"},
    {"N", 131, 1, 1, "R"},
    {"NA", 10, 0, 0, "V"},
    {"NOT", 38, 1, 1, "V"},
    {"NOW", 74, 0, 0, "V", kVolatile},
    {"NPER", 58, 3, 5, "V"},
    {"NPV", 11, 2, 30, "VR"},
    {"ODD", 298, 1, 1, "V"},
    {"OFFSET", 78, 3, 5, "RV", kReference | kVolatile},
    {"OR", 37, 1, 30, "R"},
    {"PERCENTILE", 328, 2, 2, "RV"},
    {"PI", 19, 0, 0, "V"},
    {"PMT", 59, 3, 5, "V"},
    {"POWER", 337, 2, 2, "V"},
    {"PRODUCT", 183, 1, 30, "R"},
    {"PROPER", 114, 1, 1, "V"},
    {"PV", 56, 3, 5, "V"},
    {"QUARTILE", 327, 2, 2, "RV"},
    {"RADIANS", 342, 1, 1, "V"},
    {"RAND", 63, 0, 0, "V", kVolatile},
    {"RANK", 216, 2, 3, "VRV"},
    {"RATE", 60, 3, 6, "V"},
    {"REPLACE", 119, 4, 4, "V"},
    {"REPT", 30, 2, 2, "V"},
    {"RIGHT", 116, 1, 2, "V"},
    {"ROMAN", 354, 1, 2, "V"},
    {"ROUND", 27, 2, 2, "V"},
    {"ROUNDDOWN", 213, 2, 2, "V"},
    {"ROUNDUP", 212, 2, 2, "V"},
    {"ROW", 8, 0, 1, "R"},
    {"ROWS", 76, 1, 1, "R"},
    {"SEARCH", 82, 2, 3, "V"},
    {"SECOND", 73, 1, 1, "V"},
    {"SIGN", 26, 1, 1, "V"},
    {"SIN", 15, 1, 1, "V"},
    {"SMALL", 326, 2, 2, "RV"},
    {"SQRT", 20, 1, 1, "V"},
    {"STDEV", 12, 1, 30, "R"},
    {"STDEVP", 193, 1, 30, "R"},
    {"SUBSTITUTE", 120, 3, 4, "V"},
    {"SUBTOTAL", 344, 2, 30, "VR"},
    {"SUM", 4, 1, 30, "R"},
    {"SUMIF", 345, 2, 3, "RVR"},
    {"SUMPRODUCT", 228, 1, 30, "A"},
    {"SUMSQ", 321, 1, 30, "R"},
    {"T", 130, 1, 1, "R"},
    {"TAN", 17, 1, 1, "V"},
    {"TEXT", 48, 2, 2, "V"},
    {"TIME", 66, 3, 3, "V"},
    {"TIMEVALUE", 141, 1, 1, "V"},
    {"TODAY", 221, 0, 0, "V", kVolatile},
    {"TRIM", 118, 1, 1, "V"},
    {"TRUE", 34, 0, 0, "V"},
    {"TRUNC", 197, 1, 2, "V"},
    {"UPPER", 113, 1, 1, "V"},
    {"VALUE", 33, 1, 1, "V"},
    {"VAR", 46, 1, 30, "R"},
    {"VARP", 194, 1, 30, "R"},
    {"VLOOKUP", 102, 3, 4, "VRRV"},
    {"WEEKDAY", 70, 1, 2, "V"},
    {"YEAR", 69, 1, 1, "V"},
};

} // namespace

// Case is ignored, so "sum" finds SUM. The search goes through the table from the front and does
// not rely on its alphabetical order.
const SheetFunction* findSheetFunction(const QString& name)
{
    for (const auto& function : kFunctions) {
        if (name.compare(QLatin1String(function.name), Qt::CaseInsensitive) == 0)
            return &function;
    }
    return nullptr;
}

// The way back from a stored code to its entry. Zero is a real code, that of COUNT, so it must not
// be used to mean "no function".
const SheetFunction* findSheetFunction(int code)
{
    // The codes do not rise with the names, which rules out a binary search here.
    const auto found = std::ranges::find(kFunctions, code, &SheetFunction::code);
    return found == std::end(kFunctions) ? nullptr : found;
}

} // namespace xls
