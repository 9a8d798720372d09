// The codes of the postfix token form in which formulas are stored.
#pragma once

namespace xls::token {

constexpr int partOfShared = 0x01;
constexpr int add = 0x03, subtract = 0x04, multiply = 0x05, divide = 0x06, power = 0x07, concatenate = 0x08;
constexpr int less = 0x09, lessOrEqual = 0x0A, equal = 0x0B, greaterOrEqual = 0x0C, greater = 0x0D, notEqual = 0x0E;
constexpr int range = 0x11, plus = 0x12, minus = 0x13, percent = 0x14, parentheses = 0x15, missingArgument = 0x16;
constexpr int text = 0x17, attribute = 0x19, error = 0x1C, boolean = 0x1D, integer = 0x1E, number = 0x1F;

// These are combined with one of the classes below, which tells how the receiver wants the operand.
constexpr int function = 0x01, variadicFunction = 0x02, name = 0x03, cell = 0x04, area = 0x05;
constexpr int cell3d = 0x1A, area3d = 0x1B;
constexpr int asReference = 0x20, asValue = 0x40, asArray = 0x60, classMask = 0x60;

} // namespace xls::token
