// Arrangements of the main window ("aspects"): its frame, boxes and splitters, the module and view shown, and the
// colour scheme. Each is one line of fields, every field followed by a comma; see arrangement.h.
#pragma once

#include "platform/base/ref.h"
#include "windows/state/arrangement.h"

#include <QString>

#include <optional>

namespace imUI {

class imAspectSettings {
public:
    // Slots 1 to 3 are the user's and last from run to run. Layout mode uses the temporary one, which does not.
    static constexpr int kUserSlotCount = 3;
    static constexpr int kTemporarySlot = 4;

    // Applies the slot and shows the main window. A window that fills the screen only leaves that mode. The temporary
    // arrangement is applied while the window is hidden.
    void Load(int slot);
    void Save(int slot);
    // Forgets the user's three arrangements, one after the other; the window stays as it is.
    void resetUserSlots();
    // The slot of the last Load that did not end in leaving full-screen mode, whether or not it had a text.
    int imViewIndex() const { return m_viewIndex; }

    // An empty user slot reads as its default, and a number without a slot as the empty text.
    QString settings(int slot) const;
    void setSettings(int slot, const QString& text);
    // The temporary arrangement field by field, for reading; empty if there is none.
    QString GetSettings() const;

    // The link window's arrangement, for the time of layout mode: the window and eight of its controls in 36 fields,
    // each followed by a comma. Loading applies the fields that the text has, in their order, and nothing else.
    void SaveWindowLink();
    void LoadWindowLink();
    QString settings_WindowLink;

private:
    QString settings_temporary;
    int m_viewIndex = 1;
    // The text that was applied last, and the window as it left it.
    struct Applied {
        QString text;
        Arrangement left;
    };
    std::optional<Applied> m_applied;
};

// Made when the main window opens.
inline Ref<imAspectSettings> imAspectSettings1;

} // namespace imUI
