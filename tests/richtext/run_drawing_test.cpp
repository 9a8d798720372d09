/*
 * Draws single runs into an off-screen picture and checks the pixels that come out. The helper
 * draw() builds the run, lets the test change it, clears the picture and then paints background
 * before foreground; where() and ink() turn matching pixels into a bounding box, which the tests
 * compare with the run's own measurements. The draw calls of one test share the picture, so a box
 * has to be read before the next call wipes it.
 */
#include "richtext/model/rich_insertion_offset.h"
#include "runs_fixture.h"

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"

namespace {

// Runs drawn into a picture at the editor's scale 1 and 2, as the editor draws its own pictures.
class RunDrawing : public RunsTest, public testing::WithParamInterface<double> {
protected:
    RunDrawing()
    {
        // The editor's flag comes from the same parameter that the draw calls receive as their
        // scale, so the two cannot disagree.
        editor->IsHiDPT = GetParam() == 2;
        picture = makeRef<Picture>(int(200 * scale()), int(40 * scale()), 32);
        picture->Graphics().SetDrawingColor(Qt::white);
        picture->Graphics().FillRectangle(0, 0, picture->Width(), picture->Height());
    }

    double scale() const { return GetParam(); }

    // The run of a paragraph of its own, at x 10 and base line 30 on a white picture.
    Ref<RichStyleRun> draw(const QString& text, const std::function<void(RichStyleRun&)>& setUp = {})
    {
        // An empty paragraph is enough for a run without text. For other text the paragraph is
        // built again and the made run is replaced by the document's own first item, so that a
        // selection set on the document falls on the run being drawn.
        paragraphs({""});
        auto r = run(text);
        if (!text.isEmpty()) {
            paragraphs({text.toUtf8().constData()});
            r = doc->getParagraph(0)->getItem(0).cast<RichStyleRun>();
        }
        r->setParagraph(doc->getParagraph(0));
        r->setFont("Liberation Sans");
        // Called after the font is set and before anything is painted, so a change made here shows
        // in the picture.
        if (setUp)
            setUp(*r);
        Graphics& g = picture->Graphics();
        g.SetDrawingColor(Qt::white);
        g.FillRectangle(0, 0, picture->Width(), picture->Height());
        r->drawBackground(g, x0(), 0, 0, picture->Width(), 0, picture->Height(), false, scale());
        r->drawForeground(g, 0, x0(), baseLine(), 0, picture->Width(), 0, 0, false, scale());
        return r;
    }

    double x0() const { return 10 * scale(); }
    double baseLine() const { return 30 * scale(); }

    // The box of every pixel that matches.
    QRect where(const std::function<bool(const QColor&)>& matches) const
    {
        // A default QRect is null, and uniting it with a pixel gives just that pixel, so the
        // result stays null exactly when nothing matches.
        QRect box;
        for (int y = 0; y < picture->Height(); ++y)
            for (int x = 0; x < picture->Width(); ++x)
                if (matches(picture->Pixel(x, y)))
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    QRect ink() const
    {
        return where([](const QColor& c) { return c.lightness() < 160; });
    }

    Ref<Picture> picture;
};

TEST_P(RunDrawing, TextStandsOnItsBaseLineFromItsLeftEdge)
{
    const auto r = draw("Hxxx");
    const QRect box = ink();
    EXPECT_NEAR(box.left(), x0(), 2 * scale());
    EXPECT_EQ(box.bottom(), int(baseLine()) - 1);
    EXPECT_NEAR(box.height(), r->getAscent(scale()) * 0.75, 3 * scale()) << "a capital is about three quarters";
    EXPECT_NEAR(box.right(), x0() + r->getWidth(scale(), 0), 2 * scale());
    qint64 page = -1;
    double x = 0, y = 0;
    r->getLastDrawnCoordinates(page, x, y);
    EXPECT_EQ(x, x0());
}

TEST_P(RunDrawing, UnderlineLiesBelowTheBaseLineAndSuperscriptAboveIt)
{
    draw("xxxx", [](RichStyleRun& r) { r.underline = true; });
    const QRect underlined = ink();
    // None of these letters goes below the base line, so ink this low can only come from the
    // underline.
    EXPECT_GE(underlined.bottom(), int(baseLine()) + 1);

    draw("xxxx", [](RichStyleRun& r) {
        r.setFontSize(12);
        r.changeStyle(RichObject::Superscript, true);
    });
    const QRect raised = ink();
    EXPECT_LT(raised.bottom(), int(baseLine()) - 2 * scale());
}

TEST_P(RunDrawing, TheSelectionBoxCoversTheSelectedCharacters)
{
    const auto r = draw("abcdef", [this](RichStyleRun&) {
        // Set from within draw(), because the paragraphs are rebuilt there and the selection must
        // exist before the background is painted.
        doc->setSelectionRange(RichInsertionOffset(doc, 0, 2, true), RichInsertionOffset(doc, 0, 4, false));
    });
    double x, y, width, height;
    r->getSelectionDimensions(x, y, width, height);
    // The selection runs from after the second character to after the fourth: the box begins
    // behind "ab" and is as wide as "cd".
    EXPECT_NEAR(x, x0() + r->getWidth(1, 2, scale(), 0), 1e-9);
    EXPECT_NEAR(width, r->getWidth(1, 4, scale(), 0) - r->getWidth(1, 2, scale(), 0), 1e-9);
    // Above the text, where the box holds nothing but its colour.
    QRect box;
    for (int x = 0; x < picture->Width(); ++x)
        if (picture->Pixel(x, 1) == QColor(0xDA, 0xDA, 0xDA))
            box |= QRect(x, 1, 1, 1);
    EXPECT_NEAR(box.left(), x, 1);
    EXPECT_NEAR(box.right() + 1, x + width, 1);
}

TEST_P(RunDrawing, OpacityAndBackgroundsShowInTheirColours)
{
    draw("HHHH", [](RichStyleRun& r) {
        r.changeColor(Qt::red);
        r.ChangeOpacity(100);
        r.changeBackgroundColor(Qt::green);
    });
    // Asking for little green leaves out the white picture, and asking for red leaves out the
    // green background.
    EXPECT_TRUE(where([](const QColor& c) { return c.red() > 100 && c.green() < 100; }).isNull())
        << "fully transparent text shows nothing";
    const QRect green = where([](const QColor& c) { return c == QColor(Qt::green); });
    EXPECT_NEAR(green.left(), x0(), 1);
}

TEST_P(RunDrawing, AShadowFollowsTheTextUnlessItHasNoRoom)
{
    draw("HHHH", [](RichStyleRun& r) { r.ChangeShadow(true, Qt::blue, 3, 0, 0, 0); });
    const QRect blue = where([](const QColor& c) { return c.blue() > 150 && c.red() < 100; });
    ASSERT_FALSE(blue.isNull());
    EXPECT_NEAR(blue.left(), x0() + 6, 2 * scale()) << "twice the offset to the right";
    // These two draws only have to come to an end: one shadow lies far outside the picture, the
    // other belongs to a run without text.
    draw("HH", [](RichStyleRun& r) { r.ChangeShadow(true, Qt::blue, -500, 0, 0, 0); });
    draw("", [](RichStyleRun& r) { r.ChangeShadow(true, Qt::blue, 3, 2, 0, 0); });
}

INSTANTIATE_TEST_SUITE_P(AtScale, RunDrawing, testing::Values(1.0, 2.0));

} // namespace
