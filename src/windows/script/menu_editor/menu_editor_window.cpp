#include "windows/script/menu_editor/menu_editor_window.h"

#include "controls/containers/box_buttons.h"
#include "controls/containers/splitter.h"
#include "controls/dialogs/table_windows.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/lists/list_field.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/pictures/pictures.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/exception.h"
#include "platform/base/text.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/graphics.h"
#include "windows/script/manager_window/script_manager_window.h"
#include "windows/script/menu_editor/list_side.h"
#include "windows/script/script.h"

using Level = imPermissions::level;

namespace {

// The pop-up's rows, in their order, which is neither that of the levels nor that of their stored numbers.
constexpr std::pair<const char*, Level> kLevels[] = {
    {"admin", Level::admin}, {"dbadmin", Level::dbadmin}, {"superuser", Level::superuser},
    {"user", Level::user},   {"guest", Level::guest},
};

QString levelText(Level level)
{
    for (const auto& [text, value] : kLevels)
        if (value == level)
            return text;
    return {};
}

std::optional<Level> levelOf(const QString& shown)
{
    for (const auto& [name, value] : kLevels)
        if (text::same(name, shown))
            return value;
    return std::nullopt;
}

// The description area ends above the all-modules check box when that is shown.
constexpr int kShortDescriptionHeight = 124;
constexpr int kIndicatorPicture = 16;

// The light beside "Script": grey while no entry's script can be edited, else green where the entry's script is
// stored and red where it is not. The desktop's assistive tools read it as the words for what its colour tells.
class ScriptIndicator : public DesktopCanvas {
public:
    AccessibleRole accessibleRole() const override { return AccessibleRole::StaticText; }
};

struct ScriptLight {
    const char* picture;
    QString words;
};

ScriptLight scriptLight(bool editable, bool stored)
{
    if (!editable)
        return {"ico_grey", imStrings::imScriptMenuNoEntryToEdit()};
    return stored ? ScriptLight{"ico_green", imStrings::imScriptMenuScriptStored()}
                  : ScriptLight{"ico_red", imStrings::imScriptMenuNoScriptStored()};
}

QString summary(const imMenuItemTag& tag)
{
    const QStringList lines = {
        tag.IsMenuFolder ? "ID    : " + QString::number(tag.id) : "Parent ID : " + QString::number(tag.parentId),
        "Name  : " + tag.MenuName,
        "Box   : " + tag.Boxname,
        "List  : " + tag.ListboxName,
        "Modul : " + tag.Modul,
        "Table : " + tag.TableName,
    };
    return lines.join(im::nl1()) + im::nl2() + tag.GUID_Script;
}

} // namespace

Ref<WindowScriptMenuClass> WindowScriptMenuClass::open(const ScriptMenuPlace& place)
{
    // The editor entry is only offered at these levels; the editor checks again.
    const auto scope = ScriptMenuScope::of(place);
    if (!scope || !imDB::imUserMeetsMinimumPermission(Level::superuser))
        return {};
    const auto window = makeWindow<WindowScriptMenuClass>(*scope);
    window->Show();
    return window;
}

WindowScriptMenuClass::WindowScriptMenuClass(ScriptMenuScope scope)
    : DesktopWindow({.title = imStrings::imWindowScriptMenuTitle(),
                     .size = {600, 535},
                     .type = Types::Sheet,
                     .resizeable = true,
                     .minimumSize = {600, 535},
                     .maximumSize = {700, 650}}),
      m_copy(std::make_unique<ScriptMenuCopy>(std::move(scope)))
{
    CreateControls();
    m_folders = std::make_unique<ListSide>(ListSide{imListboxFolders, imBoxButtonsFolders, true});
    m_menus = std::make_unique<ListSide>(ListSide{imListboxMenus, imBoxButtonsMenus, false});
    connectEvents();
    if (m_copy->scope().offersAllModules()) {
        taDescription->SetHeight(kShortDescriptionHeight);
        cbShowMenuOnAllModules->SetVisible(true);
    }
    if (m_copy->load()) {
        im03_LoadFoldersToListbox();
        im04_LoadMenusToListbox(0);
    }
    clearDetails();
}

WindowScriptMenuClass::~WindowScriptMenuClass() = default;

