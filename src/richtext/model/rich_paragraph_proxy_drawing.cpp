// Drawing a paragraph's part on a page: its background, its lines by the paragraph's alignment, and the caret when
// it stands in this part.
#include "richtext/model/rich_paragraph_proxy.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_paragraph.h"

#include "platform/ui/graphics/graphics.h"

#include <cmath>

namespace {

// A background of this colour is not painted at all.
const QColor kOpaqueWhite(255, 255, 255);
const QColor kHintColor(102, 102, 102);

} // namespace

// The flag is stored because findOffset() and drawBackground() later measure the part with it. The
// 1.0 does not switch off scaling: without printing, drawLines() takes its positions from the
// display scale.
qint64 RichParagraphProxy::drawNormalView(Graphics& g, bool drawBeforeSpace, double y, RichInsertionPoint* caret)
{
    m_drawBeforeSpace = drawBeforeSpace;
    return drawLines(g, y, false, 1.0, caret);
}

qint64 RichParagraphProxy::drawPageView(Graphics& g, bool drawBeforeSpace, double y, RichInsertionPoint* caret,
                                        bool printing, double scale)
{
    m_drawBeforeSpace = drawBeforeSpace;
    return drawLines(g, y, printing, scale, caret);
}

// Works in a fixed order: store the position, fill the background, draw the lines, then draw the
// caret over them. The answer is the sum of the heights the lines report.
qint64 RichParagraphProxy::drawLines(Graphics& g, double y, bool printing, double scale, RichInsertionPoint* caret)
{
    const auto parent = m_parent.lock();
    if (!parent || parent->getLineCount() == 0)
        return 0;
    const auto control = getParentControl();
    const auto document = getDocument();
    const bool lastParagraph = parent->getAbsoluteIndex() == document->getParagraphCount() - 1;
    // Positions follow the caller's scale only when printing; on screen the control's display
    // scale decides.
    const double ds = printing ? scale : control->getDisplayScale();
    double left = (document->getLeftMarginWidth() + parent->getLeftMarginWidth()) * ds;
    if (control->isNormalViewMode() || control->isSingleViewMode())
        left += double(control->getXDisplayPosition());
    const double firstIndent = parent->getFirstIndentWidth(ds);
    const double right = (document->getPageWidthLength() - document->getRightMarginWidth()) * ds;
    const double wrap = parent->getWrapWidth() * ds;
    setXPosition(left);
    // Only page view records y here. In the other views the stored y stays as it was, so it must
    // be set elsewhere for the hit tests.
    if (control->isPageViewMode())
        setYPosition(y);
    // The fill has to come before the text or it would cover it. A part without a valid line range
    // gets no background.
    if (m_lineStart <= m_lineEnd)
        drawBackground(g, qint64(m_xPos), qint64(y), printing, scale);
    // Both caret values are taken before the loop, because y moves down with each line. The 1
    // added here is taken off again in drawInsertionPoint().
    const double caretX = left + 1;
    const auto first = parent->getLine(m_lineStart);
    // The baseline of the part's first line, from which the caret's vertical distance is counted.
    const double caretY = y + (first ? first->getAscent(ds) : 0);

    qint64 total = 0;
    for (qint64 j = m_lineStart; j <= m_lineEnd; ++j) {
        const auto line = parent->getLine(j);
        if (!line)
            break;
        const double width = line->getWidth(ds);
        double x = left;
        switch (parent->getAlignment()) {
        case Alignment_Type::Center:
            // With a wrap width of 400, an indent of 40 and a line width of 160, the indented line
            // starts at left + 140; a line without the indent starts at left + 120.
            x = j == m_lineStart ? left + firstIndent + (wrap - firstIndent - width) / 2 : left + (wrap - width) / 2;
            // A line of 460 in a column of 400 would start 30 too far left, so it is held at the
            // column's edge.
            x = std::max(x, left);
            break;
        // Not held at the edge: a line of 460 in a column of 400 starts 60 to the left of it, and
        // findOffset() reckons with the same start.
        case Alignment_Type::Right: x = left + (wrap - width); break;
        // A paragraph of no alignment (an unknown stored number) is drawn as a left-aligned one.
        default: break;
        }
        const Alignment_Type drawnAs =
            parent->getAlignment() == Alignment_Type::None ? Alignment_Type::Left : parent->getAlignment();
        const qint64 height =
            line->draw(this, g, m_drawBeforeSpace, qint64(firstIndent), m_page, x, y, qint64(left), qint64(right),
                       drawnAs, printing, scale, lastParagraph, parent->selectPilcrow());
        // Each line reports the height it took, and that places the next one.
        y += double(height);
        total += height;
    }
    drawInsertionPoint(g, caretX, caretY, right, caret);
    return total;
}

