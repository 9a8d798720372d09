/*
 * Measures and paints a tab whose width is never stored: onWidth works it out from the tab
 * position and the place in the line where the tab begins. Both paint passes turn their canvas x
 * into such a place and go through the same onWidth. The foreground pass draws the leader last,
 * over underline, mark, strikethrough and arrow. One table links leaders and sample texts in both
 * directions.
 */
#include "richtext/model/rich_tab.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_utilities.h"

#include "platform/ui/graphics/graphics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct LeaderSample {
    Tab_Leader_Type leader;
    const char16_t* text;
};

constexpr std::array kLeaderSamples{
    LeaderSample{Tab_Leader_Type::None, u"None"},
    LeaderSample{Tab_Leader_Type::Dot, u".........."},
    LeaderSample{Tab_Leader_Type::Underline, u"_______"},
    LeaderSample{Tab_Leader_Type::Hyphen, u"------"},
    LeaderSample{Tab_Leader_Type::MiddleDot, u"\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7\u00B7"},
};

} // namespace

RichTab::RichTab(const Ref<RichTextEditor>& control, bool newId) : RichObject(control, newId)
{
    reset();
}

RichTab::RichTab(const Ref<RichTextEditor>& control, const XmlAttributes& attributes, bool newId)
    : RichObject(control, attributes, newId)
{
    reset();
}

RichTab::RichTab(const Ref<RichTextEditor>& control, const XmlElement& element, bool newId)
    : RichObject(control, element, newId)
{
    reset();
}

QString RichTab::GetTabLeaderExample(Tab_Leader_Type leader)
{
    for (const auto& sample : kLeaderSamples)
        if (sample.leader == leader)
            return QString::fromUtf16(sample.text);
    return {};
}

// The whole text must match a sample: ten dots give Dot, while nine give None.
Tab_Leader_Type RichTab::GetTabLeaderFromText(const QString& text)
{
    for (const auto& sample : kLeaderSamples)
        if (text == QString::fromUtf16(sample.text))
            return sample.leader;
    return Tab_Leader_Type::None;
}

Ref<RichObject> RichTab::clone()
{
    return refTo(static_cast<RichObject*>(this));
}

QString RichTab::getText(bool) const
{
    return QStringLiteral("\t");
}

qint64 RichTab::seekEndPosition(qint64, double)
{
    return 1;
}

double RichTab::pixelsPerInch() const
{
    const auto control = getParentControl();
    const double ppi = getDocument()->getMonitorPixelsPerInch();
    // With IsHiDPT set, 144 from the monitor becomes 72; without a control the monitor's value
    // stands.
    return control && control->IsHiDPT ? ppi / 2 : ppi;
}

double RichTab::onWidth(double scale, double x)
{
    // x is already in scaled pixels, so it is taken off after scaling. With the tab position at 1
    // inch, 72 pixels per inch, scale 1 and x at 30.5, the gap of 41.5 rounds up to 42.
    return std::ceil(m_tabPosition * pixelsPerInch() * scale - x);
}

double RichTab::onPartialWidth(qint64, qint64, double scale, double x)
{
    return onWidth(scale, x);
}

double RichTab::onAscent(double scale)
{
    const auto control = getParentControl();
    return RichUtilities::getStringAscent(control->DefaultFont, double(control->DefaultFontSize), scale);
}

double RichTab::onHeight(double scale)
{
    const auto control = getParentControl();
    return RichUtilities::getStringHeight(control->DefaultFont, double(control->DefaultFontSize), scale);
}

