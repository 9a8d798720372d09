// The script manager's frame: its controls, as the window is built, and the events they are bound to.
#include "windows/script/manager_window/script_manager_window.h"

#include "controls/chrome/picture_button.h"
#include "controls/containers/splitter.h"
#include "controls/containers/tab_bar.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/code/script_field.h"
#include "controls/helpers/color_panel.h"
#include "controls/helpers/field_labels.h"
#include "controls/helpers/record_scroller.h"
#include "controls/state/field_look.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/db/session/permissions.h"
#include "core/texts/texts.h"
#include "core/util/desktop_helpers.h"
#include "platform/base/timer.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/fonts.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/menus/menu_item.h"
#include "platform/ui/viewers/html_viewer.h"
#include "windows/script/manager/script_records.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/menu_bars.h"

#include <QFontMetrics>

namespace {

constexpr QSize kDesignSize{1024, 840};
// A screen 768 points high, the lowest in common use, holds it with its menu bar and the 36 points of frame that window
// managers keep within, so that its buttons at the bottom are seen without scrolling. Lower, the list of the scripts
// that use a property, on the properties page, would no longer show its one row whole, and further down the controls
// that keep their distance to the bottom would run into those that keep theirs to the top; a smaller screen scrolls
// the window.
constexpr QSize kMinimumSize{1000, 712};
constexpr int kFittedWidth = 1100;
// Below it the bar's captions and the form's fields would be cut: a narrower screen scrolls the window sideways.
constexpr int kNarrowestWidth = 680;
// What the window leaves free above and below itself on a screen lower than it.
constexpr int kScreenMargin = 30;
// How far from its right edge a press on the name box lands on its arrow, and how long after that press the list, open
// by then, is turned to the current script.
constexpr int kComboArrowWidth = 20;
constexpr int kListTurnDelayMs = 200;
// How far from the code editor's top left corner the word on leaving it by the keyboard stands.
constexpr int kHintInset = 40;

// The triggers that every control type offers, as a new window lists them before a script is shown.
const QStringList kInitialTriggers = {"on user demand",
                                      "after loading record",
                                      "when field gets focus",
                                      "when field looses focus",
                                      "when starting editing or inserting",
                                      "when saving"};

const QColor kBlack{0, 0, 0};
const QColor kWhite{255, 255, 255};

void fixColours(DesktopTextControl& field)
{
    field.SetHasBorder(true);
    field.SetBackgroundColor(kWhite);
    field.SetTextColor(kBlack);
}

} // namespace

WindowScriptClass::WindowScriptClass()
    : DesktopWindow({.title = imStrings::imScriptEditorWindowTitle(),
                     .size = kDesignSize,
                     .resizeable = true,
                     .minimumSize = kMinimumSize,
                     .name = imMenuToolbarActions::kScriptWindowName,
                     .minimumWidthGivesWay = true,
                     .narrowestWidth = kNarrowestWidth})
{
    if (!imDB::imUserMeetsMinimumPermission(imPermissions::level::superuser))
        return;
    SetBackgroundColor(QColor(0xE6, 0xE7, 0xEE));
    SetMenuBar(MenuBarScript());
    CreateControls();
    imUI::tieLabelsToFields(*this);
    connectEvents();
    addMenuHandlers();
    const auto others = imMenuToolbarActions::scriptWindows();
    m_winCounter = "#" + QString::number(others.size() + 1);
    SetTitle(imGetWindowMenuName());
    m_built = true;
}

