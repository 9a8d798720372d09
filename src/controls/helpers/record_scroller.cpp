/*
 * Lays out four buttons around a counter and draws them by hand. A button raises the scroller's
 * event for its direction and changes no number itself; the new position comes back through Set or
 * SetimCurrentRecord, which rebuilds m_text. The buttons and the display hold references to the
 * scroller's events and text instead of copies, so a change of the text needs only a repaint and
 * an announcement.
 */
#include "controls/helpers/record_scroller.h"

#include "controls/chrome/painting.h"
#include "controls/state/field_look.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/texts/texts.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/graphics/graphics.h"

namespace {

constexpr int kDesignWidth = 228, kDesignHeight = 20, kButtonWidth = 26;
constexpr double kLeastFontSize = 7;
constexpr int kLightGrey = 0xD9, kDarkGrey = 0x82;

QColor flatColor(bool pressed)
{
    return pressed ? imUI::imTabBarBackColorInverse : imUI::imTabBarBackColor;
}

// Fills a column of the full height: flat, or from light to dark and the other way round while pressed.
void fillBackground(Graphics& g, int left, int width, bool pressed)
{
    const int height = g.Height();
    // Summed row by row in single precision, which gives the shades of the design: 217 down to 134, pressed 129 up.
    std::vector<int> greys(height + 1);
    float grey = kLightGrey;
    // For a height of 20 the step is -87 / 20 = -4.35, so the rows run 217, 212, 208 and so on.
    const float step = float(kDarkGrey - kLightGrey) / float(height);
    for (int& each : greys) {
        each = int(grey);
        grey += step;
    }
    for (int y = 0; y < height; ++y) {
        // Pressed reads the entries from height down to 1, unpressed from 0 to height - 1, which
        // is why there is one entry more than rows.
        const int shade = greys[pressed ? height - y : y];
        g.SetDrawingColor(App().imFlatView() ? flatColor(pressed) : QColor(shade, shade, shade));
        g.FillRectangle(left, y, width, 1);
    }
}

// How one button differs from the others; xOffset moves the symbol sideways from the middle, in
// pixels.
struct ButtonLook {
    int direction; // where the arrow points: -1 left, 1 right
    bool hasBar;
    int xOffset;
    bool hasBorderLeft, hasBorderRight;
};

class RecordScrollerButton : public DesktopCanvas {
public:
    RecordScrollerButton(const ButtonLook& look, const Event<void()>& clicked) : m_look(look), m_clicked(clicked) {}

    bool onMouseDown(int, int) override
    {
        setDown(true);
        return true;
    }

    void onMouseExit() override { setDown(false); }

    void onMouseUp(int, int) override
    {
        // The button is drawn as released before the event is raised, so its look does not depend
        // on what the handlers do.
        setDown(false);
        m_clicked();
    }

    // The assistive tools read it as the button it looks like, and press it as a click does.
    AccessibleRole accessibleRole() const override { return AccessibleRole::PushButton; }
    void pressAccessiblePart(int) override { m_clicked(); }

    void onPaint(Graphics& g) override
    {
        fillBackground(g, 0, g.Width(), m_isDown);
        paintSymbol(g);
        // The borders use the pressed shading, which stands out against the normal ground and
        // merges with it while the button is pressed.
        if (m_look.hasBorderLeft)
            fillBackground(g, 0, 1, true);
        if (m_look.hasBorderRight)
            fillBackground(g, g.Width() - 1, 1, true);
    }

private:
    void setDown(bool isDown)
    {
        m_isDown = isDown;
        Refresh();
    }

    void paintSymbol(Graphics& g) const
    {
        constexpr int kTop = 3;
        // At a height of 20 the arrow is 14 high and 7 wide, and the bar 3 wide.
        const int height = g.Height() - 2 * kTop, arrowWidth = height / 2, barWidth = arrowWidth / 2;
        // In a button 26 wide, direction 1 with offset 1 gives int(9.5 + 1) = 10 for the base and
        // 17 for the tip. For direction -1 the base is right of the tip, 17 and 10.
        const int base = int((g.Width() - m_look.direction * arrowWidth) / 2.0 + m_look.xOffset);
        const int tip = base + m_look.direction * arrowWidth;

        QPainterPath arrow(QPointF(base, kTop));
        arrow.lineTo(base, kTop + height);
        arrow.lineTo(tip, g.Height() / 2);
        g.SetDrawingColor(Qt::black);
        g.FillPath(arrow);
        // The bar touches the tip on its outer side, so a left arrow needs it moved left by its
        // own width.
        if (m_look.hasBar)
            g.FillRectangle(m_look.direction < 0 ? tip - barWidth : tip, kTop, barWidth, height);
    }

    ButtonLook m_look;
    // Belongs to the scroller, which must outlive the button.
    const Event<void()>& m_clicked;
    bool m_isDown = false;
};

// The counter, which the assistive tools read as the text it shows.
class RecordScrollerDisplay : public DesktopCanvas {
public:
    explicit RecordScrollerDisplay(const QString& text) : m_text(text) {}

