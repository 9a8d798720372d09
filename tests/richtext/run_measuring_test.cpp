/*
 * Checks what a run reports about its size: font heights, widths of character ranges, the cache
 * behind the widths and the position where a line ends. Results are mostly compared with each
 * other at different scales, ranges or fonts, so little depends on the exact metrics of a font.
 */
#include "runs_fixture.h"

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"

#include <QElapsedTimer>

namespace {

using RunMeasuring = RunsTest;

TEST_F(RunMeasuring, MetricsAreCachedForOneScaleAtATime)
{
    const auto r = run("Hello");
    const double ascent1 = r->getAscent(1);
    const double ascent2 = r->getAscent(2);
    EXPECT_GT(ascent1, 0);
    EXPECT_NEAR(ascent2, 2 * ascent1, 1);
    EXPECT_EQ(r->getAscent(2), ascent2);
    EXPECT_NEAR(r->getHeight(2), 2 * r->getHeight(1), 1e-9);
    EXPECT_GT(r->getDescent(1), 0);
}

TEST_F(RunMeasuring, WidthsMeasuredAtOneScaleAreNoWidthsAtAnother)
{
    const auto r = run("Hello world");
    const double screen = r->getWidth(1, 0);
    const double dense = r->getWidth(2, 0);
    const double printed = r->getWidth(300.0 / 72, 0);
    EXPECT_NEAR(dense, 2 * screen, 0.05 * screen);
    EXPECT_NEAR(printed, 300.0 / 72 * screen, 0.05 * printed);
    // After two other scales the first one must give the very same number again, not a width left
    // over from them.
    EXPECT_EQ(r->getWidth(1, 0), screen);
}

TEST_F(RunMeasuring, KeepsAtMost21Widths)
{
    const auto r = run("abcdefghijklmnopqrstuvwxyz");
    // Each pass asks for a different range, 26 in all, which is more than the cache may hold.
    for (qint64 last = 1; last <= 26; ++last)
        r->getWidth(1, last, 1, 0);
    EXPECT_EQ(r->widthCacheSize(), RichStyleRun::kWidthCacheLimit);
    EXPECT_EQ(r->getWidth(1, 26, 1, 0), r->getWidth(1, 26, 1, 0));
    // Widths kept from the old font size would be wrong now, so the change has to empty the cache.
    r->setFontSize(30);
    EXPECT_EQ(r->widthCacheSize(), 0);
}

TEST_F(RunMeasuring, ManyRunsAreAsWideAsOneWithTheSameText)
{
    // A coloured code line is many runs; its columns must stand where the plain line's do.
    for (const char* font : {"Liberation Mono", "Liberation Sans"}) {
        const QString text = "let total = price * 3;";
        const auto whole = run(text);
        whole->setFont(font);
        double sum = 0;
        for (const QChar c : text) {
            const auto piece = run(QString(c));
            piece->setFont(font);
            sum += piece->getWidth(1, 0);
        }
        EXPECT_NEAR(sum, whole->getWidth(1, 0), 0.5) << font;
        // A width with a fraction shows that advances are not rounded to whole pixels; such
        // rounding would add up over the 22 one-character runs.
        EXPECT_NE(whole->getWidth(1, 0), std::floor(whole->getWidth(1, 0))) << font << " has fractional advances";
    }
}

TEST_F(RunMeasuring, LineBreaksFallAfterWhatFitsAndTakeTheSpacesAlong)
{
    const auto r = run("aaaa bbbb   cccc");
    const double upToB = r->getWidth(1, 9, 1, 0);
    // Even with no room or a negative width one character is taken, otherwise a caller that breaks
    // line after line would never get on.
    EXPECT_EQ(r->seekEndPosition(1, 0), 1);
    EXPECT_EQ(r->seekEndPosition(1, -5), 1);
    EXPECT_EQ(r->seekEndPosition(1, upToB), 12) << "the three blanks after bbbb stay on the line";
    // There is room for three letters and no blank among them, so the word itself is cut after the
    // third.
    EXPECT_EQ(r->seekEndPosition(1, r->getWidth(1, 3, 1, 0) + 0.01), 3);
    EXPECT_EQ(r->seekEndPosition(1, 0.5), 1) << "at least one character";
    EXPECT_EQ(r->seekEndPosition(6, 1e9), 16);
}

TEST_F(RunMeasuring, AMillionCharactersWithoutABreakAreCutLineByLine)
{
    const auto r = run(QString(1000000, 'x'));
    const double width = 468;
    QElapsedTimer timer;
    timer.start();
    qint64 start = 1;
    qint64 lines = 0;
    while (start <= r->getLength() && lines < 200) {
        const qint64 end = r->seekEndPosition(start, width);
        // Each line starts behind the end of the last, so an end before the start would keep the
        // loop from advancing.
        ASSERT_GE(end, start);
        EXPECT_LE(r->getWidth(start, end, 1, 0), width);
        start = end + 1;
        ++lines;
    }
    EXPECT_EQ(lines, 200);
    EXPECT_LT(timer.elapsed(), 20000);
}

} // namespace

namespace {

TEST_F(RunMeasuring, ArialIsMeasuredAsLiberationSans)
{
    const auto arial = run("Substitute");
    const auto liberation = run("Substitute");
    liberation->setFont("Liberation Sans");
    const auto serif = run("Substitute");
    serif->setFont("Liberation Serif");
    // The run keeps the name it was given; the substitute shows only in the widths. The serif run
    // proves that this text tells two fonts apart.
    EXPECT_EQ(arial->font(), "Arial");
    EXPECT_EQ(arial->getWidth(1, 0), liberation->getWidth(1, 0));
    EXPECT_NE(arial->getWidth(1, 0), serif->getWidth(1, 0));
}

} // namespace
