#include "windows/script/script_menus.h"

#include "controls/screens/screen_window.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "platform/base/not_built_yet.h"
#include "platform/sql/sqlite_database.h"
#include "windows/script/script.h"

using imUI::imBox;

imScriptMenuItem::imScriptMenuItem(const QString& caption, QString guid)
    // A lone hyphen would make the item a separator.
    : DesktopMenuItem(caption == kSeparator ? "–" : caption), GUID(std::move(guid))
{}

bool imScriptMenuItem::onMenuItemSelected()
{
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

QString boxName(imBox box)
{
    static const std::map<imBox, QString> kNames = {{imBox::treeBox1, "TreeViewBox1"},
                                                    {imBox::treeBox2, "TreeViewBox2"},
                                                    {imBox::dataBox, "DataBox"},
                                                    {imBox::linkedDataBox, "LinkedDataBox"},
                                                    {imBox::linkBox, "LinkBox"},
                                                    {imBox::menuBarMain, "MenuBarMain"},
                                                    {imBox::menuBarLink, "MenuBarLink"},
                                                    {imBox::toolBarMainPrint, "ToolBarMainPrint"},
                                                    {imBox::toolBarMainScripts, "ToolBarMainScripts"}};
    const auto found = kNames.find(box);
    return found == kNames.end() ? QString() : found->second;
}

bool isBar(imBox box)
{
    return box >= imBox::menuBarMain;
}

Selection rowsOf(const ScriptMenuPlace& place)
{
    const QString box = boxName(place.box);
    const QString module = moduleInfo(place.module).word;
    const QString table = linkKind(place.module, place.linkedModule).table;
    switch (place.box) {
    case imBox::linkBox: return {"BoxName = ?", {box}};
    case imBox::linkedDataBox: return {"BoxName = ? AND TableName = ?", {box, table}};
    case imBox::menuBarLink: return {"BoxName = ? AND (TableName = ? OR IsGlobalMenu = 1)", {box, table}};
    default: break;
    }
    if (isBar(place.box))
        return {"BoxName = ? AND (Modul = ? OR IsGlobalMenu = 1)", {box, module}};
    return {"BoxName = ? AND Modul = ? AND ListBoxName = ?", {box, module, place.listName}};
}

Selection rowsInFolder(const ScriptMenuPlace& place, qint64 folderId)
{
    Selection selection = isBar(place.box) ? rowsOf(place) : Selection{"1", {}};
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
            const auto item =
                makeRef<imScriptMenuItem>(rows->Column("MenuName").StringValue(), rows->Column("GUID").StringValue());
            item->SetTooltip(rows->Column("Description").StringValue());
            entries.push_back({rows->Column("id").IntegerValue(), rows->Column("parentId").IntegerValue(),
                               rows->Column("IsMenuFolder").BooleanValue(), item});
        }
    } catch (const DatabaseException& error) {
        im::logError("[imPopUp." + step + "] " + arbStrings::ERROR_SELECT_FROM_tabl() + " " + error.Message +
                     ", SQL: " + sql);
    }
    return entries;
}

// Folders are one level deep, and one without an entry has nothing to run.
void imContextMenuSubMenusAppend(const Entry& folder, const ScriptMenuPlace& place)
{
    for (const Entry& entry : visibleEntries(rowsInFolder(place, folder.id), "imContextMenuSubMenusAppend"))
        if (!entry.isFolder)
            folder.item->AddMenu(entry.item);
    folder.item->SetEnabled(folder.item->Count() > 0);
}

std::vector<Ref<DesktopMenuItem>> foldersAndEntries(const ScriptMenuPlace& place)
{
    const auto entries = visibleEntries(rowsOf(place));
    std::vector<Ref<DesktopMenuItem>> items;
    for (const Entry& entry : entries) {
        if (entry.isFolder) {
            imContextMenuSubMenusAppend(entry, place);
            items.push_back(entry.item);
        }
    }
    for (const Entry& entry : entries)
        if (!entry.isFolder && entry.parentId == 0)
            items.push_back(entry.item);
    return items;
}

void addEditorEntry(DesktopMenuItem& menu)
{
    const auto editor = menu.addItem("Context Menu Editor", "ScriptMenuEdit");
    editor->SetTooltip(arbStrings::Opens_the_Context_Menu_E());
    editor->MenuItemSelected.connect([] {
        notBuiltYet("script menu editor");
        return true;
    });
}

} // namespace

void imContextMenuScripts(DesktopMenuItem& menu, const ScriptMenuPlace& place, bool separatorBeforeEditor)
{
    const auto mainWindow = ScreenWindow::main();
    if ((mainWindow && mainWindow->IsMinimized()) || boxName(place.box).isEmpty())
        return;
    const bool mayEdit = imDB::imUserMeetsMinimumPermission(imPermissions::level::superuser);
    const bool hasSeparator = mayEdit && separatorBeforeEditor;
    if (hasSeparator)
        menu.addSeparator();
    if (mayEdit)
        addEditorEntry(menu);

    const auto items = foldersAndEntries(place);
    if (!hasSeparator && !items.empty())
        menu.addSeparator();
    for (const auto& item : items)
        menu.AddMenu(item);
}

void imMenuScript_DynamicMenusRemove(DesktopMenuItem& menuBar)
{
    constexpr int kFixedItems = 3;
    const auto menu = menuBar.Child("ScriptMenu");
    while (menu->Count() > kFixedItems)
        menu->RemoveMenuAt(menu->Count() - 1);
}

} // namespace imPopUp
