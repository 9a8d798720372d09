// Drawing lines and pages into a picture, at scale 1 and 2: where the text stands, where tabs end, and what a
// selection highlights.
#include "paragraph_fixture.h"

#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/graphics/system_colors.h"

namespace {

constexpr int kWidth = 640, kHeight = 160;

class Drawing : public ParagraphFixture, public testing::WithParamInterface<double> {
protected:
    Drawing()
    {
        editor->displayScale = scale();
        editor->displayWidth = qint64(kWidth * scale());
        editor->displayHeight = qint64(kHeight * scale());
        editor->setFocusState(true);
    }

    double scale() const { return GetParam(); }
    double px(double points) const { return points * scale(); }

    // Composes and draws the document's continuous page as the editor shows it, not scrolled.
    Ref<Picture> draw()
    {
        doc->compose();
        auto picture = makeRef<Picture>(int(kWidth * scale()), int(kHeight * scale()));
        doc->getPage(0)->drawNormalViewMode(picture->Graphics(), *doc, 0, 0, nullptr);
        return picture;
    }

    // The box of the pixels that are darker than the page, within `area`.
    static QRect ink(const Ref<Picture>& picture, const QRect& area)
    {
        QRect bounds;
        for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), picture->Height() - 1); ++y)
            for (int x = std::max(area.left(), 0); x <= std::min(area.right(), picture->Width() - 1); ++x)
                if (qGray(picture->Pixel(x, y).rgb()) < 128)
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    }

    QRect everywhere() const { return QRect(0, 0, int(kWidth * scale()), int(kHeight * scale())); }
};

TEST_P(Drawing, TextStandsOnTheBaseLineFromTheMargin)
{
    const auto paragraph = add(QStringLiteral("HHH"));
    const auto picture = draw();
    qint64 x = 0, baseLine = 0;
    paragraph->getLine(0)->getDrawnPosition(x, baseLine);
    const QRect text = ink(picture, everywhere());
    ASSERT_FALSE(text.isEmpty());
    // Capitals end on the base line; the page's top margin of an inch lies above the line.
    EXPECT_NEAR(text.bottom(), baseLine - 1, 1);
    EXPECT_EQ(x, qint64(px(72)));
    EXPECT_NEAR(text.left(), px(72), px(2));
    EXPECT_GT(text.top(), px(72));
    EXPECT_NEAR(baseLine, px(72) + paragraph->getLine(0)->getAscent(scale()), 1);
}

TEST_P(Drawing, EachLineStandsBelowTheOneBefore)
{
    const auto first = add(QStringLiteral("HHH"));
    const auto second = add(QStringLiteral("HHH"));
    const auto picture = draw();
    qint64 x, base1, base2;
    first->getLine(0)->getDrawnPosition(x, base1);
    second->getLine(0)->getDrawnPosition(x, base2);
    EXPECT_EQ(base2 - base1, qint64(first->getLine(0)->getHeight(scale())));
    const QRect below = ink(picture, QRect(0, int(base1) + 2, picture->Width(), picture->Height()));
    EXPECT_NEAR(below.bottom(), base2 - 1, 1);
}

// A tab reaches the next default stop, half an inch from the margin, and the text after it starts there.
TEST_P(Drawing, TextAfterATabStartsAtTheTabStop)
{
    add(QStringLiteral("i\tH"));
    const auto picture = draw();
    const double stop = px(72 + 36);
    const QRect after = ink(picture, QRect(int(px(72 + 10)), 0, picture->Width(), picture->Height()));
    ASSERT_FALSE(after.isEmpty());
    EXPECT_GE(after.left(), stop - 1);
    EXPECT_LE(after.left(), stop + px(2));

    // With a stop of its own at an inch, the tab ends there.
    doc->paragraphs.front()->addTabStop(1, 1.0, Tab_Leader_Type::None);
    doc->paragraphs.front()->makeDirty();
    const auto moved = draw();
    const QRect further = ink(moved, QRect(int(px(72 + 10)), 0, moved->Width(), moved->Height()));
    EXPECT_NEAR(further.left(), px(72 + 72), px(2));
}

