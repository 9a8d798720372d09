// The display picture and what goes into it: the view modes, the zoom, the redraws and the scroll bars.
#include "richtext/editor/rich_text_editor.h"

#include "richtext/document/rich_document.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_page.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_paragraph_proxy.h"

#include "platform/ui/controls/ranges.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/graphics/printer_setup.h"
#include "platform/ui/window/window.h"

#include <cmath>
#include <optional>

namespace {

// For one direction of a drag: the scroll position that brings `point`, outside the `extent` shown from `position`,
// to the display's edge; none while the point is inside.
std::optional<qint64> scrollToward(qint64 position, qint64 point, qint64 extent)
{
    // Both edges count as inside: with an extent of 100, points 0 and 100 start no scroll.
    if (point >= 0 && point <= extent)
        return std::nullopt;
    // `point` is measured from the display's edge, so adding `position` gives its place in the
    // content, held at 0 or above. From position 200 with extent 100, a point at -30 gives 170,
    // which is returned as it is; a point at 130 gives 330, and 330 - 100 = 230 puts it on the far
    // edge.
    const qint64 target = std::max<qint64>(position + point, 0);
    if (position >= target)
        return target;
    if (target > position + extent)
        return target - extent;
    return std::nullopt;
}

bool isShownBar(const Ref<DesktopScrollbar>& bar)
{
    // A bar that does not exist counts as hidden, so callers need no null check of their own.
    return bar && bar->Visible();
}

// Within its range; the bar's ValueChanged does the scrolling.
void moveBar(const Ref<DesktopScrollbar>& bar, qint64 position)
{
    if (!bar)
        return;
    // std::clamp needs an upper bound of at least 0, which adjustScrollbarParameters provides by
    // setting 0 for content that fits. With a maximum of 500, a request for 620 ends at 500 and
    // one for -15 at 0.
    const int target = int(std::clamp<qint64>(position, 0, bar->MaximumValue()));
    if (bar->Value() != target)
        bar->SetValue(target);
}

} // namespace

// ======== The display picture

void RichTextEditor::adjustDisplayPicture()
{
    // A scale factor other than 1, be it 1.5 or 3, gives a picture of twice the control's size.
    IsHiDPT = scaleFactor() != 1;
    // The room the bar takes is read from where it stands, so adjustScrollbars has to place the
    // bars first. In a control 400 wide, a bar 15 thick stands 384 from the left edge: 400 - 384 -
    // 1 = 15, which leaves 400 - 15 - 2 = 383 for the picture, or 766 when doubled.
    const qint64 right = isShownBar(m_vScrollbar) ? Width() - (m_vScrollbar->Left() - Left()) - 1 : 0;
    const qint64 bottom = isShownBar(m_hScrollbar) ? Height() - (m_hScrollbar->Top() - Top()) - 1 : 0;
    const qint64 factor = IsHiDPT ? 2 : 1;
    const qint64 width = std::max<qint64>(Width() - right - 2, 1) * factor;
    const qint64 height = std::max<qint64>(Height() - bottom - 2, 1) * factor;
    // The picture is replaced just when its size changes; otherwise its pixels stay and draw() can
    // paint over them.
    if (!m_picDisplay || m_picDisplay->Width() != width || m_picDisplay->Height() != height)
        m_picDisplay = makeRef<Picture>(int(width), int(height), 32);
    // These are pixels of the picture, doubled on a dense screen, not the control's own points;
    // scrolling and alignment reckon in them.
    displayWidth = width;
    displayHeight = height;
    if (m_doc) {
        m_doc->setMonitorPixelsPerInch(qint64(GetMonitorPixelsPerInch()));
        m_doc->adjustClippingPage();
    }
}

