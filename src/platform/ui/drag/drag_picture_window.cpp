#include "platform/ui/drag/drag_picture_window.h"

#include "platform/ui/drag/drag_item.h"
#include "platform/ui/graphics/picture.h"

#include <QBitmap>

namespace {

constexpr int kFrameMilliseconds = 16;
// Clear of the pointer, or this window would be taken for the one that is dropped on.
constexpr QPoint kOffset(16, -32);

} // namespace

DragPictureWindow::DragPictureWindow(const DragItem& drag)
    : QLabel(nullptr,
             Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
      m_drag(drag)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    startTimer(kFrameMilliseconds);
}

void DragPictureWindow::timerEvent(QTimerEvent*)
{
    if (const auto picture = m_drag.DragPicture(); picture && picture != m_shown) {
        m_shown = picture;
        const QPixmap pixmap = QPixmap::fromImage(picture->image());
        setPixmap(pixmap);
        setFixedSize(picture->Width(), picture->Height());
        // Without a compositor the clear parts would be black.
        setMask(pixmap.scaled(size()).mask());
    }
    move(QCursor::pos() + kOffset);
    setVisible(bool(m_drag.DragPicture()));
}
