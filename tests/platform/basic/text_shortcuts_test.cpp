// The short ways that the library and the machine take for common texts must give what the general ways give: the
// search that ignores case in texts whose letters fold beyond ASCII, with pairs and lone halves of pairs, and the order
// of two single characters.
#include "platform/basic/library/text_search.h"
#include "platform/basic/runtime/heap.h"
#include "platform/basic/runtime/intrinsics.h"

#include <gtest/gtest.h>

namespace {

const QString kFace = QString::fromUcs4(U"\U0001F600");
const QString kDeseret = QString::fromUcs4(U"\U00010400"); // folds to another character beyond the plane
const QChar kKelvin(0x212A), kLongS(0x017F), kDottedI(0x0130), kDotlessI(0x0131), kMicro(0x00B5), kLoneHigh(0xD83D);

TEST(TextSearch, FindsWhereTheGeneralSearchFinds)
{
    const QString texts[] = {
        "",
        "a",
        "piece 1;piece 2;PIECE 3;Piece 4",
        QString("Kelvin ") + kKelvin + "elvin, " + kLongS + "s" + kDottedI + kDotlessI + "i" + kMicro + "µΜμ",
        "xx" + kFace + "abc" + kFace + kLoneHigh + "ab" + kDeseret + "AB" + kDeseret.toLower(),
        QString("ÄäAaßSSẞ;;") + kLoneHigh,
        // Eight units at a time: matches and near matches on either side of each block's end.
        QString("0123456").repeated(5) + kKelvin + "elvin" + QString("x").repeated(13) + "Kelvi" + kFace + "kelvin;",
    };
    const QString parts[] = {
        "",          "a",           "A",
        "p",         "piece",       "PIECE 3",
        ";",         "k",           "K",
        "kelvin",    "s",           "ss",
        "i",         "I",           "ab",
        "b" + kFace, "abc" + kFace, QString("x") + kLoneHigh,
        "µ",         "Μ",           kDeseret,
        kFace,       "äa",          ";;",
        "a;",        "zz",          "piece 1;piece 2;PIECE 3;Piece 4;",
    };
    for (const QString& text : texts) {
        for (const QString& part : parts) {
            for (qsizetype from = -1; from <= text.size() + 1; ++from) {
                ASSERT_EQ(basic::findIgnoringCase(text, part, from),
                          QStringView(text).indexOf(part, from, Qt::CaseInsensitive))
                    << text.toStdString() << " / " << part.toStdString() << " from " << from;
            }
        }
    }
}

TEST(TextComparison, OneCharacterAgainstAnotherOrdersAsTheGeneralComparison)
{
    basic::Heap heap(1 << 24);
    std::vector<basic::Cell*> characters;
    for (char16_t unit = 0; unit < 300; ++unit)
        characters.push_back(heap.makeText(QString(QChar(unit))));
    const auto sign = [](int order) { return (order > 0) - (order < 0); };
    for (basic::Cell* a : characters) {
        for (basic::Cell* b : characters) {
            const QString& first = basic::textOf(a);
            const QString& second = basic::textOf(b);
            ASSERT_EQ(sign(basic::intrinsics::compareTexts(a, b)), sign(first.compare(second, Qt::CaseInsensitive)))
                << int(first.front().unicode()) << " against " << int(second.front().unicode());
        }
    }
    EXPECT_LT(basic::intrinsics::compareTexts(nullptr, characters[u'a']), 0);
}

} // namespace
