// What the windows and pieces below the link window may reach of it: showing it, its two record lists, the kind of
// link whose screen it shows, its buttons and its screen in layout mode. The link window derives from this face, and
// installProgramWindows says where to find it, so that a room below it includes this header and never the window's own.
#pragma once

#include "controls/screens/screen_window.h"
#include "core/modules.h"

#include <functional>

class DesktopListBox;
class imLayoutControls;
class imListbox;
class imSettingsListbox;

// List A has records of the data box's module, list B those of the module chosen in the tab bar.
enum class LinkListSide { A, B };

class LinkWindowFace : public ScreenWindow {
public:
    using ScreenWindow::ScreenWindow;

    // The column of the record lists that holds a record's id.
    static constexpr int kIdColumn = 0;

    // Links the data box's records to those of `module`, which come from the linked-data box or else from the link
    // box. Does nothing if the user would rather go on with an edit.
    virtual void Show(imModul module, bool fromLinkedDataBox) = 0;
    // Empties and disables the fields of all link screens.
    virtual void imLinkClearFields() = 0;
    virtual void imLinkSetButtons() = 0;
    virtual void imLinkSearchCancel() = 0;
    // The table of the kind of link whose screen is shown ("link_adr_evt").
    virtual QString imLinkGetActiveModulName() const = 0;

    // The list of the page that list A or B shows, that page's module, and the list of a module's page.
    virtual Ref<imListbox> shownList(LinkListSide side) const = 0;
    virtual imModul shownModule(LinkListSide side) const = 0;
    virtual Ref<imListbox> listOfModule(LinkListSide side, imModul module) const = 0;

    // Layout mode.
    virtual void imLinkRefreshLayoutIndicator() = 0;
    virtual void imLayoutLoadGuides() = 0;
    // The positions of the guides behind the screen, as they are stored, and taking them away.
    virtual QString layoutGuidePositions(Qt::Orientation orientation) const = 0;
    virtual void removeLayoutGuides() = 0;
    // Fits the scroll bars of the designed screen to where its fields are now.
    virtual void imLinkHandleScrollBars() = 0;
    // The part of the screen that the scroll bars leave visible, in window coordinates.
    virtual QRect visibleScreenArea() const = 0;
    // In layout mode the record lists give way to the toolbox on the left of the screen and the property list on its
    // right, and the window is at least as large as the main window.
    virtual void arrangeForLayouting(bool on, const QRect& mainWindow) = 0;

    // List B takes the linked-data box's records instead of the link box's.
    bool imUseLinkedDataBoxToFillLinkListB = false;
    // One page for each kind of link.
    Ref<imPagePanel> imPagePanelLink;
    // The toolbox of layout mode, at the left edge, hidden outside layout mode, and what fills and drags it.
    Ref<DesktopListBox> imListboxImControls;
    Ref<imLayoutControls> CtrlHandler;
    // The property list of layout mode, beside the screen; hidden outside layout mode.
    Ref<imSettingsListbox> imSettingsListbox1;
};

namespace Main {

// The window that Main::WindowLink holds, as its face; nil while there is none.
Ref<LinkWindowFace> linkFace();
// Where linkFace() finds the window; installProgramWindows says it.
void setLinkFaceSource(std::function<Ref<LinkWindowFace>()> current);

} // namespace Main
