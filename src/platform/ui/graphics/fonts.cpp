/*
 * Builds fonts from a copy of the application's own, changing its family where the name calls for
 * another, and loads the toolkit's fonts ahead of use.
 */
#include "platform/ui/graphics/fonts.h"

#include "platform/base/text.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

namespace {

constexpr int kSmallSystemReduction = 2;

int applicationPixelSize()
{
    const QFont font = QGuiApplication::font();
    // A font set in points has a pixel size of -1, so its resolved size is asked for.
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

} // namespace

QFont Fonts::make(const QString& name, double size, bool bold, bool italic, bool underline)
{
    static const QStringList smallNames{"SmallSystem", "Small System"};
    static const QStringList sansNames{"Arial", "Helvetica"};
    static const QStringList serifNames{"Times", "Times New Roman"};
    static const QStringList fixedNames{"Andale Mono", "Source Code Pro", "Courier", "Courier New", "Monospace"};

    QFont font = QGuiApplication::font();
    const bool small = text::isOneOf(name, smallNames);
    if (text::isOneOf(name, sansNames))
        font.setFamilies({name, "Liberation Sans"});
    else if (text::isOneOf(name, serifNames))
        font.setFamilies({name, "Liberation Serif"});
    else if (text::isOneOf(name, fixedNames))
        font.setFamilies({name, "Liberation Mono", QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    else if (!small && !name.isEmpty() && !text::same(name, "System"))
        font.setFamilies({name, font.family()});

    // With an application font of 13 pixels, size 0 gives 13, or 11 for "SmallSystem"; a size of
    // 0.3 rounds to 0, which the toolkit refuses, and becomes 1.
    const int defaultSize = applicationPixelSize() - (small ? kSmallSystemReduction : 0);
    font.setPixelSize(size > 0 ? std::max(1, qRound(size)) : defaultSize);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

void Fonts::prepare()
{
    // Both results are dropped, as only the loading they cause is wanted.
    QFontDatabase::families();
    QFontMetrics(QGuiApplication::font()).height();
}
