// Drawing a line: the items' backgrounds left to right, the paragraph-end mark, then the foregrounds on one base
// line; and where it was drawn, for hit tests and the caret.
#include "richtext/model/rich_line.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_object.h"

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"

#include <cmath>

namespace {

// The same grey that the items use for their selection without focus in rich_object.cpp; change
// both together, or the paragraph-end mark will stand out from the selected text.
const QColor kUnfocusedHighlight(218, 218, 218);

} // namespace

double RichLine::drawingScale(bool printing, double scale) const
{
    // Items are handed the plain scale and make this choice again themselves in getObjectScale.
    // Both must agree, or items would be painted wider or narrower than the steps between them.
    return printing ? scale : getParentControl()->getDisplayScale();
}

qint64 RichLine::draw(RichParagraphProxy* proxy, Graphics& g, bool drawBeforeSpace, qint64 firstIndent, qint64 page,
                      double x, double y, qint64 left, qint64 right, Alignment_Type alignment, bool printing,
                      double scale, bool endOfDoc, bool selectPilcrow)
{
    const auto control = getParentControl();
    // The editor is told before anything is painted, and also for a line without items.
    control->callDrawLine(proxy, this, g, drawBeforeSpace, firstIndent, page, x, y, left, right, alignment, printing,
                          scale);
    if (m_items.empty())
        return qint64(getLineHeight(drawBeforeSpace, 1));
    // Stored before painting because handlePilcrow reads all three; m_selectPilcrow also answers
    // isLineSelected later.
    m_drawBeforeSpace = drawBeforeSpace;
    m_selectPilcrow = selectPilcrow;
    m_endOfDoc = endOfDoc;
    const double s = drawingScale(printing, scale);
    const bool firstLine = m_lineType == Line_Type::FirstLine || m_lineType == Line_Type::OnlyLine;
    if (firstLine && alignment == Alignment_Type::Left)
        x += double(firstIndent);
    // The base line lies below the space before, when that is drawn. At scale 1, an ascent of 12
    // and a space of 0.5 inches put it 48 below y.
    double ascent = getAscent(s);
    if (drawBeforeSpace)
        ascent += m_beforeSpace * 72 * s;
    // All backgrounds come first, so no item's fill can cover a glyph reaching over from its
    // neighbour.
    const qint64 height = drawBackgrounds(g, left, right, drawBeforeSpace, printing, x, y, scale);
    drawForegrounds(g, page, left, right, printing, x, y + ascent, scale);
    m_xPos = qint64(x);
    m_yPos = qint64(y + ascent);
    m_top = qint64(y);
    // Outside page view the box used by isPointInLine is shifted by the size of the display
    // position: y = 40 at position -300 gives a top of 340. m_yPos is not shifted, so it must not
    // be compared with top or bottom there.
    if (!control->isPageViewMode())
        m_top = qint64(double(m_top) + std::abs(double(control->getYDisplayPosition())));
    m_bottom = m_top + height;
    return height;
}

qint64 RichLine::drawBackgrounds(Graphics& g, qint64 left, qint64 right, bool includeBeforeSpace, bool printing,
                                 double x, double y, double scale)
{
    const double s = drawingScale(printing, scale);
    const double height = getLineHeight(includeBeforeSpace, s);
    double cx = x;
    for (const auto& item : m_items) {
        // Items are painted at whole pixels while cx keeps the fractions, so rounding does not add
        // up. Three items 10.4 wide start at 0, 10 and 20, and cx ends at 31.2.
        item->drawBackground(g, std::trunc(cx), std::trunc(y), double(left), double(right), y, height, printing, scale);
        cx += item->getWidth(s, cx - x);
    }
    if (!m_endOfDoc && !printing)
        handlePilcrow(g, qint64(cx), qint64(y), qint64(height), s);
    return qint64(height);
}

void RichLine::drawForegrounds(Graphics& g, qint64 page, qint64 left, qint64 right, bool printing, double x,
                               double baseY, double scale)
{
    const double s = drawingScale(printing, scale);
    double cx = x;
    for (const auto& item : m_items) {
        item->drawForeground(g, page, std::trunc(cx), std::trunc(baseY), double(left), double(right), m_beforeSpace,
                             m_afterSpace, printing, scale);
        // Must advance exactly as drawBackgrounds does, or text would drift off its background.
        cx += item->getWidth(s, cx - x);
    }
}

void RichLine::handlePilcrow(Graphics& g, qint64 x, qint64 y, qint64 height, double s)
{
    if (m_lineType != Line_Type::LastLine && m_lineType != Line_Type::OnlyLine)
        return;
    const auto control = getParentControl();
    static const QString pilcrow = QStringLiteral("\u00B6");
    // Font and colour stay set in `g` afterwards.
    g.SetFontName(QStringLiteral("Arial"));
    g.SetFontSize(10 * s);
    g.SetBold(false);
    g.SetItalic(false);
    if (m_selectPilcrow) {
        g.SetDrawingColor(control->getFocusState() ? SystemColors::HighlightColor() : kUnfocusedHighlight);
        g.FillRectangle(double(x), double(y), g.TextWidth(pilcrow) + 1, double(height));
    }
    if (control->ShowPilcrows && (control->ShowInvisibles || m_selectPilcrow)) {
        // In a paragraph of one line the box begins with the space before, so the mark is moved
        // down past it to stand on the text's base line.
        if (m_lineType == Line_Type::OnlyLine && m_drawBeforeSpace)
            y += qint64(m_beforeSpace * 72 * s);
        g.SetDrawingColor(control->InvisiblesColor);
        g.DrawText(pilcrow, double(x), double(y) + getAscent(s));
    }
}

void RichLine::getDrawnPosition(qint64& x, qint64& y) const
{
    x = m_xPos;
    y = m_yPos;
}
