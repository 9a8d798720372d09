// The link window of a session, held in Main::WindowLink. List A has records of the data box's module, list B those of
// the module chosen in the tab bar, and beside them is the designed screen of the link between the two selected ones:
// for an address and an event, the registration. It is made hidden at the login, and only ever shown and hidden again.
#pragma once

#include "core/app/main_windows.h"
#include "core/modules.h"
#include "model/screens/screen_window.h"

#include <memory>
#include <optional>

class DesktopButton;
class DesktopCanvas;
class DesktopLabel;
class LayoutGuides;
class imCanvasShadow;
class imLinkList;
class imScript;
class imSplitter;
class imTabBar;

class WindowLinkClass : public ScreenWindow {
public:
    WindowLinkClass();
    ~WindowLinkClass() override;

    // Links the data box's records to those of `module`, which come from the linked-data box or else from the link
    // box. Fills both lists, and sets the main window's imWindowLinkIsVisible. Does nothing if the user would rather go
    // on with an edit.
    void Show(imModul module, bool fromLinkedDataBox);
    // Hides and empties the window and gives the main window back to the user, unless they would rather go on editing.
    void imLinkHide();

    // To be asked by whatever would leave the link that is being edited. True if none is, or the user has given it up.
    bool imLinkRequestDiscard();

    // Starts to edit the link of the selected pair, or saves it if it is being edited.
    void imLinkDoEdit();
    // Empties and disables the fields of all link screens.
    void imLinkClearFields();
    void imLinkSetButtons();
    void imLinkSearchCancel();
    bool imLinkListsHaveSelectedRecords() const;

    // The kind of link whose screen is shown, and its table ("link_adr_evt").
    const LinkKind& imLinkGetActiveModul() const;
    QString imLinkGetActiveModulName() const { return imLinkGetActiveModul().table; }

    // Layout mode.
    void imLinkRefreshLayoutIndicator();
    void imLayoutLoadGuides();
    LayoutGuides& guides() const { return *m_guides; }

    // The modules of lists A and B.
    imModul imLinkFrom = imModul::address;
    imModul imLinkTo = imModul::event;
    bool imUseLinkedDataBoxToFillLinkListB = false;
    // The link that is shown; 0 if the pair has none.
    qint64 CurrentRegistrationID = 0;

    Ref<imTabBar> imLinkTabBar;
    Ref<DesktopLabel> imLabelLinkTitle;
    // One page for each kind of link, and the backdrop behind it.
    Ref<imPagePanel> imPagePanelLink;
    Ref<DesktopCanvas> CanvasBorder;
    Ref<imSplitter> imSplitterLinkVertical;
    Ref<imSplitter> imSplitterLinkHorizontal;
    Ref<imLinkList> imLinkListA;
    Ref<imLinkList> imLinkListB;

    Ref<imPagePanel> screenRoot() const override { return imPagePanelLink; }
    void startEditing() override;
    void startEditingForImport() override;
    void fieldsBecameChanged() override { imLinkSetButtons(); }

private:
    std::unique_ptr<LayoutGuides> m_guides;
};
