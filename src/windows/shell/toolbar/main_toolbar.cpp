/*
 * Builds the main window's toolbar for the logged-in user and turns clicks into commands. The
 * constructor adds the items group by group; most buttons call an action directly, while the panes
 * and the print and script menus go through the installed hooks, looked up at the click. The
 * segmented controls pass on a segment's index, so the order of their segment lists must agree
 * with whatever answers them. Permissions and the kind of database are read during construction,
 * but the data box's module is read anew at a click or a relabelling.
 */
#include "windows/shell/toolbar/main_toolbar.h"

#include "controls/state/edit_state.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/log/log_window.h"
#include "core/pictures/pictures.h"
#include "core/texts/texts.h"
#include "platform/ui/toolbar/toolbar_controls.h"
#include "windows/shell/active_records.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/toolbar/search_field.h"

namespace {

using Actions = imMenuToolbarActions;
using Tracking = SegmentedControl::Tracking;
using enum imPermissions::level;
using imDB::imUserMeetsMinimumPermission;
using pictures::named;

constexpr int kButtonWidth = 40;
constexpr int kPrintButtonWidth = 45;
constexpr int kSegmentWidth = 32;
constexpr int kNarrowSegmentWidth = 26;
constexpr int kSearchFieldMinimumWidth = 140;
// The stored views are drawn as upright pages.
constexpr QSize kViewImageSize{12, 16};

Ref<ToolbarButton> button(const Ref<Picture>& image, const QString& tooltip, void (*command)())
{
    const auto control = makeRef<ToolbarButton>(image, kButtonWidth, tooltip);
    control->Action.connect(command);
    return control;
}

// It opens one of the main window's menus below itself.
Ref<ToolbarButton> menuButton(const Ref<Picture>& image, const QString& tooltip, void (*popUp)(QPoint, imModul),
                              int width = kButtonWidth)
{
    const auto control = makeRef<ToolbarButton>(image, width, tooltip);
    // The module is asked for at the click, so the menu follows a module change made after the
    // toolbar was built. The point is the button's lower left corner: with the origin at (200, 50)
    // and a height of 24, the menu opens at (200, 74).
    control->Action.connect([self = control.get(), popUp] {
        popUp(self->originOnScreen() + QPoint(0, self->Height()), ActiveRecords::current->module());
    });
    return control;
}

// A plain function in front of the hook, as menuButton takes a function pointer. The hook is
// looked up only at the click, so it may be installed after the button is made.
void popUpPrint(QPoint where, imModul module)
{
    MainToolbar::hooks().popUpPrint(where, module);
}

void popUpScripts(QPoint where, imModul module)
{
    MainToolbar::hooks().popUpScripts(where, module);
}

struct Segment {
    Ref<Picture> image;
    QString tooltip;
};

Ref<SegmentedControl> segments(Tracking tracking, int width, const std::vector<Segment>& segments,
                               void (*pressed)(int segment))
{
    const auto control = makeRef<SegmentedControl>(tracking);
    for (const Segment& segment : segments)
        control->addSegment(segment.image, width, segment.tooltip);
    // The handler gets the index that selectedSegment() reports at the click, counted from 0 in
    // the order of the list.
    control->Action.connect([self = control.get(), pressed] { pressed(self->selectedSegment()); });
    return control;
}

// One segment serves three cases: it cancels an open record edit, else the layout mode, and begins
// an edit only when neither is open. updateEditor changes its image and tooltip between Modify and
// Cancel.
void modifyOrCancel()
{
    if (imUI::isEditingRecord())
        Actions::imEditCancel();
    else if (imUI::isLayouting())
        Actions::imModifyLayoutCancel();
    else
        Actions::imEditModify();
}

// Does nothing when neither a layout nor a record is being edited.
void saveWhatIsEdited()
{
    if (imUI::isLayouting())
        Actions::imModifyLayoutSave();
    else if (imUI::isEditingRecord())
        Actions::imEditSave();
}

void pressEditor(int segment)
{
    // The order must be that of MainToolbar::EditorSegment, as the segment is the index: 2 is
    // kModifyOrCancel and runs modifyOrCancel.
    constexpr std::array<void (*)(), 5> commands = {Actions::imEditInsert, Actions::imEditDelete, modifyOrCancel,
                                                    saveWhatIsEdited, Actions::imEditClearResults};
    at(commands, segment)();
    // The command may have begun or ended an edit, which changes the enabled segments and the look
    // of the third.
    imUI::imSetOSXToolbar();
}

// A default Option is a divider row: the title "-" and no command to call.
struct Option {
    QString title = "-";
    void (*command)() = nullptr;
};

MainToolbar::Hooks& installedHooks()
{
    return hooks::stored<MainToolbar::Hooks>();
}

// The rows of the options pop-up, from top to bottom. With dbadmin rights on SQLite there are six:
// preferences, divider, export, import, divider, mail. For a superuser on CubeSQL the last four
// are server information, divider, download and mail.
std::vector<Option> optionsOfSession()
{
    const imDB::isType kind = imDB::imDBProps->DatabaseType;
    // False for SQLite at every level; the permission is then not even asked.
    const bool mayDownload = kind != imDB::isType::SQLite && imUserMeetsMinimumPermission(superuser);
    std::vector<Option> options = {
        {arbStrings::ARB_Menu_Preferences(), [] { Actions::imEditOptions(Actions::kUserPreferences); }},
        {},
    };
    if (imUserMeetsMinimumPermission(dbadmin)) {
        options.push_back(
            {imStrings::imMenuMainAdminExportScreenDatabase(), Actions::imAdminExportScreenSettingsDatabase});
        options.push_back(
            {imStrings::imMenuMainAdminImportScreenDatabase(), Actions::imAdminImportScreenSettingsDatabase});
        options.emplace_back();
    }
    if (mayDownload) {
        if (kind == imDB::isType::CubeSQL) {
            options.push_back({imStrings::imMenuMainFileShowDatabaseInfo(), Actions::imFileShowDatabaseServerInfo});
            options.emplace_back();
        }
        options.push_back({imStrings::imMenuMainFileDownloadDatabase(), Actions::imFileDownloadDatabase});
    }
    // The database of a MySQL server is not sent by mail.
    if ((mayDownload && kind == imDB::isType::CubeSQL) || kind == imDB::isType::SQLite)
        options.push_back({imStrings::imMenuMainFileSendDatabaseByEmail(), Actions::imFileSendDatabaseByEmail});
    return options;
}

} // namespace

