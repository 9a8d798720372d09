/*
 * Compiles a formula in one pass, without building a tree: the parsing methods move m_position
 * past what they have read and append tokens to m_out. Control descends from expression() through
 * signs and ranges to a single operand, and comes back to expression() for function arguments and
 * parentheses. An operator or function is written after its operands, which gives the postfix
 * order of the file. The wanted operand class is handed down in m_operandClass, while
 * m_lastReference tells callers which token they may still turn into a reference. Errors leave by
 * throwing Failure, so a Compiler serves for one formula.
 */
#include "platform/workbook/xls/formula_compiler.h"

#include "platform/workbook/name_table.h"
#include "platform/workbook/xls/formula_functions.h"
#include "platform/workbook/xls/formula_tokens.h"

#include <QRegularExpression>

#include <cmath>

namespace xls {

namespace {

constexpr int kMaxTokenBytes = 1800, kMaxNesting = 64, kMaxLiteralLength = 255;
// These marks share a 16-bit field with the column index, which stays far below them.
constexpr int kRelativeColumn = 0x4000, kRelativeRow = 0x8000;

struct Operator {
    QStringView symbol;
    int token;
    int precedence;
};
// The first symbol that fits is taken, so "<=" and "<>" must stand before "<", and ">=" before
// ">". A higher precedence binds tighter.
constexpr Operator kOperators[] = {
    {u"<=", token::lessOrEqual, 0}, {u">=", token::greaterOrEqual, 0},
    {u"<>", token::notEqual, 0},    {u"<", token::less, 0},
    {u">", token::greater, 0},      {u"=", token::equal, 0},
    {u"&", token::concatenate, 1},  {u"+", token::add, 2},
    {u"-", token::subtract, 2},     {u"*", token::multiply, 3},
    {u"/", token::divide, 3},       {u"^", token::power, 4},
};

constexpr std::pair<QStringView, int> kErrorValues[] = {{u"#NULL!", 0x00}, {u"#DIV/0!", 0x07}, {u"#VALUE!", 0x0F},
                                                        {u"#REF!", 0x17},  {u"#NAME?", 0x1D},  {u"#NUM!", 0x24},
                                                        {u"#N/A", 0x2A}};

/// A corner of a reference as it is stored: the column carries the two "relative" marks.
struct Corner {
    int row, column;
};

/// A recursive descent parser that writes the tokens as it goes.
class Compiler {
public:
    Compiler(const QString& text, const FormulaScope& scope) : m_text(text), m_scope(scope) {}

    QByteArray compile()
    {
        accept(u"=");
        expression();
        if (!rest().isEmpty())
            failAtUnexpected();
        // Whether the formula is volatile is known only after parsing, so the mark is put in front
        // afterwards. Its four bytes count towards the limit: 1797 bytes of tokens become 1801 and
        // are refused.
        constexpr int kRecalculateAlways = 0x01;
        if (m_isVolatile)
            m_out.bytes.prepend(Writer().u8(token::attribute).u8(kRecalculateAlways).u16(0).bytes);
        if (m_out.bytes.size() > kMaxTokenBytes)
            fail("it is too long");
        return m_out.bytes;
    }

private:
    [[noreturn]] void fail(const QString& reason) const
    {
        throw Failure{QString("The formula %1 is not valid: %2.").arg(m_text, reason)};
    }

    [[noreturn]] void failAtUnexpected()
    {
        fail(rest().isEmpty() ? "it ends too early" : QString("\"%1\" is not expected").arg(rest()));
    }

    /// What is still to be read, without leading blanks.
    QStringView rest()
    {
        // Skipping blanks moves m_position for good, even if the caller then accepts nothing.
        while (m_position < m_text.size() && m_text[m_position].isSpace())
            ++m_position;
        return QStringView(m_text).sliced(m_position);
    }

    bool accept(QStringView symbol)
    {
        if (!rest().startsWith(symbol, Qt::CaseInsensitive))
            return false;
        m_position += symbol.size();
        return true;
    }

