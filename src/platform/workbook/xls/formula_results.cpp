/*
 * Evaluates the postfix tokens of formula cells on a stack and writes what they give back into the
 * cells. storeFormulaResults asks one Calculator for the result of each formula cell; resultOf
 * finds the tokens, runs them and remembers the outcome. A reference to another formula cell leads
 * back into resultOf, so formulas are calculated on demand and depth first, whatever their order
 * in the sheet. Two exceptions steer this: NotCalculated gives up the whole formula, while
 * Propagated ends a single operation, which then has the error as its value. Storing is a second
 * pass, after the last calculation.
 */
#include "platform/workbook/xls/formula_results.h"

#include "platform/workbook/xls/book_stream.h"
#include "platform/workbook/xls/formula_functions.h"
#include "platform/workbook/xls/formula_tokens.h"

#include <QLocale>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <tuple>

namespace xls {

namespace {

// The errors that operations here give by themselves; errors read from cells or tokens pass
// through with the code they have.
constexpr quint8 kDivisionByZero = 0x07, kWrongValue = 0x0F, kBadNumber = 0x24;
/// Formulas that wait for the results of others at one time; a longer chain is left to the spreadsheet program.
constexpr size_t kDeepestChain = 200;

// Both marks sit in the column word of a reference, the one for the row too; the low byte of that
// word is the column itself.
constexpr int kRowIsRelative = 0x8000, kColumnIsRelative = 0x4000;
// Bits of the byte that follows an attribute token.
constexpr int kSumOfOneArgument = 0x10, kChoice = 0x04;
// Where the tokens begin in the record of a shared formula; the two bytes before them hold their
// length.
constexpr int kSharedFormulaTokens = 10;
/// Marks the codes of operands and calls apart from those of operators, which share their low bits; the references
/// of a formula filled over a range have this bit as well.
constexpr int kOperand = 0x100, kInSharedFormula = 0x08;

/// Thrown where the formula uses what is not calculated here.
struct NotCalculated {};
/// Thrown where an operand is an error, which the operation then gives.
struct Propagated {
    CellError error;
};

// Unwinds to resultOf, which then gives nothing for the formula. As it does not return, callers
// may use what they have just checked without an else.
[[noreturn]] void notCalculated()
{
    throw NotCalculated{};
}

using Value = FormulaResult;

// A reference whose cells are not read yet. The operation that takes it decides whether it wants
// one cell, each value in turn, or the reference itself. First and last are both part of the
// range.
struct Area {
    int sheet;
    CellRange range;
    bool isCell() const { return range.firstRow == range.lastRow && range.firstColumn == range.lastColumn; }
};
using Operand = std::variant<Value, Area>;

// True for an empty cell or a missing argument. A text without characters is a value of its own
// and not empty in this sense.
bool isEmpty(const Value& value)
{
    return std::holds_alternative<std::monostate>(value);
}

// Called before a value is converted or compared, so that an error becomes the result of the
// operation instead of counting as a number or text.
void propagateError(const Value& value)
{
    if (const auto* error = std::get_if<CellError>(&value))
        throw Propagated{*error};
}

// Reads by the C locale, so that the same workbook gives the same results whatever the system's
// language. Spaces around the number are allowed: " 1.5 " gives 1.5; a text without characters
// gives nothing.
std::optional<double> numberInText(const QString& text)
{
    bool valid = false;
    const double number = QLocale::c().toDouble(text.trimmed(), &valid);
    return valid ? std::optional(number) : std::nullopt;
}

double toNumber(const Value& value)
{
    propagateError(value);
    if (const auto* number = std::get_if<double>(&value))
        return *number;
    if (const auto* truth = std::get_if<bool>(&value))
        return *truth ? 1 : 0;
    if (const auto* text = std::get_if<QString>(&value)) {
        if (const auto number = numberInText(*text))
            return *number;
        throw Propagated{CellError(kWrongValue)};
    }
    // What is left is an empty value, which counts as 0.
    return 0;
}

QString toText(const Value& value)
{
    propagateError(value);
    // Fifteen significant digits hide the binary remainder of a sum: 0.1 + 0.2 becomes 0.3, not
    // 0.30000000000000004. Large numbers get a capital exponent, as in 1E+20.
    if (const auto* number = std::get_if<double>(&value))
        return QString::number(*number, 'g', 15).replace("e+", "E+").replace("e-", "E-");
    if (const auto* truth = std::get_if<bool>(&value))
        return *truth ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    return {};
}

bool toTruth(const Value& value)
{
    propagateError(value);
    // Refused before toNumber sees it, which would take a text such as "1" as a number.
    if (std::holds_alternative<QString>(value))
        throw Propagated{CellError(kWrongValue)};
    return toNumber(value) != 0;
}

// Results that leave the range of a double, such as 1E300 * 1E300, become an error value instead
// of an infinity.
Value checkedNumber(double number)
{
    return std::isfinite(number) ? Value(number) : Value(CellError(kBadNumber));
}

/// Below zero, zero or above, as spreadsheets order values: numbers before texts before truth values; an empty cell
/// is the nothing of the other side's kind.
int compare(Value left, Value right)
{
    // The left side goes first, so of two errors the left one is the result.
    propagateError(left);
    propagateError(right);
    const auto nothingLike = [](const Value& other) -> Value {
        if (std::holds_alternative<QString>(other))
            return QString();
        if (std::holds_alternative<bool>(other))
            return false;
        return 0.0;
    };
    // An empty cell thus equals 0, a text without characters and FALSE alike. If both sides are
    // empty, the left becomes 0 here and the right then follows it, so they are equal.
    if (isEmpty(left))
        left = nothingLike(right);
    if (isEmpty(right))
        right = nothingLike(left);
    // Values of different kinds are not converted: the number 99 has rank 0 and the text "10" rank
    // 1, which gives -1, so the number is the lesser.
    if (left.index() != right.index()) {
        const auto rank = [](const Value& value) {
            return std::holds_alternative<double>(value) ? 0 : std::holds_alternative<QString>(value) ? 1 : 2;
        };
        return rank(left) - rank(right);
    }
    if (const auto* text = std::get_if<QString>(&left))
        return text->compare(std::get<QString>(right), Qt::CaseInsensitive);
    // Both sides are numbers or both truth values here, and toNumber makes 0 and 1 of the latter.
    const double a = toNumber(left), b = toNumber(right);
    return a < b ? -1 : a > b ? 1 : 0;
}

Value arithmetic(int code, double a, double b)
{
    switch (code) {
    case token::add: return checkedNumber(a + b);
    case token::subtract: return checkedNumber(a - b);
    case token::multiply: return checkedNumber(a * b);
    case token::divide: return b == 0 ? Value(CellError(kDivisionByZero)) : checkedNumber(a / b);
    // Power is what remains, since operate() handles concatenation and comparisons before it comes
    // here; the function POWER passes its code directly.
    default:
        // 0 to a negative power is a division by zero. 0 to the power 0, and a negative base with
        // a fractional exponent, give the error for bad numbers.
        if ((a == 0 && b <= 0) || (a < 0 && b != std::floor(b)))
            return CellError(a == 0 && b < 0 ? kDivisionByZero : kBadNumber);
        return checkedNumber(std::pow(a, b));
    }
}

// Turns the sign of what compare() gives into the answer for one operator; notEqual is the
// default.
bool comparison(int code, int order)
{
    switch (code) {
    case token::less: return order < 0;
    case token::lessOrEqual: return order <= 0;
    case token::equal: return order == 0;
    case token::greaterOrEqual: return order >= 0;
    case token::greater: return order > 0;
    default: return order != 0;
    }
}

// Moves the last digit to keep in front of the decimal point, rounds to a whole number and moves
// it back. Negative digits round before the point: 1234 with -2 becomes 12.34, then 12, then 1200.
double rounded(double number, double digits, int code)
{
    const double scale = std::pow(10.0, std::trunc(digits));
    const double scaled = number * scale;
    constexpr int kRoundUp = 212, kRoundDown = 213;
    // Up means away from zero and down towards it: -2.1 without digits gives -3 or -2. Plain
    // rounding takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    const double whole = code == kRoundUp     ? (scaled < 0 ? std::floor(scaled) : std::ceil(scaled))
                         : code == kRoundDown ? std::trunc(scaled)
                                              : std::round(scaled);
    return whole / scale;
}

// Holds the workbook by reference and remembers results by position, so the workbook must outlive
// it and its cells must not change while it is in use.
class Calculator {
public:
    explicit Calculator(const BookStream& book) : m_book(book) {}

