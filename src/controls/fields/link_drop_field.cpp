#include "controls/fields/link_drop_field.h"

#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "core/modules.h"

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
    // Every payload of the program's lists, boxes and trees carries a module code in one of these brackets, also when
    // several rows are dragged at once or the payload is damaged.
    static const std::array<std::pair<QChar, QChar>, 4> kBrackets{
        {{u'{', u'}'}, {u'$', u'$'}, {QChar(0x00A3), QChar(0x00A3)}, {u'#', u'#'}}};
    for (const auto& [opening, closing] : kBrackets)
        for (const ModuleInfo& module : modules())
            if (dragText.contains(opening + module.code + closing, Qt::CaseInsensitive))
                return true;
    return false;
}
