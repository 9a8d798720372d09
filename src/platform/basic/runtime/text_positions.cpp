/*
 * Finds where characters begin with two sparse tables: one leads from every 64th character to its
 * unit, the other from every 64th unit to the pairs that end before it. A lookup jumps to the
 * entry at or before its position and walks the rest. The text is not kept, so each call must pass
 * the one that the tables were built from.
 */
#include "platform/basic/runtime/text_positions.h"

#include <algorithm>

namespace basic {
namespace {

// Whether unit `index` is the second half of a pair, which does not begin a character.
bool endsPair(QStringView text, qsizetype index)
{
    return index > 0 && text[index].isLowSurrogate() && text[index - 1].isHighSurrogate();
}

} // namespace

TextPositions::TextPositions(QStringView text)
{
    // Most texts have no surrogate at all, which a pass that the compiler can widen tells quickly.
    char16_t surrogates = 0;
    for (const QChar unit : text)
        surrogates |= char16_t((unit.unicode() & 0xF800) == 0xD800);
    if (!surrogates) {
        m_length = text.size();
        return;
    }
    qint64 pairs = 0;
    for (qsizetype unit = 0; unit < text.size(); ++unit)
        pairs += endsPair(text, unit);
    m_length = text.size() - pairs;
    // Lone surrogates count as a character each, so a text with no others needs no tables.
    if (pairs == 0)
        return;

    m_unitOfCharacter.reserve(size_t(m_length / kStride + 1));
    m_pairsBeforeUnit.reserve(size_t(text.size() / kStride + 1));
    qint64 character = 0;
    pairs = 0;
    for (qsizetype unit = 0; unit < text.size(); ++unit) {
        // Stored before this unit is examined, so a pair that ends right here is left for the walk
        // in characterWithPairs() to count.
        if (unit % kStride == 0)
            m_pairsBeforeUnit.push_back(pairs);
        if (endsPair(text, unit)) {
            ++pairs;
            continue;
        }
        if (character % kStride == 0)
            m_unitOfCharacter.push_back(unit);
        ++character;
    }
}

qsizetype TextPositions::unitWithPairs(QStringView text, qint64 character) const
{
    character = std::clamp<qint64>(character, 0, m_length);
    // The end has no entry when the length is a multiple of 64: with 64 characters the table holds
    // only entry 0.
    if (character == m_length)
        return text.size();
    qsizetype unit = m_unitOfCharacter[size_t(character / kStride)];
    for (qint64 step = character % kStride; step > 0; --step)
        unit += 1 + (unit + 1 < text.size() && endsPair(text, unit + 1));
    return unit;
}

qint64 TextPositions::characterWithPairs(QStringView text, qsizetype unit) const
{
    unit = std::clamp<qsizetype>(unit, 0, text.size());
    const qsizetype block = unit / kStride;
    if (size_t(block) >= m_pairsBeforeUnit.size())
        return m_length;
    qint64 pairs = m_pairsBeforeUnit[size_t(block)];
    for (qsizetype index = block * kStride; index < unit; ++index)
        pairs += endsPair(text, index);
    return unit - pairs;
}

} // namespace basic
