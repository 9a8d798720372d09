#include "controls/fields/field_control.h"

#include "controls/fields/field_menu.h"
#include "controls/fields/field_scripts.h"
#include "controls/screens/field.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "platform/base/text.h"
#include "platform/ui/menus/menu_item.h"

FieldControl::~FieldControl() = default;

Ref<ScreenWindow> FieldControl::screenWindow()
{
    return control().Window().as<ScreenWindow>();
}

bool FieldControl::isOnOfferedScreen() const
{
    if (!text::same(WindowName, kLinkWindowName))
        return true;
    const auto main = ScreenWindow::main();
    return !main || main->imWindowLinkIsVisible;
}

void FieldControl::bind(const Ref<imUI::imField>& field)
{
    GUID = field->GUID;
    imName = field->ScreenFieldName;
    imModul = field->imModul;
    ParentName = field->ParentName;
    WindowName = field->WindowName;
    // Code that looks for bound controls goes by the column's name, and so passes such a field by.
    const bool hasColumn = !field->isTextWithoutColumn();
    imDBFieldName = hasColumn ? field->DBFieldName : QString();
    imDBTableName = hasColumn ? field->DBTableName : QString();
    imDBFieldType = field->DBFieldType;
    ListColumnIdx = field->ListColumnIdx;
    IsListField = field->IsListField;
    IsSearchField = field->IsSearchField;
    IsShortListText = field->IsShortListText;
    SysRequired = field->SysRequired;
    HasScript = field->HasScript;
    FldProperties = field;
}

void FieldControl::runScript(const ScriptRun& run)
{
    if (!HasScript || (run.isAutomatic && LoadingFields::isActive()))
        return;
    const auto alive = refTo(&control());
    scripts().run(*this, run);
}

void FieldControl::editScript()
{
    if (HasScript)
        scripts().edit(*this);
}

FieldScripts& FieldControl::scripts()
{
    return *FieldScripts::current;
}

void FieldControl::buildMenu(FieldMenu& menu)
{
    menu.addScriptItems(FieldMenu::EditItem::setApart);
}

bool FieldControl::fillMenu(DesktopMenuItem& base)
{
    if (imUI::isLayouting() && !hasMenuInLayoutMode())
        return false;
    FieldMenu menu(*this, base);
    buildMenu(menu);
    return FldProperties || base.Count() > 0;
}