    /// Nothing where the formula is not calculated here.
    std::optional<Value> resultOf(int sheet, int row, int column)
    {
        const Key key{sheet, row, column};
        // A remembered nothing counts as known as well, so a formula that was given up is not
        // tried again.
        if (const auto known = m_results.find(key); known != m_results.end())
            return known->second;
        // A formula that is met while it still waits is part of a circle: with A1 as =B1 and B1 as
        // =A1, the second request for A1 gives nothing, and so both give nothing. The limit bounds
        // the depth of the recursion. The refused request itself is not remembered, as this
        // formula may be under way or may be reached later by a shorter chain.
        if (m_waiting.contains(key) || m_waiting.size() >= kDeepestChain)
            return std::nullopt;
        m_waiting.insert(key);
        std::optional<Value> result;
        try {
            result = calculate(sheet, row, column);
        } catch (const NotCalculated&) {
        } catch (const Failure&) {
            // Tokens that end too early, as in a damaged template.
        }
        // The set holds the formulas on the current path; finished ones left in it would count
        // towards the limit.
        m_waiting.erase(key);
        m_results[key] = result;
        return result;
    }

private:
    using Key = std::tuple<int, int, int>;

    // Each access to cells goes through here, so a sheet number outside the workbook, or one of a
    // sheet that is not a worksheet, gives up the formula instead of reading past the list.
    const CellTable& cellsOf(int sheet) const
    {
        if (sheet < 0 || sheet >= std::ssize(m_book.sheets) || !m_book.sheets[size_t(sheet)].isWorksheet())
            notCalculated();
        return m_book.sheets[size_t(sheet)].cells;
    }

