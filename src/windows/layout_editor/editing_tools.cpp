// What the rooms below the layout editor reach of it through LayoutTools: the property list, and the designing of the
// link window.
#include "windows/layout_editor/editing_tools.h"

#include "controls/screens/field.h"
#include "core/texts/texts.h"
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

void nameIfUnnamed(DesktopControl& control, const QString& name)
{
    if (control.accessibleName().isEmpty())
        control.SetAccessibleName(name);
}

class Tools final : public LayoutTools {
public:
    // The desktop's assistive tools read the toolbox and the property list by what the main window's box shows
    // above them, also where no box title stands, as in the registration window.
    Ref<imLayoutControls> attachToolbox(DesktopListBox& list) override
    {
        nameIfUnnamed(list, imStrings::imTreeViewModifyLayout());
        return imLayoutControls::attach(list);
    }

    Ref<DesktopListBox> addPropertyList(ControlHost& host, const ControlDesign& design,
                                        Ref<imSettingsListbox>& kept) override
    {
        kept = host.add<imSettingsListbox>(design);
        nameIfUnnamed(*kept, imStrings::imTreeViewModifyLayoutProperties());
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
    LayoutTools::current.set(&tools);
}

} // namespace imScreenEditor