    bool accept(const QRegularExpression& pattern)
    {
        // Called only to skip blanks, since the pattern must match exactly at m_position.
        rest();
        // Each attempt replaces m_match, even one that fails, so captures must be read before
        // anything else is parsed.
        m_match = pattern.match(m_text, m_position, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchorAtOffsetMatchOption);
        if (m_match.hasMatch())
            m_position = m_match.capturedEnd();
        return m_match.hasMatch();
    }

    void expect(QStringView symbol)
    {
        if (!accept(symbol))
            failAtUnexpected();
    }

    Writer& put(int code)
    {
        // A token written this way ends the chance to pass the expression as a reference: in
        // SUM(A1+1) the addition clears the mark that A1 had set.
        m_lastReference.reset();
        return m_out.u8(code);
    }

    Writer& putReference(int code)
    {
        // An offset is kept instead of a pointer because the buffer may move as it grows.
        m_lastReference = m_out.bytes.size();
        return m_out.u8(code | m_operandClass);
    }

    /// If the expression just read is a plain reference, passes the reference itself instead of its value.
    void passAsReference()
    {
        if (m_lastReference) {
            char& code = m_out.bytes[*m_lastReference];
            // The old class bits are cleared first, since putReference has already set a class
            // there.
            code = char((code & ~token::classMask) | token::asReference);
        }
    }

    const Operator* acceptOperator(int lowestPrecedence)
    {
        // Operators that bind more loosely than asked stay in the text for an outer call of
        // expression().
        for (const auto& candidate : kOperators) {
            if (candidate.precedence >= lowestPrecedence && accept(candidate.symbol))
                return &candidate;
        }
        return nullptr;
    }

    void expression(int lowestPrecedence = 0)
    {
        signedOperand();
        while (accept(u"%"))
            put(token::percent);
        while (const auto* found = acceptOperator(lowestPrecedence)) {
            // Asking for one level more groups equal operators from the left. In 8-3-2 the inner
            // call reads only 3, so the result is (8-3)-2 = 3; in 2+3*4 it reads 3*4, and the
            // tokens become 2 3 4 * +.
            expression(found->precedence + 1);
            put(found->token);
        }
    }

    /// In spreadsheets a sign binds tighter than a power: -2^2 is 4.
    void signedOperand()
    {
        // Signs, parentheses and function arguments all come back through here, so this one
        // counter bounds the depth of the recursion.
        if (++m_nesting > kMaxNesting)
            fail("it is nested too deeply");
        if (const bool negative = accept(u"-"); negative || accept(u"+")) {
            signedOperand();
            put(negative ? token::minus : token::plus);
        } else {
            operandOrRange();
        }
        --m_nesting;
    }

    void operandOrRange()
    {
        operand();
        // Plain areas such as A1:B2 are read whole by reference(). This loop joins corners that
        // need computing, as in A1:INDEX(B1:B9,3), where both sides must be references and not
        // values.
        while (accept(u":")) {
            passAsReference();
            operand();
            passAsReference();
            put(token::range);
        }
    }

    void operand()
    {
        if (accept(u"(")) {
            expression();
            expect(u")");
            // Written past put() on purpose, so that m_lastReference survives and SUM((A1)) still
            // passes a reference.
            m_out.u8(token::parentheses);
        } else if (!(functionCall() || referenceToSheet() || reference({}) || literal() || definedName())) {
            failAtUnexpected();
        }
    }

