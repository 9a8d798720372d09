#include "platform/basic/library/text_search.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace basic {
namespace {

/// A unit as the comparison that ignores case sees it.
char16_t folded(char16_t unit)
{
    if (unit < 128)
        return unit >= 'A' && unit <= 'Z' ? char16_t(unit + ('a' - 'A')) : unit;
    return char16_t(QChar::toCaseFolded(unit));
}

/// For each character of ASCII in its folded form, the units that fold to it: the two cases of a letter, the letter's
/// signs beyond ASCII (the Kelvin sign for k), or the character alone.
const std::array<std::vector<char16_t>, 128>& unitsFoldingTo()
{
    static const auto kUnits = [] {
        std::array<std::vector<char16_t>, 128> units;
        for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
            if (QChar::isSurrogate(unit))
                continue;
            if (const char32_t to = QChar::toCaseFolded(unit); to < units.size())
                units[to].push_back(char16_t(unit));
        }
        return units;
    }();
    return kUnits;
}

bool hasSurrogate(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar unit) { return unit.isSurrogate(); });
}

/// The first unit from `from` up to `last` that is one of `units`, which are in ascending order; -1 if there is none.
qsizetype nextOf(QStringView text, const std::vector<char16_t>& units, qsizetype from, qsizetype last)
{
    if (units.size() == 1)
        return text.first(last + 1).indexOf(QChar(units.front()), from);
    // A letter's two cases differ in one bit, which `mask` sets; any further units lie beyond ASCII.
    const bool isLetterPair = units[0] == (units[1] & ~0x20);
    const quint16 mask = isLetterPair ? 0x20 : 0;
    const quint16 first = units[1];
    const quint16 second = isLetterPair ? units[1] : units[0];
    const auto isOne = [&](quint16 unit) {
        return (unit | mask) == first || unit == second ||
               (unit >= 128 && std::binary_search(units.begin(), units.end(), unit));
    };
    const char16_t* const data = text.utf16();
    // Eight units at a time pass over those that cannot be one, as most are not; a block that may hold one is looked
    // at unit by unit.
    using Block = quint16 __attribute__((vector_size(16)));
    while (from <= last) {
        if (from + 8 <= last + 1) {
            Block block;
            std::memcpy(&block, data + from, sizeof(block));
            const auto maybe = ((block | mask) == first) | (block == second) | (block >= quint16(128));
            quint64 halves[2];
            std::memcpy(halves, &maybe, sizeof(halves));
            if (!(halves[0] | halves[1])) {
                from += 8;
                continue;
            }
        }
        for (const qsizetype end = std::min(from + 8, last + 1); from < end; ++from) {
            if (isOne(data[from]))
                return from;
        }
    }
    return -1;
}

} // namespace

qsizetype findIgnoringCase(QStringView text, QStringView part, qsizetype from)
{
    if (part.isEmpty() || from < 0 || from > text.size() || part.front().unicode() >= 128 || hasSurrogate(part))
        return text.indexOf(part, from, Qt::CaseInsensitive);
    QVarLengthArray<char16_t, 32> wanted;
    for (const QChar unit : part)
        wanted.append(folded(unit.unicode()));
    const std::vector<char16_t>& firsts = unitsFoldingTo()[wanted.front()];
    const qsizetype last = text.size() - part.size();
    const char16_t* const data = text.utf16();
    for (qsizetype at = from; at <= last; ++at) {
        at = nextOf(text, firsts, at, last);
        if (at < 0)
            return -1;
        qsizetype matched = 1;
        while (matched < part.size() && folded(data[at + matched]) == wanted[matched])
            ++matched;
        if (matched == part.size())
            return at;
    }
    return -1;
}

} // namespace basic
