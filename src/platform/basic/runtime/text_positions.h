// Where the characters of a text begin, so that a position costs the same at the end of a long text as at its start.
// A character outside the Basic Multilingual Plane takes two UTF-16 units; in a text without one, characters and units
// are the same and no table is kept.
#pragma once

#include <QStringView>

#include <algorithm>
#include <vector>

namespace basic {

class TextPositions {
public:
    explicit TextPositions(QStringView text);

    qint64 length() const { return m_length; }
    /// Whether some characters take two units, so that the units and the characters of the text differ.
    bool hasPairs() const { return !m_unitOfCharacter.empty(); }
    // The unit at which a character begins; positions are clamped to the text, so the end gives the text's size.
    qsizetype unitOf(QStringView text, qint64 character) const
    {
        return m_unitOfCharacter.empty() ? qsizetype(std::clamp<qint64>(character, 0, m_length))
                                         : unitWithPairs(text, character);
    }
    // The character to which a unit belongs; a low surrogate that ends a pair counts as the character after it.
    qint64 characterOf(QStringView text, qsizetype unit) const
    {
        return m_pairsBeforeUnit.empty() ? std::clamp<qsizetype>(unit, 0, text.size()) : characterWithPairs(text, unit);
    }

private:
    qsizetype unitWithPairs(QStringView text, qint64 character) const;
    qint64 characterWithPairs(QStringView text, qsizetype unit) const;

    // Each table has one entry for every kStride characters or units; between two the text is walked.
    static constexpr qsizetype kStride = 64;

    qint64 m_length = 0;
    std::vector<qsizetype> m_unitOfCharacter; // where character i * kStride begins
    std::vector<qint64> m_pairsBeforeUnit;    // how many pairs end before unit i * kStride
};

} // namespace basic
