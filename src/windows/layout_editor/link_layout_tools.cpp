// The layout editor's side of designing the link window, which stands below it and reaches the editor through
// LinkLayoutTools.
#include "windows/layout_editor/link_layout_tools.h"

#include "controls/screens/field.h"
#include "windows/layout_editor/history_menus.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/new_fields.h"
#include "windows/layout_editor/selection.h"
#include "windows/layout_editor/toolbox.h"
#include "windows/shell/layout_tools.h"
#include "windows/shell/link_window_face.h"

namespace imScreenEditor {
namespace {

// Holds no state, so a single instance can serve all calls; selection, history and drop handling
// stay with the editor's functions.
class LinkTools final : public LinkLayoutTools {
public:
    Ref<imLayoutControls> attachToolbox(DesktopListBox& list) override { return imLayoutControls::attach(list); }

    Ref<DesktopListBox> addPropertyList(LinkWindowFace& window, const ControlDesign& design) override
    {
        // The window keeps the list under its own type, while the caller gets the same list back
        // as a plain DesktopListBox.
        window.imSettingsListbox1 = window.add<imSettingsListbox>(design);
        return window.imSettingsListbox1;
    }

    void dropToolboxEntry(DragItem& drag, int action, int page, const QString& containerName) override
    {
        // The drop object lives for this one statement; the window name is fixed, as these tools
        // serve only the link window.
        imDropLayoutObject(drag, action, page, kLinkWindowName, containerName).imDropObject();
    }

    // The qualified name is needed: unqualified, it would find this method itself and recurse
    // without end. The same holds for enableHistoryItems.
    void selectContainerItself(FieldControl& container) override { imScreenEditor::selectContainerItself(container); }

    void bandPress(ScreenWindow& window, QPoint point, bool shift) override { imLayoutBandPress(window, point, shift); }
    void bandDrag(ScreenWindow& window, QPoint point) override { imLayoutBandDrag(window, point); }
    void bandRelease(ScreenWindow& window) override { imLayoutBandRelease(window); }

    bool historyCanSave() const override { return imHistoryCanSave(); }
    void enableHistoryItems(const DesktopMenuItem& menuBar) const override
    {
        imScreenEditor::enableHistoryItems(menuBar);
    }
};

} // namespace

void installLinkLayoutTools()
{
    // Static because the hook keeps only the address, which must stay valid after this function
    // returns; a second call installs the same object again.
    static LinkTools tools;
    LinkLayoutTools::current = &tools;
}

} // namespace imScreenEditor
