// Drawing the document's pages in sight, printing it page by page, and the page setup they read.
#include "richtext/document/rich_document.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_page.h"

#include "platform/ui/controls/ranges.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/printer_setup.h"

#include <algorithm>
#include <cmath>

// Margins alter the width and height left for text, so every paragraph is marked and the layout
// declared invalid.
void RichDocument::setMargins(double left, double right, double top, double bottom)
{
    setLeftMargin(left);
    setRightMargin(right);
    setTopMargin(top);
    setBottomMargin(bottom);
    markAllParagraphsDirty();
    layoutInvalid = true;
}

// Marks no paragraph itself. print() calls setMargins right after it, which does.
void RichDocument::setPageSize(double width, double height)
{
    docMargins.pageWidth = width;
    docMargins.pageHeight = height;
    adjustClippingPage();
}

void RichDocument::draw(Graphics& g, qint64 x, qint64 y, qint64 height)
{
    const auto control = getParentControl();
    if (control && control->isPageViewMode())
        drawPageViewMode(g, x, y, height);
    else
        drawNormalViewMode(g, x, y);
}

void RichDocument::drawNormalViewMode(Graphics& g, qint64 x, qint64 y)
{
    if (const auto page = getPage(0))
        page->drawNormalViewMode(g, *this, x, y, insertionPoint.get());
}

// Draws the pages in sight from top to bottom. `y` is the scroll offset as a negative number or 0,
// so its absolute value gives the distance scrolled into the document.
void RichDocument::drawPageViewMode(Graphics& g, qint64 x, qint64 y, qint64 height)
{
    const auto control = getParentControl();
    const qint64 first = findVisiblePage(std::abs(y));
    const qint64 last = std::min(findVisiblePage(std::abs(y) + height), getNumberOfPages() - 1);
    // One page at the current scale plus the gap below it, which is not scaled.
    const qint64 step = qint64(control->getScale() * double(getPageHeightLength()) + double(pageSpace));
    // The remainder keeps the sign of `y`, so the first page starts above the view. With `y` at
    // -1500 and a step of 1100, `top` is -400 and the next page is drawn at 700.
    qint64 top = step > 0 ? y % step : 0;
    control->TIC_PageTop = top;
    for (qint64 i = first; i <= last; ++i) {
        pages[size_t(i)]->drawPageViewMode(g, *this, x, top, insertionPoint.get(), false, 1.0);
        top += step;
    }
}

bool RichDocument::isPageVisible(qint64 page, qint64 y, qint64 height) const
{
    return page >= findVisiblePage(std::abs(y)) && page <= findVisiblePage(std::abs(y) + height);
}

void RichDocument::moveToPage(qint64 page)
{
    const auto control = getParentControl();
    const auto bar = control ? control->getVScrollbar() : nullptr;
    if (!bar)
        return;
    // The bar's own handler scrolls the view.
    const qint64 position = page * (getPageHeightLength() + pageSpace);
    // Capped before narrowing to int, so a page far past the end scrolls to the bar's maximum.
    bar->SetValue(int(std::min<qint64>(position, bar->MaximumValue())));
}

void RichDocument::blinkCaret(bool on)
{
    insertionPoint->setCaretState(on);
}

// The resolution is kept at 1 or more because print() divides by it.
RichDocument::PrintArea RichDocument::printAreaOf(const PrinterSetup& setup)
{
    return {setup.Width(),
            setup.Height(),
            setup.PageLeft(),
            setup.PageTop(),
            setup.PageWidth(),
            setup.PageHeight(),
            std::max(setup.HorizontalResolution(), 1)};
}

// Lays the document out for the printer, draws the requested pages and puts the screen's setup
// back, also when an exception passes through. Page size, margins, scale and view mode are changed
// only for the duration.
void RichDocument::print(Graphics& g, const PrintArea& area)
{
    const auto control = getParentControl();
    printer = area;
    const bool inhibited = control->setInhibitUpdates(true);
    const auto page = docMargins;
    const auto kept = margins;
    const double scale = control->scale;
    const auto mode = control->Mode;
    // The page size comes back before the margins, since setMargins marks the paragraphs for a
    // fresh layout with both in place.
    const auto restore = [&] {
        control->Mode = mode;
        setPageSize(page.pageWidth, page.pageHeight);
        setMargins(kept.left, kept.right, kept.top, kept.bottom);
        control->setInhibitUpdates(inhibited);
        control->scale = scale;
        printer.reset();
    };
    try {
        control->scale = 1;
        const double res = double(std::max<qint64>(area.resolution, 1));
        // Device units over resolution give inches: 4800 units at 600 per inch make a page 8
        // inches wide.
        setPageSize(double(area.width) / res, double(area.height) / res);
        const double left = double(std::abs(area.pageLeft)), top = double(std::abs(area.pageTop));
        // The margins count from the paper's edge, the drawing from the printable area's: a margin narrower than
        // the printer's own border starts at that border, so that nothing is drawn off the sheet.
        const auto within = [](double margin) { return std::max(margin, 0.0); };
        // The printer's border is taken off each margin. A left margin of 1 inch with a `pageLeft`
        // of 150 at 600 per inch leaves 0.75, plus the print offset. The right and bottom borders
        // are what remains of the sheet after the printable area and the opposite border.
        setMargins(
            within(kept.left - left / res + printOffset.left),
            within(kept.right - double(area.pageWidth - area.width - qint64(left)) / res + printOffset.right),
            within(kept.top - top / res + printOffset.top),
            within(kept.bottom - double(area.pageHeight - area.height - qint64(top)) / res + printOffset.bottom));
        // The pages of page view are what prints, whichever view the screen shows.
        control->Mode = RichTextEditor::Display_Mode::PageView;
        compose();
        // The printer counts pages from 1 and the list from 0: pages 2 to 4 are indexes 1 to 3.
        // The range is cut to the pages that exist.
        const qint64 first = std::max<qint64>(g.FirstPage() - 1, 0);
        const qint64 last = std::min<qint64>(g.LastPage() - 1, getNumberOfPages() - 1);
        for (qint64 j = first; j <= last; ++j) {
            if (j != first)
                g.NextPage();
            // No insertion point is passed, unlike on screen. The last argument turns points into
            // device units, about 8.33 per point at 600 per inch.
            pages[size_t(j)]->drawPageViewMode(g, *this, area.pageLeft, area.pageTop, nullptr, true, res / 72);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}