TEST_P(Drawing, ALeaderFillsTheTabAndEndsAtAnyScale)
{
    const auto paragraph = add(QStringLiteral("i\tH"));
    paragraph->addTabStop(1, 2.0, Tab_Leader_Type::Dot);
    const auto picture = draw();
    const QRect dots = ink(picture, QRect(int(px(72 + 20)), 0, int(px(100)), picture->Height()));
    EXPECT_FALSE(dots.isEmpty());
    // Printed at a tenth, a dot's step is below a pixel: the row of dots must still come to an end.
    const auto tab = paragraph->getItem(1).cast<RichTab>();
    tab->setTabPosition(6.0);
    auto small = makeRef<Picture>(200, 20);
    tab->drawForeground(small->Graphics(), 0, 0, 15, 0, 200, 0, 0, true, 0.1);
}

// The selected characters are highlighted, and the line reports the box it highlighted.
TEST_P(Drawing, ASelectionHighlightsItsCharactersOnly)
{
    const auto paragraph = add(QStringLiteral("a        b"));
    doc->setSelectionRange(RichInsertionOffset(doc, 0, 1, false), RichInsertionOffset(doc, 0, 4, false));
    const auto picture = draw();
    const auto line = paragraph->getLine(0);
    qint64 x, y, width, height;
    ASSERT_TRUE(line->getSelectionDimensions(x, y, width, height));
    const double start = px(72) + line->getOffsetWidth(1, scale());
    const double end = px(72) + line->getOffsetWidth(4, scale());
    EXPECT_NEAR(x, start, 1);
    EXPECT_NEAR(x + width, end, 2);
    const int middle = int(y + height / 2);
    const QColor highlight = SystemColors::HighlightColor();
    EXPECT_EQ(picture->Pixel(int((start + end) / 2), middle).rgb(), highlight.rgb());
    EXPECT_EQ(picture->Pixel(int(end + px(6)), middle).rgb(), QColor(Qt::white).rgb());
}

// Lines of a paragraph of no alignment (an unknown stored number) are drawn, as left-aligned ones.
TEST_P(Drawing, EveryAlignmentDrawsItsText)
{
    for (const auto alignment :
         {Alignment_Type::None, Alignment_Type::Left, Alignment_Type::Center, Alignment_Type::Right}) {
        doc->removeAllParagraphs();
        add(QStringLiteral("HHH"))->setAlignment(alignment);
        const QRect text = ink(draw(), everywhere());
        EXPECT_FALSE(text.isEmpty()) << int(alignment);
        if (alignment == Alignment_Type::Right) {
            EXPECT_NEAR(text.right(), px(72 + doc->getMarginWidth() * 72), px(2));
        }
        if (alignment == Alignment_Type::None) {
            EXPECT_NEAR(text.left(), px(72), px(2));
        }
    }
}

// A point on the text maps to the character drawn there, after a drawing.
TEST_P(Drawing, APointOnALineFindsTheCharacterDrawnThere)
{
    const auto paragraph = add(QStringLiteral("abcdef"));
    draw();
    const auto proxy = paragraph->getProxyItem(0);
    const auto line = paragraph->getLine(0);
    qint64 x, baseLine;
    line->getDrawnPosition(x, baseLine);
    bool bias = true;
    const double third = px(72) + (line->getOffsetWidth(3, scale()) + line->getOffsetWidth(2, scale())) / 2 + 1;
    EXPECT_EQ(proxy->findOffset(qint64(third), baseLine - 2, 0, -1, bias), 3);
    EXPECT_FALSE(bias);
    EXPECT_EQ(proxy->findOffset(qint64(px(10)), baseLine - 2, 0, -1, bias), 0);
    EXPECT_TRUE(bias);
    EXPECT_EQ(proxy->findOffset(qint64(px(72)), qint64(px(72)) - 5, 0, -1, bias), 0);
    // Below the paragraph lies the place behind its end.
    EXPECT_EQ(proxy->findOffset(qint64(px(72)), 100000, 0, -1, bias), 7);
    EXPECT_EQ(doc->getPage(0)->findParagraph(qint64(px(80)), baseLine - 2, scale(), false), proxy);
}