void RichTextEditor::adjustScrollbars()
{
    // Each bar keeps its thickness and stands one point inside the control's edge; a bar beside the other one, as
    // that was shown before either moved, is shortened by the other's thickness.
    const bool vertical = isShownBar(m_vScrollbar), horizontal = isShownBar(m_hScrollbar);
    if (m_vScrollbar) {
        const int thickness = m_vScrollbar->Width();
        // With a control of 400 by 300 and bars 15 thick, the vertical bar begins 384 from the
        // left edge and is 300 - 2 - 15 = 283 high, which leaves the corner free for neither bar
        // to cover.
        m_vScrollbar->SetBounds({Left() + Width() - thickness - 1, Top() + 1, thickness,
                                 Height() - 2 - (horizontal ? m_hScrollbar->Height() : 0)});
    }
    if (m_hScrollbar) {
        const int thickness = m_hScrollbar->Height();
        m_hScrollbar->SetBounds({Left() + 1, Top() + Height() - thickness - 1,
                                 Width() - 2 - (vertical ? m_vScrollbar->Width() : 0), thickness});
    }
}

void RichTextEditor::adjustScrollbarParameters()
{
    if (!m_doc)
        return;
    bool changed = false;
    // Sets one bar's range to the part of the content that the picture cannot show: content of
    // 1500 in a picture of 600 gives a maximum of 900. Content that fits gives 0 for both range
    // and step, which pins the bar at its start.
    const auto fit = [&](const Ref<DesktopScrollbar>& bar, double content, qint64 picture, double step, bool autoHide) {
        if (!bar)
            return;
        const bool scrolls = content > double(picture);
        bar->SetMaximumValue(scrolls ? int(content - double(picture)) : 0);
        bar->SetPageStep(scrolls ? int(step) : 0);
        if (autoHide && bar->Visible() != scrolls) {
            bar->SetVisible(scrolls);
            changed = true;
        }
    };
    // A page step of three quarters of the height keeps a quarter of the old view in sight: 450 of
    // 600.
    fit(m_vScrollbar, m_doc->getTotalPageLength(), displayHeight, double(displayHeight) * 0.75, VScrollbarAutoHide);
    const double width = scale * m_doc->getPageWidthLength() + double(m_doc->getPageSpace());
    fit(m_hScrollbar, width, displayWidth, width / 2, HScrollbarAutoHide);
    // A bar that came or went changes the room for the picture, so everything is laid out again.
    // resize() leads back here, and the recursion ends once the bars' visibility agrees with the
    // content.
    if (changed)
        resize();
}

void RichTextEditor::checkDisplayMode()
{
    if (!m_doc)
        return;
    // The size is set before the mode is applied, because edit view then replaces the width with
    // that of the display in resize().
    m_doc->setPageSize(PageWidth, PageHeight);
    switch (Mode) {
    case Display_Mode::PageView: setPageViewMode(); break;
    case Display_Mode::NormalView: setNormalViewMode(); break;
    case Display_Mode::EditView: setEditViewMode(EditViewMargin); break;
    // Single view has no margins stored here to apply again, so the document keeps those it has.
    case Display_Mode::SingleView: break;
    }
}

// ======== View modes and zoom

void RichTextEditor::setPageSizedView(Display_Mode mode)
{
    // The mode comes first, since the update, the resize and the drawing below all branch on it.
    Mode = mode;
    // The page size and margins of the control come back, which edit and single view replaced.
    if (m_doc) {
        m_doc->setPageSize(PageWidth, PageHeight);
        m_doc->setMargins(LeftMargin, RightMargin, TopMargin, BottomMargin);
        // updateFull marks the paragraphs too, but returns before that while updates are
        // inhibited. Marked here, they are still dirty for the update that comes later.
        m_doc->markAllParagraphsDirty();
    }
    updateFull();
    resize();
    vScrollTo(0);
    showHorizontalScrollbar(true);
    showVerticalScrollbar(true);
}

void RichTextEditor::setPageViewMode()
{
    setPageSizedView(Display_Mode::PageView);
    TextChanged();
}

void RichTextEditor::setNormalViewMode()
{
    setPageSizedView(Display_Mode::NormalView);
}

void RichTextEditor::setEditViewMode(double margin)
{
    setEditViewMode(margin, margin, margin, margin);
}

void RichTextEditor::setEditViewMode(double left, double right, double top, double bottom)
{
    // No horizontal bar: in edit view resize() fits the page width to the display, so there is
    // nothing to scroll sideways.
    setMarginView(Display_Mode::EditView, left, right, top, bottom, false);
}