// Replaces the whole set at once, so a hook left unset in the argument is unset afterwards, even
// if it was set before.
void MainToolbar::setHooks(Hooks hooks)
{
    installedHooks() = std::move(hooks);
}

const MainToolbar::Hooks& MainToolbar::hooks()
{
    return installedHooks();
}

MainToolbar::MainToolbar() : Toolbar("my_app_mainToolbar")
{
    addItem("open", arbStrings::Open(), button(named("ButtonOpen"), arbStrings::Open_Database(), Actions::imFileOpen));
    addOptions();
    addItem(
        "print", arbStrings::Print(),
        menuButton(named("ButtonPrintPopup"), arbStrings::Print_and_create_templat(), popUpPrint, kPrintButtonWidth));
    // Left out of the default set, so the user sees it only after adding it to the bar.
    addItem("log", imStrings::imLogToolbarLabel(),
            button(standardImage(StandardImage::ListView), imStrings::imLogTitle(), WindowAdminLog::show))
        ->InDefaultSet = false;
    addItem("scripts", arbStrings::Script(),
            menuButton(named("ButtonScripts", 18), arbStrings::Create_and_run_scripts(), popUpScripts))
        ->PaletteLabel = arbStrings::Script_2();
    addViewControls();
    addEditor();
    // Without this right the item is not made at all, and item("layout") gives nil, which
    // enableItems checks for.
    if (imUserMeetsMinimumPermission(dbadmin))
        addItem("layout", arbStrings::Layout_Editor(),
                button(named("ButtonModifyLayout", QSize(30, 20)), arbStrings::Modify_Input_Dialogs_And(),
                       Actions::imModifyLayout));
    addLinkButtons();
    addFlexibleSpace();
    addSearchField();
}

void MainToolbar::addOptions()
{
    const auto popup = makeRef<ToolbarPopupButton>(named("ButtonAction"), kButtonWidth, arbStrings::Set_Preferences());
    const std::vector<Option> options = optionsOfSession();
    // Dividers take an index too, so that the index of a chosen entry finds its own row in
    // `options`.
    for (qint64 index = 0; index < std::ssize(options); ++index)
        popup->addEntry(options[index].title, index);
    // The handler keeps its own copy of the list, as the local one ends with this method.
    popup->EntryChosen.connect([options](qint64 index) { at(options, index).command(); });
    addItem("options", imStrings::imToolbarAction(), popup);
}

