// Arrangements of the main window ("aspects"): its frame, boxes and splitters, the module and view shown, and the
// colour scheme. Each is one line of fields, every field followed by a comma; see arrangement.h.
#pragma once

#include "platform/base/ref.h"

#include <QRect>
#include <QString>

#include <vector>

class DesktopControl;

namespace imUI {

class imAspectSettings {
public:
    // Slots 1 to 3 are the user's and last from run to run. Layout mode uses the temporary one, which does not.
    static constexpr int kUserSlotCount = 3;
    static constexpr int kTemporarySlot = 4;

    // Applies the slot and shows the main window. A window that fills the screen only leaves that mode.
    void Load(int slot);
    void Save(int slot);
    // Forgets the user's three arrangements; the window stays as it is.
    void resetUserSlots();

    // An empty user slot reads as its default, and a number without a slot as the empty text.
    QString settings(int slot) const;
    void setSettings(int slot, const QString& text);
    // The temporary arrangement field by field, for reading; empty if there is none.
    QString GetSettings() const;

    // The link window's arrangement, for the time of layout mode.
    void SaveWindowLink();
    void LoadWindowLink();

private:
    QString settings_temporary;
    std::vector<std::pair<WeakRef<DesktopControl>, QRect>> m_linkWindowBounds;
};

// Made when the main window opens.
inline Ref<imAspectSettings> imAspectSettings1;

} // namespace imUI