void RichTextEditor::setSingleViewMode(double margin)
{
    setSingleViewMode(margin, margin, margin, margin);
}

void RichTextEditor::setSingleViewMode(double left, double right, double top, double bottom)
{
    setMarginView(Display_Mode::SingleView, left, right, top, bottom, true);
}

void RichTextEditor::setMarginView(Display_Mode mode, double left, double right, double top, double bottom,
                                   bool horizontalBar)
{
    // Keeps the steps below from composing and drawing half-changed states. The previous value is
    // put back rather than false, so a caller that had inhibited updates itself keeps them
    // inhibited.
    const bool previous = setInhibitUpdates(true);
    // Has to run before the mode changes, because setScale refuses to work in edit and single
    // view.
    setScale(1.0, true);
    Mode = mode;
    if (m_doc)
        m_doc->setMargins(left, right, top, bottom);
    showHorizontalScrollbar(horizontalBar);
    showVerticalScrollbar(true);
    setInhibitUpdates(previous);
    // Comes after updates are allowed again; earlier, its drawing would have been skipped.
    resize();
}

void RichTextEditor::setDisplayAlignment(Display_Alignment alignment)
{
    DisplayAlignment = alignment;
    // A page that shifts sideways uncovers background, which draw() paints again when this is set.
    m_displayMoved = true;
    update(true, true);
}

void RichTextEditor::setScale(double value, bool redraw)
{
    // Edit and single view keep the scale that setMarginView gave them.
    if (value <= 0 || isEditViewMode() || isSingleViewMode())
        return;
    // Below 1 the two part ways: a value of 0.5 gives a scale of 0.5 and a display scale of 1,
    // while 2 gives 2 for both. Code that reckons with the display scale has to handle the smaller
    // zooms separately, as the coordinate conversion does.
    displayScale = std::max(value, 1.0);
    scale = value;
    if (redraw && m_doc) {
        m_doc->adjustClippingPage();
        m_doc->scale();
        TextChanged();
        updateFull();
    }
}

// ======== Coordinates

void RichTextEditor::convertDisplayToPageCoordinates(qint64 x, qint64 y, qint64& page, qint64& px, qint64& py) const
{
    if (m_doc)
        m_doc->convertDisplayToPageCoordinates(x, y, page, px, py);
    else
        page = px = py = 0;
}

void RichTextEditor::convertPageToDisplayCoordinates(qint64 page, qint64 x, qint64 y, qint64& dx, qint64& dy) const
{
    const double pageLength = m_doc ? double(m_doc->getPageHeightLength()) : 0;
    const double gap = m_doc ? double(m_doc->getPageSpace()) : 0;
    double displayX = double(x + xDisplayPosition);
    double displayY = 0;
    // vScrollValue is zero or negative, so adding it takes the scrolled distance off. Below 1 the
    // sum is in unscaled units: at scale 0.5, with pages of 1000, a gap of 20 and a scroll value
    // of -600, y = 40 on page 1 gives 40 + 1020 - 1200 = -120. From 1 upwards the page length is
    // scaled but the gap is not: at scale 2 the same place gives 2020 + 40 - 600 = 1460.
    if (scale < 1)
        displayY = std::trunc(double(y) + double(page) * (pageLength + gap) + double(vScrollValue) / scale);
    else
        displayY = std::trunc(double(page) * (scale * pageLength + gap) + double(y) + double(vScrollValue));
    dx = qint64(displayX / getDisplayScale());
    dy = qint64(displayY / getDisplayScale());
}

// ======== Drawing and updating