    bool literal()
    {
        static const QRegularExpression number(R"((\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
        // The possessive quantifier keeps a doubled quote together, so an unclosed "a"" does not
        // match as the text a with a quote left over.
        static const QRegularExpression text(R"re("((?:[^"]|"")*+)")re");
        // The look-ahead leaves longer words such as TRUE_COST to definedName(). Only TRUE fills
        // the first group, whose length then gives the value.
        static const QRegularExpression boolean(R"((?i)(?:(TRUE)|FALSE)(?![\pL\d_.]))");
        if (accept(number)) {
            putNumber(m_match.captured());
        } else if (accept(text)) {
            const auto content = m_match.captured(1).replace("\"\"", "\"");
            // Measured after the doubled quotes are merged, so "a""b" counts as three characters.
            if (content.size() > kMaxLiteralLength)
                fail("a text in it is longer than 255 characters");
            put(token::text).u8(int(content.size())).text(content);
        } else if (accept(boolean)) {
            put(token::boolean).u8(m_match.capturedLength(1) > 0);
        } else {
            return errorValue();
        }
        return true;
    }

    void putNumber(const QString& digits)
    {
        bool valid = false;
        const double value = digits.toDouble(&valid);
        if (!valid)
            fail(digits + " is out of range");
        // The sign is a token of its own, so the value is not negative here. 65535 and 1e3 take
        // the short form; 65536 and 0.5 are stored as doubles.
        if (value <= 0xFFFF && value == std::floor(value))
            put(token::integer).u16(int(value));
        else
            put(token::number).f64(value);
    }

    bool errorValue()
    {
        for (const auto& [symbol, code] : kErrorValues) {
            if (accept(symbol)) {
                put(token::error).u8(code);
                return true;
            }
        }
        return false;
    }

    bool referenceToSheet()
    {
        static const QRegularExpression prefix(R"((?:'((?:[^']|'')++)'|([\pL\d_.]+))!)");
        if (!accept(prefix))
            return false;
        // Either the quoted or the plain group has matched, and the last captured index tells
        // which. 'It''s' becomes It's.
        const auto name = m_match.captured(m_match.lastCapturedIndex()).replace("''", "'");
        const auto& sheets = m_scope.sheetNames;
        const auto found = std::find_if(sheets.begin(), sheets.end(), [&](const QString& sheet) {
            return sheet.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found == sheets.end())
            fail("there is no sheet " + name);
        // The sheet prefix is already consumed, so no other kind of operand can be tried, and
        // anything but a reference is an error.
        if (!reference(m_scope.names.referenceTo(int(found - sheets.begin()))))
            failAtUnexpected();
        return true;
    }

    bool reference(std::optional<int> sheet)
    {
        static const auto pattern = [](QString body) {
            body.replace("COL", R"((\$?[A-Za-z]{1,2}))").replace("ROW", R"((\$?\d+))");
            // Without the look-ahead, A1 would be cut out of A1B. An opening bracket is refused
            // too, because it belongs to a function.
            return QRegularExpression(body + R"((?![\pL\d_.(]))");
        };
        static const auto area = pattern("COLROW:COLROW"), cell = pattern("COLROW");
        static const auto columns = pattern("COL:COL"), rows = pattern("ROW:ROW");
        const auto part = [this](int index) { return m_match.captured(index); };

        // The area comes before the cell, which would match its first half. Whole columns and rows
        // become areas with fixed outer ends: B:D covers the rows $1 to $65536.
        if (accept(area))
            putArea(sheet, corner(part(1), part(2)), corner(part(3), part(4)));
        else if (accept(columns))
            putArea(sheet, corner(part(1), "$1"), corner(part(2), "$65536"));
        else if (accept(rows))
            putArea(sheet, corner("$A", part(1)), corner("$IV", part(2)));
        else if (accept(cell))
            putCell(sheet, corner(part(1), part(2)));
        else
            return false;
        return true;
    }

    Corner corner(QString column, QString row) const
    {
        // The marks are taken before the dollar signs are removed. B$3 gives row 2 and column
        // 0x4001: index 1 with only the column relative.
        const int marks = (column.startsWith('$') ? 0 : kRelativeColumn) | (row.startsWith('$') ? 0 : kRelativeRow);
        int columnNumber = 0;
        for (const QChar letter : column.remove('$').toUpper())
            columnNumber = columnNumber * 26 + letter.unicode() - 'A' + 1;
        // A number too large for an int gives 0, which the check below refuses as well.
        const int rowNumber = row.remove('$').toInt();
        if (columnNumber > kColumnCount || rowNumber < 1 || rowNumber > kRowCount)
            fail(column + row + " lies outside the sheet");
        return {rowNumber - 1, (columnNumber - 1) | marks};
    }

    void putCell(std::optional<int> sheet, Corner cell)
    {
        auto& out = sheet ? putReference(token::cell3d).u16(*sheet) : putReference(token::cell);
        out.u16(cell.row).u16(cell.column);
    }

    void putArea(std::optional<int> sheet, Corner first, Corner last)
    {
        auto& out = sheet ? putReference(token::area3d).u16(*sheet) : putReference(token::area);
        // Both rows are stored before both columns: A1:B2 gives 0, 1, 0xC000, 0xC001.
        out.u16(first.row).u16(last.row).u16(first.column).u16(last.column);
    }

    bool definedName()
    {
        static const QRegularExpression word(R"([\pL_][\pL\d_.]*)");
        if (!accept(word))
            return false;
        const auto index = m_scope.names.findName(m_match.captured(), m_scope.sheet);
        if (!index)
            fail("the name " + m_match.captured() + " is unknown");
        putReference(token::name).u32(*index);
        return true;
    }

    bool functionCall()
    {
        static const QRegularExpression call(R"((\pL[\pL\d_.]*)\s*\()");
        if (!accept(call))
            return false;
        const auto* function = findSheetFunction(m_match.captured(1));
        if (!function)
            fail("the function " + m_match.captured(1) + " is unknown");
        const int count = arguments(*function);
        if (count < function->minArguments || count > function->maxArguments)
            fail(QString("%1 does not take %2 arguments").arg(function->name).arg(count));

        // Only functions with a variable number of arguments store the count, so the bounds in the
        // function table also decide the form of the token.
        const bool variadic = function->minArguments != function->maxArguments;
        const int code = variadic ? token::variadicFunction : token::function;
        auto& out =
            function->traits & SheetFunction::returnsReference ? putReference(code) : put(code | m_operandClass);
        if (variadic)
            out.u8(count);
        out.u16(function->code);
        m_isVolatile |= bool(function->traits & SheetFunction::isVolatile);
        return true;
    }

    int arguments(const SheetFunction& function)
    {
        if (accept(u")"))
            return 0;
        size_t count = 0;
        do {
            // The last letter serves for the remaining arguments: with "VR", the first is a value
            // and all later ones are references. The list must hold at least one letter.
            argument(function.parameters[std::min(count++, function.parameters.size() - 1)]);
        } while (accept(u",") || accept(u";"));
        expect(u")");
        return int(count);
    }

    void argument(char passing)
    {
        // An empty place still counts as an argument, so IF(A1,,2) has three.
        if (rest().startsWith(',') || rest().startsWith(';') || rest().startsWith(')')) {
            put(token::missingArgument);
            return;
        }
        // The array class holds for everything nested in this argument. Other letters keep the
        // outer class, so ABS inside SUMPRODUCT still works on arrays.
        const int outerClass = std::exchange(m_operandClass, passing == 'A' ? token::asArray : m_operandClass);
        expression();
        m_operandClass = outerClass;
        if (passing == 'R')
            passAsReference();
    }

    // Both are references, so the text and the scope must outlive the compiler.
    const QString& m_text;
    const FormulaScope& m_scope;
    qsizetype m_position = 0;
    QRegularExpressionMatch m_match;
    Writer m_out;
    std::optional<qsizetype> m_lastReference; ///< Where the last token starts, if it yields a reference.
    int m_operandClass = token::asValue;
    int m_nesting = 0;
    bool m_isVolatile = false;
};

} // namespace

QByteArray compileFormula(const QString& text, const FormulaScope& scope)
{
    return Compiler(text, scope).compile();
}

} // namespace xls