void RichTab::onPaintBackground(Graphics& g, double x, double, double left, double right, double top, double height,
                                bool printing, double scale)
{
    const double s = getObjectScale(printing, scale);
    // x - left is the start within the line, and the further 1 makes the tab a pixel wider. With x
    // 131, left 100 and the stop 72 pixels in, the width is 72 - 30 = 42; with right at 150 the
    // fill stops after 19.
    const double width = std::trunc(onWidth(s, x - left - 1));
    const double fill = right < x + width ? right - x : width;
    if (isSelected()) {
        g.SetDrawingColor(getObjectColor());
        // The selection is given the full width, though the fill may be cut at right.
        saveSelectDimensions(x, std::trunc(top), width, std::trunc(height));
        g.FillRectangle(x, top, fill, height);
    } else if (useBackgroundColor()) {
        g.SetDrawingColor(backgroundColor);
        g.FillRectangle(x, top, fill, height);
    }
}

void RichTab::onPaintForeground(Graphics& g, double x, double y, double left, double, double, double, bool printing,
                                double scale)
{
    const double s = getObjectScale(printing, scale);
    const double width = onWidth(s, x - left - 1);
    drawUnderline(0, g, width, x, y, printing, scale);
    drawMark(g, width, x, y, printing, scale);
    drawStrikethrough(0, g, width, x, y, printing, scale);
    const auto control = getParentControl();
    if (control->ShowInvisibles && !printing) {
        // Each font attribute is set here, as g may still hold those of an earlier item.
        g.SetFontName(QStringLiteral("Arial"));
        g.SetFontSize(10 * s);
        g.SetBold(false);
        g.SetItalic(false);
        g.SetUnderline(false);
        g.SetDrawingColor(control->InvisiblesColor);
        g.DrawText(QStringLiteral("\u2794"), x, y);
    }
    if (Leader != Tab_Leader_Type::None)
        drawLeader(g, x, y, width, printing, scale);
}

// The shapes stand 4 pixels apart from the third on; a step below 1 would stand still, so every step is at least 1.
void RichTab::drawLeader(Graphics& g, double x, double y, double width, bool printing, double scale)
{
    const double displayScale = getParentControl()->getDisplayScale();
    // When printing, u follows the print scale, while d keeps to the display scale.
    const double u = 1.5 * (printing ? scale : displayScale);
    const double d = 1.5 * displayScale;
    const double o = 0.6 * u;
    const double descent = getDescent(u);
    // The last step, in units of 4 pixels, which keeps the leader clear of the tab's end: a width
    // of 40 gives 8. As the loops start at 2, a width below 16 gets no dots.
    const qint64 n = qint64(width / 4 - 2);
    g.SetDrawingColor(textColor);
    const auto advance = [](qint64 v, double step) { return std::max(qint64(v + step), v + 1); };
    switch (Leader) {
    case Tab_Leader_Type::Dot: {
        const double t = o + 0.25 * u;
        // On screen at display scale 1, t is 1.275 and 2 + 1.275 truncates to 3, so a width of 40
        // gets seven dots, starting 8 to 32 pixels in.
        for (qint64 v = 2; v <= n; v = advance(v, t))
            g.FillOval(x + 4 * v, y - descent / 5, t, t);
        break;
    }
    case Tab_Leader_Type::Underline:
        if (width > 10)
            g.FillRectangle(x + 5, y + descent / 3, width - 10, o - 0.2 * u);
        break;
    case Tab_Leader_Type::Hyphen: {
        const double step = 2 * d / 2 / 1.5;
        for (qint64 v = 2; v < n; v = advance(v, step))
            g.FillRectangle(x + 4 * v, y - descent + d, 2 * d, o);
        break;
    }
    case Tab_Leader_Type::MiddleDot: {
        // At display scale 1 the printed step is 2, or 8 pixels; the screen's 1.33 truncates to 1,
        // or 4 pixels.
        const double step = printing ? 2 * d / 1 / 1.5 : 2 * d / 1.5 / 1.5;
        const double z = o + 0.5 * u;
        for (qint64 v = 2; v < n; v = advance(v, step))
            g.FillOval(x + 4 * v, y - descent + 0.25 * d, z, z);
        break;
    }
    case Tab_Leader_Type::None: break;
    }
}