void RichTextEditor::draw()
{
    if (inhibitUpdates || !m_picDisplay || !m_doc)
        return;
    Graphics& g = m_picDisplay->Graphics();
    // A scroll since the last drawing moves the pages over the background, which is then painted anew.
    if (LastVScrollValue != vScrollValue || LastHScrollValue != hScrollValue)
        m_displayMoved = true;
    // Outside page view the background is painted at every drawing, and in white. The flag set
    // here stays up while the document draws and is cleared at the end.
    if (m_displayMoved || backgroundInvalid || !isPageViewMode()) {
        g.SetDrawingColor(isPageViewMode() ? BackgroundColor : QColor(Qt::white));
        g.FillRectangle(0, 0, g.Width(), g.Height());
        m_displayMoved = true;
    }
    // Called between background and pages, so what it paints lies beneath the pages;
    // PostDisplayDraw paints over them.
    PreDisplayDraw(g);
    xDisplayAlignmentOffset = calculateDisplayAlignmentOffset(DisplayAlignment);
    // Single view leaves the horizontal scroll out of the page's x; there it is passed on through
    // xDisplayPosition alone.
    const qint64 x = isSingleViewMode() ? xDisplayAlignmentOffset : hScrollValue + xDisplayAlignmentOffset;
    xDisplayPosition = hScrollValue;
    m_doc->draw(g, x, vScrollValue, displayHeight);
    PostDisplayDraw(g);
    LastVScrollValue = vScrollValue;
    LastHScrollValue = hScrollValue;
    m_displayMoved = false;
    backgroundInvalid = false;
}

qint64 RichTextEditor::calculateDisplayAlignmentOffset(Display_Alignment alignment) const
{
    // Negative when the scaled page is wider than the display, and the offset is then 0, so that
    // the page's left edge stays reachable. A display of 1000 and a page of 800 give 100 centred
    // and 200 at the right; at scale 1.5 the page takes 1200 and both give 0.
    const double free = double(displayWidth) - (m_doc ? m_doc->getPageWidthLength() : 0) * getScale();
    switch (alignment) {
    case Display_Alignment::Center: return std::max<qint64>(qint64(free / 2), 0);
    case Display_Alignment::Right: return std::max<qint64>(qint64(free), 0);
    default: return 0;
    }
}

void RichTextEditor::update(bool compose, bool draw)
{
    if (!m_doc || inhibitUpdates || (opened && !initialized))
        return;
    updateFlag = false;
    // Paragraphs that came or went leave parts on the pages that no drawing may use.
    if (compose || m_doc->layoutInvalid) {
        // Composing comes before the bars are fitted, because their range is taken from the length
        // of the composed pages, and before drawing, which uses the composed parts.
        m_doc->compose();
        if (opened)
            adjustScrollbarParameters();
    }
    if (draw) {
        // The parameter hides the method of the same name, hence `this->`.
        this->draw();
        Redraw();
        Refresh();
    }
}

void RichTextEditor::updateDraw()
{
    if (!m_doc || inhibitUpdates)
        return;
    // Composes just when something is dirty; otherwise the pending update is a plain redraw. It
    // runs ahead of the scroll, so that the caret is measured in the new layout.
    if (updateFlag)
        update(m_doc->hasDirtyParagraphs() || m_doc->layoutInvalid, true);
    if (scrollToCaretFlag) {
        // Cleared before the call, as scrolling updates the display and must not find the request
        // still pending.
        scrollToCaretFlag = false;
        scrollToCaret();
    }
}

void RichTextEditor::updateFull()
{
    if (inhibitUpdates || !m_doc)
        return;
    m_displayMoved = true;
    m_doc->markAllParagraphsDirty();
    update(true, true);
}

void RichTextEditor::resize()
{
    if (!initialized || !m_doc)
        return;
    // Bars before picture: the picture's size is worked out from where the bars stand.
    adjustScrollbars();
    adjustDisplayPicture();
    if (isEditViewMode() || isSingleViewMode())
        m_doc->addDefaultTabStops(RichTabStop::TabStopType(1), m_defaultTabStop);
    if (isEditViewMode()) {
        // The page width is in inches: 960 pixels at 96 per inch make 10. Paragraphs are marked
        // dirty just for a new width, which spares breaking all lines again after a change of
        // height.
        const double width = double(displayWidth) / m_doc->getMonitorPixelsPerInch();
        if (width != m_doc->getPageWidth()) {
            m_doc->setPageWidth(width);
            m_doc->markAllParagraphsDirty();
        }
        update(true, true);
        return;
    }
    fitPageToDisplay();
    adjustScrollbarParameters();
    m_displayMoved = true;
    draw();
    Refresh();
}

// ======== Scrolling

