#include "controls/fields/link_drop_field.h"

#include "model/links/drag_payload.h"
#include "model/screens/screen_window.h"
#include "model/state/edit_state.h"

namespace linkDrops {
namespace {

Ref<ScreenWindow> mainWindowOf(FieldControl& field)
{
    const auto window = field.screenWindow();
    return window && window->isMain() ? window : nullptr;
}

} // namespace

bool areForWindow(FieldControl& field)
{
    return imUI::isBrowsing() && mainWindowOf(field);
}

bool refuses(FieldControl& field, DragItem& item, int action)
{
    return field.screenWindow()->refusesLinkDrag(item, action);
}

void moved(FieldControl& field, DragItem& item)
{
    if (const auto window = mainWindowOf(field); window && !imUI::isEditingRecord() && !imUI::isLayouting())
        window->linkDragMoved(item);
}

void left(FieldControl& field, DragItem& item, int action)
{
    if (areForWindow(field))
        field.screenWindow()->linkDragLeft(item, action);
}

bool dropped(FieldControl& field, DragItem& item, int action)
{
    const auto window = mainWindowOf(field);
    return window && window->dropLink(item, action);
}

} // namespace linkDrops

bool imUI::imIsDragFromBox(const QString& dragText)
{
    return dragPayload::parse(dragText).has_value();
}