    // The records of a cell that holds a formula; the formula's own record is the first of them.
    // Used for the cell itself and for the first cell of a filled range.
    const Records& formulaAt(int sheet, int row, int column) const
    {
        const auto* content = cellsOf(sheet).contentAt(row, column);
        const auto* records = content ? std::get_if<Records>(content) : nullptr;
        if (!records || records->front().id != Id::formula)
            notCalculated();
        return *records;
    }

    Value calculate(int sheet, int row, int column)
    {
        const Records& formula = formulaAt(sheet, row, column);
        if (std::ranges::any_of(formula, [](const Record& record) { return record.id == Id::arrayFormula; }))
            notCalculated();
        QByteArrayView tokens = CellTable::formulaTokens(formula);
        // A part of a formula filled over a range points to the first cell, which holds the formula of them all.
        if (!tokens.isEmpty() && tokens.front() == token::partOfShared) {
            // The code byte is skipped; the row and column of the first cell follow it.
            Reader pointer(tokens, 1);
            const int firstRow = pointer.u16(), firstColumn = pointer.u16();
            const Record* shared = CellTable::sharedFormula(formulaAt(sheet, firstRow, firstColumn));
            if (!shared)
                notCalculated();
            Reader head(shared->data);
            // Braces evaluate their parts from left to right, so the four reads follow the order
            // of the bytes: first and last row, then first and last column.
            const CellRange range{head.u16(), head.u16(), head.u8(), head.u8()};
            if (!range.contains(row, column))
                notCalculated();
            // The length word lies at offset 8, right before the tokens at 10. Below, it is cut to
            // what the record really holds.
            const qsizetype length = Reader(shared->data, kSharedFormulaTokens - 2).u16();
            tokens = QByteArrayView(shared->data).sliced(kSharedFormulaTokens);
            tokens = tokens.first(std::min(length, tokens.size()));
        }
        // A shared formula runs with the row and column of this cell, not those of the first one,
        // so its relative references move along with the cell.
        Value result = valueOf(run(tokens, sheet, row, column));
        // A formula that names an empty cell shows 0.
        return isEmpty(result) ? Value(0.0) : result;
    }

