/*
 * Paints a logo, a status light and a line of text above a progress bar. The setters store what
 * they are given and then force a repaint, so the new state shows before they return. onPaint()
 * draws the logo and the plate behind the text, while the canvas's Paint handler calls
 * paintStatus(), which picks the light from m_origin. Opening and closing are logged before the
 * base class handles them.
 */
#include "controls/dialogs/notices/splash_screen.h"

#include "core/log/log.h"
#include "core/pictures/pictures.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "platform/base/text.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/ui.h"

namespace {
constexpr int kLogoSize = 256, kLightSize = 16;
const QColor kPlateColor(30, 40, 55, 220);
} // namespace

WindowSplashScreen::WindowSplashScreen() : DesktopWindow({.size = {kLogoSize, 328}, .type = Types::Overlay})
{
    // Centred under the logo: 118 plus half the width of 20 is 128, half of kLogoSize.
    const auto status = add<DesktopCanvas>({"cvStatusIndicator", {118, 256, 20, 21}});
    status->SetTooltip(arbStrings::green_when_script_is_ava());
    status->Paint.connect([this](Graphics& g) { paintStatus(g); });

    m_message = add<DesktopLabel>({"Label1", {0, 280, kLogoSize, 20}, Lock::LT});
    m_message->SetTextAlignment(TextAlignments::Center);
    m_message->SetTextColor(Qt::white);
    m_message->SetFontSize(10);

    add<DesktopProgressBar>({"ProgressBar1", {(kLogoSize - 105) / 2, 304, 105, 20}})->SetMaximumValue(0);
}

void WindowSplashScreen::SetimMessage(const QString& message)
{
    m_text = message;
    m_message->SetText(message);
    Refresh(true);
}

void WindowSplashScreen::SetIsOrigin(const QString& origin)
{
    m_origin = origin;
    Refresh(true);
}

void WindowSplashScreen::onOpening()
{
    imLog::SystemMessage(imLog::kNotice, "[WindowSplashScreen.Opening] WindowSplashScreen.Open ");
    DesktopWindow::onOpening();
}

void WindowSplashScreen::onClosing()
{
    imLog::SystemMessage(imLog::kNotice, "[WindowSplashScreen.Closing] WindowSplashScreen.Close ");
    DesktopWindow::onClosing();
}

void WindowSplashScreen::onPaint(Graphics& g)
{
    try {
        g.DrawPicture(pictures::named("kalvora256NoShade"), 0, 0);
        // The white text must be legible on a light desktop too.
        const int height = m_message->Height();
        // Top and height are read from the label, so the plate follows it if its bounds change. An
        // alpha of 220 out of 255 lets a little of the background through.
        g.SetDrawingColor(kPlateColor);
        g.FillRoundRectangle(0, m_message->Top(), Width(), height, height, height);
    } catch (const std::exception&) {
        // The splash only accompanies the login, which must not end over a picture that cannot be drawn.
        im::logError("Error in WindowSplashScreen.Paint event");
    }
}

void WindowSplashScreen::paintStatus(Graphics& g) const
{
    const char* light = text::same(m_origin, "windowlogin") ? "ico_green"
                        : text::same(m_origin, "imui")      ? "ico_red"
                                                            : nullptr;
    // On the canvas of 20 by 21 both offsets are 2, as the integer division of 5 by 2 drops the
    // half.
    if (light)
        g.DrawPicture(pictures::named(light, kLightSize), (g.Width() - kLightSize) / 2, (g.Height() - kLightSize) / 2);
}
