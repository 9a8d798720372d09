// The document's page geometry and the state that its paragraphs, lines and pages read and write while they are
// composed and drawn.
#include "richtext/document/rich_document.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_page.h"
#include "richtext/model/rich_tab_stop.h"

#include "platform/base/exception.h"
#include "platform/ui/graphics/picture.h"

#include <algorithm>
#include <cmath>

qint64 RichDocument::getPageHeightLength() const
{
    const auto control = getParentControl();
    const double inches = control && control->isPageViewMode() ? docMargins.pageHeight : normalViewPageHeight;
    return qint64(inches * MonitorPixelsPerInch);
}

void RichDocument::setDirtyParagraph(qint64 index)
{
    if (index < 0 || index >= getParagraphCount())
        return;
    // Reading and typing mark the last paragraph again and again, and each new one after it: such a mark costs no
    // search through the marks of a long document.
    if (dirtyIndexes.empty() || *dirtyIndexes.rbegin() < index)
        dirtyIndexes.emplace_hint(dirtyIndexes.end(), index);
    else if (*dirtyIndexes.rbegin() != index)
        dirtyIndexes.insert(index);
}

Ref<RichPage> RichDocument::getPage(qint64 index) const
{
    return index < 0 || index >= getNumberOfPages() ? Ref<RichPage>() : pages[size_t(index)];
}

const std::vector<Ref<RichTabStop>>& RichDocument::getDefaultTabStops()
{
    // Until the editor generates them, the stops of the default interval.
    if (defaultTabStops.empty() && defaultTabInterval > 0)
        fillDefaultTabStops(1, defaultTabInterval);
    return defaultTabStops;
}

Ref<Picture> RichDocument::getClippingPage()
{
    adjustClippingPage();
    return clippingPage;
}

void RichDocument::adjustClippingPage()
{
    const auto control = getParentControl();
    const double zoom = control ? control->getScale() : 1.0;
    qint64 width = 0, height = 0;
    if (control && control->isPageViewMode()) {
        // A zoom above 1 is drawn into the page, one below 1 only when the page is copied to the view. The page's
        // lengths are in monitor pixels, so that a dense display's doubling is in them already.
        const double s = std::max(zoom, 1.0);
        width = qint64(std::floor(getPageWidthLength() * s));
        height = qint64(std::floor(double(getPageHeightLength()) * s));
    } else {
        const double s = std::min(zoom, 1.0);
        width = qint64(double(control ? control->displayWidth : 0) / s);
        height = qint64(double(control ? control->displayHeight : 0) / s);
    }
    width = std::max<qint64>(width, 1);
    height = std::max<qint64>(height, 1);
    if (!clippingPage || clippingPage->Width() != width || clippingPage->Height() != height)
        clippingPage = makeRef<Picture>(int(width), int(height), 32);
}

// Each ring is a share of the lightened background, from 1/8 next to the page to 7/8 outside, partly transparent.
void RichDocument::computeBorderColors(const QColor& background)
{
    const auto lightened = [](int channel) { return std::min(channel + 39, 255); };
    const int red = lightened(background.red()), green = lightened(background.green()),
              blue = lightened(background.blue());
    for (size_t i = 0; i < borderColors.size(); ++i) {
        const double factor = double(i + 1) * 0.125;
        // 172 of 255 transparent.
        borderColors[i] = QColor(int(red * factor), int(green * factor), int(blue * factor), 255 - 172);
    }
}

QColor RichDocument::getPageBorderColor(qint64 ring) const
{
    checkIndex(ring, qint64(borderColors.size()));
    return borderColors[size_t(ring)];
}

QColor RichDocument::getMarginGuideColor() const
{
    const auto control = getParentControl();
    return control ? control->MarginGuideColor : QColor(0xCA, 0xCA, 0xCA);
}

bool RichDocument::showMarginGuides() const
{
    const auto control = getParentControl();
    return control && control->ShowMarginGuides;
}

void RichDocument::setInsertionPoint(const RichInsertionOffset* offset, bool recalculate)
{
    if (offset && insertionPoint)
        insertionPoint->setInsertionPoint(offset, recalculate);
}