void RichParagraphProxy::drawBackground(Graphics& g, qint64 x, qint64 y, bool printing, double scale)
{
    const auto parent = m_parent.lock();
    const QColor color = parent->getBackgroundColor();
    if (color == kOpaqueWhite)
        return;
    g.SetDrawingColor(color);
    const auto control = getParentControl();
    const auto document = getDocument();
    const double ds = printing ? scale : control->getDisplayScale();
    double width = 0;
    // In single view the fill spans the control's display width, not the wrap width.
    if (control->isSingleViewMode()) {
        x = qint64(document->getLeftMarginWidth());
        width = double(control->getDisplayWidth());
    } else {
        width = std::trunc(parent->getWrapWidth());
    }
    // A negative first indent puts the first line left of the others, so the fill must reach out
    // to it. An indent of -0.5 gives -36: at scale 2, x moves left by 72 and the unscaled width
    // grows by 36, which the scale later makes 72.
    if (parent->getFirstIndent() < 0) {
        const double hanging = parent->getFirstIndent() * 72;
        x = qint64(double(x) + hanging * ds);
        width = std::trunc(width + std::abs(hanging));
    }
    // This mode leaves the spacing between paragraphs unpainted, except at the top and bottom of a
    // page. With y 100, a height of 60, 10 before and 8 after, a part in the middle of the page is
    // filled from 110 with a height of 52.
    if (control->WordParagraphBackground) {
        const double before = parent->getBeforeParagraphSpaceLength() * ds;
        const double after = parent->getAfterParagraphSpaceLength() * ds;
        const double top = isFirstParagraphOnPage() ? double(y) : double(y) + before;
        double height = getHeight(false, ds);
        if (!isLastParagraphOnPage())
            height -= after;
        g.FillRectangle(double(x), top, width * ds, height);
    } else {
        g.FillRectangle(double(x), double(y), width * ds, getHeight(m_drawBeforeSpace, ds));
    }
}

// Besides drawing the caret, this publishes its position on the control and places the
// auto-complete window, so it has effects even while the caret line itself is not drawn.
void RichParagraphProxy::drawInsertionPoint(Graphics& g, double x, double y, double rightEdge,
                                            RichInsertionPoint* caret)
{
    const auto control = getParentControl();
    if (!caret || control->ReadOnly || !control->getFocusState() || getDocument()->isSelected())
        return;
    auto& point = const_cast<RichInsertionPoint&>(*caret);
    // The parts of a split paragraph are each offered the same caret; the id lets only the one
    // that holds it go on.
    const auto current = point.getCurrentProxyParagraph();
    if (!current || current->getProxyId() != m_id)
        return;
    const auto parent = m_parent.lock();
    double dx = 0, dy = 0, ascent = 0, descent = 0;
    parent->getInsertionPoint(m_lineStart, point, dx, dy, ascent, descent);
    double cx = x + dx - 1;
    const double cy = y + dy;
    // Keeps the caret inside the right margin when the text before it runs past that edge.
    cx = std::min(cx, rightEdge - 1);
    // Set before the caret state is tested, so the position stays current while the line is not
    // drawn.
    control->TIC_xCaret = qint64(cx);
    control->TIC_yCaret = qint64(cy - ascent);
    if (point.getCaretState()) {
        g.SetDrawingColor(control->CaretColor);
        g.SetPenSize(control->IsHiDPT ? 2 : 1);
        g.DrawLine(cx, cy + descent, cx, cy - ascent);
    }
    const auto offset = point.getOffset();
    qint64 lineIndex = 0, lineOffset = 0;
    parent->findLine(m_lineStart, offset->offset, offset->bias, lineIndex, lineOffset);
    // Without a valid line there is neither a hint nor a window to place.
    if (lineIndex < 0 || lineIndex >= parent->getLineCount())
        return;
    const auto line = parent->getLine(lineIndex);
    // For a line that starts at paragraph offset 11 and has 10 characters, caret offset 20 gives
    // 10 and counts as the end, while 19 gives 9 and does not.
    const bool atLineEnd = line->getLength() <= offset->offset - line->getParagraphOffset() + 1;
    if (control->AutoComplete && atLineEnd && !control->getAutoCompleteOptions().isEmpty()) {
        g.SetDrawingColor(kHintColor);
        g.DrawText(QStringLiteral("..."), cx, cy);
    }
    // The control places it in points: on a dense screen the picture, the base line and the ascent are all doubled.
    // The pop-up keeps clear of the whole line, with the spacing below its text.
    const double half = control->IsHiDPT ? 0.5 : 1;
    const double ds = control->getDisplayScale();
    const double below = std::max(descent, line->getLineHeight(false, ds) - line->getAscent(ds));
    // Rounding the height up keeps the window off the line: an ascent of 24 and 9 below it,
    // halved, give 16.5 and so 17.
    control->PositionAutoCompleteWindow(qint64(cx * half), qint64((cy - ascent) * half),
                                        qint64(std::ceil((ascent + below) * half)));
}