void WindowScriptMenuClass::CreateControls()
{
    const auto list = [this](const char* name, QRect bounds, Lock locks, const QString& header, int tab) {
        const auto created = add<imListbox>({name, bounds, locks, {}, {}, 0, {}, true, true, tab});
        created->SetColumnCount(1);
        created->SetHasHeader(true);
        created->SetHeaderAt(0, header);
        // Named by its heading for the desktop's assistive tools.
        created->SetAccessibleName(header);
        created->SetHasBorder(true);
        created->SetHasHorizontalScrollbar(false);
        created->AllowRowReordering = true;
        created->IsSortable = false;
        return created;
    };
    imListboxMenus = list("imListboxMenus", {301, 194, 279, 260}, Lock::All, "Menu", 3);
    pbClose =
        add<DesktopButton>({"pbClose", {301, 495, 120, 20}, Lock::RB, arbStrings::Close(), {}, 0, {}, true, true, 12});
    pbClose->SetCancel(true);
    lblPermissionLevel =
        add<DesktopLabel>({"lblPermissionLevel", {20, 252, 143, 20}, Lock::LB, arbStrings::Minimum_Permission()});
    imBoxButtonsMenus =
        add<imBoxButtons>({"imBoxButtonsMenus", {303, 454, 277, 24}, Lock::LRB, {}, {}, 0, {}, true, true, 4});
    pbSave =
        add<DesktopButton>({"pbSave", {460, 495, 120, 20}, Lock::RB, arbStrings::Save(), {}, 0, {}, true, false, 13});
    GroupBox1 = add<DesktopGroupBox>(
        {"GroupBox1", {20, 311, 262, 211}, Lock::LB, arbStrings::Info(), {}, 0, {}, true, true, 16});
    lblInfo = add<DesktopLabel>({"lblInfo", {31, 338, 240, 141}, Lock::LB, " ", GroupBox1});
    lblInfo->SetMultiline(true);
    lblInfo->SetFontName("Liberation Mono");
    lblInfo->SetFontSize(10);
    // The keyboard goes through the details, then the two buttons of the group below them, then Close and Save.
    pbShowTable1 = add<DesktopButton>({.name = "pbShowTable1",
                                       .bounds = {31, 491, 110, 20},
                                       .locks = Lock::LB,
                                       .text = arbStrings::Script_Table(),
                                       .parent = GroupBox1,
                                       .tooltip = arbStrings::Shows_table_with_all_scr(),
                                       .tabIndex = 10});
    pbShowTable = add<DesktopButton>({.name = "pbShowTable",
                                      .bounds = {161, 491, 110, 20},
                                      .locks = Lock::LB,
                                      .text = arbStrings::Menu_Table(),
                                      .parent = GroupBox1,
                                      .tooltip = arbStrings::Shows_temporary_table_wi(),
                                      .tabIndex = 11});
    pbEditScript = add<DesktopButton>(
        {"pbEditScript", {165, 277, 117, 20}, Lock::LB, arbStrings::Edit_2(), {}, 0, {}, true, true, 9});
    QStringList levels;
    for (const auto& [text, level] : kLevels)
        levels << text;
    popPermissions = add<imPopupMenu>({"popPermissions",
                                       {165, 251, 117, 20},
                                       Lock::LB,
                                       levels.join('\n'),
                                       {},
                                       0,
                                       arbStrings::Set_minimum_permission_l(),
                                       true,
                                       true,
                                       8});
    imListboxFolders = list("imListboxFolders", {301, 34, 279, 123}, Lock::LTR, arbStrings::Folder(), 1);
    imBoxButtonsFolders =
        add<imBoxButtons>({"imBoxButtonsFolders", {301, 157, 277, 24}, Lock::LTR, {}, {}, 0, {}, true, true, 2});
    imSplitterH = add<imSplitter>({"imSplitterH", {301, 182, 279, 12}, Lock::LTR, {}, {}, 0, {}, true, true, 14});
    imSplitterH->MinBeforeArea = 150;
    imSplitterH->MinAfterArea = 250;
    imSplitterH->AddControlNoResize(imBoxButtonsFolders);
    imSplitterH->AddControl(imListboxFolders, true);
    imSplitterH->AddControl(imListboxMenus, false);
    cvHasScriptIndicator = add<ScriptIndicator>({"cvHasScriptIndicator",
                                                 {143, 277, 20, 21},
                                                 Lock::LB,
                                                 {},
                                                 {},
                                                 0,
                                                 arbStrings::green_when_script_is_ava(),
                                                 true,
                                                 true,
                                                 15});
    lblScript = add<DesktopLabel>({"lblScript", {86, 277, 54, 20}, Lock::LB, "Script"});
    taDescription =
        add<DesktopTextArea>({"taDescription", {20, 84, 262, 156}, Lock::LTB, {}, {}, 0, {}, true, true, 5});
    taDescription->SetAllowTabs(false);
    lblTitle = add<DesktopLabel>({"lblTitle", {20, 34, 262, 28}, Lock::LT, arbStrings::Title()});
    lblTitle->SetBold(true);
    lblTitle->SetFontSize(14);
    lblDescription = add<DesktopLabel>({"lblDescription", {20, 64, 262, 20}, Lock::LT, arbStrings::Description()});
    cbShowMenuOnAllModules = add<DesktopCheckBox>({"cbShowMenuOnAllModules",
                                                   {20, 220, 262, 20},
                                                   Lock::LB,
                                                   imStrings::imScriptShowMenuOnAllModules(),
                                                   {},
                                                   0,
                                                   {},
                                                   false,
                                                   true,
                                                   6});
    // The desktop's assistive tools read the description and the permission by the labels above and beside them, and
    // the light as labelled by "Script".
    taDescription->SetAccessibleLabel(*lblDescription);
    popPermissions->SetAccessibleLabel(*lblPermissionLevel);
    cvHasScriptIndicator->SetAccessibleLabel(*lblScript);
}