    // A cell without content is an empty value, not an error; what it counts as is left to the
    // operation that reads it.
    Value cellValue(int sheet, int row, int column)
    {
        const auto* content = cellsOf(sheet).contentAt(row, column);
        return content ? contentValue(sheet, row, column, content) : Value();
    }

    // Takes the content from the caller, so that a walk over an area need not look up each cell
    // again.
    Value contentValue(int sheet, int row, int column, const CellContent* content)
    {
        if (const auto* number = std::get_if<double>(content))
            return *number;
        if (const auto* index = std::get_if<StringIndex>(content)) {
            if (quint32(*index) >= quint32(m_book.strings.size()))
                notCalculated();
            return m_book.strings.textAt(quint32(*index));
        }
        const auto& record = std::get<Records>(*content).front();
        switch (record.id) {
        case Id::blank: return {};
        case Id::boolean: {
            // The byte at offset 6 is a truth value or an error code, and the next one tells
            // which: 1 and 0 give TRUE, 7 and 1 the division error.
            Reader reader(record.data, 6);
            const int value = reader.u8();
            return reader.u8() ? Value(CellError(value)) : Value(value != 0);
        }
        case Id::formula: {
            // This is where one formula waits for another. A formula that reads the value of one
            // that was given up is given up too.
            const auto result = resultOf(sheet, row, column);
            if (!result)
                notCalculated();
            return *result;
        }
        default: notCalculated();
        }
    }

    /// The value of an operand: an area gives that of its one cell.
    Value valueOf(const Operand& operand)
    {
        if (const auto* value = std::get_if<Value>(&operand))
            return *value;
        const auto& area = std::get<Area>(operand);
        // Several cells have no single value, so a formula such as =A1:A3+1 is given up here.
        if (!area.isCell())
            notCalculated();
        return cellValue(area.sheet, area.range.firstRow, area.range.firstColumn);
    }

    /// Each value that the operand holds: those of an area's cells, or the operand's own.
    template <class Each>
    void forEachValue(const Operand& operand, Each each)
    {
        // The second argument tells `each` whether the value comes from a reference, since
        // functions treat cell contents and values written into the formula differently. A
        // reference to one cell counts as an area too.
        if (const auto* value = std::get_if<Value>(&operand)) {
            each(*value, false);
            return;
        }
        const auto& area = std::get<Area>(operand);
        cellsOf(area.sheet).forEachCellIn(area.range, [&](int row, int column, const CellContent& content) {
            each(contentValue(area.sheet, row, column, &content), true);
        });
    }

    /// The numbers of the operands, as SUM and its kin take them: in areas only the numbers count.
    std::vector<double> numbersOf(const std::vector<Operand>& operands)
    {
        std::vector<double> numbers;
        for (const auto& operand : operands)
            forEachValue(operand, [&](const Value& value, bool inArea) {
                // Checked in areas as well, so that an error among the cells becomes the result
                // although texts there are passed over.
                propagateError(value);
                // SUM("3", TRUE) gives 4, while a text "3" and a TRUE in cells of an area add
                // nothing.
                if (!inArea)
                    numbers.push_back(toNumber(value));
                else if (const auto* number = std::get_if<double>(&value))
                    numbers.push_back(*number);
            });
        return numbers;
    }

