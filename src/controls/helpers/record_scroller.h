// A strip with the buttons first, previous, next and last around a display such as "3/17". It moves nothing itself: its
// owner answers the events and reports the new position with Set.
#pragma once

#include "platform/ui/window/container.h"

#include <array>

class DesktopCanvas;

class imRecordScroller : public DesktopContainer {
public:
    imRecordScroller();

    // Hides the strip when `total` is 0. A negative total is ignored; a negative position leaves the display as it is.
    // `more` tells that the total is of a part, beyond which there are records not shown: "3/200+".
    void Set(qint64 current, qint64 total, bool more = false);
    qint64 imCurrentRecord() const { return m_current; }
    void SetimCurrentRecord(qint64 current);
    const QString& displayText() const { return m_text; }
    // To be called when the look of the program has changed.
    void SetBackground() { Refresh(); }
    void SetButtonWidth(int width);

    qint64 imTotalRecords = 0;

    Event<void()> ButtonClickFirst;
    Event<void()> ButtonClickPrevious;
    Event<void()> ButtonClickNext;
    Event<void()> ButtonClickLast;

private:
    void paintDisplay(Graphics& g) const;

    std::array<Ref<DesktopCanvas>, 4> m_buttons; // from left to right
    Ref<DesktopCanvas> m_display;
    qint64 m_current = 0;
    bool m_more = false;
    QString m_text;
};