void WindowScriptMenuClass::connectEvents()
{
    for (ListSide* side : {m_folders.get(), m_menus.get()}) {
        side->list->SelectionChanged.connect(
            [this, side] { side->isFolders ? imListboxFolders_Change() : imListboxMenus_Change(); });
        side->list->CellPressed.connect([this, side](int row, int, int, int) { return cellClick(*side, row); });
        side->list->CellTextChanged.connect([this, side](int row, int) {
            if (const auto tag = side->tag(row)) {
                imContentsChanged();
                tag->MenuName = side->list->CellTextAt(row, 0).trimmed();
            }
        });
        side->list->CellAction.connect([this, side](int row, int) { cellAction(*side, row); });
        side->list->DragReorderRows.connect([this](int, int) {
            m_listHasBeenReordered = true;
            imContentsChanged();
            return false;
        });
        side->bar->ButtonClick.connect([this, side](imUI::imBoxButton button) { buttonClick(*side, button); });
        side->list->KeyDown.connect([this, side](const QString& key) { return listKeyDown(*side, key); });
    }
    taDescription->TextChanged.connect([this] { taDescription_TextChanged(); });
    cbShowMenuOnAllModules->ValueChanged.connect([this] { cbShowMenuOnAllModules_ValueChanged(); });
    popPermissions->SelectionChanged.connect([this] { imPopPermissionsSave(); });
    pbEditScript->Pressed.connect([this] { pbEditScript_Pressed(); });
    cvHasScriptIndicator->Paint.connect([this](Graphics& g) { cvHasScriptIndicator_Paint(g); });
    pbClose->Pressed.connect([this] { Close(); });
    pbSave->Pressed.connect([this] { pbSave_Pressed(); });
    pbShowTable->Pressed.connect([this] { pbShowTable_Pressed(); });
    pbShowTable1->Pressed.connect([this] { pbShowTable1_Pressed(); });
}

void WindowScriptMenuClass::onOpening()
{
    imSetBoxButtons(*m_folders);
    imSetBoxButtons(*m_menus);
    DesktopWindow::onOpening();
}

void WindowScriptMenuClass::im03_LoadFoldersToListbox()
{
    m_folders->fill(m_copy->folders());
}

void WindowScriptMenuClass::im04_LoadMenusToListbox(qint64 parentId)
{
    m_menus->fill(m_copy->entries(parentId));
}

void WindowScriptMenuClass::imContentsChanged()
{
    // The title is marked as a renamed row of the lists marks it, whatever the change.
    SetChanged(true);
    pbClose->SetCaption(arbStrings::Cancel());
    pbSave->SetEnabled(true);
}

void WindowScriptMenuClass::showDetails(const ListSide& side, const Ref<imMenuItemTag>& tag)
{
    // The handlers of the controls store only for a current entry, so filling them stores nothing.
    m_current = {};
    lblInfo->SetText(summary(*tag));
    popPermissions->FindListIndex(levelText(tag->PermissionLevel));
    lblTitle->SetText(tag->MenuName);
    taDescription->SetText(tag->Description);
    cbShowMenuOnAllModules->SetEnabled(true);
    cbShowMenuOnAllModules->SetValue(tag->IsGlobalMenu);
    m_hasScript = !side.isFolders && ScriptMenuCopy::imScriptExists(tag->GUID_Script);
    pbEditScript->SetEnabled(!side.isFolders);
    taDescription->SetEnabled(true);
    popPermissions->SetEnabled(true);
    showScriptIndicator();
    m_current = tag;
}

