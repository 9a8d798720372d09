#include "controls/chrome/timed_tooltip.h"

#include "core/util/messages.h"
#include "platform/base/timer.h"

imTimedTooltip::imTimedTooltip() = default;

imTimedTooltip::~imTimedTooltip() = default;

void imTimedTooltip::Start()
{
    // Going on with the time of a tip that still shows would leave the text of the button that the pointer has left.
    Counter = 0;
    IsVisible = false;
    ToolTipTimer = std::make_unique<Timer>(kTickMilliseconds);
    ToolTipTimer->Action.connect([this] { HandleAction(); });
    ToolTipTimer->SetRunMode(Timer::RunModes::Multiple);
}

void imTimedTooltip::Stop()
{
    if (!ToolTipTimer)
        return;
    ToolTipTimer->SetRunMode(Timer::RunModes::Off);
    ToolTipTimer.reset();
}

void imTimedTooltip::HandleAction()
{
    if (IsVisible && Counter > DisplaySeconds * 1000) {
        IsVisible = false;
        Counter = 0;
        Stop();
        im::ToolTipHide();
    } else if (IsVisible || Counter != 0) {
        Counter += kTickMilliseconds;
    } else {
        IsVisible = true;
        im::ToolTipShow(ToolTipText, x, y, false);
    }
}