    // To be called after the text has changed, since the name is read from the scroller's string.
    void shown() { accessibleTextChanged(); }
    AccessibleRole accessibleRole() const override { return AccessibleRole::StaticText; }

protected:
    QString ownAccessibleName() const override { return m_text; }

private:
    const QString& m_text;
};

} // namespace

imRecordScroller::imRecordScroller() : DesktopContainer(kDesignWidth, kDesignHeight)
{
    const auto button = [this](const char* name, Lock locks, ButtonLook look, const Event<void()>& clicked,
                               const QString& does) {
        // The position here is provisional; SetButtonWidth places the buttons and the display at
        // the end of the constructor.
        auto made = add<RecordScrollerButton>({name, {0, 0, kButtonWidth, kDesignHeight}, locks}, look, clicked);
        made->SetAccessibleName(does);
        return made;
    };
    // The order, from left to right, must match the positions in SetButtonWidth. The first two are
    // locked to the left edge and the last two to the right, while the display between them
    // stretches.
    m_buttons = {
        button("btnFirst", Lock::LTB, {-1, true, 1, true, true}, ButtonClickFirst, imStrings::imRecordScrollerFirst()),
        button("btnPrevious", Lock::LTB, {-1, false, -1, false, true}, ButtonClickPrevious,
               imStrings::imRecordScrollerPrevious()),
        button("btnNext", Lock::TRB, {1, false, 1, true, true}, ButtonClickNext, imStrings::imRecordScrollerNext()),
        button("btnLast", Lock::TRB, {1, true, -1, false, false}, ButtonClickLast, imStrings::imRecordScrollerLast())};
    m_display = add<RecordScrollerDisplay>({"cvDisplay1", {0, 0, 0, kDesignHeight}, Lock::All}, m_text);
    m_display->Paint.connect([this](Graphics& g) { paintDisplay(g); });
    SetButtonWidth(kButtonWidth);
    releaseOnClose(ButtonClickFirst, ButtonClickPrevious, ButtonClickNext, ButtonClickLast);
}

void imRecordScroller::Set(qint64 current, qint64 total, bool more)
{
    // A negative total changes nothing at all.
    if (total < 0)
        return;
    // Total and plus sign are stored first, because SetimCurrentRecord builds the text from them:
    // Set(3, 50, true) gives "3/50+".
    imTotalRecords = total;
    m_more = more;
    if (current >= 0)
        SetimCurrentRecord(current);
    // With no records the whole scroller is hidden.
    SetVisible(total > 0);
}

void imRecordScroller::SetimCurrentRecord(qint64 current)
{
    m_current = current;
    // The text must be set before the repaint and the announcement, which both read it.
    m_text = QString("%1/%2%3").arg(current).arg(imTotalRecords).arg(m_more ? "+" : "");
    m_display->Refresh();
    // The cast holds because the constructor puts nothing but a RecordScrollerDisplay into
    // m_display.
    static_cast<RecordScrollerDisplay&>(*m_display).shown();
}

void imRecordScroller::SetButtonWidth(int width)
{
    // For a width of 228 and buttons of 26 the lefts are 0, 26, 176 and 202, and the display gets
    // 52 to 176, 124 pixels wide.
    const int lefts[] = {0, width, Width() - 2 * width, Width() - width};
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->SetBounds({lefts[i], 0, width, Height()});
    m_display->SetBounds({2 * width, 0, Width() - 4 * width, Height()});
}

void imRecordScroller::paintDisplay(Graphics& g) const
{
    // A sunken field inside a ring of the title bars' ground.
    const int right = g.Width() - 2, bottom = g.Height() - 2;
    imUI::BoxTitleBar(g, {0, 0, g.Width(), g.Height()});
    g.SetDrawingColor(QColor(0xFAFAFA));
    g.FillRectangle(1, 1, right, bottom);
    // Dark lines at the top and left and lighter ones at the bottom and right make the field look
    // sunken. The right line starts at 2, so the dark top line keeps its corner.
    g.SetDrawingColor(QColor(0x4C4C4C));
    g.DrawLine(1, 1, right, 1);
    g.DrawLine(1, 1, 1, bottom);
    g.SetDrawingColor(QColor(0x999999));
    g.DrawLine(1, bottom, right, bottom);
    g.DrawLine(right, 2, right, bottom);

    g.SetDrawingColor(imUI::imTextFieldFontColor);
    g.SetFontName("Small System");
    // A count too long for the field, as of a million records, is drawn smaller rather than cut at both ends, which
    // made "999999/1000000" read as "99999/100000".
    const double room = g.Width() - 6;
    // Sizes 11, 10, 9, 8 and 7 are tried in turn. At 7 the loop ends even if the text is still too
    // wide, and width then belongs to the font that is set, though size has gone on to 6.
    double size = 11, width = 0;
    do {
        g.SetFontSize(size);
        width = g.TextWidth(m_text);
    } while (width > room && --size >= kLeastFontSize);
    // An empty text has no width and is skipped. A text 80 wide in a display of 124 starts at 22.
    if (width > 0)
        g.DrawText(m_text, (m_display->Width() - width) / 2, m_display->Height() - 6);
}