    // Operands are pushed; an operator or call takes its operands off the stack and pushes its
    // result. For 1+2*3 the tokens are 1 2 3 * +, and the stack goes from 1 2 3 to 1 6 to 7. Row
    // and column are those of the formula's cell, from which relative references are counted.
    Operand run(QByteArrayView tokens, int sheet, int row, int column)
    {
        std::vector<Operand> stack;
        // Takes the topmost operands but keeps the order in which they were pushed, so the first
        // one is the left side or the first argument.
        const auto pop = [&](size_t count) {
            if (stack.size() < count)
                notCalculated();
            std::vector<Operand> taken(std::make_move_iterator(stack.end() - qsizetype(count)),
                                       std::make_move_iterator(stack.end()));
            stack.resize(stack.size() - count);
            return taken;
        };
        Reader reader(tokens);
        while (reader.remaining() > 0) {
            // Below 0x20 the codes are operators and constants; above, operands and calls, with their class.
            const int code = reader.u8();
            // Drops the class, so that the codes 0x24, 0x44 and 0x64 of a cell reference all
            // become 0x104. Without the added bit they would be 0x04, which is subtraction.
            const int kind = code >= 0x20 ? kOperand | (code & ~token::classMask) : code;
            std::optional<Operand> pushed;
            std::vector<Operand> operands;
            switch (kind) {
            // The order of the tokens already holds what parentheses say.
            case token::parentheses: continue;
            // Takes its place on the stack, since the argument count of the call includes it.
            case token::missingArgument: pushed = Value(); break;
            case token::text: {
                const int length = reader.u8();
                pushed = Value(reader.text(length));
                break;
            }
            case token::boolean: pushed = Value(reader.u8() != 0); break;
            case token::integer: pushed = Value(double(reader.u16())); break;
            case token::number: pushed = Value(reader.f64()); break;
            case token::error: pushed = Value(CellError(reader.u8())); break;
            case token::attribute: {
                const int attribute = reader.u8();
                // Read whatever the attribute is, to reach the next token. An attribute with
                // neither of the two bits leaves the stack as it is.
                reader.u16();
                if (attribute & kChoice)
                    notCalculated();
                if (!(attribute & kSumOfOneArgument))
                    continue;
                operands = pop(1);
                break;
            }
            case kOperand | token::cell:
            case kOperand | kInSharedFormula | token::cell:
                // The bit for shared formulas, still in the kind, decides whether the relative
                // marks are heeded.
                pushed = cellArea(reader, sheet, kind & kInSharedFormula, row, column);
                break;
            case kOperand | token::area:
            case kOperand | kInSharedFormula | token::area:
                pushed = area(reader, sheet, kind & kInSharedFormula, row, column);
                break;
            case kOperand | token::cell3d: {
                // The number of the sheet reference precedes row and column. Relative marks are
                // not heeded in these references.
                const int named = sheetNamed(reader.u16());
                pushed = cellArea(reader, named, false, row, column);
                break;
            }
            case kOperand | token::area3d: {
                const int named = sheetNamed(reader.u16());
                pushed = area(reader, named, false, row, column);
                break;
            }
            case token::range: {
                operands = pop(2);
                const auto* first = std::get_if<Area>(&operands[0]);
                const auto* second = std::get_if<Area>(&operands[1]);
                if (!first || !second || first->sheet != second->sheet)
                    notCalculated();
                // The smallest rectangle that holds both sides: A1:B2 joined with C3 gives A1:C3.
                pushed = Area{first->sheet,
                              {std::min(first->range.firstRow, second->range.firstRow),
                               std::max(first->range.lastRow, second->range.lastRow),
                               std::min(first->range.firstColumn, second->range.firstColumn),
                               std::max(first->range.lastColumn, second->range.lastColumn)}};
                break;
            }
            default: break;
            }
            // Constants and references end here; what goes on has operands to work on.
            if (pushed) {
                stack.push_back(std::move(*pushed));
                continue;
            }
            // Stays below zero for operators, which is how the call below tells them from
            // functions.
            int function = -1;
            if (kind == token::attribute) {
                function = 4; // SUM
            } else if (kind == (kOperand | token::function) || kind == (kOperand | token::variadicFunction)) {
                // A variadic call stores its argument count before the function code. Other calls
                // store none, so the count comes from the table's minimum.
                const int count = kind == (kOperand | token::variadicFunction) ? reader.u8() & 0x7F : -1;
                function = reader.u16() & 0x7FFF;
                const auto* known = findSheetFunction(function);
                if (!known)
                    notCalculated();
                operands = pop(size_t(count < 0 ? known->minArguments : count));
            } else if (kind >= token::add && kind <= token::notEqual) {
                // The operators with two sides have codes without a gap from add to notEqual, so a
                // new code between them would be taken for one.
                operands = pop(2);
            } else if (kind == token::plus || kind == token::minus || kind == token::percent) {
                operands = pop(1);
            } else {
                notCalculated();
            }
            // An error ends this operation but not the formula, which goes on with the error as a
            // value: COUNT(1/0, 2) still gives 1.
            try {
                stack.push_back(function >= 0 ? rememberedCall(function, operands) : Operand(operate(kind, operands)));
            } catch (const Propagated& propagated) {
                stack.push_back(Value(propagated.error));
            }
        }
        // Anything but one operand left over means that the tokens do not form a complete formula.
        if (stack.size() != 1)
            notCalculated();
        return stack.front();
    }