void WindowScriptClass::CreateControls()
{
    imPagePanelScript = add<DesktopPagePanel>({"imPagePanelScript", {-1, 20, 1025, 725}, Lock::All}, 6);
    createScriptPage();
    createPropertiesPage();
    createFilePages();
    htmlViewHelp = add<DesktopHTMLViewer>(
        {"htmlViewHelp", {-1, 20, 1025, 705}, Lock::All, {}, imPagePanelScript, Page::help, {}, true, true, 0});
    imTabBarScript = add<imTabBar>({"imTabBarScript", {0, 0, 1024, 20}, Lock::LTR});
    imTabBarScript->AllowTabStop = false;
    imScriptBrowser =
        add<imRecordScroller>({"imScriptBrowser", {819, 0, 190, 20}, Lock::TR, {}, {}, 0, {}, false, true});
    imScriptBrowser->AllowTabStop = false;
    createBottomBar();
}

void WindowScriptClass::createScriptPage()
{
    const auto page = imPagePanelScript;
    const auto onPage = [&](const char* name, QRect bounds, Lock locks, const QString& text, int tab) {
        return ControlDesign{name, bounds, locks, text, page, Page::script, {}, true, true, tab};
    };
    const auto label = [&](const char* name, QRect bounds, const QString& text, int tab, bool right) {
        const auto control = add<DesktopLabel>(onPage(name, bounds, Lock::LT, text, tab));
        control->SetTextAlignment(right ? TextAlignments::Right : TextAlignments::Left);
        control->SetTextColor(kBlack);
        control->SetFontSize(11);
        return control;
    };
    const auto field = [&](const char* name, QRect bounds, Lock locks, int tab, bool readOnly) {
        const auto control = add<DesktopTextField>(onPage(name, bounds, locks, {}, tab));
        fixColours(*control);
        control->SetReadOnly(readOnly);
        control->SetFontSize(11);
        return control;
    };

    ScriptEditor = add<RichScriptField>(onPage("ScriptEditor", {-1, 151, 1024, 455}, Lock::All, {}, 21));
    ScriptEditor->ShowLineNumbers = true;
    ScriptEditor->SetAllowFocusRing(false);
    ScriptEditor->SetAccessibleName(arbStrings::Script());
    ScriptEditor->SetAccessibleDescription(imStrings::imTabTypesATab());
    VScrollbar = add<DesktopScrollbar>(onPage("VScrollbar", {430, 449, 16, 100}, Lock::LT, {}, 0));
    HScrollbar = add<DesktopScrollbar>(onPage("HScrollbar", {159, 561, 100, 16}, Lock::LT, {}, 1));
    ErrorListbox = add<DesktopListBox>(onPage("ErrorListbox", {-1, 618, 1025, 127}, Lock::LRB, {}, 12));
    ErrorListbox->AllowExpandableRows = true;
    ErrorListbox->SetHasBorder(true);
    ErrorListbox->SetHasHorizontalScrollbar(false);
    ErrorListbox->SetAccessibleName(arbStrings::Errors());
    imSplitterXojoScript = add<imSplitter>(onPage("imSplitterXojoScript", {-1, 605, 1025, 14}, Lock::LRB, {}, 9));
    imSplitterXojoScript->MinBeforeArea = 200;
    imSplitterXojoScript->MinAfterArea = 65;
    imSplitterXojoScript->AllowTabStop = false;

    Label2 = label("Label2", {11, 32, 80, 20}, arbStrings::Script_Name(), 16, false);
    coScriptName = add<imComboBox>(onPage("coScriptName", {98, 31, 250, 20}, Lock::LT, {}, 0));
    coScriptName->SetAllowAutoComplete(false);
    Label1 = label("Label1", {11, 60, 80, 20}, arbStrings::Run_Script(), 15, false);
    PopupMenuRunOn =
        add<DesktopPopupMenu>(onPage("PopupMenuRunOn", {98, 60, 250, 20}, Lock::LT, kInitialTriggers.join('\n'), 1));
    PopupMenuRunOn->SetSelectedRowIndex(0);
    Label3 = label("Label3", {11, 89, 80, 20}, arbStrings::Control_Name(), 13, false);
    tfControlName = field("tfControlName", {98, 88, 250, 22}, Lock::LT, 2, false);
    Label4 = label("Label4", {11, 117, 80, 20}, arbStrings::Control_Type(), 17, false);
    coControlType = add<imComboBox>(onPage("coControlType", {98, 116, 250, 22}, Lock::LT, {}, 3));
    coControlType->SetAllowAutoComplete(false);
    imSplitterScriptDetailsV =
        add<imSplitter>(onPage("imSplitterScriptDetailsV", {kDetailsSplitterLeft, 31, 12, 108}, Lock::LT, {}, 10));
    imSplitterScriptDetailsV->MinBeforeArea = 300;
    imSplitterScriptDetailsV->MinAfterArea = kDetailsAfterArea;
    imSplitterScriptDetailsV->AllowTabStop = false;
    taDescription = add<DesktopTextArea>(onPage("taDescription", {360, 31, 359 - kGuidRoom, 108}, Lock::LT, {}, 4));
    fixColours(*taDescription);
    taDescription->SetFontSize(11);
    taDescription->SetAccessibleName(arbStrings::Description());
    lblWindowName = label("lblWindowName", {725 - kGuidRoom, 34, 77, 20}, "Window", 14, true);
    PopupMenuWindowName = add<DesktopPopupMenu>(onPage(
        "PopupMenuWindowName", {821 - kGuidRoom, 33, 184 + kGuidRoom, 22}, Lock::LTR, "WindowMain\nWindowLink", 5));
    PopupMenuWindowName->SetSelectedRowIndex(0);
    lblGUID = label("lblGUID", {725 - kGuidRoom, 60, 76, 20}, "GUID", 18, true);
    tfGUID = field("tfGUID", {822 - kGuidRoom, 60, 184 + kGuidRoom, 22}, Lock::LTR, 6, true);
    lblGUID1 = label("lblGUID1", {725 - kGuidRoom, 89, 76, 20}, arbStrings::Updated(), 19, true);
    tfLastEdited = field("tfLastEdited", {822 - kGuidRoom, 90, 184 + kGuidRoom, 22}, Lock::LTR, 7, true);
    lblEditedBy = label("lblEditedBy", {725 - kGuidRoom, 117, 76, 20}, arbStrings::Editor(), 20, true);
    tfEditedBy = field("tfEditedBy", {822 - kGuidRoom, 118, 184 + kGuidRoom, 22}, Lock::LTR, 8, true);

    // Narrow, the description gives up the width, and the column right of it moves left; narrower still, that
    // column's labels give up what their texts leave free, and the gap to the fields narrows, so that the GUID
    // keeps its width on a small screen at double size; narrower still, the fields give up the rest.
    constexpr NarrowShare kFromTheDescription{0, kDescriptionNarrowing};
    narrows(taDescription, {}, kFromTheDescription);
    const std::initializer_list<Ref<DesktopLabel>> labels{lblWindowName, lblGUID, lblGUID1, lblEditedBy};
    int widestLabel = 0;
    for (const Ref<DesktopLabel>& label : labels)
        widestLabel =
            std::max(widestLabel,
                     QFontMetrics(Fonts::make(label->FontName(), label->FontSize())).horizontalAdvance(label->Text()));
    const int labelRoom = std::max(0, lblGUID->Width() - widestLabel - kLabelTextSpare);
    // The labels' texts stand at their right, so their left edges can come up to the description.
    const NarrowShare toTheDescription{0, kDescriptionNarrowing + lblGUID->Left() - taDescription->Left() -
                                              taDescription->Width() - kLabelFieldGap / 2};
    const NarrowShare fromTheLabels{0, toTheDescription.upTo + labelRoom};
    for (const Ref<DesktopLabel>& label : labels)
        narrows(label, toTheDescription, fromTheLabels);
    const NarrowShare fromTheGap{0, fromTheLabels.upTo + tfGUID->Left() - lblGUID->Left() - lblGUID->Width() -
                                        kLabelFieldGap};
    for (const Ref<DesktopControl>& field : {Ref<DesktopControl>(PopupMenuWindowName), Ref<DesktopControl>(tfGUID),
                                             Ref<DesktopControl>(tfLastEdited), Ref<DesktopControl>(tfEditedBy)})
        narrows(field, fromTheGap, {});
}

