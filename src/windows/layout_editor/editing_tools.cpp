// What the rooms below the layout editor reach of it through LayoutTools: the property list, and the designing of the
// link window.
#include "windows/layout_editor/editing_tools.h"

#include "controls/screens/field.h"
#include "platform/ui/window/control_host.h"
#include "windows/layout_editor/history_menus.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/new_fields.h"
#include "windows/layout_editor/selection.h"
#include "windows/layout_editor/toolbox.h"
#include "windows/shell/layout_tools.h"

namespace imScreenEditor {
namespace {

class Tools final : public LayoutTools {
public:
    Ref<imLayoutControls> attachToolbox(DesktopListBox& list) override { return imLayoutControls::attach(list); }

    Ref<DesktopListBox> addPropertyList(ControlHost& host, const ControlDesign& design,
                                        Ref<imSettingsListbox>& kept) override
    {
        kept = host.add<imSettingsListbox>(design);
        return kept;
    }

    void dropToolboxEntry(DragItem& drag, int action, int page, const QString& containerName) override
    {
        imDropLayoutObject(drag, action, page, kLinkWindowName, containerName).imDropObject();
    }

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

void installLayoutTools()
{
    static Tools tools;
    LayoutTools::current = &tools;
}

} // namespace imScreenEditor