    int sheetNamed(int reference) const
    {
        const auto sheet = m_book.names.sheetOf(reference);
        if (!sheet)
            notCalculated();
        return *sheet;
    }

    /// A cell of a reference; in the formula of a range, a row or column marked relative is counted from the cell.
    static std::pair<int, int> place(int storedRow, int storedColumn, bool relative, int row, int column)
    {
        // A relative part is a signed distance that wraps around at the edge of the sheet: the
        // stored row 0xFFFF means -1, which gives row 4 from row 5 and row 65535 from row 0.
        // Columns wrap in the same way within 256.
        const int resultRow =
            relative && (storedColumn & kRowIsRelative) ? (row + qint16(storedRow)) & 0xFFFF : storedRow;
        const int resultColumn = relative && (storedColumn & kColumnIsRelative)
                                     ? (column + qint8(storedColumn & 0xFF)) & 0xFF
                                     : storedColumn & 0xFF;
        return {resultRow, resultColumn};
    }

    static Area cellArea(Reader& reader, int sheet, bool relative, int row, int column)
    {
        const int storedRow = reader.u16(), storedColumn = reader.u16();
        const auto [r, c] = place(storedRow, storedColumn, relative, row, column);
        return {sheet, {r, r, c, c}};
    }

    static Area area(Reader& reader, int sheet, bool relative, int row, int column)
    {
        // Both rows come before both columns in the tokens.
        const int firstRow = reader.u16(), lastRow = reader.u16(), firstColumn = reader.u16(),
                  lastColumn = reader.u16();
        const auto [top, left] = place(firstRow, firstColumn, relative, row, column);
        const auto [bottom, right] = place(lastRow, lastColumn, relative, row, column);
        // In a filled formula the corners can change sides: from a fixed row 4 to the cell's own
        // row, the cell in row 2 gets 4 and 2, which must become 2 to 4.
        return {sheet, {std::min(top, bottom), std::max(top, bottom), std::min(left, right), std::max(left, right)}};
    }