// A centred line that the spaces hanging at its end make wider than the column is drawn from the column's edge;
// the caret and a click find its characters there too.
TEST_P(Drawing, ACentredLineWiderThanItsColumnIsFoundWhereItIsDrawn)
{
    const auto paragraph = add(QStringLiteral("ab") + QString(200, u' ') + QStringLiteral("cd"));
    paragraph->setAlignment(Alignment_Type::Center);
    doc->compose();
    const auto line = paragraph->getLine(0);
    ASSERT_GT(paragraph->getLineCount(), 1);
    ASSERT_GT(line->getWidth(1.0), paragraph->getWrapWidth());
    const auto caret = doc->getInsertionPoint();
    caret->setInsertionPoint(qint64(0), 1, false, false);
    auto picture = makeRef<Picture>(int(kWidth * scale()), int(kHeight * scale()));
    doc->getPage(0)->drawNormalViewMode(picture->Graphics(), *doc, 0, 0, caret.get());
    qint64 x, baseLine;
    line->getDrawnPosition(x, baseLine);
    EXPECT_EQ(x, qint64(px(72)));
    EXPECT_EQ(editor->TIC_xCaret, qint64(double(x) + line->getOffsetWidth(1, scale())));
    bool bias = true;
    const double b = double(x) + (line->getOffsetWidth(1, scale()) + line->getOffsetWidth(2, scale())) / 2 + 1;
    EXPECT_EQ(paragraph->getProxyItem(0)->findOffset(qint64(b), baseLine - 2, 0, -1, bias), 2);
}

// A hit test made before the next drawing still finds the parts of the last one that remain on the page.
TEST_P(Drawing, APointFindsItsPartAfterALaterPartLeftThePage)
{
    for (int i = 0; i < 3; ++i)
        add(QStringLiteral("p%1").arg(i));
    draw();
    const auto page = doc->getPage(0);
    ASSERT_EQ(page->lastDrawnIndex(), 2);
    const auto second = page->getParagraph(1);
    const qint64 y = qint64(second->getYPosition()) + 2;
    page->removeParagraph(2);
    EXPECT_EQ(page->findParagraph(qint64(px(80)), y, scale(), false), second);
}

TEST_P(Drawing, AnEmptyDocumentDrawsAnEmptyPage)
{
    EXPECT_TRUE(ink(draw(), everywhere()).isEmpty());
    EXPECT_EQ(doc->getPage(0)->getParagraphCount(), 0);
    EXPECT_FALSE(doc->getPage(0)->findParagraph(10, 10, scale(), false));
}

// The caret stands where the characters before it end, from the top of the line to the bottom of its text.
TEST_P(Drawing, TheCaretStandsAfterTheCharactersBeforeIt)
{
    const auto paragraph = add(QStringLiteral("HHHH"));
    doc->compose();
    const auto caret = doc->getInsertionPoint();
    caret->setInsertionPoint(qint64(0), 2, false, false);
    caret->setCaretState(true);
    auto picture = makeRef<Picture>(int(kWidth * scale()), int(kHeight * scale()));
    doc->getPage(0)->drawNormalViewMode(picture->Graphics(), *doc, 0, 0, caret.get());
    const auto line = paragraph->getLine(0);
    const int x = int(px(72) + line->getOffsetWidth(2, scale()));
    qint64 left, baseLine;
    line->getDrawnPosition(left, baseLine);
    EXPECT_EQ(editor->TIC_xCaret, x);
    EXPECT_LT(editor->TIC_yCaret, baseLine - px(6));
    // Between the two capitals the column under the caret is dark all the way down to the base line.
    for (int y = int(editor->TIC_yCaret) + 1; y < baseLine; ++y)
        EXPECT_LT(qGray(picture->Pixel(x, y).rgb()), 200) << y;

    // Without the focus no caret is drawn.
    editor->setFocusState(false);
    auto unfocused = makeRef<Picture>(int(kWidth * scale()), int(kHeight * scale()));
    doc->getPage(0)->drawNormalViewMode(unfocused->Graphics(), *doc, 0, 0, caret.get());
    EXPECT_GT(qGray(unfocused->Pixel(x, int(baseLine) + 2).rgb()), 128);
}

