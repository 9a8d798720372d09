// A tool tip that shows itself a tick after Start and hides itself once its seconds are up, for help that should not
// linger, such as that of the drawn toolbar's buttons.
#pragma once

#include <QString>

#include <memory>

class Timer;

class imTimedTooltip {
public:
    imTimedTooltip();
    ~imTimedTooltip();

    QString ToolTipText;
    // On the screen.
    int x = 0;
    int y = 0;
    int DisplaySeconds = 2;

    // Ticks every tenth of a second: the first tick shows the text, in place of any tip that still shows, and the
    // tip hides itself once DisplaySeconds have passed.
    void Start();
    // Stops the ticks. A tip that shows stays.
    void Stop();

    bool isVisible() const { return IsVisible; }
    bool isRunning() const { return bool(ToolTipTimer); }

private:
    static constexpr int kTickMilliseconds = 100;

    void HandleAction();

    std::unique_ptr<Timer> ToolTipTimer;
    // Milliseconds that the tip has been showing.
    int Counter = 0;
    bool IsVisible = false;
};
