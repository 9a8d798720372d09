// Shows a drag's picture beside the pointer. Qt's own drag picture cannot change once the drag has begun.
#pragma once

#include "platform/base/ref.h"

#include <QLabel>

class DragItem;
class Picture;

class DragPictureWindow : public QLabel {
public:
    explicit DragPictureWindow(const DragItem& drag);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    const DragItem& m_drag;
    Ref<Picture> m_shown;
};
