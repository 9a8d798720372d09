/*
 * Tests single items of a text, RichObject, RichMarker and the runs that the fixture's run()
 * makes, without going through the editor's own layout. Selection tests attach an item to a
 * paragraph and set the range on the shared document, from which the item works out its part.
 * Painting tests draw on a small Picture and read its pixels back, so each drawing has to start
 * from a wiped picture. The rest check defaults, copying and what an item answers about itself.
 */
#include "richtext/model/rich_insertion_offset.h"
#include "runs_fixture.h"

#include "platform/base/formats/xml.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"

namespace {

using InlineItem = RunsTest;

TEST_F(InlineItem, LinkColoursAreItsOwnOnlyWhenTheyDiffer)
{
    editor->defaultHyperLinkColor = QColor(1, 1, 1);
    const auto item = makeRef<RichObject>(editor, true);
    item->ChangeHyperLinkColor(Qt::red, Qt::green, Qt::blue, Qt::gray, true, true, true, true);
    EXPECT_TRUE(item->decorations().useCustomHyperLinkColor);
    EXPECT_EQ(item->getHyperLinkColor(RichObject::Visited), QColor(Qt::blue));
    // The same colours again, now with the four underline switches off. The item then answers with
    // the editor's default although it still stores the red, so getHyperLinkColor() and the stored
    // field can disagree.
    item->ChangeHyperLinkColor(Qt::red, Qt::green, Qt::blue, Qt::gray, false, false, false, false);
    EXPECT_FALSE(item->decorations().useCustomHyperLinkColor);
    EXPECT_EQ(item->getHyperLinkColor(RichObject::Normal), QColor(1, 1, 1));
    EXPECT_EQ(item->decorations().hyperLinkColor, QColor(Qt::red));
    EXPECT_TRUE(item->decorations().noHyperlinkUlNormal && item->decorations().noHyperlinkUlRollover &&
                item->decorations().noHyperlinkUlVisited && item->decorations().noHyperlinkUlDisabled);
    // A number beyond the four link states gives black, not the editor's default.
    EXPECT_EQ(item->getHyperLinkColor(4), QColor(Qt::black));
    item->removeHyperlinks();
    EXPECT_EQ(item->decorations().hyperLinkColor, QColor(1, 1, 1));
    EXPECT_FALSE(item->decorations().noHyperlinkUlNormal);
}

TEST_F(InlineItem, PlainItemsAreSharedOnePositionAndTakeNoText)
{
    const auto item = makeRef<RichObject>(editor, true);
    item->changeStyle(RichObject::Bold, true);
    item->textColor = Qt::red;
    // Setting a style again leaves the text colour alone; only Plain resets it to black.
    item->changeStyle(RichObject::Bold, true);
    EXPECT_EQ(item->textColor, QColor(Qt::red));
    item->changeStyle(RichObject::Plain, true);
    EXPECT_EQ(item->textColor, QColor(Qt::black));
    // clone() hands back the very same object, so a change made through the "clone" also changes
    // the original.
    EXPECT_EQ(item->clone().get(), item.get());
    // The item takes one position in the text whatever it is: a null character in the raw text, a
    // blank in the readable one. Inserting text leaves that length at 1.
    EXPECT_EQ(item->getText(true), QString(QChar(0)));
    EXPECT_EQ(item->getText(false), " ");
    item->insertText(0, "x");
    EXPECT_EQ(item->getLength(), 1);

    RichObject target;
    item->copy(target);
    // copy() carries the id over too, so afterwards the two items cannot be told apart by it.
    EXPECT_EQ(target.getId(), item->getId());

    RichMarker marker(editor, 2);
    marker.setPosition(7);
    EXPECT_EQ(marker.getStartPosition(), 7);
    // The end is the last position covered, start + length - 1. A marker covers none, so at 7 it
    // ends at 6; loops from start to end then run zero times.
    EXPECT_EQ(marker.getEndPosition(), 6);
    // The clone does not take over the type 2 given above.
    EXPECT_EQ(marker.clone().cast<RichMarker>()->type, 0);
}

TEST_F(InlineItem, XmlDefaultsOfPlainItemsAreWhite)
{
    // Missing attributes do not give the same values as the plain constructor: the mark colour is
    // white when read from XML and black when built directly.
    const RichObject item(editor, XmlElement::parse("<o/>"), false);
    EXPECT_EQ(item.decorations().hyperLinkColor, QColor(Qt::white));
    EXPECT_EQ(item.markColor, QColor(Qt::white));
    EXPECT_EQ(item.textColor, QColor(Qt::black));
    EXPECT_EQ(RichObject(editor, false).markColor, QColor(Qt::black));
    // Truth values are read without regard to case, and the offset may have a fraction.
    const RichObject read(editor, XmlElement::parse(R"(<o cuhs="true" cuso="2.5" cusc="0 0 255" m="TRUE"/>)"), false);
    EXPECT_TRUE(read.decorations().hasShadow && read.marked);
    EXPECT_EQ(read.decorations().shadowOffset, 2.5);
}

TEST_F(InlineItem, KnowsWhichOfItsCharactersAreSelected)
{
    paragraphs({"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc", "dddddddddd", "eeeeeeeeee"});
    const auto selection = [&](qint64 p1, qint64 o1, qint64 p2, qint64 o2) {
        doc->setSelectionRange(RichInsertionOffset(doc, p1, o1, false), RichInsertionOffset(doc, p2, o2, false));
    };
    // Makes a run covering the characters start to end of a paragraph, counted from 1 with both
    // ends included: 4 to 9 is six characters. Without setParagraph() the run could not be related
    // to the document's range.
    const auto item = [&](qint64 paragraph, qint64 start, qint64 end) {
        auto made = run(QString(end - start + 1, 'x'), start);
        made->setParagraph(doc->getParagraph(paragraph));
        return made;
    };
    // `first` and `last` are the selected part counted from 1 within the item, or -1 for both when
    // the item's paragraph is outside the selection.
    struct Case {
        qint64 paragraph, start, end;
        bool selected;
        qint64 first, last;
    };
    // Offsets are gaps between characters: offset 3 in paragraph 2 means that character 4 is the
    // first one selected, and offset 5 in paragraph 4 that character 5 is the last. So the item 4
    // to 9 gives 1 to 6, and the item 5 to 8 gives 1 to 1.
    selection(2, 3, 4, 5);
    for (const Case& c : {Case{3, 1, 10, true, 1, 10}, Case{2, 1, 3, false, 1, 3}, Case{2, 4, 9, true, 1, 6},
                          Case{4, 5, 8, true, 1, 1}, Case{1, 1, 10, false, -1, -1}}) {
        const auto i = item(c.paragraph, c.start, c.end);
        qint64 first, last;
        i->getSelection(first, last);
        EXPECT_EQ(i->isSelected(), c.selected) << c.paragraph << " " << c.start;
        // An unselected item in a paragraph that the selection touches has no dependable bounds,
        // so they are compared only for selected items and for the -1 case.
        if (c.selected || c.first < 0) {
            EXPECT_EQ(first, c.first) << c.paragraph << " " << c.start;
            EXPECT_EQ(last, c.last) << c.paragraph << " " << c.start;
        }
    }
    // Selects characters 3 to 9. Relative to an item that starts at 7 this is 3 - 7 + 1 = -3 to 9
    // - 7 + 1 = 3, so callers have to clip the bounds to the item themselves.
    selection(1, 2, 1, 9);
    const auto inside = item(1, 7, 11);
    qint64 first, last;
    inside->getSelection(first, last);
    EXPECT_EQ(first, 1 - 4 + 0) << "not clipped to the item";
    EXPECT_EQ(last, 3);
    EXPECT_FALSE(inside->isFirstPositionSelected());
    EXPECT_FALSE(inside->isLastPositionSelected());
    EXPECT_TRUE(item(1, 1, 6)->isLastPositionSelected());
    selection(1, 2, 1, 2);
    // The item keeps no selection of its own: the same object answers anew once the document's
    // range has changed, here to an empty one.
    EXPECT_FALSE(inside->isSelected());
}

TEST_F(InlineItem, AnEmptySelectedParagraphShowsAFivePixelBox)
{
    paragraphs({"", "x"});
    doc->setSelectionRange(RichInsertionOffset(doc, 0, 0, true), RichInsertionOffset(doc, 1, 1, false));
    const auto item = run("", 1);
    item->setParagraph(doc->getParagraph(0));
    auto picture = makeRef<Picture>(40, 20, 32);
    item->drawSelectedBackground(picture->Graphics(), 10, 40, 0, 20, false);
    EXPECT_TRUE(item->emptySelect);
    double x, y, width, height;
    item->getSelectionDimensions(x, y, width, height);
    EXPECT_EQ(width, 5);
    // Clears the five pixels saved by the first drawing. The width of 0 below then shows that the
    // printing call saved nothing.
    item->saveSelectDimensions(0, 0, 0, 0);
    item->drawSelectedBackground(picture->Graphics(), 10, 40, 0, 20, true);
    item->getSelectionDimensions(x, y, width, height);
    EXPECT_EQ(width, 0) << "printing never shows a selection";
}

TEST_F(InlineItem, LinesAreATenthOfTheSizeAndNeverThinnerThanAPixel)
{
    auto picture = makeRef<Picture>(60, 40, 32);
    Graphics& g = picture->Graphics();
    // Draws one underline on a wiped picture and returns its first dark row and the number of dark
    // rows in column 20. The limit of 128 leaves out rows that smoothing has only tinted.
    const auto thickness = [&](double size, double scale) {
        g.SetDrawingColor(Qt::white);
        g.FillRectangle(0, 0, 60, 40);
        g.SetDrawingColor(Qt::black);
        const auto r = run("x");
        r->underline = true;
        r->drawUnderline(size, g, 40, 5, 10, false, scale);
        int rows = 0, top = -1;
        for (int y = 0; y < 40; ++y)
            if (picture->Pixel(20, y).lightness() < 128) {
                rows++;
                if (top < 0)
                    top = y;
            }
        return std::pair(top, rows);
    };
    EXPECT_EQ(thickness(12, 1), std::pair(11, 1));
    EXPECT_EQ(thickness(24, 1).first, 13);
    // The line starts at row 13 for size 24 at either scale: the scale does not move it.
    EXPECT_EQ(thickness(24, 2), std::pair(13, 1));
    EXPECT_EQ(thickness(48, 2).second, 3);
    const auto marker = makeRef<RichMarker>(editor, 1);
    marker->underline = true;
    g.SetDrawingColor(Qt::white);
    g.FillRectangle(0, 0, 60, 40);
    marker->drawUnderline(12, g, 40, 5, 10, false, 1);
    // Row 11 is where a run's line of size 12 lies, as the first case above shows.
    EXPECT_EQ(picture->Pixel(20, 11), QColor(Qt::white)) << "a marker has no line";
}

// Mark and link lines come in their own colours and give the drawing colour back; a background shows its block.
TEST_F(InlineItem, DecorationsPaintInTheirOwnColours)
{
    auto picture = makeRef<Picture>(60, 40, 32);
    Graphics& g = picture->Graphics();
    const auto column = [&](int x) {
        std::vector<QColor> colours;
        for (int y = 0; y < 40; ++y)
            colours.push_back(picture->Pixel(x, y));
        return colours;
    };
    const auto rowsOf = [&](int x, const std::function<bool(const QColor&)>& matches) {
        std::vector<int> rows;
        const auto colours = column(x);
        for (int y = 0; y < 40; ++y)
            if (matches(colours[size_t(y)]))
                rows.push_back(y);
        return rows;
    };
    const auto clean = [&] {
        g.SetDrawingColor(Qt::white);
        g.FillRectangle(0, 0, 60, 40);
        // No decoration here uses blue, so finding it again after a drawing proves that the
        // drawing colour was given back.
        g.SetDrawingColor(Qt::blue);
    };
    const auto green = [](const QColor& c) { return c == QColor(Qt::green); };

    const auto r = run("x");
    r->changeMark(Qt::green);
    clean();
    r->drawMark(g, 40, 5, 10, false, 1);
    EXPECT_EQ(rowsOf(20, green), (std::vector<int>{11, 12})) << "two pixels, one below the base line";
    EXPECT_EQ(g.DrawingColor(), QColor(Qt::blue));
    clean();
    r->drawMark(g, 40, 5, 10, true, 3);
    // Both measures grow with the scale: 1 * 3 below the base line at 10 gives row 13, and 2 * 3
    // rows reach to 18.
    EXPECT_EQ(rowsOf(20, green), (std::vector<int>{13, 14, 15, 16, 17, 18})) << "on paper at the printing scale";
    r->changeMark();
    clean();
    r->drawMark(g, 40, 5, 10, false, 1);
    EXPECT_TRUE(rowsOf(20, green).empty());

    // The link underline: the normal state's colour at the item's opacity, where the underline would be.
    r->ChangeHyperLink("https://example.org", false);
    // The other three states are green, so a line in the wrong state's colour would be noticed.
    r->ChangeHyperLinkColor(Qt::red, Qt::green, Qt::green, Qt::green, true, false, false, false);
    r->ChangeOpacity(50);
    clean();
    r->drawHyperLink(12, g, 40, 5, 10, false, 1);
    EXPECT_EQ(rowsOf(20, [](const QColor& c) { return c != QColor(Qt::white); }), (std::vector<int>{11}));
    const QColor pale = picture->Pixel(20, 11);
    EXPECT_EQ(pale.red(), 255);
    // Half of red over white: the red channel stays 255 and green falls to about 255 / 2.
    EXPECT_NEAR(pale.green(), 128, 2) << "half transparent over white";
    EXPECT_EQ(g.DrawingColor(), QColor(Qt::blue));
    r->ChangeHyperLinkColor(Qt::red, Qt::green, Qt::green, Qt::green, false, true, true, true);
    clean();
    r->drawHyperLink(12, g, 40, 5, 10, false, 1);
    EXPECT_TRUE(rowsOf(20, [](const QColor& c) { return c != QColor(Qt::white); }).empty())
        << "the normal state's switch decides";

    // A background: a block of five pixels for an empty item, cut at the right limit for a wide one.
    const auto empty = run("");
    empty->changeBackgroundColor(Qt::green);
    clean();
    empty->drawObjectBackground(g, 10, 60, 0, 40, false, 1);
    // The block starts at 10 and is five wide, so 14 is its last column.
    EXPECT_TRUE(green(picture->Pixel(14, 5)));
    EXPECT_FALSE(green(picture->Pixel(15, 5)));
    const auto wide = run("HHHHHHHH");
    wide->changeBackgroundColor(Qt::green);
    // Makes sure that the text would really run past the limit, or the cut at column 20 would
    // prove nothing.
    ASSERT_GT(wide->getWidth(1, 0), 20);
    clean();
    wide->drawObjectBackground(g, 10, 20, 0, 40, false, 1);
    EXPECT_TRUE(green(picture->Pixel(19, 5)));
    EXPECT_FALSE(green(picture->Pixel(20, 5)));
    clean();
    // The start, 30, lies right of the limit, 20, so the clipped width would be negative. Column
    // 25 shows that nothing is painted backwards towards the limit, column 35 that the limit is
    // not ignored.
    wide->drawObjectBackground(g, 30, 20, 0, 40, false, 1);
    EXPECT_TRUE(rowsOf(25, green).empty() && rowsOf(35, green).empty()) << "an item beyond its limit paints nothing";
}

} // namespace
