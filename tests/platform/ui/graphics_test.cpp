/*
 * Renders text, shapes, pictures, printouts and toolkit dialogs through the platform classes and
 * compares the result with known pixel bounds, with what a plain QPainter draws, or with the text
 * read back from a printed file. Drawing and Printing are two names for one fixture type, so both
 * suites start from the same set-up. Most drawing cases build a new Picture or QImage, draw
 * through its Graphics and then read pixels. The program's font, the cursor stack, the clipboard,
 * the print dialog handler and the Qt message handler are shared by the whole process, so a test
 * that replaces the font or one of the handlers puts it back through a ScopeExit.
 */
#include "platform/base/files/folder_item.h"
#include "platform/ui/app/toolkit.h"
#include "platform/ui/controls/widget_support.h"
#include "platform/ui/graphics/clipboard.h"
#include "platform/ui/graphics/fonts.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/graphics/printer_setup.h"
#include "support/driver_lists.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

using testing::ElementsAre;

namespace {

using Drawing = WindowTest;
using Printing = WindowTest;

// Unites a one-pixel rectangle for each pixel that is not fully transparent. A null QRect united
// with another gives the other, so the first inked pixel sets the bounds, and a picture without
// ink gives a null QRect. It depends on the picture starting out transparent.
QRect inkBounds(const Ref<Picture>& picture)
{
    QRect bounds;
    for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x)
            if (picture->Pixel(x, y).alpha() > 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Sets the colour through one call of Graphics() and fills through another, so it relies on the
// picture keeping the state of its context between calls. The colour stays set afterwards.
void fill(const Ref<Picture>& picture, const QColor& color)
{
    picture->Graphics().SetDrawingColor(color);
    picture->Graphics().FillRectangle(0, 0, picture->Width(), picture->Height());
}

TEST_F(Drawing, ShapesCoverExactlyThePixelsGiven)
{
    // Sizes are outer sizes in pixels: a line from x 8 to x 2 includes both ends and is 7 wide,
    // and a pen of 3 stays inside the oval's 12 by 12. A negative width draws nothing, which is
    // the empty rectangle. Clearing rows 0 to 14 of 20 leaves 5 rows from y 15.
    const std::vector<std::pair<std::function<void(Graphics&)>, QRect>> cases{
        {[](Graphics& g) { g.DrawLine(8, 3, 2, 3); }, {2, 3, 7, 1}},
        {[](Graphics& g) { g.DrawRectangle(2, 3, 10, 8); }, {2, 3, 10, 8}},
        {[](Graphics& g) { g.SetPenSize(3), g.DrawOval(2, 3, 12, 12); }, {2, 3, 12, 12}},
        {[](Graphics& g) { g.DrawRoundRectangle(2, 3, 14, 10, 6, 6); }, {2, 3, 14, 10}},
        {[](Graphics& g) { g.FillRectangle(8, 8, -4, 4); }, {}},
        {[](Graphics& g) { g.ClipToRectangle(4, 4, 3, 3), g.FillRectangle(0, 0, 20, 20); }, {4, 4, 3, 3}},
        {[](Graphics& g) { g.FillRectangle(0, 0, 20, 20), g.ClearRectangle(0, 0, 20, 15); }, {0, 15, 20, 5}},
    };
    for (const auto& [draw, expected] : cases) {
        // A new picture for each case keeps the pen size or clip of one case out of the next.
        const auto picture = makeRef<Picture>(20, 20);
        draw(picture->Graphics());
        EXPECT_EQ(inkBounds(picture), expected) << expected.width() << "x" << expected.height();
    }
}

// Two pictures get the same state and the same colours, one by a single FillLines, the other by a
// FillRectangle one unit high for each line. The list of seven colours is longer than the six rows
// of the picture, and the empty list must leave both alike.
TEST_F(Drawing, LinesFilledTogetherLookAsIfFilledOneByOne)
{
    // Each case: the lines' colours, and whether the context is made half transparent and moved and clipped first.
    const std::vector<std::pair<std::vector<QColor>, bool>> cases{
        {{Qt::red, Qt::green, Qt::blue, Qt::yellow}, false},
        {{Qt::red, Qt::green, QColor(0, 0, 255, 100), Qt::yellow, Qt::cyan}, false},
        {{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::gray}, true},
        {{}, false},
    };
    for (const auto& [colors, moved] : cases) {
        const auto together = makeRef<Picture>(9, 6, 32);
        const auto oneByOne = makeRef<Picture>(9, 6, 32);
        for (const auto& picture : {together, oneByOne}) {
            Graphics& g = picture->Graphics();
            if (moved)
                g.SetTransparency(50), g.Translate(2, 1), g.ClipToRectangle(0, 1, 5, 3);
            if (picture == together)
                g.FillLines(colors);
            // The test for the picture stands in the loop condition, so the body does not run at
            // all for the picture that FillLines has filled.
            for (int y = 0; picture == oneByOne && y < int(colors.size()); ++y)
                g.SetDrawingColor(colors[size_t(y)]), g.FillRectangle(0, y, g.Width(), 1);
        }
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(together->Pixel(x, y), oneByOne->Pixel(x, y))
                    << colors.size() << " lines, at " << x << "," << y;
        // Equal pixels are not enough: the context must also report the same backdrop() after one
        // joint fill as after the separate ones.
        EXPECT_EQ(together->Graphics().backdrop(), oneByOne->Graphics().backdrop()) << colors.size() << " lines";
    }
}

TEST_F(Drawing, LinesFilledTogetherCoverTheirCellAtAFractionalScale)
{
    // At a scale of 1.5 every other line ends in the middle of a pixel: the two lines that share it must cover it
    // between them, without the white behind showing through as a stripe across a selected row.
    QImage image(6, 6, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.5);
    image.fill(Qt::white);
    {
        // The inner block ends the context before the image's pixels are read.
        Graphics g(image);
        const std::vector<QColor> lines(4, QColor(0, 117, 215));
        g.FillLines(lines);
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            EXPECT_EQ(QColor(image.pixel(x, y)), QColor(0, 117, 215)) << "at " << x << "," << y;
}

TEST_F(Drawing, TextStandsOnItsBaseLineAndIsAsWideAsMeasured)
{
    const auto picture = makeRef<Picture>(200, 60);
    Graphics& g = picture->Graphics();
    g.SetFontSize(20);
    g.DrawText("H\tH", 10, 40);
    // The base line at y 40 is the upper edge of pixel row 40. H has no descender, so its lowest
    // ink is in row 39.
    EXPECT_EQ(inkBounds(picture).bottom(), 39);
    // The measured width includes the blank space beside the last letter, so the ink may end a few
    // pixels before it.
    EXPECT_NEAR(inkBounds(picture).right(), 10 + g.TextWidth("H\tH"), 4);
    // The width has room for "three" but not for "one two", which wraps into two lines. With the
    // line after the carriage return that makes three.
    EXPECT_EQ(g.TextHeight("one two\rthree", g.TextWidth("three") + 2), 3 * g.TextHeight());
    // A text given exactly its measured width must stay on one line, so measuring and wrapping
    // have to agree without a rounding gap.
    EXPECT_EQ(g.TextHeight("12", g.TextWidth("12")), g.TextHeight());
}

// A text within its width is drawn whole, and a longer one cut short by an ellipsis, pixel for pixel as the painter
// draws the text or the elided text at the same point.
TEST_F(Drawing, TextInAWidthLooksAsThePainterDrawsItWholeOrCutShort)
{
    struct Case {
        QString text;
        bool bold = false, italic = false, underline = false;
        int spacing = 0;
    };
    const Case cases[] = {
        {"Meier"},
        {"1'234.50"},
        {"trailing spaces   "},
        {"   leading"},
        {"office affluent"},
        {"Ünïcödé ñ"},
        {"Hebrew \u05E9\u05DC\u05D5\u05DD and on"},
        {"\u05E9\u05DC\u05D5\u05DD abc"},
        {"\u05E9\u05DC\u05D5\u05DD  "},
        {"Tokyo \u6771\u4EAC"},
        {"a\tb"},
        {"Bold", true},
        {"Italic", false, true},
        {"Underlined", false, false, true},
        {"spaced", false, false, false, 30},
        {"lines that are long\ntwo"},
    };
    // A width of 0 sets no limit, so such a call gives the whole text to compare with. The start
    // at 7.25 and 20.4 lies between pixels, where a start rounded differently would change the
    // smoothed edges.
    const auto draw = [](const Case& c, const QString& text, double width, bool condense = true) {
        const auto picture = makeRef<Picture>(260, 60);
        Graphics& g = picture->Graphics();
        g.SetFontSize(15);
        g.SetBold(c.bold);
        g.SetItalic(c.italic);
        g.SetUnderline(c.underline);
        g.SetCharacterSpacing(c.spacing);
        g.DrawText(text, 7.25, 20.4, width, condense);
        return picture;
    };
    // Takes the size from the first picture only, which is enough because the pictures compared
    // all come from draw() and are equally large.
    const auto same = [](const Ref<Picture>& a, const Ref<Picture>& b) {
        for (int y = 0; y < a->Height(); ++y)
            for (int x = 0; x < a->Width(); ++x)
                if (a->Pixel(x, y) != b->Pixel(x, y))
                    return false;
        return true;
    };
    for (const auto& c : cases) {
        // Drawing an empty text leaves nothing to see but sets up a context with the case's face,
        // which then serves for measuring.
        const auto measuring = draw(c, "", 0);
        Graphics& g = measuring->Graphics();
        // Width and ellipsis are worked out for the first line alone. In the case with two lines
        // the second is the shorter, so it fits in any width tried here.
        const QString first = c.text.section(u'\n', 0, 0);
        const double width = g.TextWidth(first);
        QFont font = Fonts::make(g.FontName(), g.FontSize(), c.bold, c.italic, c.underline);
        // Spacing is a percentage of the type size: at 15 pixels a spacing of 30 adds 4.5 pixels
        // after each letter. The reference font has to repeat this sum, or its elided text would
        // be cut at another letter.
        if (c.spacing != 0)
            font.setLetterSpacing(QFont::AbsoluteSpacing, font.pixelSize() * c.spacing / 100.0);
        // One unit less than the text needs is the smallest shortage tried, and it must already
        // bring the ellipsis.
        const QString cut = QFontMetricsF(font).elidedText(first, Qt::ElideRight, width - 1);
        // Puts back the line break and what follows it, so that the expected picture has the first
        // line cut and the second whole.
        const QString rest = c.text.contains(u'\n') ? u"\n"_qs + c.text.section(u'\n', 1) : QString();
        // Condensing and wrapping differ only once a text is too wide, so both must leave a
        // fitting text untouched.
        for (const bool condense : {true, false}) {
            EXPECT_TRUE(same(draw(c, c.text, width, condense), draw(c, c.text, 0)))
                << c.text.toStdString() << ", just wide enough, " << (condense ? "condensed" : "wrapped");
            EXPECT_TRUE(same(draw(c, c.text, width + 40, condense), draw(c, c.text, 0)))
                << c.text.toStdString() << ", wider, " << (condense ? "condensed" : "wrapped");
        }
        if (c.text.contains(u'\t'))
            continue; // a tab is cut as the spaces that stand for it
        // If the reference were not shortened, the comparison after it would say nothing about
        // cutting, so the test stops here.
        ASSERT_NE(cut, first) << c.text.toStdString();
        EXPECT_TRUE(same(draw(c, c.text, width - 1), draw(c, cut + rest, 0))) << c.text.toStdString() << ", cut short";
    }
}

// A text reads in the direction of its own first letter, whichever way the program is laid out: right to left, a phone
// number "044 355" read "355 044", and a name followed by a full stop had it in front.
TEST_F(Drawing, ATextReadsInItsOwnDirectionWhicheverWayTheProgramIsLaidOut)
{
    // A widget's painter takes the widget's direction, which is the program's.
    const auto draw = [](const QString& text, Qt::LayoutDirection program) {
        QImage image(260, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setLayoutDirection(program);
        Graphics g(painter, QRectF(0, 0, 260, 30));
        g.SetFontSize(15);
        g.DrawText(text, 5, 20);
        return image;
    };
    // The samples mix digits, spaces, signs and brackets with Latin or Hebrew letters, as neutral
    // characters at the start or end of a text are the ones that move when the base direction
    // changes.
    for (const QString& text : {u"044 355"_qs, u"+41 61 222 33 44"_qs, u"Meier."_qs, u"(044) 355-12"_qs,
                                u"\u05E9\u05DC\u05D5\u05DD 12"_qs, u"12 \u05E9\u05DC\u05D5\u05DD"_qs}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(draw(text, Qt::RightToLeft), draw(text, Qt::LeftToRight));
    }
    // Neither way is the text reordered where it need not be.
    EXPECT_NE(draw(u"044 355"_qs, Qt::LeftToRight), draw(u"355 044"_qs, Qt::LeftToRight));
}

TEST_F(Drawing, TheWidthOfATextIsThatOfItsOwnFaceHoweverFacesAlternate)
{
    const auto picture = makeRef<Picture>(10, 10);
    Graphics& g = picture->Graphics();
    struct Face {
        double size;
        bool bold, italic;
        int spacing;
    };
    // Each later face differs from the first in one property only, so a width remembered without
    // regard to that property would come out as the first face's.
    const Face faces[] = {{13, false, false, 0},
                          {26, false, false, 0},
                          {13, true, false, 0},
                          {13, false, true, 0},
                          {13, false, false, 40}};
    // The second round returns to faces already measured, after others have been set in between,
    // and must give the same widths.
    for (int round = 0; round < 2; ++round)
        for (const auto& face : faces) {
            g.SetFontSize(face.size);
            g.SetBold(face.bold);
            g.SetItalic(face.italic);
            g.SetCharacterSpacing(face.spacing);
            QFont font = Fonts::make(g.FontName(), face.size, face.bold, face.italic);
            if (face.spacing != 0)
                font.setLetterSpacing(QFont::AbsoluteSpacing, font.pixelSize() * face.spacing / 100.0);
            // The widths are compared exactly, with no tolerance, against metrics of a font built
            // apart from the context.
            for (const QString& text : {u"Wolfgang Meier"_qs, u"1'234.50"_qs})
                EXPECT_EQ(g.TextWidth(text), QFontMetricsF(font).horizontalAdvance(text))
                    << text.toStdString() << " at " << face.size << (face.bold ? " bold" : "")
                    << (face.italic ? " italic" : "") << " spaced " << face.spacing << ", round " << round;
        }
}

// A text looks as the painter draws it, the first time and each time after, when the glyphs of its lines are kept: in
// every face and script, whole or cut short, from starts between the pixels and left of the area, at every scale.
TEST_F(Drawing, ATextDrawnAgainAndAgainLooksAsThePainterDrawsIt)
{
    struct Face {
        bool bold = false, italic = false, underline = false;
        int spacing = 0;
        double size = 15;
    };
    const Face faces[] = {{}, {.bold = true}, {.italic = true}, {.underline = true}, {.spacing = 20}, {.size = 11}};
    const QString texts[] = {u"Meier"_qs,
                             u"1'234.50"_qs,
                             u"trailing spaces   "_qs,
                             u"   leading"_qs,
                             u"office affluent \uFB01"_qs,
                             u"Ünïcödé e\u0301"_qs,
                             u"\u05E9\u05DC\u05D5\u05DD abc"_qs,
                             u"\u05E9\u05DC\u05D5\u05DD  "_qs,
                             u"\u0645\u0631\u062D\u0628\u0627 12"_qs,
                             u"Tokyo \u6771\u4EAC"_qs,
                             u"two\u2028lines"_qs,
                             u"a text that is far too long for the width that it is given here"_qs};
    // The area starts at 3, 2 and not at the origin, so a context that forgot to move or clip to
    // its area would give another image.
    constexpr QRectF kArea(3, 2, 240, 28);
    constexpr double kWidth = 150;
    // Counts the texts across all scales, faces and starts: 3 times 6 times 4 times 12 makes 864
    // different ones.
    int drawn = 0;
    for (const double scale : {1.0, 1.5, 2.0})
        for (const Face& face : faces)
            for (const double x : {4.0, 15.7421875, 10.0 / 3, -2.7421875}) {
                QFont font = Fonts::make({}, face.size, face.bold, face.italic, face.underline);
                if (face.spacing != 0)
                    font.setLetterSpacing(QFont::AbsoluteSpacing, font.pixelSize() * face.spacing / 100.0);
                for (const QString& written : texts) {
                    // Each text is new here, so that its first drawing is the first.
                    const QString text = written + QString::number(++drawn);
                    // Makes the image larger by the scale but keeps the logical size: at 1.5 it
                    // has 375 by 48 pixels for 250 by 32 units, so the same coordinates serve at
                    // each scale.
                    const auto image = [&](const std::function<void(QPainter&)>& draw) {
                        QImage image(QSize(250, 32) * scale, QImage::Format_ARGB32_Premultiplied);
                        image.setDevicePixelRatio(scale);
                        image.fill(Qt::white);
                        QPainter painter(&image);
                        draw(painter);
                        return image;
                    };
                    // Spells out on a bare painter what the context is expected to do by itself:
                    // clip to the area, move the origin to its corner, smooth, and take the
                    // direction from the text. A start at 4 thus lands at 7 in the image.
                    const QImage expected = image([&](QPainter& painter) {
                        painter.setClipRect(kArea);
                        painter.translate(kArea.topLeft());
                        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
                        painter.setPen(Qt::darkBlue);
                        painter.setFont(font);
                        painter.setLayoutDirection(Qt::LayoutDirectionAuto);
                        painter.drawText(QPointF(x, 20), QFontMetricsF(font).elidedText(text, Qt::ElideRight, kWidth));
                    });
                    // Image, painter and context are new each time, so whatever is kept between
                    // the drawings outlives the context. The first round checks the drawing
                    // without it, the next two the drawing from it.
                    for (int time = 1; time <= 3; ++time)
                        EXPECT_EQ(image([&](QPainter& painter) {
                                      Graphics g(painter, kArea);
                                      g.SetFontSize(face.size);
                                      g.SetBold(face.bold);
                                      g.SetItalic(face.italic);
                                      g.SetUnderline(face.underline);
                                      g.SetCharacterSpacing(face.spacing);
                                      g.SetDrawingColor(Qt::darkBlue);
                                      g.DrawText(text, x, 20, kWidth, true);
                                  }),
                                  expected)
                            << text.toStdString() << " at " << x << ", scale " << scale << ", time " << time
                            << (face.bold ? ", bold" : "") << (face.italic ? ", italic" : "")
                            << (face.underline ? ", underlined" : "") << ", spaced " << face.spacing << ", size "
                            << face.size;
                }
            }
}

// A face named by its size alone, or by nothing, follows the program's font, which the program sets as it starts.
TEST_F(Drawing, AFaceWithoutANameFollowsTheProgramsFont)
{
    const QFont before = QGuiApplication::font();
    // The font belongs to the whole program, so it is put back however the test ends; otherwise
    // later tests would measure in a size of 21.
    const ScopeExit restore([&] { QGuiApplication::setFont(before); });
    for (const int pixels : {13, 21}) {
        QFont font = before;
        font.setPixelSize(pixels);
        QGuiApplication::setFont(font);
        const auto picture = makeRef<Picture>(10, 10);
        // Size 0 takes both family and size from the program's font, while 17 takes the family
        // alone, so only the first should change with the pixels set above.
        for (const double size : {0.0, 17.0}) {
            picture->Graphics().SetFontSize(size);
            const QFontMetricsF metrics(Fonts::make({}, size));
            EXPECT_EQ(picture->Graphics().TextWidth("Wolfgang Meier"), metrics.horizontalAdvance("Wolfgang Meier"))
                << pixels << " pixels, size " << size;
            // A line's height is a whole number, rounded up from the font's, so that lines set
            // below each other do not overlap.
            EXPECT_EQ(picture->Graphics().TextHeight(), std::ceil(metrics.height()))
                << pixels << " pixels, size " << size;
        }
    }
}

TEST_F(Drawing, AMaskIsOpaqueWhereBlackAndHoldsForLaterDrawing)
{
    const auto picture = makeRef<Picture>(3, 1, 32);
    const auto mask = picture->CopyMask();
    EXPECT_EQ(mask->Pixel(0, 0), QColor(Qt::black));
    // Grey stands for partial cover: 127 of 255 leaves an opacity of 255 - 127 = 128.
    mask->SetPixel(1, 0, QColor(127, 127, 127));
    mask->SetPixel(2, 0, Qt::white);
    // The mask is applied before the fill on purpose: red painted over the whole picture
    // afterwards must still come out solid, half clear and absent in the three pixels.
    picture->ApplyMask(mask);
    fill(picture, Qt::red);

    // Goes through the stored bytes and back, so the opacity has to be part of the saved picture
    // and not only of the live one.
    const auto stored = Picture::FromData(picture->ToData());
    EXPECT_EQ(stored->Pixel(0, 0), QColor(Qt::red));
    EXPECT_NEAR(stored->Pixel(1, 0).alpha(), 128, 1);
    EXPECT_EQ(stored->Pixel(2, 0).alpha(), 0);
    EXPECT_NEAR(picture->CopyMask()->Pixel(1, 0).red(), 127, 1);
}

TEST_F(Drawing, TransparencyBlendsUntilTheStateIsRestored)
{
    const auto picture = makeRef<Picture>(2, 1, 32);
    Graphics& g = picture->Graphics();
    g.SaveState();
    // Transparency counts from 0 for solid to 100 for clear. Black at 75 over white keeps three
    // quarters of the white, 0.75 * 255 = 191, which the first pixel is checked against.
    g.SetTransparency(75);
    g.FillRectangle(0, 0, 1, 1);
    // Without the restore the second pixel would be blended as well; it must be plain black.
    g.RestoreState();
    g.FillRectangle(1, 0, 1, 1);
    EXPECT_NEAR(picture->Pixel(0, 0).red(), 191, 2);
    EXPECT_EQ(picture->Pixel(1, 0), QColor(Qt::black));
}

TEST_F(Drawing, PicturesRefuseNonsenseAndSaveClearPartsAsWhiteInJpeg)
{
    EXPECT_THROW(Picture(0, 5), OutOfBoundsException);
    // Columns run from 0 to 4 in a picture 5 wide, so 5 is the first index out of range.
    EXPECT_THROW(Picture(5, 5).Pixel(5, 0), OutOfBoundsException);
    // Bytes that hold no picture give a null reference and no exception, unlike a bad size or
    // index.
    EXPECT_FALSE(Picture::FromData("not a picture"));

    const auto file = FolderItem::TemporaryFile();
    // Nothing is drawn, so the picture is clear throughout. JPEG stores no opacity, so clear
    // pixels must be laid on white first. The check allows a little less than full white, as the
    // format is lossy.
    Picture(8, 8).Save(file, Picture::Formats::JPEG);
    EXPECT_GT(Picture::Open(file)->Pixel(4, 4).lightness(), 250);
    // A path below a plain file cannot be created, which makes the save fail on any system.
    EXPECT_THROW(Picture(8, 8).Save(file.Child("inside a file"), Picture::Formats::PNG), IOException);
}

TEST_F(Drawing, ADarkDesktopKeepsOnlyItsHighlightSoThatTextShowsOnFixedColors)
{
    // The palette is built from a dark button and window colour, from which Qt derives light text.
    // Polishing has to turn both round, and keep the highlight set here.
    QPalette palette(QColor(0x31363B), QColor(0x2A2E32));
    palette.setColor(QPalette::Highlight, Qt::magenta);
    // The temporary pointer owns the new style until the end of the statement, so the style is
    // there while it polishes and is deleted right after.
    std::unique_ptr<QStyle>(toolkit::makeStyle())->polish(palette);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        EXPECT_LT(palette.color(role).lightness(), 60) << role;
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        EXPECT_GT(palette.color(role).lightness(), 200) << role;
    EXPECT_EQ(palette.color(QPalette::Highlight), QColor(Qt::magenta));
}

TEST_F(Drawing, PoppingTooManyCursorsLeavesTheApplicationsOwn)
{
    {
        // The wait cursor belongs to this object and lasts as long as the block. The first pop
        // takes off the pushed cursor; the second finds nothing pushed and must not take the wait
        // cursor with it.
        const WaitCursor waiting;
        Cursors::push(MouseCursor::DragLink);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::DragLinkCursor);
        Cursors::pop();
        Cursors::pop();
        Cursors::Show();
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // A null override cursor means that the stack is empty again, so pushes and pops have
    // balanced.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Drawing, OneClipboardObjectOffersItsFormsTogether)
{
    Clipboard clipboard;
    clipboard.SetText("a\rb");
    // The length is given because the bytes contain a zero, at which a plain C string would end.
    clipboard.SetRawData("text/rtf", QByteArray("\xff\0x", 3));
    // New clipboard objects do the reading, so the text and the raw data must have reached the
    // system's clipboard and not just the object that set them. The carriage return comes back as
    // a line feed.
    EXPECT_EQ(Clipboard().Text(), "a\nb");
    EXPECT_EQ(Clipboard().RawData("text/rtf"), QByteArray("\xff\0x", 3));

    // Another object starts a new set of forms: setting a picture through it replaces the earlier
    // text instead of joining it.
    Clipboard().SetPicture(makeRef<Picture>(4, 3));
    EXPECT_FALSE(Clipboard().TextAvailable());
    EXPECT_EQ(Clipboard().Picture()->Width(), 4);
}

TEST_F(Printing, PrintsPagesInDotsOfTheCappedResolution)
{
    PrintToFile printer;
    PrinterSetup setup;
    const int widthInPoints = setup.PageWidth();
    setup.SetMaximumHorizontalResolution(300);
    // Without a cap the page is measured in points, 72 to the inch. At 300 dots a width of 540
    // points becomes 2250, and the tolerance of 4 is about one point, for the rounding to whole
    // points before.
    EXPECT_NEAR(setup.PageWidth(), widthInPoints * 300 / 72.0, 4);
    {
        // The context lives only in this block, so it is released before the printed pages are
        // read.
        const auto g = setup.ShowPrinterDialog();
        g->SetFontSize(50);
        // Placed by the page's own size and the measured width, the word touches the right edge.
        // If page and text were measured in different units it would fall off the page.
        g->DrawText("Meier", g->Width() - g->TextWidth("Meier"), g->Height() - 20);
        g->NextPage();
        g->DrawText("Huber", 0, 100);
    }
    EXPECT_THAT(printer.pages(), ElementsAre("Meier", "Huber"));

    // A dialog that is not accepted gives a null context, which a caller must test before drawing.
    printer.accepts = false;
    EXPECT_FALSE(setup.ShowPrinterDialog());
}

// A reader takes an embedded font whose name has no subset tag for the whole font, and may use it for glyphs that it
// does not hold, as a form's fields filled in later.
TEST_F(Printing, AJobPrintedToAFileNamesItsFontSubsetsAsSuch)
{
    PrintToFile printer;
    PrinterSetup setup;
    {
        const auto g = setup.ShowPrinterDialog();
        g->DrawText("Meier", 0, 100);
        // Bold is a font of its own, so the file must list at least two.
        g->SetBold(true);
        g->DrawText("Huber", 0, 200);
    }
    QProcess pdffonts;
    pdffonts.start("pdffonts", {printer.path()});
    // Fails as well when the pdffonts tool cannot be started, so the tool has to be installed
    // where the tests run.
    ASSERT_TRUE(pdffonts.waitForFinished());
    // The first two lines are the table's heading and its rule; each line after them describes one
    // font.
    const QStringList fonts = QString(pdffonts.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_GE(fonts.size(), 2) << fonts.join('\n').toStdString();
    // A row has to begin with six capitals and a plus sign, as in "ABCDEF+Name", and then say yes
    // twice in a row, for embedded and for subset.
    for (const QString& font : fonts)
        EXPECT_TRUE(QRegularExpression("^[A-Z]{6}\\+\\S+ .* yes yes ").match(font).hasMatch()) << font.toStdString();
    EXPECT_THAT(printer.pages(), ElementsAre("Meier\nHuber"));
}

// What the font lacks, as an emoji, is drawn from a font of outlines, embedded, and read back; a ligature reads as its
// letters.
TEST_F(Printing, EmojiAndLigaturesPrintedToAFileStayInItsText)
{
    PrintToFile printer;
    PrinterSetup setup;
    {
        const auto g = setup.ShowPrinterDialog();
        // Fonts are named here, not left to the default, because the result depends on which
        // characters each of them holds.
        g->SetFontName("Liberation Sans");
        g->DrawText("A 😀 B 👍 C", 0, 100);
        g->SetFontName("DejaVu Sans");
        g->DrawText("the ﬁle of the office", 0, 200);
    }
    // The second text is drawn with the single ligature character and read back as the two letters
    // f and i.
    EXPECT_THAT(printer.pages(), ElementsAre("A 😀 B 👍 C\nthe file of the office"));
    QProcess pdffonts;
    pdffonts.start("pdffonts", {printer.path()});
    ASSERT_TRUE(pdffonts.waitForFinished());
    EXPECT_TRUE(QRegularExpression("\\+Symbola .* yes yes ").match(pdffonts.readAllStandardOutput()).hasMatch());
}

// The page setup and the colour dialog are taller than the free height of a small screen at double size: they keep to
// the screen, and their content scrolls down to its last row, above the buttons.
TEST_F(Printing, TheToolkitsDialogsFitTheScreenWithNothingCutOff)
{
    // The printer is declared before the dialog that keeps a pointer to it, so it is destroyed
    // after the dialog.
    QPrinter printer;
    QPageSetupDialog pageSetup(&printer);
    // Its fields stand in a layout of the dialog's, not in a widget.
    QColorDialog colours;
    // A native dialog would have no Qt layout or button box to look into.
    colours.setOption(QColorDialog::DontUseNativeDialog);
    for (QDialog* each : std::initializer_list<QDialog*>{&pageSetup, &colours}) {
        SCOPED_TRACE(each->metaObject()->className());
        QDialog& dialog = *each;
        // Measured before fitting, since the fitting may move the content into a scroll area and
        // change what the layout asks for.
        const int needed = dialog.layout()->sizeHint().height();
        widgets::fitToScreen(dialog);
        dialog.show();
        settle();
        const QRect room = dialog.screen()->availableGeometry();
        EXPECT_LE(dialog.height(), room.height());
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(buttons);
        // The lower edge of the buttons is taken in the dialog's coordinates, so buttons pushed
        // out below it are noticed even though the dialog itself fits.
        EXPECT_LE(buttons->mapTo(&dialog, buttons->rect().bottomLeft()).y(), dialog.height());
        if (needed <= room.height()) {
            EXPECT_FALSE(dialog.findChild<QScrollArea*>());
        } else {
            auto* scroller = dialog.findChild<QScrollArea*>();
            ASSERT_TRUE(scroller);
            const QWidget* content = scroller->widget();
            // The furthest scroll position plus the visible height is how far down one can see:
            // with 200 and 400 that is 600, which must reach the content's least height.
            EXPECT_GE(scroller->verticalScrollBar()->maximum() + scroller->viewport()->height(),
                      content->minimumSizeHint().height());
            // The width must fit without scrolling, as only the height may be cut.
            EXPECT_GE(scroller->viewport()->width(), content->minimumSizeHint().width());

            // Tab goes through the content, which scrolls to show each control that it reaches whole: also those below
            // what shows at first, where there are any.
            dialog.activateWindow();
            settle();
            const auto children = content->findChildren<QWidget*>();
            // Worked out before the first Tab, since scrolling moves the controls. A control
            // counts if Tab can reach it and its lower edge lies under the visible part.
            const bool below = std::ranges::any_of(children, [&](const QWidget* each) {
                return each->isVisibleTo(content) && each->isEnabled() && (each->focusPolicy() & Qt::TabFocus) &&
                       each->mapTo(scroller->viewport(), QPoint(0, each->height())).y() >
                           scroller->viewport()->height();
            });
            int reached = 0;
            int scrolled = 0;
            // The focus goes round in a circle, so a fixed number of steps ends the walk, and one
            // control may be visited several times.
            for (int step = 0; step < 40; ++step) {
                QWidget* focus = QApplication::focusWidget();
                ASSERT_TRUE(focus);
                // The dialog's buttons are in the circle too but stand outside the scrolled
                // content, so they are passed over.
                if (content->isAncestorOf(focus)) {
                    ++reached;
                    const QRect shown(focus->mapTo(scroller->viewport(), QPoint()), focus->size());
                    EXPECT_TRUE(scroller->viewport()->rect().contains(shown))
                        << focus->metaObject()->className() << " at " << shown.y() << " of "
                        << scroller->viewport()->height();
                }
                // Keeps the furthest position seen, because the scroll bar goes back up when the
                // focus comes round to the first control.
                scrolled = std::max(scrolled, scroller->verticalScrollBar()->value());
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QApplication::sendEvent(focus, &tab);
            }
            EXPECT_GT(reached, 5);
            // Scrolling must happen exactly when some control began below the visible part;
            // content that scrolls without need fails as well.
            EXPECT_EQ(scrolled > 0, below);
        }

        // Escape and Return, from a field of the content, still answer the dialog with its Cancel and its default
        // button.
        for (const auto& [key, answer] :
             {std::pair(Qt::Key_Escape, QDialog::Rejected), {Qt::Key_Return, QDialog::Accepted}}) {
            // Shown anew for each key, as the answer to the key before has closed the dialog.
            dialog.show();
            dialog.activateWindow();
            settle();
            auto* field = dialog.findChild<QAbstractSpinBox*>();
            ASSERT_TRUE(field);
            field->setFocus();
            // -1 is neither Rejected, which is 0, nor Accepted, which is 1, so a result left from
            // the key before cannot pass for an answer.
            dialog.setResult(-1);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(field, &press);
            EXPECT_EQ(dialog.result(), answer) << key;
            EXPECT_FALSE(dialog.isVisible()) << key;
        }
    }
}

TEST_F(Printing, SettingsSurviveAsTextAndJunkChangesNothing)
{
    // The handler is static and serves all printer setups, so an empty one is put back for the
    // tests that follow.
    const ScopeExit restore([] { PrinterSetup::setDialogHandler({}); });
    PrinterSetup::setDialogHandler([](PrinterSetup::Dialog, QPrinter& printer) {
        // The return value of setPageLayout stands for the user's answer, so a layout that is
        // refused counts as a cancelled dialog. Landscape turns 102 by 252 points into a page 252
        // wide and 102 high, with margins of 5, 6, 7 and 8 at left, top, right and bottom.
        return printer.setPageLayout(QPageLayout(QPageSize(QSize(102, 252)), QPageLayout::Landscape, {5, 6, 7, 8}));
    });
    PrinterSetup label;
    ASSERT_TRUE(label.ShowPageSetupDialog());

    PrinterSetup restored;
    restored.SetSettings(label.Settings());
    // The broken text comes after the good one, so the checks below show that it neither clears
    // nor alters what was restored.
    restored.SetSettings("<plist>");
    // Positions count from the corner of the printable area, so the page itself begins at minus
    // the left and top margins, -5 and -6.
    EXPECT_EQ(QRect(restored.PageLeft(), restored.PageTop(), restored.PageWidth(), restored.PageHeight()),
              QRect(-5, -6, 252, 102));
    // The printable width is the page less its side margins: 252 - 5 - 7 = 240.
    EXPECT_EQ(restored.Width(), 240);
}

} // namespace

// The toolkit's page preview draws its text at a quarter of the dialog's point size, which a font given in pixels
// lacks: the size became -0.25.
TEST_F(Printing, TheDialogsDrawTheirPreviewsInAPositiveTypeSize)
{
    // The message handler is a plain function pointer and its lambda can capture nothing, so the
    // list has to be static. It is emptied first because it would keep its lines if the test ran
    // again in the same process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    const ScopeExit restore([previous] { qInstallMessageHandler(previous); });
    for (const auto dialog : {PrinterSetup::Dialog::PageSetup, PrinterSetup::Dialog::Print}) {
        PrinterSetup setup;
        // The answer is arranged before the dialog opens, since the call that shows it does not
        // return until the dialog is closed.
        answerWindow([] {
            QWidget* shown = QApplication::activeModalWidget();
            ASSERT_TRUE(shown);
            // Qt reports a point size of -1 for a font set in pixels, and a quarter of that is the
            // -0.25 named above.
            EXPECT_GT(shown->font().pointSizeF(), 1);
            // Grabbing paints the whole dialog, preview included, so a bad type size would give
            // its warning now, while the handler listens.
            shown->grab();
            shown->close();
        });
        if (dialog == PrinterSetup::Dialog::PageSetup)
            setup.ShowPageSetupDialog();
        else
            setup.ShowPrinterDialog();
    }
    EXPECT_FALSE(warnings.join('\n').contains("Point size")) << warnings.join('\n').toStdString();
}
