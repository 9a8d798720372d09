// Positions that a table finds must be those that walking the text from its start finds.
#include "platform/base/text.h"
#include "platform/basic/runtime/text_positions.h"

#include <gtest/gtest.h>

namespace {

const QString kFace = QString::fromUcs4(U"\U0001F600");
const QChar kLoneHigh(0xD83D), kLoneLow(0xDE00);

// Pairs at the table's strides, lone halves that count as characters, and texts without any pair.
QString repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

const QString kTexts[] = {
    "",
    "plain text without pairs, longer than one stride of the table at least once over",
    kFace,
    repeated(kFace, 200),
    repeated("a" + kFace + "bc", 90),
    repeated("x", 63) + kFace + repeated("y", 64) + kFace + kFace + "z",
    repeated("ab", 40) + kLoneHigh + "c" + kLoneLow + kFace + kLoneHigh + kLoneLow + repeated("d", 70) + kLoneHigh,
};

// The plain walk of the text, from its start.
qsizetype unitByWalking(const QString& text, qint64 character)
{
    return text::left(text, character).size();
}

TEST(TextPositions, FindWhatWalkingFromTheStartFinds)
{
    for (const QString& text : kTexts) {
        const basic::TextPositions positions(text);
        SCOPED_TRACE(text.toStdString());
        ASSERT_EQ(positions.length(), text::length(text));
        for (qint64 character = -2; character <= positions.length() + 2; ++character)
            ASSERT_EQ(positions.unitOf(text, character), unitByWalking(text, character)) << character;
        for (qsizetype unit = -1; unit <= text.size() + 1; ++unit)
            ASSERT_EQ(positions.characterOf(text, unit), text::length(text.left(std::max<qsizetype>(unit, 0)))) << unit;
    }
}

} // namespace
