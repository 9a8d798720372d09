// Carries drags between the desktop and the controls. A drag goes to the topmost control under the pointer that
// accepts its kind of content, even through overlays, and DropObject is raised after the desktop's drag has ended, so
// that its handlers may open dialogs.
#pragma once

#include <functional>

class QMimeData;

namespace drags {

// Once, when the toolkit is up.
void startReceiving();

// Runs the drags that this program starts in place of the desktop, which a display without a pointer cannot; true
// means that the drop was taken. An empty function hands them back to the desktop.
void setTransport(std::function<bool(const QMimeData& data)> transport);

} // namespace drags
