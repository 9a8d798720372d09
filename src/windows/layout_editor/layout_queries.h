// Questions about the tree of fields that a window's screen is in layout mode. A field names its container instead of
// holding it, and the name is resolved through the overlays that lie over the fields; these functions read only the
// live overlays, fields and controls of the open windows, never the layout memory, and change nothing.
//
// Names compare ignoring case. A walk up the chain of containers ends at a root name ("imDataBox1" on the main window,
// "WindowLink" on the link window), at a name that no field of the screen has, or at a name met before: a layout whose
// rows name missing parents or loop through them is answered, never followed for ever.
#pragma once

#include "platform/base/ref.h"

#include <QHash>
#include <QString>

#include <vector>

class ScreenWindow;
class imContainerOverlay;
class imOverlay;
class imPagePanel;

namespace imUI {
class imField;
}

namespace imScreenEditor {

// The page panel whose pages are the window's screens: the link window's imPagePanelLink for "WindowLink", else the
// main window's PagePanelTop. Nil if that window is not open.
Ref<imPagePanel> imLayoutRoot(const QString& windowName);

// The overlays of the ordinary fields, group boxes and tab panels of one screen, in the order of their creation: on the
// link window all of its overlays, whatever the module; on the main window those of that module ("address" ..
// "location"), none for any other module. Panel-box overlays are never among them.
std::vector<Ref<imOverlay>> imLayoutOverlays(const QString& windowName, const QString& modul);
// The panel-box and resubmission-box overlays of the window, of all modules.
std::vector<Ref<imContainerOverlay>> imLayoutContainerOverlays(const QString& windowName);

// The field of that name on that screen: the first ordinary field or group box, else the first panel box of that
// module. Nil if there is none.
Ref<imUI::imField> imLayoutFindField(const QString& name, const QString& windowName, const QString& modul);
// How many containers up to the root, counting the field itself: 1 for a field directly on the screen. -1 if the
// chain breaks, loops, or meets a field named `excluded`: with the name of a moving field, -1 marks the field itself
// and whatever lies inside it.
int imLayoutDepth(const Ref<imUI::imField>& field, const QString& excluded);
// The field and all its containers are visible and lie on the pages that are shown.
bool imLayoutVisible(const Ref<imUI::imField>& field);
// One of the field's containers, at any depth, is named `containerName`. A field is not its own descendant.
bool imLayoutDescendant(const Ref<imUI::imField>& field, const QString& containerName);

// The same questions over one screen, with its overlays looked up by name once. Whatever asks many questions at a
// time (a drag step, the commit of a move) makes one of these, so that the work grows with the fields of the screen
// and not with their square. It reads the overlays as they are when it is made.
class LayoutScreen {
public:
    LayoutScreen(const QString& windowName, const QString& modul);

    const QString& windowName() const { return m_windowName; }
    const QString& modul() const { return m_modul; }
    const std::vector<Ref<imOverlay>>& overlays() const { return m_overlays; }
    const std::vector<Ref<imContainerOverlay>>& containerOverlays() const { return m_containerOverlays; }

    Ref<imUI::imField> findField(const QString& name) const;
    // The container that holds the field; nil at the root or when it is not found.
    Ref<imUI::imField> parentOf(const imUI::imField& field) const;
    int depth(const Ref<imUI::imField>& field, const QString& excluded) const;
    bool visible(const Ref<imUI::imField>& field) const;
    bool descendant(const Ref<imUI::imField>& field, const QString& containerName) const;

private:
    QString m_windowName;
    QString m_modul;
    std::vector<Ref<imOverlay>> m_overlays;
    std::vector<Ref<imContainerOverlay>> m_containerOverlays;
    // Folded names; the earliest field of a name wins, and an ordinary field wins over a panel box.
    QHash<QString, Ref<imUI::imField>> m_byName;
};

// The screen that layout mode is designing: the link window's while it is shown, else the main window's screen of the
// data box's active module. Its window is nil outside a session.
struct DesignedScreen {
    Ref<ScreenWindow> window;
    QString windowName;
    // "address" .. "location" on the main window, the link table ("link_adr_evt") on the link window.
    QString modul;
};
DesignedScreen designedScreen();

} // namespace imScreenEditor
