#include "windows/script/script_menus.h"

#include "controls/screens/screen_window.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "platform/sql/sqlite_database.h"
#include "windows/script/menu_editor/menu_editor_window.h"
#include "windows/script/menu_editor/working_copy.h"
#include "windows/script/script.h"
#include "windows/shell/menus/menu_bars.h"

using imUI::imBox;

imScriptMenuItem::imScriptMenuItem(const QString& caption, QString guid)
    // A lone hyphen would make the item a separator.
    : DesktopMenuItem(caption == kSeparator ? "–" : caption), GUID(std::move(guid))
{}

bool imScriptMenuItem::onMenuItemSelected()
{
    if (GUID.isEmpty() || imUI::isLayouting())
        return true;
    // An entry outlives its script when the script is deleted in the script manager.
    if (!ScriptMenuCopy::imScriptExists(GUID)) {
        im::imMessageBox(QString(imStrings::imScriptMenuEntryScriptMissing()).replace("{name}", Text()));
        return true;
    }
    auto script = imScript::ofMenuEntry(GUID, Text());
    script.ImLoadScript();
    script.ImRunScript(false);
    return true;
}

namespace imPopUp {

namespace {

struct Selection {
    QString condition;
    QVariantList values;
};

struct Entry {
    qint64 id;
    qint64 parentId;
    bool isFolder;
    Ref<imScriptMenuItem> item;
};

Selection rowsOf(const ScriptMenuScope& scope)
{
    Selection selection;
    selection.condition = scope.condition(selection.values);
    return selection;
}

// A folder of a menu bar holds the entries of the bar's module; those of a box, every entry made in it.
Selection rowsInFolder(const ScriptMenuScope& scope, qint64 folderId)
{
    Selection selection = scope.offersAllModules() ? rowsOf(scope) : Selection{"1", {}};
    selection.condition += " AND parentId = ?";
    selection.values << folderId;
    return selection;
}

// The log names the step that failed.
std::vector<Entry> visibleEntries(const Selection& selection, const QString& step = "imContextMenuScripts")
{
    const QString sql = "SELECT * FROM scriptmenu WHERE " + selection.condition + " ORDER BY IsMenuFolder, MenuIndex";
    std::vector<Entry> entries;
    try {
        for (const auto rows = imDB::imTempTables->SelectSQL(sql, selection.values); !rows->AfterLastRow();
             rows->MoveToNextRow()) {
            const auto level = imPermissions::imGetlevelFromInteger(rows->Column("PermissionLevel").IntegerValue());
            if (!imDB::imUserMeetsMinimumPermission(level))
                continue;
            const auto tag = imMenuItemTag::fromRow(*rows);
            const auto item = makeRef<imScriptMenuItem>(tag.MenuName, tag.GUID_Script);
            item->SetTooltip(tag.Description);
            item->SetTag(QVariant::fromValue(makeRef<imMenuItemTag>(tag)));
            entries.push_back({tag.id, tag.parentId, tag.IsMenuFolder, item});
        }
    } catch (const DatabaseException& error) {
        im::logError("[imPopUp." + step + "] " + arbStrings::ERROR_SELECT_FROM_tabl() + " " + error.Message +
                     ", SQL: " + sql);
    }
    return entries;
}

// Folders are one level deep: a folder inside a folder is a plain item there, with its own entries at the top level.
// A folder without an entry has nothing to run.
void imContextMenuSubMenusAppend(const Entry& folder, const ScriptMenuScope& scope)
{
    for (const Entry& entry : visibleEntries(rowsInFolder(scope, folder.id), "imContextMenuSubMenusAppend"))
        folder.item->AddMenu(entry.item);
    folder.item->SetEnabled(folder.item->Count() > 0);
}

std::vector<Ref<DesktopMenuItem>> foldersAndEntries(const ScriptMenuScope& scope)
{
    const auto entries = visibleEntries(rowsOf(scope));
    std::vector<Ref<DesktopMenuItem>> items;
    for (const Entry& entry : entries) {
        if (entry.isFolder) {
            imContextMenuSubMenusAppend(entry, scope);
            items.push_back(entry.item);
        }
    }
    for (const Entry& entry : entries)
        if (!entry.isFolder && entry.parentId == 0)
            items.push_back(entry.item);
    return items;
}

// The editor entry is known by its own handler, not by its name, which a user's entry may have too.
void addEditorEntry(DesktopMenuItem& menu, const ScriptMenuPlace& place)
{
    const auto editor = menu.addItem("Context Menu Editor", MenuItem::ScriptMenuEdit);
    editor->SetTooltip(arbStrings::Opens_the_Context_Menu_E());
    editor->MenuItemSelected.connect([place] {
        WindowScriptMenuClass::open(place);
        return true;
    });
}

} // namespace

void imContextMenuScripts(DesktopMenuItem& menu, const ScriptMenuPlace& place, bool separatorBeforeEditor)
{
    const auto mainWindow = ScreenWindow::main();
    const auto scope = ScriptMenuScope::of(place);
    if ((mainWindow && mainWindow->IsMinimized()) || !scope)
        return;
    const bool mayEdit = imDB::imUserMeetsMinimumPermission(imPermissions::level::superuser);
    const bool hasSeparator = mayEdit && separatorBeforeEditor;
    if (hasSeparator)
        menu.addSeparator();
    if (mayEdit)
        addEditorEntry(menu, place);

    const auto items = foldersAndEntries(*scope);
    if (!hasSeparator && !items.empty())
        menu.addSeparator();
    for (const auto& item : items)
        menu.AddMenu(item);
}

void imMenuScript_DynamicMenusRemove(DesktopMenuItem& menuBar)
{
    constexpr int kFixedItems = 3;
    const auto menu = menuBar.Child(MenuItem::ScriptMenu);
    while (menu->Count() > kFixedItems)
        menu->RemoveMenuAt(menu->Count() - 1);
}

} // namespace imPopUp