void WindowScriptClass::createBottomBar()
{
    const auto button = [&](const char* name, QRect bounds, Lock locks, const QString& caption, int tab) {
        return add<DesktopButton>({name, bounds, locks, caption, {}, 0, {}, true, true, tab});
    };
    const auto checkBox = [&](const char* name, QRect bounds, const QString& caption, int tab, bool on) {
        const auto box = add<DesktopCheckBox>({name, bounds, Lock::LB, caption, {}, 0, {}, true, true, tab});
        box->SetValue(on);
        return box;
    };
    const auto arrow = [&](const char* name, QRect bounds, const QString& pictures, int tab) {
        const auto control = add<imButton>({name, bounds, Lock::LB, {}, {}, 0, {}, false, true, tab});
        control->setPictures(pictures);
        control->imHasBorderTop = false;
        control->AllowTabStop = false;
        return control;
    };

    ShowInvisiblesCheckbox =
        checkBox("ShowInvisiblesCheckbox", {20, 768, 156, 20}, imStrings::imScriptEditorShowInvisibles(), 1, false);
    ShowInvisiblesCheckbox->SetVisible(false);
    LineNumberCheckbox = checkBox("LineNumberCheckbox", {20, 790, 140, 20}, arbStrings::ARB_Line_Numbers(), 2, true);
    SoftwrapCheckbox = checkBox("SoftwrapCheckbox", {20, 812, 140, 20}, arbStrings::Softwrap(), 3, false);
    btnPrevious = arrow("btnPrevious", {20, 799, 31, 24}, "imDataControlPrevious", 14);
    btnNext = arrow("btnNext", {51, 799, 31, 24}, "imDataControlNext", 15);
    btnPrevious->SetAccessibleName(imStrings::imScriptHelpBack());
    btnNext->SetAccessibleName(imStrings::imScriptHelpForward());
    LabelFontSze = add<DesktopLabel>({"LabelFontSze", {164, 803, 30, 21}, Lock::LB, {}, {}, 0, {}, true, true, 16});
    LabelFontSze->SetTextAlignment(TextAlignments::Right);
    LabelFontSze->SetTextColor(kBlack);
    UpDownFont = add<DesktopUpDownArrows>(
        {"UpDownFont", {196, 801, 13, 23}, Lock::LB, {}, {}, 0, arbStrings::Set_Font_Size(), true, true, 4});
    UpDownFont->SetArrowNames(imStrings::imScriptEditorFontLarger(), imStrings::imScriptEditorFontSmaller());
    // The arrows are a stop of their own, and a reader names them there by what they set, with the size as their value.
    UpDownFont->SetAccessibleName(arbStrings::Set_Font_Size());
    PushButtonDoScript = button("PushButtonDoScript", {222, 800, 120, 22}, Lock::LB, arbStrings::ARB_Run(), 5);
    PushButtonDoScriptPrecompile =
        button("PushButtonDoScriptPrecompile", {352, 791, 120, 22}, Lock::LB, arbStrings::Precompile(), 7);
    PushButtonListErrorsClear =
        button("PushButtonListErrorsClear", {352, 812, 120, 22}, Lock::LB, imStrings::imScriptErrorListClear(), 8);
    tfColorPicker = add<DesktopTextField>({"tfColorPicker",
                                           {484, 802, 110, 20},
                                           Lock::LB,
                                           {},
                                           {},
                                           0,
                                           arbStrings::Cmd_Click_to_show_ColorP(),
                                           true,
                                           true,
                                           9});
    fixColours(*tfColorPicker);
    tfColorPicker->SetHint(arbStrings::Cmd_Click());
    // A reader would call the field by its hint, which names a click, and tell only the click.
    tfColorPicker->SetAccessibleName(arbStrings::Color_Code());
    tfColorPicker->SetAccessibleDescription(imStrings::imScriptColorFieldKeys());
    PushButtonScriptNew = button("PushButtonScriptNew", {619, 791, 120, 22}, Lock::RB, imStrings::imScriptNew(), 10);
    PushButtonScriptDelete =
        button("PushButtonScriptDelete", {619, 812, 120, 22}, Lock::RB, imStrings::imScriptDelete(), 11);
    PushButtonScriptSave = button("PushButtonScriptSave", {751, 800, 120, 22}, Lock::RB, imStrings::imScriptSave(), 12);
    PushButtonScriptSave->SetEnabled(false);
    PushButtonScriptCancel =
        button("PushButtonScriptCancel", {884, 799, 120, 22}, Lock::RB, imStrings::imScriptCancel(), 13);

    // Six columns, each of one control or two stacked; in four, Run stands above the colour field and Save above Close.
    constexpr int kUpper = 791, kLower = 812;
    inBarColumn(0, PushButtonDoScript, 0, kUpper);
    inBarColumn(1, PushButtonDoScriptPrecompile, 1, kUpper);
    inBarColumn(1, PushButtonListErrorsClear, 1, kLower);
    inBarColumn(2, tfColorPicker, 0, kLower + 2);
    inBarColumn(3, PushButtonScriptNew, 2, kUpper);
    inBarColumn(3, PushButtonScriptDelete, 2, kLower);
    inBarColumn(4, PushButtonScriptSave, 3, kUpper);
    inBarColumn(5, PushButtonScriptCancel, 3, kLower + 1);
}

