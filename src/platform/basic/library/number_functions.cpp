/*
 * Binds the numeric part of the library to script names: mathematics, extremes, clock, bit
 * operations and colours. Many functions are bound under several names, and some names carry
 * overloads for integers and floating-point numbers. Inputs outside the range of an operation are
 * mostly clamped or mapped to zero instead of raising an error.
 */
#include "platform/base/formats/colors.h"
#include "platform/basic/library/library.h"

#include <QRandomGenerator>

#include <chrono>
#include <cmath>

namespace basic {
namespace {

constexpr int kTicksPerSecond = 60;

void bindMathematics(ScriptContext& library)
{
    // The declared pointer type selects the double overload of each standard function, which would
    // be ambiguous otherwise.
    const std::pair<const char*, double (*)(double)> functions[] = {
        {"Abs", std::fabs},  {"Sqrt", std::sqrt},    {"Exp", std::exp},     {"Log", std::log},    {"Sin", std::sin},
        {"Cos", std::cos},   {"Tan", std::tan},      {"ASin", std::asin},   {"ACos", std::acos},  {"ATan", std::atan},
        {"Ceil", std::ceil}, {"Ceiling", std::ceil}, {"Floor", std::floor}, {"Round", std::round}};
    for (const auto& [name, function] : functions)
        library.bind(name, function);
    // A separate integer overload avoids rounding large values through double. Negating as
    // unsigned keeps the lowest qint64 from overflowing; that one value comes back unchanged,
    // still negative.
    library.bind("Abs", [](qint64 x) { return x < 0 ? qint64(0 - quint64(x)) : x; });
    // For -2.5 this is 0 - 1 = -1. Zero and NaN fail both comparisons and give 0.
    library.bind("Sign", [](double x) { return int(x > 0) - int(x < 0); });
    library.bind("ATan2", [](double y, double x) { return std::atan2(y, x); });
    library.bind("Pow", [](double x, double y) { return std::pow(x, y); });
    // The result is at least 0 and less than 1.
    library.bind("Rnd", [] { return QRandomGenerator::global()->generateDouble(); });
}

// Instantiated once for qint64 and once for double, so integers above 2^53 are compared exactly.
// The lambdas return by value, so no reference to a parameter escapes from std::min or std::max.
template <class Number>
void bindExtremes(ScriptContext& library)
{
    library.bind("Min", [](Number a, Number b) { return std::min(a, b); });
    library.bind("Max", [](Number a, Number b) { return std::max(a, b); });
    library.bind("Min", [](Number a, Number b, Number c) { return std::min({a, b, c}); });
    library.bind("Max", [](Number a, Number b, Number c) { return std::max({a, b, c}); });
}

// A steady clock does not jump when the system time is changed, so differences between two
// readings stay meaningful.
double secondsSinceBoot()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void bindClock(ScriptContext& library)
{
    // The cast drops the fraction: 1.99 seconds are 119.4 ticks and give 119.
    for (const char* name : {"Ticks", "System.Ticks"})
        library.bind(name, [] { return qint64(secondsSinceBoot() * kTicksPerSecond); });
    for (const char* name : {"Microseconds", "System.Microseconds"})
        library.bind(name, [] { return secondsSinceBoot() * 1e6; });
}

void bindBits(ScriptContext& library)
{
    using Operation = qint64 (*)(qint64, qint64);
    // Viewing the shift count as unsigned lets one test catch both negative counts and those of 64
    // or more, which C++ leaves undefined; they give 0 here. ShiftRight also treats the value as
    // unsigned and fills with zeros, so -1 shifted right by 60 is 15, not -1.
    const std::tuple<const char*, const char*, Operation> operations[] = {
        {"BitwiseAnd", "Bitwise.BitAnd", [](qint64 a, qint64 b) { return a & b; }},
        {"BitwiseOr", "Bitwise.BitOr", [](qint64 a, qint64 b) { return a | b; }},
        {"BitwiseXor", "Bitwise.BitXor", [](qint64 a, qint64 b) { return a ^ b; }},
        {"ShiftLeft", "Bitwise.ShiftLeft",
         [](qint64 a, qint64 n) { return quint64(n) < 64 ? qint64(quint64(a) << n) : 0; }},
        {"ShiftRight", "Bitwise.ShiftRight",
         [](qint64 a, qint64 n) { return quint64(n) < 64 ? qint64(quint64(a) >> n) : 0; }}};
    for (const auto& [name, qualifiedName, operation] : operations) {
        library.bind(name, operation);
        library.bind(qualifiedName, operation);
    }
    library.bind("Bitwise.OnesComplement", [](qint64 a) { return ~a; });

    const std::tuple<const char*, const char*, int> bases[] = {
        {"Hex", ".ToHex", 16}, {"Oct", ".ToOctal", 8}, {"Bin", ".ToBinary", 2}};
    for (const auto& [function, method, base] : bases) {
        // Negative numbers appear as their 64-bit pattern: Hex of -1 is sixteen times F.
        for (const char* name : {function, method})
            library.bind(name, [base = base](qint64 a) { return QString::number(quint64(a), base).toUpper(); });
    }
}

// Packs the channels as alpha, red, green, blue from the highest byte down, each clamped first so
// that it cannot spill into its neighbour. Red 300, green 128, blue 0 and alpha 0 give 0x00FF8000.
ScriptColor rgba(int red, int green, int blue, int alpha)
{
    const auto channel = [](int value) { return quint32(std::clamp(value, 0, 255)); };
    return {channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue)};
}

// Limits a colour component to 0 to 1, the range QColor accepts. NaN fails the comparison and
// becomes 0 as well.
float fraction(double value)
{
    return value > 0 ? float(std::min(value, 1.0)) : 0;
}

void bindColors(ScriptContext& library)
{
    for (const std::string prefix : {"", "Color."}) {
        library.bind((prefix + "RGB").c_str(), rgba);
        library.bind((prefix + "RGB").c_str(), [](int red, int green, int blue) { return rgba(red, green, blue, 0); });
        library.bind((prefix + "HSV").c_str(), [](double hue, double saturation, double value) {
            return ScriptColor{
                colors::toStored(QColor::fromHsvF(fraction(hue), fraction(saturation), fraction(value)))};
        });
        library.bind((prefix + "CMY").c_str(), [](double cyan, double magenta, double yellow) {
            return ScriptColor{
                colors::toStored(QColor::fromCmykF(fraction(cyan), fraction(magenta), fraction(yellow), 0))};
        });
    }
    // Undoes the packing in rgba: for 0x00FF8000, shifting by 16 and masking leaves a red of 255.
    for (const auto& [name, shift] : {std::pair(".Alpha", 24), {".Red", 16}, {".Green", 8}, {".Blue", 0}})
        library.bind(name, [shift = shift](ScriptColor color) { return int(color.value >> shift & 0xFF); });
    // Qt reports a hue of -1 for greys, which have none; scripts get 0.
    library.bind(".Hue",
                 [](ScriptColor color) { return std::max<double>(colors::fromStored(color.value).hsvHueF(), 0); });
    library.bind(".Saturation",
                 [](ScriptColor color) { return double(colors::fromStored(color.value).hsvSaturationF()); });
    library.bind(".Value", [](ScriptColor color) { return double(colors::fromStored(color.value).valueF()); });
}

} // namespace

void bindNumberFunctions(ScriptContext& library)
{
    bindMathematics(library);
    bindExtremes<qint64>(library);
    bindExtremes<double>(library);
    bindClock(library);
    bindBits(library);
    bindColors(library);
}

} // namespace basic
