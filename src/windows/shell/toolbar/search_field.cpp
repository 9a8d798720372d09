#include "windows/shell/toolbar/search_field.h"

#include "controls/fields/lists/list_field.h"
#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/menus/menu_item.h"
#include "windows/shell/active_records.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/toolbar/main_toolbar.h"

namespace {

struct MatchMode {
    const char* storedName;
    QString (*caption)();
    // The pattern is the user's text between these. Wildcards in the text stay wildcards.
    const char* before;
    const char* after;
};

constexpr MatchMode kMatchModes[] = {
    {"BeginsWith", imStrings::im_Search_BeginsWith, "", "%"},
    {"Contains", imStrings::im_Search_Contains, "%", "%"},
    {"EndsWith", imStrings::im_Search_EndsWith, "%", ""},
    {"IsExactly", imStrings::im_Search_IsExactly, "", ""},
};
constexpr int kDefaultMatchMode = 1;

constexpr PerModule<QString (*)()> kModuleCaptions{{
    imStrings::im_SearchScope_MODUL_ADR,
    imStrings::im_SearchScope_MODUL_EVT,
    imStrings::im_SearchScope_MODUL_INF,
    imStrings::im_SearchScope_MODUL_ITM,
    imStrings::im_SearchScope_MODUL_FIN,
    imStrings::im_SearchScope_MODUL_LOC,
}};

int storedMatchMode()
{
    for (int mode = 0; mode < std::ssize(kMatchModes); ++mode)
        if (text::same(imDB::SUPRT->SearchScope, kMatchModes[mode].storedName))
            return mode;
    return kDefaultMatchMode;
}

void addModules(DesktopMenuItem& menu)
{
    for (const ModuleInfo& info : modules()) {
        if (!imUI::isAvailable(info.module))
            continue;
        const auto item = menu.addItem(kModuleCaptions[info.module]());
        item->SetHasCheckMark(info.module == ActiveRecords::current->module());
        item->MenuItemSelected.connect([module = info.module] {
            imMenuToolbarActions::imViewModul(module);
            return true;
        });
    }
}

// The pattern has the match mode's wildcards around the text as typed, so an empty field lists every record in the
// modes that add one, and nothing with "Is Exactly".
void listMatches(ActiveRecords& box, const QString& pattern)
{
    const imModul module = box.module();
    box.showModule(module);
    {
        const WaitCursor waiting;
        MainToolbar::hooks().listSearchResult(module, pattern);
    }
    // The search may have ended the session, which lets go of the window.
    if (!box.isOpen())
        return;
    box.focusList(module);
    // Rows still to come select their first themselves.
    if (box.isOpen() && box.hasRows(module))
        box.selectRow(module, 0);
}

} // namespace

ToolbarSearchField::ToolbarSearchField() : m_matchMode(storedMatchMode())
{
    SetTooltip(imStrings::imToolbarSearchFieldTip());
    SetButtonNames(arbStrings::Search_Menu(), arbStrings::Clear());
}

void ToolbarSearchField::imCreateSearchMenu()
{
    const auto menu = makeRef<DesktopMenuItem>(arbStrings::Search_Menu());
    addMatchModes(*menu);
    menu->addSeparator();
    addModules(*menu->addItem(imStrings::im_SearchScope()));
    SetSearchMenu(menu);
}

void ToolbarSearchField::addMatchModes(DesktopMenuItem& menu)
{
    for (int mode = 0; mode < std::ssize(kMatchModes); ++mode) {
        const auto item = menu.addItem(kMatchModes[mode].caption());
        item->SetHasCheckMark(mode == m_matchMode);
        item->MenuItemSelected.connect(this, [this, mode] {
            m_matchMode = mode;
            imCreateSearchMenu();
            return true;
        });
    }
}

bool ToolbarSearchField::onKeyDown(const QString& key)
{
    if ((!Keys::isReturnOrEnter(key) && key != Keys::Down) || opensMenu(key))
        return DesktopSearchField::onKeyDown(key);
    m_pressedKey = key;
    return true;
}

void ToolbarSearchField::onKeyUp(const QString& key)
{
    if (key != m_pressedKey)
        return;
    m_pressedKey.clear();
    DoSearch();
}

void ToolbarSearchField::DoSearch()
{
    // A search would replace the list under an open edit.
    if (!imUI::imState->MainActionOK())
        return;
    ActiveRecords& box = *ActiveRecords::current;
    box.setShowsList(true);
    imUI::imSetDetailAndListButton();

    const MatchMode& mode = kMatchModes[m_matchMode];
    if (imUI::isAvailable(box.module()))
        listMatches(box, mode.before + Text() + mode.after);
    imUI::imSetOSXToolbar();
    // Last, as the windows take their input while the file is written: the list is there, and the session may end.
    if (imDB::SUPRT->SearchScope != mode.storedName) {
        imDB::SUPRT->SearchScope = mode.storedName;
        imDB::SUPRT->SaveBesideEvents();
    }
}