void WindowScriptClass::connectEvents()
{
    imTabBarScript->Opening.connect([this] {
        imTabBarScript->SetWidth(Width());
        imTabBarScript->imTabWidth = 100;
        imTabBarScript->imTabs = {imStrings::imScriptPagePanelTab0(), imStrings::imScriptPagePanelTab2(),
                                  imStrings::imScriptPagePanelTab3(), imStrings::imScriptPagePanelTab4(),
                                  imStrings::imScriptPagePanelTabHELP()};
        imTabBarScript->imSetTab(0);
        imTabBarScript->imTabBarCaptionTextSize = 10;
    });
    imTabBarScript->Clicked.connect([this](int, int, const QString& caption, int) {
        propertiesTabClicked(caption);
        imTabBarScriptSwitchTo(caption);
    });
    imPagePanelScript->PanelChanged.connect(
        [this] { imScriptBrowser->SetVisible(imPagePanelScript->SelectedPanelIndex() == Page::script); });
    imScriptBrowser->ButtonClickFirst.connect([this] { pickScriptRow(0); });
    imScriptBrowser->ButtonClickPrevious.connect([this] {
        if (coScriptName->SelectedRowIndex() > 0)
            pickScriptRow(coScriptName->SelectedRowIndex() - 1);
    });
    imScriptBrowser->ButtonClickNext.connect([this] { pickScriptRow(coScriptName->SelectedRowIndex() + 1); });
    imScriptBrowser->ButtonClickLast.connect([this] { pickScriptRow(coScriptName->RowCount() - 1); });

    ScriptEditor->Open.connect([this] {
        ScriptEditor->BorderColor = imUI::imWindowMainBackgroundColor;
        ScriptEditor->LineNumberBackground = imUI::imTextFieldEnabledColor;
        ScriptEditor->Error = QColor(0xFF, 0x00, 0x00, 255 - 225);
        LabelFontSze->SetText(QString::number(ScriptEditor->DefaultFontSize));
        UpDownFont->SetAccessibleValue(double(ScriptEditor->DefaultFontSize));
    });
    ScriptEditor->GetHorizontalScrollbar.connect([this] { return HScrollbar; });
    ScriptEditor->GetVerticalScrollbar.connect([this] { return VScrollbar; });
    ScriptEditor->TextChanged.connect([this] { markChanged(true); });
    // Tab indents the code, so whoever comes into it by Tab is told how to get out again.
    ScriptEditor->FocusReceived.connect([this] {
        if (Keyboard::AsyncKeyDown(Qt::Key_Tab))
            Tooltips::ShowAt(imStrings::imScriptEditorTabHint(), ScriptEditor->originOnScreen().x() + kHintInset,
                             ScriptEditor->originOnScreen().y() + kHintInset);
    });
    ScriptEditor->PasteAction.connect([this] { return ScriptEditor_PasteAction(); });
    ScriptEditor->ConstructContextualMenu.connect(
        [this](DesktopMenuItem& base, int, int) { return ScriptEditor_ConstructContextualMenu(base); });
    ScriptEditor->ContextualMenuAction.connect(
        [this](DesktopMenuItem& item) { return ScriptEditor_ContextualMenuAction(item); });

    const auto relayEditor = [this] {
        ScriptEditor->updateFull();
        ScriptEditor->resize();
    };
    imSplitterXojoScript->Opening.connect([this] {
        imSplitterXojoScript->AddControl(ScriptEditor, true);
        imSplitterXojoScript->AddControl(ErrorListbox, false);
    });
    imSplitterXojoScript->SplitterMoved.connect([relayEditor](int, int) { relayEditor(); });
    imSplitterScriptDetailsV->Opening.connect([this] {
        for (const Ref<DesktopControl>& control :
             std::initializer_list<Ref<DesktopControl>>{coScriptName, PopupMenuRunOn, tfControlName, coControlType})
            imSplitterScriptDetailsV->AddControl(control, true);
        imSplitterScriptDetailsV->AddControl(taDescription, false);
    });
    Resized.connect([this, relayEditor] {
        arrangeForWidth();
        relayEditor();
    });

    coScriptName->SelectionChanged.connect([this] { coScriptName_Change(); });
    // A press on the arrow opens the list, which a moment later shows the current script's row at its top. The row is
    // found by the GUID: two scripts may share a name, and a new script is none of the rows.
    coScriptName->ListTurnRow = [this] { return scriptManager::ScriptRecords::indexOfGuid(m_rows, ScriptGUID()); };
    coScriptName->MouseDown.connect([this](int x, int) {
        if (x > coScriptName->Width() - kComboArrowWidth) {
            coScriptName->ListTimer.SetPeriod(kListTurnDelayMs);
            coScriptName->ListTimer.SetRunMode(Timer::RunModes::Single);
        }
        return false;
    });
    PopupMenuRunOn->SelectionChanged.connect([this] { PopupMenuRunOn_Change(); });
    for (const auto& control : {tfControlName})
        control->TextChanged.connect([this] { markChanged(true); });
    coControlType->TextChanged.connect([this] { coControlType_Change(); });
    coScriptName->TextChanged.connect([this] { markChanged(true); });
    PopupMenuWindowName->SelectionChanged.connect([this] { markChanged(true); });
    // The description and the three fields that only the program writes: an edit of the description enables Save
    // as an edit of the code does, so that it can be stored on its own.
    taDescription->TextChanged.connect([this] { markChanged(true); });
    for (const auto& control : {tfGUID, tfLastEdited, tfEditedBy})
        control->TextChanged.connect([this] { markChanged(false); });
    ErrorListbox->SelectionChanged.connect([this] { ErrorListbox_SelectionChanged(); });
    // A click on a message hands the keyboard to the code at its line, once the list has taken the press; the arrow
    // keys keep it in the list.
    ErrorListbox->CellPressed.connect([this](int row, int, int, int) {
        if (row >= 0 && row < ErrorListbox->RowCount())
            callLater(0, this, [this] { ScriptEditor->SetFocus(); });
        return false;
    });
    ErrorListbox->RowExpanded.connect([this](int row) { ErrorListbox_RowExpanded(row); });

    PushButtonDoScript->Pressed.connect([this] { runCode(false); });
    PushButtonDoScriptPrecompile->Pressed.connect([this] { runCode(true); });
    PushButtonListErrorsClear->Pressed.connect([this] { imListErrorsClear(); });
    PushButtonScriptSave->Pressed.connect([this] { imScriptSave(); });
    PushButtonScriptNew->Pressed.connect([this] { imScriptNew(); });
    PushButtonScriptDelete->Pressed.connect([this] { imScriptDelete(); });
    PushButtonScriptCancel->Pressed.connect([this] { PushButtonScriptCancel_Pressed(); });
    LineNumberCheckbox->ValueChanged.connect(
        [this] { ScriptEditor->showLineNumbers(LineNumberCheckbox->Value(), false); });
    SoftwrapCheckbox->ValueChanged.connect([this] { ScriptEditor->setSoftwrap(SoftwrapCheckbox->Value(), false); });
    ShowInvisiblesCheckbox->ValueChanged.connect(
        [this] { ScriptEditor->ShowInvisibles = ShowInvisiblesCheckbox->Value(); });
    UpDownFont->UpPressed.connect([this] { changeFontSize(1); });
    UpDownFont->DownPressed.connect([this] { changeFontSize(-1); });
    tfColorPicker->MouseDown.connect([](int, int) {
        if (App().colPanel && Keyboard::CommandKey())
            App().colPanel->Show();
        return false;
    });
    // Alt+Down, the desktop's key for what a field offers, shows the panel to the keyboard.
    tfColorPicker->KeyDown.connect([](const QString& key) {
        if (key != Keys::Down || !Keyboard::AltKey() || Keyboard::ControlKey() || !App().colPanel)
            return false;
        App().colPanel->Show();
        return true;
    });
    btnPrevious->Pressed.connect([this] { htmlViewHelp->GoBack(); });
    btnNext->Pressed.connect([this] { htmlViewHelp->GoForward(); });
}

