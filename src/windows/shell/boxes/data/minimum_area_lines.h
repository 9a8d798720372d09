// The two lines with which the user sets the data box's minimum size in layout mode.
#pragma once

#include "platform/base/event.h"

#include <QSize>

class Box;
class Graphics;
class imLineCanvas;

class MinimumAreaLines {
public:
    explicit MinimumAreaLines(Box& box);

    // The height counts from the top of the box, tab bar included.
    int BoxMinWidth() const;
    int BoxMinHeight() const;
    void setMinimum(QSize size);

    // On for the time of layout mode. The lines are drawn only with ShowDelimiter; while they are not, they can be
    // dragged all the same, except where a field lies under them, which then takes the click.
    void setActive(bool active);
    bool ShowDelimiter() const { return m_drawn; }
    void SetShowDelimiter(bool show);

    // For the undo history: a drag is one step, and none may begin or go on while the history is busy.
    Event<bool()> IsHistoryBusy;
    Event<void()> DragBegan;
    Event<void()> DragEnded;

private:
    Ref<imLineCanvas> addLine(const QString& name, Qt::Orientation orientation, const QString& tooltip);
    void paint(Graphics& g, Qt::Orientation orientation) const;
    void seeThroughUnlessDrawn();
    void repaint();

    Box& m_box;
    Ref<imLineCanvas> imLineVertical;
    Ref<imLineCanvas> imLineHorizontal;
    bool m_drawn = false;
};
