// The worksheet functions that formulas may call, by their English names.
#pragma once

#include <QString>

#include <string_view>

namespace xls {

struct SheetFunction {
    enum Trait { plain, returnsReference = 1, isVolatile = 2 };

    const char* name;
    int code;
    int minArguments, maxArguments;
    /// How each argument is passed: as Value, Reference or Array. The last letter holds for all further ones.
    std::string_view parameters;
    int traits = plain;
};

/// Ignores case; null for an unknown name.
const SheetFunction* findSheetFunction(const QString& name);
/// Null for a code that the table does not hold.
const SheetFunction* findSheetFunction(int code);

} // namespace xls