void WindowScriptMenuClass::clearDetails()
{
    m_current = {};
    pbEditScript->SetEnabled(false);
    taDescription->SetEnabled(false);
    popPermissions->SetEnabled(false);
    cbShowMenuOnAllModules->SetEnabled(false);
    m_hasScript = false;
    showScriptIndicator();
    lblTitle->SetText(arbStrings::Title());
    popPermissions->FindListIndex(levelText(Level::user));
    taDescription->SetText({});
    lblInfo->SetText({});
}

void WindowScriptMenuClass::taDescription_TextChanged()
{
    if (!m_current || taDescription->Text() == m_current->Description)
        return;
    imContentsChanged();
    m_current->Description = taDescription->Text();
    m_copy->setDescription(m_current->GUID_Script, m_current->Description);
}

void WindowScriptMenuClass::cbShowMenuOnAllModules_ValueChanged()
{
    if (!m_current || cbShowMenuOnAllModules->Value() == m_current->IsGlobalMenu)
        return;
    imContentsChanged();
    m_current->IsGlobalMenu = cbShowMenuOnAllModules->Value();
    m_copy->setGlobal(m_current->GUID_Script, m_current->IsGlobalMenu);
}

void WindowScriptMenuClass::imPopPermissionsSave()
{
    const auto level = levelOf(popPermissions->SelectedRowText());
    if (!m_current || !level || *level == m_current->PermissionLevel)
        return;
    imContentsChanged();
    m_current->PermissionLevel = *level;
    m_copy->setLevel(m_current->GUID_Script, *level);
}

void WindowScriptMenuClass::pbEditScript_Pressed()
{
    if (!m_current || m_current->IsMenuFolder)
        return;
    imContentsChanged();
    // The script manager shows the stored script of the entry, or a new one under the entry's GUID, which its Save
    // then stores as the entry's script.
    const imScriptProperties record = {.GUID = m_current->GUID_Script,
                                       .ControlName = m_current->MenuName,
                                       .ControlType = "scriptmenuitem",
                                       .Description = m_current->Description,
                                       .RunWindowName = "WindowMain"};
    if (const auto window = WindowScriptClass::open(record))
        window->imScriptLoad();
}

void WindowScriptMenuClass::cvHasScriptIndicator_Paint(Graphics& g)
{
    const char* colour = scriptLight(pbEditScript->Enabled(), m_hasScript).picture;
    // Drawn at the screen's density, so also sharp on a dense screen.
    g.DrawPicture(pictures::named(colour, kIndicatorPicture), (g.Width() - kIndicatorPicture) / 2.0,
                  (g.Height() - kIndicatorPicture) / 2.0);
}

void WindowScriptMenuClass::showScriptIndicator()
{
    cvHasScriptIndicator->Refresh();
    cvHasScriptIndicator->SetAccessibleName(scriptLight(pbEditScript->Enabled(), m_hasScript).words);
}

bool WindowScriptMenuClass::imSaveMenus()
{
    imUpdateMenuIndex();
    const QString failure = m_copy->save();
    if (!failure.isEmpty()) {
        im::imMessageBox(failure);
        return false;
    }
    closeWithoutAsking();
    return true;
}

void WindowScriptMenuClass::pbSave_Pressed()
{
    imSaveMenus();
}

void WindowScriptMenuClass::pbShowTable_Pressed()
{
    showRows([this](const QString& sql) { return m_copy->select(sql); },
             "SELECT * FROM scriptmenu ORDER BY parentId, MenuIndex", "pbShowTable");
}

void WindowScriptMenuClass::pbShowTable1_Pressed()
{
    showRows([](const QString& sql) { return imDB::imDatabase->SelectChecked(sql); },
             "SELECT * FROM " + imDB::prefix() + "scripts ORDER BY ControlType, DateUpdated", "pbShowTable1");
}

void WindowScriptMenuClass::showRows(const std::function<Ref<RowSet>(const QString&)>& select, const QString& sql,
                                     const QString& button)
{
    try {
        makeWindow<WindowRecordsetViewer>(select(sql))->Show();
    } catch (const DatabaseException& error) {
        im::logError("[WindowScriptMenuClass." + button + ".Pressed] " + error.Message + ", SQL: " + sql);
        im::imMessageBox(error.Message);
    }
}