    Value operate(int kind, const std::vector<Operand>& operands)
    {
        // One operand means a sign or percent. Plus is not skipped, as it too makes a number of a
        // text.
        if (operands.size() == 1) {
            const double number = toNumber(valueOf(operands[0]));
            return kind == token::minus ? Value(-number) : kind == token::percent ? Value(number / 100) : number;
        }
        const Value left = valueOf(operands[0]), right = valueOf(operands[1]);
        // Concatenation is tested first, then the comparisons, whose codes lie above the rest;
        // what remains is arithmetic.
        if (kind == token::concatenate)
            return toText(left) + toText(right);
        if (kind >= token::less)
            return comparison(kind, compare(left, right));
        return arithmetic(kind, toNumber(left), toNumber(right));
    }

    /// A function of areas alone, as SUM(A:A) in every row of a list, is called once for them all.
    Operand rememberedCall(int function, const std::vector<Operand>& operands)
    {
        std::vector<std::array<int, 5>> areas;
        for (const auto& operand : operands) {
            const auto* area = std::get_if<Area>(&operand);
            // A value among the operands usually differs from formula to formula, so such calls
            // are not remembered.
            if (!area)
                return call(function, operands);
            const auto& [firstRow, lastRow, firstColumn, lastColumn] = area->range;
            areas.push_back({area->sheet, firstRow, lastRow, firstColumn, lastColumn});
        }
        // The key holds the areas in the order of the arguments. It has no place for the cell of
        // the formula, which is right as long as no function in call() depends on where it stands.
        const CallKey key{function, std::move(areas)};
        if (const auto known = m_calls.find(key); known != m_calls.end())
            return known->second;
        // If this throws, nothing is remembered, and the next formula with the same call tries
        // again.
        Operand result = call(function, operands);
        m_calls.emplace(key, result);
        return result;
    }