void RichTextEditor::hScroll(qint64 position)
{
    if (inhibitScroll)
        return;
    // Scroll values are kept negated, ready to be added to page positions: a bar at 120 gives
    // -120. Code that compares them with content positions takes std::abs first.
    hScrollValue = -position;
    xDisplayPosition = hScrollValue;
    update(false, true);
    ScrollChanged(vScrollValue, hScrollValue);
}

void RichTextEditor::vScroll(qint64 position)
{
    if (inhibitScroll)
        return;
    // Outside page view, a zoom below 1 turns the bar's position into unscaled units: position 100
    // at scale 0.5 gives -200. In page view it would give -100.
    vScrollValue = !isPageViewMode() && scale < 1 ? -qint64(double(position) / scale) : -position;
    update(false, true);
    ScrollChanged(vScrollValue, hScrollValue);
}

void RichTextEditor::hScrollTo(qint64 position)
{
    // Without a bar nothing scrolls, since the scroll value changes through the bar.
    moveBar(m_hScrollbar, position);
}

void RichTextEditor::vScrollTo(qint64 position)
{
    moveBar(m_vScrollbar, position);
}

qint64 RichTextEditor::getMaximumVScroll() const
{
    return m_vScrollbar ? m_vScrollbar->MaximumValue() : 0;
}

void RichTextEditor::showHorizontalScrollbar(bool visible)
{
    showBar(m_hScrollbar, visible);
}

void RichTextEditor::showVerticalScrollbar(bool visible)
{
    showBar(m_vScrollbar, visible);
}

void RichTextEditor::showBar(const Ref<DesktopScrollbar>& bar, bool visible)
{
    if (!bar || bar->Visible() == visible)
        return;
    bar->SetVisible(visible);
    // resize() does these two steps as well, but returns early before initialization; done here,
    // the display size is right even then.
    adjustScrollbars();
    adjustDisplayPicture();
    resize();
}

void RichTextEditor::scrollToCaret()
{
    if (!m_doc)
        return;
    // Where typing has left the caret, not where its line ended before.
    refreshStaleColumn();
    // The distance kept between caret and edge: 30 up to scale 1, 60 at scale 2.
    const qint64 margin = qint64(30 * displayScale);
    const auto caret = m_doc->getInsertionPoint();
    const auto part = caret->getCurrentProxyParagraph();
    const auto paragraph = caret->getCurrentParagraph();
    if (!part || !paragraph)
        return;
    const auto offset = caret->getOffset();
    const double lineBottom = part->findLineHeightToOffset(offset->offset, false, getDisplayScale());
    const double lineTop = part->findLineHeightToOffset(offset->offset, true, getDisplayScale());
    double partTop = 0;
    // In page view the part's place is counted from the top of its own page. The other modes
    // measure the whole paragraph on page 0 and add the top margin, turned from inches into points
    // by 72.
    if (isPageViewMode()) {
        partTop = double(m_doc->getPageTop(part->getAbsolutePage(), scale)) + part->getComposePosition() * scale;
    } else if (const auto page = m_doc->getPage(0)) {
        partTop = double(page->findParagraphPosition(paragraph->getAbsoluteIndex())) +
                  m_doc->getTopMargin() * 72 * getDisplayScale();
    }
    const qint64 y = qint64(partTop + std::trunc(lineBottom));
    if (y < 0)
        return;
    const qint64 v = std::abs(vScrollValue);
    // `y` is the bottom of the caret's line and `top` its upper edge. A part at 1000 with line
    // edges at 20 and 40 gives 1020 and 1040. In a display 600 high with margin 30, scrolled to 0,
    // 1040 lies beyond 570, so the view goes to 1040 + 30 - 600 = 470.
    const qint64 top = qint64(double(y) - std::trunc(lineBottom) + lineTop);
    if (y <= v + margin)
        vScrollTo(top - margin);
    else if (y > v + displayHeight - margin)
        vScrollTo(y + margin - displayHeight);
    const qint64 x = qint64(m_doc->getLeftMarginWidth() * getDisplayScale() +
                            paragraph->getLeftMargin() * 72 * getDisplayScale() + caret->getCaretOffset(false));
    if (!isEditViewMode()) {
        // The caret must come to lie right of what stays in place at the left, not under it.
        const qint64 h = std::abs(hScrollValue), fixed = fixedLeftWidth();
        // With a scroll of 200, 50 fixed at the left and a margin of 30, a caret at 250 is too far
        // left, and the view goes to 170. The caret then stands at 80, clear of the fixed part by
        // the margin.
        if (x <= h + fixed + margin)
            hScrollTo(std::max<qint64>(x - fixed - margin, 0));
        else if (x >= h + displayWidth - margin)
            hScrollTo(std::max<qint64>(margin + x - displayWidth, 0));
    }
    // The scroll values are read again here, because the calls above may have changed them.
    revealInWindow(QRect(QPoint(int(x - std::abs(hScrollValue)), int(top - std::abs(vScrollValue))),
                         QPoint(int(x - std::abs(hScrollValue)), int(y - std::abs(vScrollValue)))));
}