void WindowScriptClass::onOpening()
{
    imEditorIsVisible = true;
    fitToScreen();
    arrangeForWidth();
    loadScriptLists();
    if (const auto& panel = App().colPanel) {
        panel->SetColorObject(tfColorPicker);
        panel->SetShowColorStringToField(tfColorPicker);
    }
    loadHelp();
    DesktopWindow::onOpening();
}

bool WindowScriptClass::onKeyDown(const QString& key)
{
    // Tab indents the code, so Ctrl+Tab and Ctrl+Shift+Tab step the round, from the code as from every other control.
    if (key == Keys::Tab && Keyboard::ControlKey())
        return focusNext(!Keyboard::ShiftKey());
    if (!imTabBarScript->turnPage(key))
        return DesktopWindow::onKeyDown(key);
    // The tab bar takes no focus, and the control that had it is on the page left: the page turned to has it, on its
    // first field, so that it is where the user goes on typing and what a reader tells.
    focusFirstField();
    return true;
}

void WindowScriptClass::fitToScreen()
{
    // Centred on a screen lower than itself, the window starts with its top above that screen: then the screen that
    // holds its middle is the one it stands on.
    int screen = im::imScreenFromXY(Left(), Top());
    if (screen < 0)
        screen = im::imScreenFromXY(Bounds().center().x(), Bounds().center().y());
    if (screen < 0)
        return;
    const QRect available = DesktopDisplay::DisplayAt(screen).Available;
    QRect bounds = Bounds();
    if (available.height() < bounds.height())
        bounds = {bounds.left(), available.top() + kScreenMargin, bounds.width(),
                  available.height() - 2 * kScreenMargin};
    if (available.width() >= kFittedWidth)
        bounds.setWidth(kFittedWidth);
    SetBounds(bounds);
}
