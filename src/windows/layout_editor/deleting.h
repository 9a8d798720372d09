// Deleting the selected fields of the screen that is designed. The Backspace and Delete keys on an overlay, the main
// window's key handling and the layout command call DoDelete or DoDeleteOnWindowLink; that call only schedules the
// deletion, which runs once the event has been handled, if window, module and selection are still the same, as one
// step of the history. Protected fields stay, and so does a group box or panel box that any field still names as its
// parent; a message says so. A deleted field's row leaves the layout memory, its overlay and control the window.
#pragma once

#include "core/modules.h"
#include "platform/base/ref.h"

#include <QString>

class imOverlay;

namespace imScreenEditor {

// The selected fields of the main window's screen of `module`.
void DoDelete(imModul module);
// The selected fields of the link window's screen.
void DoDeleteOnWindowLink();

// Removes the field's row from the layout memory; an empty GUID does nothing. A failure marks the history failed and is
// logged.
void DoDeleteChildControlFromTempTableScreenFields(const QString& guid);
// True if no row names the overlay's group box as its parent, so that it may go; otherwise says why, once.
bool GroupBoxIsEmpty(const imOverlay& overlay);

// What identifies the selected fields of one screen: "GUID:ParentName;" for each selected field, "|", and the same for
// each selected container overlay. "|" when nothing is selected. A scheduled delete runs only if this is unchanged.
QString imLayoutDeleteSelection(const QString& windowName, const QString& modul);

} // namespace imScreenEditor
