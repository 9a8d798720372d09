// The operations on unboxed values, written once for the machine and for the folding of constants. Integers wrap.
#pragma once

#include "platform/basic/runtime/heap.h"

#include <cmath>

namespace basic {

// Never returns, so divisor can hand back its value after the test without another branch. The
// exception leaves the operation before any result exists.
[[noreturn]] void throwDivisionByZero();
// Both amounts and the result are integers that count units of 1 / kCurrencyScale. The result is
// rounded to the nearest unit, halves away from zero, and one too large for 64 bits wraps. With a
// scale of 10000, 5 times 1000 is 5000, half a unit, and gives 1; -5 times 1000 gives -1.
qint64 multiplyCurrency(qint64 a, qint64 b);

// Passes the value through if it is not zero, so that it can stand inside the expression that
// divides. The integer rows for division and remainder use it, signed and unsigned alike, as zero
// has the same bits in both. DivideReal does without it: a real divided by zero follows
// floating-point rules and throws nothing.
inline Word divisor(Word value)
{
    if (value.integer == 0) [[unlikely]]
        throwDivisionByZero();
    return value;
}

// X(name, result from the Words `x` and `y`). Dividing the smallest integer by -1 would trap, so -1 is set apart.
#define BASIC_ARITHMETIC(X)                                                                                            \
    X(AddInteger, x.natural() + y.natural())                                                                           \
    X(SubtractInteger, x.natural() - y.natural())                                                                      \
    X(MultiplyInteger, x.natural() * y.natural())                                                                      \
    X(DivideInteger, y.integer == -1 ? qint64(0 - x.natural()) : x.integer / divisor(y).integer)                       \
    X(ModuloInteger, y.integer == -1 ? 0 : x.integer % divisor(y).integer)                                             \
    X(DivideUnsigned, x.natural() / divisor(y).natural())                                                              \
    X(ModuloUnsigned, x.natural() % divisor(y).natural())                                                              \
    X(MultiplyCurrency, multiplyCurrency(x.integer, y.integer))                                                        \
    X(AddReal, x.real() + y.real())                                                                                    \
    X(SubtractReal, x.real() - y.real())                                                                               \
    X(MultiplyReal, x.real() * y.real())                                                                               \
    X(DivideReal, x.real() / y.real())                                                                                 \
    X(Power, std::pow(x.real(), y.real()))                                                                             \
    X(BitAnd, x.integer& y.integer)                                                                                    \
    X(BitOr, x.integer | y.integer)                                                                                    \
    X(BitXor, x.integer ^ y.integer)                                                                                   \
    X(EqualInteger, x.integer == y.integer)                                                                            \
    X(LessInteger, x.integer < y.integer)                                                                              \
    X(GreaterInteger, x.integer > y.integer)                                                                           \
    X(LessUnsigned, x.natural() < y.natural())                                                                         \
    X(GreaterUnsigned, x.natural() > y.natural())                                                                      \
    X(EqualReal, x.real() == y.real())                                                                                 \
    X(LessReal, x.real() < y.real())                                                                                   \
    X(LessOrEqualReal, x.real() <= y.real())                                                                           \
    X(GreaterReal, x.real() > y.real())                                                                                \
    X(GreaterOrEqualReal, x.real() >= y.real())                                                                        \
    X(Not, x.integer == 0)                                                                                             \
    X(IntegerToReal, double(x.integer))

/// Between any two types whose values are unboxed. Integers are cut to their width, fractions toward zero.
Word convertWord(Word value, const Type& from, const Type& to);
// The type decides how the bits are read: a Word with all bits set is -1 as an Int64 and
// 18446744073709551615 as a UInt64. The text of a real is rounded for reading, so different values
// may share one, and it need not convert back to the same value.
QString wordToText(Word value, const Type& type);
// Numbers pass through convertWord after parsing, so its rules hold here too: a Currency is
// rounded to its smallest unit, and an integer too wide for the type loses its upper bits.
Word textToWord(const QString& text, const Type& type);

} // namespace basic
