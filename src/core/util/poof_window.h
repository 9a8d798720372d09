// Plays a few frames over the place where something was deleted, then closes itself. See im::poff.
#pragma once

#include "platform/base/timer.h"
#include "platform/ui/window/window.h"

class PoofWindow : public DesktopWindow {
public:
    static constexpr int kFrameSize = 128;

    // `strip` holds the square frames one below the other.
    explicit PoofWindow(const Ref<Picture>& strip);

    // Centred on a point of the screen.
    void StartAt(int x, int y);

protected:
    void onPaint(Graphics& g) override;
    void onClosing() override;

private:
    void showNextFrame();

    Ref<Picture> m_strip;
    int m_frameTop = 0;
    Timer m_timer{80};
};