TEST_P(Drawing, AParagraphsBackgroundFillsItsTextColumn)
{
    const auto paragraph = add(QStringLiteral("x"));
    add(QStringLiteral("y"));
    paragraph->setBackgroundColor(QColor(255, 255, 0));
    const auto picture = draw();
    const QColor yellow(255, 255, 0);
    const int top = int(px(72)), bottom = int(px(72) + paragraph->getHeight(false) * scale()) - 1;
    EXPECT_EQ(picture->Pixel(int(px(300)), top + 1).rgb(), yellow.rgb());
    EXPECT_EQ(picture->Pixel(int(px(72 + 467)), bottom).rgb(), yellow.rgb());
    EXPECT_NE(picture->Pixel(int(px(72 + 469)), bottom).rgb(), yellow.rgb());
    EXPECT_NE(picture->Pixel(int(px(300)), bottom + 2).rgb(), yellow.rgb());
}

// The end mark follows every paragraph but the last, when the editor shows invisible characters.
TEST_P(Drawing, EndMarksFollowAllButTheLastParagraph)
{
    const auto first = add(QStringLiteral("x"));
    const auto last = add(QStringLiteral("x"));
    editor->ShowPilcrows = editor->ShowInvisibles = true;
    editor->InvisiblesColor = Qt::black;
    const auto picture = draw();
    const auto markArea = [&](const Ref<RichParagraph>& paragraph) {
        qint64 x, baseLine;
        paragraph->getLine(0)->getDrawnPosition(x, baseLine);
        const int after = int(x + paragraph->getLine(0)->getWidth(scale())) + 1;
        return QRect(after, int(baseLine - px(10)), int(px(12)), int(px(10)));
    };
    EXPECT_FALSE(ink(picture, markArea(first)).isEmpty());
    EXPECT_TRUE(ink(picture, markArea(last)).isEmpty());
}

// A whole page, as page view and print show it: the shadow only on screen, the text from the page's margins.
TEST_P(Drawing, APageDrawsWholeOnScreenAndInPrint)
{
    const auto paragraph = add(QStringLiteral("HHH"));
    paragraph->composeLines();
    editor->Mode = RichTextEditor::Display_Mode::PageView;
    // Page view draws the zoom into the page: the zoom as the editor sets it, with its display scale.
    editor->scale = scale();
    editor->displayWidth = qint64(doc->getPageWidthLength() * scale());
    editor->displayHeight = qint64(double(doc->getPageHeightLength()) * scale());
    doc->pages = {makeRef<RichPage>(editor)};
    paragraph->addFullProxy(0, 0);
    doc->pages.front()->addParagraph(paragraph->getProxyItem(0));
    const int width = int(doc->getPageWidthLength() * scale()) + 40, height = int(px(200));

    auto screen = makeRef<Picture>(width, height);
    doc->pages.front()->drawPageViewMode(screen->Graphics(), *doc, 20, 20, nullptr, false, 1);
    // The innermost ring lies under the page's edge, the others outside it, lighter outwards.
    EXPECT_LT(qGray(screen->Pixel(19, 100).rgb()), qGray(screen->Pixel(14, 100).rgb()));
    EXPECT_LT(qGray(screen->Pixel(14, 100).rgb()), 255);
    EXPECT_EQ(screen->Pixel(20, 100).rgb(), QColor(Qt::white).rgb());
    const QRect text = ink(screen, QRect(21, 21, width - 42, height - 22));
    EXPECT_NEAR(text.left(), 20 + px(72), px(2));
    EXPECT_GT(text.top(), 20 + px(72));

    auto print = makeRef<Picture>(int(8.5 * 144), height);
    print->Graphics().SetDrawingColor(Qt::white);
    print->Graphics().FillRectangle(0, 0, print->Width(), print->Height());
    doc->pages.front()->drawPageViewMode(print->Graphics(), *doc, 0, 0, nullptr, true, 2);
    const QRect printed = ink(print, QRect(0, 0, print->Width(), print->Height()));
    EXPECT_NEAR(printed.left(), 144, 4);
    EXPECT_GT(printed.top(), 144);
    EXPECT_NEAR(printed.bottom(), 144 + paragraph->getLine(0)->getAscent(2), 2);
}

INSTANTIATE_TEST_SUITE_P(AtScales, Drawing, testing::Values(1.0, 2.0),
                         [](const auto& info) { return info.param == 1.0 ? "Single" : "Double"; });

} // namespace