void RichTextEditor::revealInWindow(const QRect& inDisplay)
{
    // A window larger than the screen scrolls its content, and the line in view of the editor may lie outside the
    // part of the window that the screen shows.
    const auto window = Window();
    if (!window || !isShown())
        return;
    const double dense = IsHiDPT ? 2 : 1;
    // Turns picture pixels into the control's points, rounding outwards so that the line is
    // covered in full: at double density, 31 becomes 15 at the left and 16 at the right.
    const QRect area(QPoint(int(inDisplay.left() / dense), int(inDisplay.top() / dense)),
                     QPoint(int(std::ceil(inDisplay.right() / dense)), int(std::ceil(inDisplay.bottom() / dense))));
    if (const QRect shown = area & QRect(0, 0, Width(), Height()); !shown.isEmpty())
        window->revealInContent(*this, shown);
}

void RichTextEditor::scrollToSelection()
{
    if (!m_doc || !m_doc->isSelected())
        return;
    Ref<RichInsertionOffset> start, end;
    m_doc->getSelectionRange(start, end);
    // The range was read first, so the caret can go to its start for the scroll and the same range
    // can be selected again afterwards.
    m_doc->setInsertionPoint(start.get(), false);
    scrollToCaret();
    m_doc->selectSegment(*start, *end);
    update(true, true);
}

void RichTextEditor::scrollToMouse(qint64 x, qint64 y)
{
    // The directions are handled apart, so a drag past a corner scrolls both ways.
    if (const auto to = scrollToward(std::abs(vScrollValue), y, displayHeight))
        vScrollTo(*to);
    if (const auto to = scrollToward(std::abs(hScrollValue), x, displayWidth))
        hScrollTo(*to);
}

// ======== Printing

void RichTextEditor::print(Graphics& g, const PrinterSetup& setup)
{
    if (!m_doc)
        return;
    const bool previous = setInhibitUpdates(true);
    const auto mode = Mode;
    const auto margins = m_doc->getDisplayMargins();
    // Read before Mode is switched to page view below, after which both tests would answer for the
    // wrong mode.
    const bool continuous = isEditViewMode() || isSingleViewMode();
    try {
        if (continuous) {
            // The screen's margin gives way to the printed one; a margin widened beyond it, such as the room of the
            // code field's line numbers, keeps what it has beyond it.
            const auto printed = [this](double margin) {
                return margin == EditViewMargin ? EditViewPrintMargin : margin + EditViewPrintMargin;
            };
            m_doc->setMargins(printed(margins.left), printed(margins.right), printed(margins.top),
                              printed(margins.bottom));
        }
        Mode = Display_Mode::PageView;
        m_doc->print(g, RichDocument::printAreaOf(setup));
    } catch (...) {
        // A failed print leaves the editor as a finished one does, and the exception goes on to
        // the caller.
        Mode = mode;
        m_doc->setDisplayMargins(margins);
        setInhibitUpdates(previous);
        updateFull();
        throw;
    }
    Mode = mode;
    m_doc->setDisplayMargins(margins);
    // Updates have to be allowed again before updateFull, which returns at once while they are
    // inhibited. It composes all paragraphs anew with the screen's margins.
    setInhibitUpdates(previous);
    updateFull();
}
