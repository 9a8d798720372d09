// What the layer knows from seeing every event pass. Not for use outside the platform layer.
#pragma once

#include <QEventLoop>
#include <QPoint>

#include <memory>

class QStyle;

namespace toolkit {

// True while a widget is being painted, when no widget may be moved, shown or painted at once.
bool isPainting();

// The pointer as of the last mouse event, and whether that event is still being handled.
QPoint lastMousePosition();
void setLastMousePosition(QPoint screenPoint);
bool isHandlingMouseEvent();

// Keeps an object alive until the handler that is running has returned to its event loop.
void keepUntilIdle(std::shared_ptr<const void> object);

// Handles waiting events from within a handler. What must not happen beneath a handler waits meanwhile.
void processEvents(QEventLoop::ProcessEventsFlags flags);

QStyle* makeStyle();

} // namespace toolkit
