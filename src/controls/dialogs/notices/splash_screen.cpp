#include "controls/dialogs/notices/splash_screen.h"

#include "core/log/log.h"
#include "core/pictures/pictures.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/ui.h"

namespace {
constexpr int kLogoSize = 256, kLightSize = 16;
const QColor kPlateColor(30, 40, 55, 220);
} // namespace

WindowSplashScreen::WindowSplashScreen() : DesktopWindow({.size = {kLogoSize, 328}, .type = Types::Overlay})
{
    const auto status = add<DesktopCanvas>({"cvStatusIndicator", {118, 256, 20, 21}});
    status->SetTooltip(arbStrings::green_when_script_is_ava());
    status->Paint.connect([this](Graphics& g) { paintStatus(g); });

    m_message = add<DesktopLabel>({"Label1", {0, 280, kLogoSize, 20}, Lock::LT, "Connecting …"});
    m_message->SetTextAlignment(TextAlignments::Center);
    m_message->SetTextColor(Qt::white);
    m_message->SetFontSize(10);

    add<DesktopProgressBar>({"ProgressBar1", {75, 308, 105, 12}})->SetMaximumValue(0);
}

QString WindowSplashScreen::imMessage() const
{
    return m_message->Text();
}

void WindowSplashScreen::SetimMessage(const QString& message)
{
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
    g.DrawPicture(pictures::named("kalvora256NoShade"), 0, 0);
    // The white text must be legible on a light desktop too.
    const int height = m_message->Height();
    g.SetDrawingColor(kPlateColor);
    g.FillRoundRectangle(0, m_message->Top(), Width(), height, height, height);
}

void WindowSplashScreen::paintStatus(Graphics& g) const
{
    const char* light = text::same(m_origin, "windowlogin") ? "ico_green"
                        : text::same(m_origin, "imui")      ? "ico_red"
                                                            : nullptr;
    if (light)
        g.DrawPicture(pictures::named(light, kLightSize), (g.Width() - kLightSize) / 2, (g.Height() - kLightSize) / 2);
}
