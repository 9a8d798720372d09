// The document's page geometry and the state that its paragraphs, lines and pages read and write while they are
// composed and drawn.
#include "richtext/document/rich_document.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_page.h"
#include "richtext/model/rich_tab_stop.h"

#include "platform/ui/graphics/picture.h"

#include <algorithm>
#include <cmath>

namespace {

// Enough default stops for the widest page.
constexpr qint64 kDefaultTabStops = 200;

} // namespace

qint64 RichDocument::getPageHeightLength() const
{
    const auto control = getParentControl();
    const double inches = control && control->isPageViewMode() ? docMargins.pageHeight : normalViewPageHeight;
    return qint64(inches * MonitorPixelsPerInch);
}

void RichDocument::setDirtyParagraph(qint64 index)
{
    if (index >= 0 && index < getParagraphCount())
        dirtyParagraphs.insert(index);
}

Ref<RichPage> RichDocument::getPage(qint64 index) const
{
    return index < 0 || index >= getNumberOfPages() ? Ref<RichPage>() : pages[size_t(index)];
}

const std::vector<Ref<RichTabStop>>& RichDocument::getDefaultTabStops()
{
    if (defaultTabStops.empty() && defaultTabInterval > 0)
        for (qint64 k = 1; k <= kDefaultTabStops; ++k)
            defaultTabStops.push_back(makeRef<RichTabStop>(getParentControl(), 1, double(k) * defaultTabInterval, true,
                                                           Tab_Leader_Type::None));
    return defaultTabStops;
}

Ref<Picture> RichDocument::getClippingPage()
{
    const auto control = getParentControl();
    const qint64 width = std::max<qint64>(control ? control->displayWidth : 0, 1);
    const qint64 height = std::max<qint64>(control ? control->displayHeight : 0, 1);
    if (!clippingPage || clippingPage->Width() != width || clippingPage->Height() != height)
        clippingPage = makeRef<Picture>(int(width), int(height));
    return clippingPage;
}

// Each ring of the shadow is lighter than the one inside it, from the border colour out to white.
QColor RichDocument::getPageBorderColor(int ring) const
{
    const double share = std::clamp(ring, 0, 6) / 7.0;
    const auto toWhite = [share](int channel) { return int(std::lround(channel + (255 - channel) * share)); };
    return QColor(toWhite(pageBorderColor.red()), toWhite(pageBorderColor.green()), toWhite(pageBorderColor.blue()));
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
