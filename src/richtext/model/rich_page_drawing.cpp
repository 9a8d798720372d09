// Drawing a page: in normal view only the parts in sight of the endless page 0, in page view and print the whole
// page. On screen everything goes into the document's page picture first and is then copied in one piece.
#include "richtext/model/rich_page.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_paragraph_proxy.h"

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"

#include <algorithm>
#include <cmath>

// Finds the first and last part in sight, keeps both indices in the page's fields, and draws those
// parts with the scroll position already worked in. `y` is the page's top relative to the window,
// so it turns negative as the view scrolls down.
void RichPage::drawNormalViewMode(Graphics& g, RichDocument& doc, qint64 x, qint64 y, RichInsertionPoint* caret)
{
    const auto control = getParentControl();
    const double scale = control->getScale();
    const double displayScale = control->getDisplayScale();
    const Ref<Picture> picture = doc.getClippingPage();
    Graphics& pg = picture->Graphics();
    pg.SetDrawingColor(doc.getPageBackgroundColor());
    pg.FillRectangle(0, 0, pg.Width(), pg.Height());
    control->callPrePageDraw(pg, *this, false, 1);

    const qint64 m = qint64(doc.getTopMargin() * 72 * displayScale);
    const qint64 ystart = y + m;
    // With a margin of 72 and y = -500 the first part starts at -428, and the search begins at 428
    // - 72 = 356, one margin above the window's top edge. Unscrolled, |0 + 72| - 72 gives 0, the
    // first part.
    const qint64 scrolled = qint64(std::abs(double(y + m)) - double(m));
    m_startParagraphNormalMode = findParagraphIndex(scrolled);
    // On an empty page the cap is max(-1, 0) = 0; the count check in the loop below then keeps
    // m_paragraphs[0] from being read.
    m_endParagraphNormalMode =
        std::min(findParagraphIndex(scrolled + pg.Height()) + 2, std::max<qint64>(getParagraphCount() - 1, 0));
    double top = double(ystart + findParagraphPosition(m_startParagraphNormalMode));
    for (qint64 i = m_startParagraphNormalMode; i <= m_endParagraphNormalMode && i < getParagraphCount(); ++i)
        top += double(m_paragraphs[size_t(i)]->drawNormalView(pg, i != 0, top, caret));

    if (doc.showMarginGuides()) {
        pg.SetDrawingColor(control->MarginGuideColor);
        pg.SetPenSize(1);
        qint64 left = qint64(doc.getLeftMargin() * displayScale * 72);
        if (control->isNormalViewMode())
            left += control->getXDisplayPosition();
        qint64 guideTop = qint64(double(y) + doc.getTopMargin() * displayScale * 72);
        const qint64 width = qint64(doc.getMarginWidth() * displayScale * 72);
        qint64 height = doc.getPageHeightLength();
        // An endless page would need a huge rectangle, so it is cut to just outside the picture.
        // With a picture 600 high, a page 10000 high and guideTop -428, the top becomes -1 and the
        // height -1 + 600 + 3 = 602, which leaves both horizontal edges out of sight.
        if (pg.Height() < height) {
            const qint64 bottom = guideTop + height;
            if (guideTop < 0) {
                height = guideTop + height + 1;
                guideTop = -1;
            }
            if (pg.Height() < bottom)
                height = qint64(double(guideTop) + pg.Height() + 3);
        }
        pg.DrawRectangle(double(left - 2), double(guideTop - 2), double(width + 4), double(height + 4));
    }
    // Called before the copy, so whatever it draws lands in the picture, on top of text and
    // guides.
    control->callPostPageDraw(pg, *this, false, 1);
    drawPage(g, picture, x, 0, scale);
}

void RichPage::drawPageViewMode(Graphics& g, RichDocument& doc, qint64 x, qint64 y, RichInsertionPoint* caret,
                                bool printing, double printScale)
{
    const auto control = getParentControl();
    const double scale = printing ? printScale : control->getScale();
    const double displayScale = printing ? printScale : control->getDisplayScale();
    if (control->displayMoved() && !printing && control->UsePageShadow) {
        for (int i = 0; i <= 6; ++i) {
            g.SetDrawingColor(doc.getPageBorderColor(i));
            g.DrawRectangle(double(x - i), double(y - i), doc.getPageWidthLength() * scale + 2 * i,
                            double(doc.getPageHeightLength()) * scale + 2 * i);
        }
        g.SetPenSize(1);
    }
    const Ref<Picture> picture = printing ? Ref<Picture>() : doc.getClippingPage();
    // When printing there is no picture: `pg` is `g` itself, and the closing drawPage() is
    // skipped.
    Graphics& pg = printing ? g : picture->Graphics();
    pg.SetDrawingColor(doc.getPageBackgroundColor());
    pg.FillRectangle(0, 0, pg.Width(), pg.Height());
    control->callPrePageDraw(pg, *this, printing, printScale);
    // Parts are placed from the picture's own corner; on screen `x` and `y` come in only when
    // drawPage() copies it.
    double top = doc.getTopMargin() * displayScale * 72;
    for (qint64 i = 0; i < getParagraphCount(); ++i)
        top += double(m_paragraphs[size_t(i)]->drawPageView(pg, i != 0, top, caret, printing, displayScale));
    if (doc.showMarginGuides() && !printing) {
        pg.SetDrawingColor(control->MarginGuideColor);
        pg.SetPenSize(1);
        pg.DrawRectangle(doc.getLeftMargin() * displayScale * 72 - 2, doc.getTopMargin() * displayScale * 72 - 2,
                         doc.getMarginWidth() * displayScale * 72 + 4, doc.getMarginHeight() * displayScale * 72 + 4);
    }
    control->callPostPageDraw(pg, *this, printing, printScale);
    if (!printing)
        drawPage(g, picture, x, y, scale);
}

// Below a scale of 1 the picture is shrunk on the way out. From 1 up it is copied at its own size,
// so any enlargement must already be in it through the display scale.
void RichPage::drawPage(Graphics& g, const Ref<Picture>& picture, qint64 x, qint64 y, double scale)
{
    const auto control = getParentControl();
    if (control->isPageViewMode()) {
        if (scale < 1)
            g.DrawPicture(picture, double(x), double(y), picture->Width() * scale, picture->Height() * scale);
        else
            g.DrawPicture(picture, double(x), double(y));
        return;
    }
    g.SetDrawingColor(getDocument()->getPageBackgroundColor());
    g.FillRectangle(0, 0, g.Width(), g.Height());
    // The picture is fitted to all of `g`, so proportions hold only if it measures the size of `g`
    // divided by the scale: 1600 by 1200 for 800 by 600 at 0.5.
    if (scale < 1)
        g.DrawPicture(picture, double(x), 0, g.Width(), g.Height());
    else
        g.DrawPicture(picture, double(x), 0);
}