    // A function that the table knows but that has no case here gives up the formula. Operands are
    // still references at this point, so each case reads just what it needs.
    Operand call(int function, const std::vector<Operand>& operands)
    {
        const auto number = [&](size_t i) { return toNumber(valueOf(operands.at(i))); };
        const auto text = [&](size_t i) { return toText(valueOf(operands.at(i))); };
        switch (function) {
        case 0: { // COUNT
            double count = 0;
            for (const auto& operand : operands)
                forEachValue(operand, [&](const Value& value, bool inArea) {
                    // In areas numbers alone count, but COUNT(1, TRUE, "2", "x") gives 3. The
                    // number in a text is tested for being there, not for its value, so "0" counts
                    // too. Errors are passed over.
                    count +=
                        std::holds_alternative<double>(value) ||
                        (!inArea && (std::holds_alternative<bool>(value) || (std::holds_alternative<QString>(value) &&
                                                                             numberInText(std::get<QString>(value)))));
                });
            return Value(count);
        }
        case 169: { // COUNTA
            double count = 0;
            // Errors count here, and so do texts without characters.
            for (const auto& operand : operands)
                forEachValue(operand, [&](const Value& value, bool) { count += !isEmpty(value); });
            return Value(count);
        }
        case 4:     // SUM
        case 5:     // AVERAGE
        case 6:     // MIN
        case 7:     // MAX
        case 183: { // PRODUCT
            const auto numbers = numbersOf(operands);
            // An average without numbers would divide by zero; the others give 0, PRODUCT too,
            // although its running value starts at 1.
            if (numbers.empty())
                return function == 5 ? Value(CellError(kDivisionByZero)) : Value(0.0);
            // MIN and MAX start from the first number, as a start at 0 would make MIN(3, 5) give
            // 0.
            double result = function == 183 ? 1 : function == 6 || function == 7 ? numbers.front() : 0;
            for (const double each : numbers)
                result = function == 183 ? result * each
                         : function == 6 ? std::min(result, each)
                         : function == 7 ? std::max(result, each)
                                         : result + each;
            return checkedNumber(function == 5 ? result / double(numbers.size()) : result);
        }
        case 1: { // IF
            // Both branches have already been run. An error in the branch not chosen is dropped
            // with it, but one that is not calculated here has already given up the formula. The
            // chosen branch is handed on unread, so a reference remains a reference.
            if (toTruth(valueOf(operands.at(0))))
                return operands.at(1);
            return operands.size() > 2 ? operands[2] : Operand(Value(false));
        }
        case 36:   // AND
        case 37: { // OR
            // Stays without a value until something counts, so that an area of texts alone gives
            // an error instead of TRUE or FALSE.
            std::optional<bool> result;
            for (const auto& operand : operands)
                forEachValue(operand, [&](const Value& value, bool inArea) {
                    if (inArea && (isEmpty(value) || std::holds_alternative<QString>(value)))
                        return;
                    const bool truth = toTruth(value);
                    // The first value joins TRUE for AND and FALSE for OR, which do not change it.
                    // The walk does not stop early, so AND(FALSE, 1/0) is still an error.
                    result = function == 36 ? result.value_or(true) && truth : result.value_or(false) || truth;
                });
            return result ? Value(*result) : Value(CellError(kWrongValue));
        }
        case 38: return Value(!toTruth(valueOf(operands.at(0)))); // NOT
        case 34: return Value(true);
        case 35: return Value(false);
        case 19: return Value(std::numbers::pi);
        case 24: return Value(std::abs(number(0)));   // ABS
        // Rounds downwards, not towards zero: -2.5 gives -3.
        case 25: return Value(std::floor(number(0))); // INT
        case 20: {                                    // SQRT
            const double value = number(0);
            return value < 0 ? Value(CellError(kBadNumber)) : Value(std::sqrt(value));
        }
        case 27:
        case 212:
        case 213: return checkedNumber(rounded(number(0), number(1), function)); // ROUND, ROUNDUP, ROUNDDOWN
        case 39: {                                                               // MOD
            const double dividend = number(0), divisor = number(1);
            if (divisor == 0)
                return Value(CellError(kDivisionByZero));
            // The result takes the sign of the divisor, unlike std::fmod: for -7 and 3 the
            // quotient is rounded down to -3, and -7 + 9 gives 2.
            return checkedNumber(dividend - divisor * std::floor(dividend / divisor));
        }
        case 337: return arithmetic(token::power, number(0), number(1)); // POWER
        case 336: {                                                      // CONCATENATE
            QString joined;
            for (size_t i = 0; i < operands.size(); ++i)
                joined += text(i);
            return Value(joined);
        }
        // Counts UTF-16 units, so a character stored as a surrogate pair counts as two.
        case 32: return Value(double(text(0).size())); // LEN
        case 113: return Value(text(0).toUpper());     // UPPER
        case 112: return Value(text(0).toLower());     // LOWER
        default: notCalculated();
        }
    }

    using CallKey = std::pair<int, std::vector<std::array<int, 5>>>;

    const BookStream& m_book;
    std::map<Key, std::optional<Value>> m_results;
    std::map<CallKey, Operand> m_calls;
    std::set<Key> m_waiting;
};

} // namespace

void storeFormulaResults(BookStream& book)
{
    // One calculator serves all sheets, so a formula that several others use is calculated once.
    Calculator calculator(book);
    std::vector<std::tuple<int, int, int, Value>> results;
    for (int sheet = 0; sheet < std::ssize(book.sheets); ++sheet) {
        if (!book.sheets[size_t(sheet)].isWorksheet())
            continue;
        // An empty value here means that the formula was given up, as calculate() turns an empty
        // result into 0.
        for (const auto& [row, column] : book.sheets[size_t(sheet)].cells.formulaCells())
            results.emplace_back(sheet, row, column, calculator.resultOf(sheet, row, column).value_or(Value()));
    }
    // Stored once all are calculated: the calculation reads the cells as they are.
    for (const auto& [sheet, row, column, result] : results)
        book.sheets[size_t(sheet)].cells.storeResult(row, column, result);
}

} // namespace xls
