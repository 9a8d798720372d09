/*
 * Plays a vertical strip through a window one frame in size: each timer tick moves it up by a
 * frame and repaints.
 */
#include "core/util/poof_window.h"

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"

PoofWindow::PoofWindow(const Ref<Picture>& strip)
    : DesktopWindow({.size = {kFrameSize, kFrameSize}, .type = Types::Overlay}), m_strip(strip)
{
    m_timer.Action.connect(this, &PoofWindow::showNextFrame);
}

void PoofWindow::StartAt(int x, int y)
{
    SetBounds({x - kFrameSize / 2, y - kFrameSize / 2, kFrameSize, kFrameSize});
    Show();
    m_timer.SetRunMode(Timer::RunModes::Multiple);
}

void PoofWindow::showNextFrame()
{
    m_frameTop += kFrameSize;
    // A strip 640 high shows tops 0 to 512; the tick that reaches 640 closes the window.
    if (m_frameTop < m_strip->Height())
        Refresh();
    else
        Close();
}

void PoofWindow::onPaint(Graphics& g)
{
    g.DrawPicture(m_strip, 0, -m_frameTop);
}

void PoofWindow::onClosing()
{
    m_timer.SetRunMode(Timer::RunModes::Off);
    DesktopWindow::onClosing();
}