void MainToolbar::addViewControls()
{
    const std::vector<Segment> panes = {
        {named("ButtonFolders"), imStrings::imMenuMainViewPanelFolders()},
        {named("ButtonLinkedFolders"), imStrings::imMenuMainViewPanelLinkedFolders()},
        {named("ButtonLinkedData"), imStrings::imMenuMainViewPanelLinkedData()},
    };
    // The segment is also the pane number of the hooks togglePane and isPaneOpen: 0 for folders, 1
    // for linked folders, 2 for linked data. Reordering `panes` alone would toggle the wrong pane.
    BtDisplay = segments(Tracking::SelectAny, kSegmentWidth, panes, [](int pane) { hooks().togglePane(pane); });
    // A segment is drawn pressed, and told as pressed, while its pane shows, as its name says.
    addItem("display", arbStrings::Panel_View(), BtDisplay);

    const std::vector<Segment> arrangements = {
        {named("ButtonView1", kViewImageSize), imStrings::imMenuMainViewRestoreView1()},
        {named("ButtonView2", kViewImageSize), imStrings::imMenuMainViewRestoreView2()},
        {named("ButtonView3", kViewImageSize), imStrings::imMenuMainViewRestoreView3()},
    };
    addItem("view", arbStrings::View_Selection(),
            segments(Tracking::Momentary, kNarrowSegmentWidth, arrangements, Actions::imAspectSettingsLoad));

    const std::vector<Segment> views = {
        {standardImage(StandardImage::IconView), imStrings::imMenuMainViewDetail()},
        {standardImage(StandardImage::ListView), imStrings::imMenuMainViewList()},
    };
    // Each segment shows its view. A click on the one that is shown changes nothing: a search shows the list before
    // its rows have come, and a click on List then turned to the detail screen.
    BtViewSwitcher = segments(Tracking::SelectOne, kNarrowSegmentWidth, views, [](int segment) {
        // Segment 1 is the list. Clicked while the list shows, it compares true with true and
        // switches nothing; clicked in the detail view, it compares true with false and switches.
        if ((segment == 1) != ActiveRecords::current->showsList())
            Actions::imSwitchDetailAndListView();
        // Selects the segment of the view that shows after the command, whatever the click left
        // selected.
        imUI::imSetDetailAndListButton();
    });
    // Only a starting value, until imSetDetailAndListButton brings in the real view.
    BtViewSwitcher->setSelectedSegment(0);
    addItem("viewswitcher", arbStrings::Detail_List(), BtViewSwitcher)->PaletteLabel = arbStrings::Switch_View();
}

void MainToolbar::addEditor()
{
    const std::vector<Segment> commands = {
        {standardImage(StandardImage::Add), arbStrings::Insert_New()},
        {standardImage(StandardImage::Remove), arbStrings::Delete()},
        {named("ButtonEdit", MainToolbar::kEditImageSize), arbStrings::Modify()},
        {named("ButtonSave"), arbStrings::Save()},
        {standardImage(StandardImage::Refresh), arbStrings::Clear()},
    };
    // The segments are addressed by EditorSegment in pressEditor and updateEditor, so `commands`
    // must keep that order.
    BtEditor = segments(Tracking::Momentary, kSegmentWidth, commands, pressEditor);
    addItem("editor", arbStrings::Insert_Delete_Modify_Sav(), BtEditor)->PaletteLabel = arbStrings::Data_Editor();
}

void MainToolbar::addLinkButtons()
{
    addItem("link", arbStrings::Link(),
            button(named("ButtonLink", QSize(27, 20)), arbStrings::Register_Relationships(), Actions::imEditRegister));
    addItem(
        "linkbox", arbStrings::Linkbox(),
        button(named("ButtonAddToLinkbox"), arbStrings::Add_Selected_Record_s_T(), Actions::imLinkAddItemToLinkbox));
    addItem("addinfo", imStrings::imToolbarAddInfoBtn(),
            button(named("ButtonAddInfo"), imStrings::imToolbarAddInfo(), Actions::imLinkAddInfoToRecord));
    addItem("addfinance", imStrings::imToolbarAddFinanceBtn(),
            button(named("ButtonAddFinance"), imStrings::imToolbarAddFinance(), Actions::imLinkAddFinanceToRecord));
}

void MainToolbar::addSearchField()
{
    SearchField = makeRef<ToolbarSearchField>();
    // The item must be added before it is labelled, as labelSearchField finds it by this
    // identifier.
    addItem("searchfield", arbStrings::Search_2(), SearchField)->MinimumWidth = kSearchFieldMinimumWidth;
    labelSearchField(arbStrings::Search());
    SearchField->imCreateSearchMenu();
}

bool MainToolbar::FocusSearchField()
{
    // The focus stays where it is when the bar is hidden, the item is disabled, as during an edit,
    // or the item is not in sight.
    if (!Visible() || !item("searchfield")->Enabled() || !isItemVisible("searchfield"))
        return false;
    SearchField->SetFocus();
    // With the old text selected, typing replaces it.
    SearchField->SelectAll();
    return true;
}

void MainToolbar::clearSearchText()
{
    // The list keeps its rows, since a search starts only when a key is released in the field.
    SearchField->SetText({});
}

void MainToolbar::showActiveModule()
{
    labelSearchField(imStrings::im_Search());
    // The menu is built anew because its check mark for the module is set only while it is built.
    SearchField->imCreateSearchMenu();
}

void MainToolbar::labelSearchField(const QString& word)
{
    item("searchfield")->SetLabel(word + " " + moduleInfo(ActiveRecords::current->module()).word);
}
