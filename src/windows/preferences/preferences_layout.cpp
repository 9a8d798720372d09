// The controls of the preferences window, in the order in which they stack, open and take the Tab key. Each is made
// with its texts from the catalogue in the current language, then its fixed properties; its events are connected
// afterwards, so that setting the initial values raises none of them.
#include "windows/preferences/preferences_window.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/button_fields.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/shape_fields.h"
#include "controls/fields/text_fields.h"
#include "controls/helpers/password_toggle.h"
#include "core/texts/texts.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/window/screen_fit.h"

#include <type_traits>

namespace {

constexpr QColor kWhite{255, 255, 255};
constexpr QColor kBlack{0, 0, 0};
// This picture is also the state of a password toggle: addPasswordToggle compares the label's text
// with it to learn whether the field is masked. If such a label gets another text while its field
// is still masked, the next press only masks the field again instead of revealing it.
const QString kMasked = QStringLiteral("🙈");
// One row per line, and the order counts: addMailGroup picks the initial row by index 1, so
// putting in or moving a row at the top changes what both mail groups start with. The security and
// test texts here are literals, not looked up in the catalogue.
const QString kSecurityRows = QStringLiteral("SSL/TLS\nSTARTTLS (required)\nNone (unencrypted)");
const QString kSecurityName = QStringLiteral("Security");
const QString kSecurityTip =
    QStringLiteral("Security: SSL/TLS (usually 465), STARTTLS (required, usually 587), or None (unencrypted). Legacy "
                   "SSL on 25/587/2525 is shown as STARTTLS.");
const QString kTestTip = QStringLiteral(
    "Check TLS and SMTP without login or email. Safe alternatives are suggestions only; settings are never changed.");

// Text fields keep white and black, and labels black, whatever the desktop's theme.
template <class Control>
Ref<Control> styled(Ref<Control> control)
{
    // The choice is made at compile time from the type of the handle, not from the object behind
    // it. A text field passed as Ref<DesktopControl> would come back uncoloured, and so does a
    // type that is neither a text field nor a label. The handle returned keeps its type, so the
    // call can wrap add directly.
    if constexpr (std::is_base_of_v<DesktopTextField, Control>) {
        control->SetColors(kWhite, kBlack);
    } else if constexpr (std::is_base_of_v<DesktopLabel, Control>) {
        control->SetTextColor(kBlack);
    }
    return control;
}

// The personal options of the User page, top to bottom, 32 points apart.
struct PersonalOption {
    // A pointer to member lets one loop in addUserPage store each box in its own field of the
    // window, through this->*option.member. Caption and tooltip are kept as functions and called
    // in that loop, when the box is made; the last field is the box's initial value.
    Ref<imCheckBox> WindowSettings::*member;
    const char* name;
    QString (*caption)();
    QString (*tooltip)();
    bool on;
};

constexpr int kDesignWidth = 878;
// The height does not adapt to the screen: fitToScreen sets the width alone, and this number only
// enters the measuring of that width.
constexpr int kDesignHeight = 630;
// The pages' right column, and the end of the left column of the Admin page, the widest; on a narrow screen the right
// column moves left until it stands that far from the left one, and keeps that far from the window's right edge.
constexpr int kRightColumnLeft = 509;
// This is 509 plus the 349 points that the boxes of the right column are wide. In the designed
// width of 878 it leaves 20 points to the window's edge, of which only kNarrowMargin has to
// remain, so a window 868 wide still needs no shift.
constexpr int kRightColumnEnd = 858;
constexpr int kLeftColumnEnd = 416;
constexpr int kColumnGap = 4;
constexpr int kNarrowMargin = 10;
// The column can move left by 509 - 416 - 4 = 89 points, which gives 858 - 89 + 10 = 779. At that
// width arrangeColumns puts the right column at 420, exactly kColumnGap past the left one; any
// narrower and it would come too close to it.
constexpr int kNarrowestWidth = kRightColumnEnd - (kRightColumnLeft - kLeftColumnEnd - kColumnGap) + kNarrowMargin;
// The designed widths of the options and of the reason beside the update switch.
constexpr int kOptionWidth = 466;
// This and kOptionWidth repeat the literal widths 180 and 466 in addUserPage. Change them
// together, or the page would keep one width until arrangeColumns first gets past its early return
// and another from then on.
constexpr int kNoUpdateCheckWidth = 180;

} // namespace

// Only the frame is made here. The pages come through addPage, one at a time, and need the frame
// first, because their controls take PagePanel1 as parent.
void WindowSettings::CreateControls()
{
    addFrame();
    // Only one page is shown at a time, so the pages may share numbers; the buttons below them come last.
    int index = 100;
    // The list needs one element type to be deduced, hence the explicit conversion of the two
    // kinds of button to Ref<DesktopControl>. The numbers run from 101 for pbVacuum to 104 for
    // Save; the longest page uses 24, so a page could grow to 100 controls before its numbers met
    // these.
    for (const Ref<DesktopControl>& control :
         {Ref<DesktopControl>(pbVacuum), Ref<DesktopControl>(imPushButtonClose),
          Ref<DesktopControl>(imPushButtonCancel), Ref<DesktopControl>(imPushButtonSave)})
        control->TabIndex = ++index;
}

// Call it once for each page: a second call would make a second set of controls, point the members
// at the new set and append the personal options to mUserOptions again. Controls are made at their
// designed places, so in a narrowed window arrangeColumns has to run after this. A number that is
// none of the four pages adds nothing.
void WindowSettings::addPage(int page)
{
    switch (page) {
    case kDisplayPage: addDisplayPage(); break;
    case kUserPage: addUserPage(); break;
    case kAdminPage: addAdminPage(); break;
    case kLoginsPage: addLoginsPage(); break;
    }
    // This must follow the making of the page, since setTabOrder writes through the members
    // without testing them for null.
    setTabOrder(page);
}

// The order is written out by hand, apart from the order in which the controls are made. A new
// control that takes the Tab key therefore has to be entered here as well, or it keeps whatever
// TabIndex it was made with. The password toggles are left out of each page's list.
void WindowSettings::setTabOrder(int page)
{
    // Both mail groups have the same nine controls, so the order within a group is stated once and
    // serves the User page and the Admin page alike.
    const auto mail = [](const MailGroup& group) {
        return std::vector<Ref<DesktopControl>>{group.server,    group.user,     group.password,
                                                group.fromEmail, group.fromName, group.replyTo,
                                                group.port,      group.security, group.test};
    };
    // The first list is taken by value and extended, the second follows it. Nested calls therefore
    // keep the order in which their lists are written.
    const auto join = [](std::vector<Ref<DesktopControl>> a, const std::vector<Ref<DesktopControl>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<Ref<DesktopControl>> order;
    switch (page) {
    case kDisplayPage:
        // The two pairs of arrows get the numbers 6 and 9 although addDisplayPage turns their tab
        // stop off; Tab goes from the colour field, 5, straight to the list, 7. The numbers keep
        // their place should the arrows ever take the key.
        order = {SliderSeparatorSize, tfSeparatorSize,         SliderToolbarSize,    tfToolbarSize,
                 TextFieldColorIdx,   UpDownArrowsColorScheme, ListboxColorSettings, imTF_FadeDuration,
                 UpDownFadeDuration,  imCB_ShowTabs3D,         imCB_ShowVibrancy};
        break;
    case kUserPage:
        // The thirteen options repeat the sequence of the table in addUserPage. Moving a row there
        // without moving it here would make Tab jump about the page.
        order = join({TF_Password, imCB_LoginAutomatically, imCB_AutoCheckForUpdates, imCB_DoLog, imCB_DoQuickSort,
                      imCB_DoExpandTreeOnLoad, imCB_AutoShowLinkedFolders, imCB_AutoSwitchToLinkedDataPanel,
                      imCB_LockHorizontalSplitter, imCB_SaveWindowLinkSize, imCB_ShowFileBoxWarning,
                      imCB_DoNotConfirmKeywordLinking, imCB_DoNotConfirmRecordLinking, imCB_DoShowKeywordChildren},
                     join(mail(personalMail), {PushButtonScripts}));
        break;
    case kAdminPage:
        // The modules are passed column by column: Addresses, Events and Infos on the left, then
        // Items, Finances and Locations on the right. They are made row by row, so the two
        // sequences differ on purpose.
        order = join(join({imTF_DBtype, imTF_TextEncoding, imCB_DBTextEncoding, imTF_TablePrefix, TextFieldEncryptKey,
                           PushButtonEncrypt, CheckBoxModulAddresses, CheckBoxModulEvents, CheckBoxModulInfos,
                           CheckBoxModulItems, CheckBoxModulFinances, CheckBoxModulLocations},
                          mail(sharedMail)),
                     {imCB_AllowDeletion, RadioButtonHelperLaunch, RadioButtonHelperTerminate});
        break;
    case kLoginsPage:
        order = {Login_lbGroups,        Login_lbUsers,          Login_tfNewUserName,  Login_pbNewUserAdd,
                 Login_pbNewUserRemove, Login_pbNewUserRename,  Login_popMoveToGroup, Login_pbMoveToGroupSave,
                 Login_tfPassword,      Login_pbPasswordChange, Login_cbConfirm};
        break;
    }
    // Counting starts at 1 for each page. A control entered twice would end with the later of its
    // two numbers.
    int index = 0;
    for (const auto& control : order)
        control->TabIndex = ++index;
}

void WindowSettings::addFrame()
{
    imTabBar1 = add<imTabBar>({"imTabBar1", {0, 0, 878, 20}, Lock::LTR});
    imTabBar1->AllowTabStop = false;
    imTabBar1->SetAllowFocusRing(false);
    PagePanel1 = add<imPagePanel>({"PagePanel1", {0, 20, 878, 556}, Lock::All}, 4);

    // Locked to the right and bottom edges, the three buttons move with the window's corner. Their
    // places, 474, 606 and 738, leave 12 points between them and end at 858, in line with the
    // right column of the pages.
    const auto button = [this](const char* name, QRect bounds, const QString& caption) {
        auto made = add<imPushButton>({name, bounds, Lock::RB, caption});
        made->SetFontSize(10);
        return made;
    };
    imPushButtonClose = button("imPushButtonClose", {474, 588, 120, 22}, imStrings::imWinPrefsButtonClose());
    imPushButtonCancel = button("imPushButtonCancel", {606, 588, 120, 22}, arbStrings::ARB_Cancel4());
    imPushButtonSave = button("imPushButtonSave", {738, 588, 120, 22}, arbStrings::ARB_Save());
    LabelSaveWaits = styled(add<DesktopLabel>({"LabelSaveWaits", {150, 580, 316, 32}, Lock::LB}));
    LabelSaveWaits->SetMultiline(true);
    LabelSaveWaits->SetFontSize(11);
    LabelSaveWaits->SetVisible(false);
    // The button starts both hidden and disabled, so bringing it into use takes both settings.
    // Designated initializers must keep the order in which ControlDesign declares its fields;
    // those left out take its defaults.
    pbVacuum = add<DesktopButton>({.name = "pbVacuum",
                                   .bounds = {20, 590, 120, 20},
                                   .locks = Lock::LB,
                                   .text = "Vacuum",
                                   .tooltip = arbStrings::Trim_database_and_recove(),
                                   .visible = false,
                                   .enabled = false});
    pbVacuum->SetFontSize(10);
}

void WindowSettings::addDisplayPage()
{
    // The parent is read when the lambda is called, so PagePanel1 must exist by then. The page
    // number ties the control to its page of the panel.
    const auto onPage = [this](const char* name, QRect bounds, const QString& text = {}) {
        return ControlDesign{name, bounds, Lock::LT, text, PagePanel1, kDisplayPage};
    };
    // Bounds in a box are given in the same coordinates as the box itself, not from its corner:
    // GroupBox1 starts at 20, 218 and its slider at 27, 239. Whoever moves a box in the design has
    // to move the bounds of its contents too. No page is passed; the box carries it.
    const auto inBox = [](const char* name, QRect bounds, const Ref<DesktopControl>& box) {
        return ControlDesign{name, bounds, Lock::LT, {}, box};
    };
    const auto groupBox = [&](const char* name, QRect bounds, const QString& caption) {
        auto box = add<DesktopGroupBox>(onPage(name, bounds, caption));
        box->SetFontSize(9);
        return box;
    };
    const auto numberField = [&](const char* name, QRect bounds, const Ref<DesktopControl>& box) {
        auto field = styled(add<DesktopTextField>(inBox(name, bounds, box)));
        field->SetFontSize(10);
        // The mask has two places, which is enough for the ends of the sliders beside these
        // fields, 20 and 99. A slider with a larger maximum would need a longer mask.
        field->SetValidationMask("##");
        return field;
    };
    const auto slider = [&](const char* name, QRect bounds, const Ref<DesktopControl>& box, int minimum, int maximum,
                            int value) {
        auto made = add<DesktopSlider>(inBox(name, bounds, box));
        // The limits are set before the value, so that the value is placed in its final range: 4
        // within 1 to 20, 38 within 0 to 99.
        made->SetMinimumValue(minimum);
        made->SetMaximumValue(maximum);
        made->SetValue(value);
        made->SetLineStep(1);
        made->SetPageStep(1);
        made->SetAllowLiveScrolling(false);
        return made;
    };

    // The Tab key follows the order of the design, not that of the stacking.
    styled(add<DesktopLabel>(onPage("LabelFadeDuration", {19, 51, 133, 20}, arbStrings::Duration_Fade_Effect())));
    imTF_FadeDuration = styled(add<imTextField>(onPage("imTF_FadeDuration", {164, 53, 39, 20}, "0.5")));
    imTF_FadeDuration->SetFontSize(10);
    imTF_FadeDuration->SetTextAlignment(TextAlignments::Right);
    // The hint repeats the initial text, so an emptied field still shows the same number. Change
    // the two together.
    imTF_FadeDuration->SetHint("0.5");
    UpDownFadeDuration = add<DesktopUpDownArrows>(onPage("UpDownFadeDuration", {207, 52, 14, 24}));
    styled(add<DesktopLabel>(onPage("Label1", {227, 51, 259, 20}, arbStrings::No_Fading_1_1_second())));
    imCB_ShowTabs3D = add<imCheckBox>(onPage("imCB_ShowTabs3D", {20, 85, 466, 20}, imStrings::imSettings3DTabBar()));
    imCB_ShowTabs3D->SetValue(true);
    imCB_ShowVibrancy =
        add<imCheckBox>(onPage("imCB_ShowVibrancy", {20, 117, 466, 20}, imStrings::imSettingsVibrancy()));
    imCB_ShowVibrancy->SetValue(true);
    // The switch starts hidden but is checked and has its number in the Tab order, so showing it
    // later takes no other change.
    imCB_ShowVibrancy->SetVisible(false);

    const auto separator = groupBox("GroupBox1", {20, 218, 128, 46}, arbStrings::ARB_Separator_Size());
    SliderSeparatorSize = slider("SliderSeparatorSize", {27, 239, 71, 19}, separator, 1, 20, 4);
    tfSeparatorSize = numberField("tfSeparatorSize", {110, 236, 31, 20}, separator);
    const auto toolbar = groupBox("GroupBox2", {20, 264, 128, 45}, arbStrings::ARB_Toolbar_Size());
    SliderToolbarSize = slider("SliderToolbarSize", {27, 284, 71, 19}, toolbar, 0, 99, 38);
    tfToolbarSize = numberField("tfToolbarSize", {110, 281, 31, 20}, toolbar);
    const auto scheme = groupBox("GroupBox3", {20, 310, 128, 45}, arbStrings::ARB_Color_Scheme());
    CanvasColorScheme = add<DesktopCanvas>(inBox("CanvasColorScheme", {27, 328, 62, 18}, scheme));
    // The canvas takes no part in the Tab order: its tab stop is off and setTabOrder does not list
    // it. The field beside it takes the key instead.
    CanvasColorScheme->AllowTabStop = false;
    TextFieldColorIdx = numberField("TextFieldColorIdx", {96, 326, 22, 20}, scheme);
    UpDownArrowsColorScheme = add<DesktopUpDownArrows>(inBox("UpDownArrowsColorScheme", {124, 325, 14, 24}, scheme));
    // The tools read the slider and the field in a group by the group's caption, the arrows by what they do.
    for (const auto& [control, box] :
         {std::pair<DesktopControl*, DesktopGroupBox*>{SliderSeparatorSize.get(), separator.get()},
          {tfSeparatorSize.get(), separator.get()},
          {SliderToolbarSize.get(), toolbar.get()},
          {tfToolbarSize.get(), toolbar.get()},
          {TextFieldColorIdx.get(), scheme.get()}})
        control->SetAccessibleName(box->Caption());
    // The field beside each pair of arrows steps with Up and Down, so Tab passes the arrows by.
    for (const auto& arrows : {UpDownFadeDuration, UpDownArrowsColorScheme}) {
        arrows->SetArrowNames(imStrings::imArrowsIncrease(), imStrings::imArrowsDecrease());
        arrows->AllowTabStop = false;
    }

    const auto colors = groupBox("GroupBox4", {160, 218, 344, 215}, arbStrings::Color_Settings());
    ListboxColorSettings = add<imListbox>(inBox("ListboxColorSettings", {172, 239, 322, 184}, colors));
    ListboxColorSettings->SetFontSize(11);
    // The count comes before the widths, which name one share for each column. Of the 322 points
    // of the list, the first column gets about 258 and the second about 64.
    ListboxColorSettings->SetColumnCount(2);
    ListboxColorSettings->SetColumnWidths("80%,20%");
    ListboxColorSettings->SetHasHeader(false);
    ListboxColorSettings->SetHasHorizontalScrollbar(false);
    ListboxColorSettings->SetHasVerticalScrollbar(true);
    ListboxColorSettings->SetAllowAutoHideScrollbars(true);
    ListboxColorSettings->SetAllowFocusRing(false);
    ListboxColorSettings->imReadOnly = true;
    ListboxColorSettings->IsSortable = true;
    ListboxColorSettings->SetAccessibleName(colors->Caption());
}

void WindowSettings::addUserPage()
{
    // A new option takes three steps: a member of the window, a row here and an entry in
    // setTabOrder. The order of the rows is their order on the page, and the second place is bound
    // to the update switch, because LabelNoUpdateCheck stands at a fixed height beside it.
    const PersonalOption options[] = {
        {&WindowSettings::imCB_LoginAutomatically, "imCB_LoginAutomatically", arbStrings::Login_automatically,
         arbStrings::Saves_your_credentials_a, false},
        {&WindowSettings::imCB_AutoCheckForUpdates, "imCB_AutoCheckForUpdates", arbStrings::Check_for_updates_on_sta,
         arbStrings::Connect_to_update_server, true},
        {&WindowSettings::imCB_DoLog, "imCB_DoLog", imStrings::imLogActivityHint, arbStrings::Write_database_queries_t,
         false},
        {&WindowSettings::imCB_DoQuickSort, "imCB_DoQuickSort", imStrings::imSettingsDoQuickSort,
         arbStrings::Improve_speed_of_sorting, false},
        {&WindowSettings::imCB_DoExpandTreeOnLoad, "imCB_DoExpandTreeOnLoad", imStrings::imSettingsDoExpandTreeOnLoad,
         arbStrings::Show_all_available_tags, false},
        {&WindowSettings::imCB_AutoShowLinkedFolders, "imCB_AutoShowLinkedFolders", arbStrings::Auto_Show_Linked_Tags,
         arbStrings::Temporarily_switch_off_s, true},
        {&WindowSettings::imCB_AutoSwitchToLinkedDataPanel, "imCB_AutoSwitchToLinkedDataPanel",
         arbStrings::Auto_switch_to_first_pan, arbStrings::When_selecting_a_new_rec, true},
        {&WindowSettings::imCB_LockHorizontalSplitter, "imCB_LockHorizontalSplitter",
         arbStrings::Lock_right_horizontal_sp, arbStrings::When_resizing_the_window, true},
        {&WindowSettings::imCB_SaveWindowLinkSize, "imCB_SaveWindowLinkSize", arbStrings::Auto_save_size_of_Regist,
         arbStrings::With_this_option_checked, true},
        {&WindowSettings::imCB_ShowFileBoxWarning, "imCB_ShowFileBoxWarning", imStrings::imSettingShowFileBoxWarning,
         imStrings::imSettingShowFileBoxWarningHint, true},
        {&WindowSettings::imCB_DoNotConfirmKeywordLinking, "imCB_DoNotConfirmKeywordLinking",
         imStrings::imDialogHideableDoNotAskAgainForKeywords, imStrings::imDialogHideableDoNotAskAgainForKeywordsHelp,
         false},
        {&WindowSettings::imCB_DoNotConfirmRecordLinking, "imCB_DoNotConfirmRecordLinking",
         imStrings::imDialogHideableDoNotAskAgainForRecords, imStrings::imDialogHideableDoNotAskAgainForRecordsHelp,
         false},
        {&WindowSettings::imCB_DoShowKeywordChildren, "imCB_DoShowKeywordChildren",
         imStrings::imTreeSelectDoShowKeywordChildren, imStrings::imTreeSelectDoShowKeywordChildrenHelp, true},
    };

    // The password field comes first in the Tab order, though it stands below the options.
    GB_UserPassword = add<DesktopGroupBox>(
        {"GB_UserPassword", {20, 463, 261, 93}, Lock::LT, arbStrings::Database_User(), PagePanel1, kUserPage});
    styled(add<DesktopLabel>({"Label3", {40, 491, 221, 20}, Lock::LT, arbStrings::Set_password(), GB_UserPassword}));
    TF_Password = styled(add<DesktopTextField>({"TF_Password", {40, 515, 198, 22}, Lock::LT, {}, GB_UserPassword}));
    // The field is masked before its toggle is made, since addPasswordToggle starts the label with
    // the picture for a masked field and does not look at the field itself.
    TF_Password->SetPassword(true);
    LabelTogglePW = addPasswordToggle("LabelTogglePW", {246, 515, 14, 20}, GB_UserPassword, TF_Password,
                                      arbStrings::Show_password_2(), arbStrings::Hide_Password_3());

    // Thirteen rows from 42 in steps of 32 put the last one at 426, ending at 446, above the
    // password box at 463. A fourteenth would stand at 458 and run into that box.
    int top = 42;
    for (const PersonalOption& option : options) {
        auto box = add<imCheckBox>(
            {option.name, {20, top, 466, 20}, Lock::LT, option.caption(), PagePanel1, kUserPage, option.tooltip()});
        box->SetValue(option.on);
        this->*option.member = box;
        // arrangeColumns goes through this list to narrow the options, so an option that is not
        // added here would reach under the right column in a narrow window.
        mUserOptions.push_back(box);
        top += 32;
    }
    // In two small lines beside the update switch, which then ends before it.
    LabelNoUpdateCheck =
        styled(add<DesktopLabel>({"LabelNoUpdateCheck", {250, 70, 180, 32}, Lock::LT, {}, PagePanel1, kUserPage}));
    LabelNoUpdateCheck->SetMultiline(true);
    LabelNoUpdateCheck->SetFontSize(11);
    LabelNoUpdateCheck->SetVisible(false);

    GB_Scripts = add<DesktopGroupBox>(
        {"GB_Scripts", {509, 463, 349, 93}, Lock::LT, imStrings::imScriptsGroup(), PagePanel1, kUserPage});
    LabelScripts = styled(add<DesktopLabel>({"LabelScripts", {529, 491, 309, 20}, Lock::LT, {}, GB_Scripts}));
    PushButtonScripts = add<DesktopButton>(
        {"PushButtonScripts", {529, 515, 120, 22}, Lock::LT, imStrings::imScriptsChange(), GB_Scripts});

    personalMail = addMailGroup(false);
}

// Builds the same group for the User page and for the Admin page and returns its handles; the
// caller stores them in personalMail or sharedMail, from which setTabOrder and arrangeColumns read
// them. The names of the fields differ only by the suffix, as in tfMailPort and tfMailPortGlobal.
WindowSettings::MailGroup WindowSettings::addMailGroup(bool shared)
{
    // The database's group stands one point lower in its upper half.
    const int lower = shared ? 1 : 0;
    const QString suffix = shared ? "Global" : "";
    const auto named = [&](const char* base) { return QString(base) + suffix; };
    MailGroup group;
    group.box =
        add<DesktopGroupBox>({shared ? "gbMailGlobal" : "gbMail",
                              {509, 40 + lower, 349, 346},
                              Lock::LT,
                              shared ? arbStrings::Send_Mail_Server_Default() : arbStrings::Send_Mail_User_Settings(),
                              PagePanel1,
                              shared ? kAdminPage : kUserPage});

    struct Row {
        Ref<DesktopTextField> MailGroup::*field;
        const char* name;
        int top;
        QString caption;
        int labelWidth;
    };
    // Each list holds seven names: six for the rows below, in their order, and the last for the
    // port. A new row needs a name in both lists, placed before the port's.
    const QString sharedLabels[] = {"Label11", "Label10", "Label9", "Label12", "Label13", "Label14", "Label16"};
    const QString personalLabels[] = {"Label4", "Label5", "Label6", "Label7", "Label8", "Label15", "Label17"};
    const auto* labels = shared ? sharedLabels : personalLabels;
    const Row rows[] = {
        {&MailGroup::server, "tfMailServer", 76, arbStrings::Server(), 110},
        {&MailGroup::user, "tfMailUserName", 110, arbStrings::Username(), 110},
        {&MailGroup::password, "tfMailPassword", 143, arbStrings::Password_2(), 110},
        {&MailGroup::fromEmail, "tfMailFromEmail", 175, arbStrings::Sender_Email_2(), 110},
        {&MailGroup::fromName, "tfMailFromName", 209, arbStrings::Sender_Name(), 110},
        {&MailGroup::replyTo, "tfMailReplyTo", 243, arbStrings::Reply_To(), 100},
    };
    int index = 0;
    for (const Row& row : rows) {
        // The database's password field keeps the personal one's place; its label moves down with the others.
        const int top = row.top + (row.field == &MailGroup::password ? 0 : lower);
        styled(add<DesktopLabel>(
            {labels[index++], {534, row.top + lower + 1, row.labelWidth, 20}, Lock::LT, row.caption, group.box}));
        // The row's pointer to member picks the handle to fill, so each field must be made in this
        // loop before the lines below use group.password, group.fromEmail and group.replyTo.
        group.*row.field =
            styled(add<DesktopTextField>({named(row.name), {654, top, 168, 22}, Lock::LT, {}, group.box}));
    }
    group.password->SetPassword(true);
    group.fromEmail->SetHint(arbStrings::email());
    group.replyTo->SetHint(arbStrings::email());
    group.passwordToggle = addPasswordToggle(
        shared ? "LabelToggleMailPW1" : "LabelToggleMailPW", {832, 143 + lower, 14, 20}, group.box, group.password,
        arbStrings::Show_Password(), shared ? arbStrings::Hide_Password_5() : arbStrings::Hide_Password_4());

    // After the six rows the index is 6, which is the seventh name. From here down both groups use
    // the same heights, without the extra point.
    styled(add<DesktopLabel>({labels[index],
                              {534, 278, 100, 20},
                              Lock::LT,
                              shared ? arbStrings::Port_4() : arbStrings::Port_3(),
                              group.box}));
    group.port = styled(add<imTextField>({named("tfMailPort"), {654, 277, 63, 22}, Lock::LT, {}, group.box}));
    group.port->SetHint("25");
    // The 0 stands in the place of the page, only to reach the tooltip after it; the control
    // belongs to the box, which has its page already.
    group.security = add<DesktopPopupMenu>(
        {named("imPmMailSecurity"), {534, 311, 288, 22}, Lock::LT, kSecurityRows, group.box, 0, kSecurityTip});
    group.security->SetSelectedRowIndex(1);
    // No label stands beside it: a screen reader would call it by the row chosen.
    group.security->SetAccessibleName(kSecurityName);
    group.test = add<DesktopButton>(
        {named("imPbTestMailConnection"), {534, 345, 288, 20}, Lock::LT, "Test connection", group.box, 0, kTestTip});
    group.test->SetFontSize(11);
    return group;
}

// Adds the small picture that shows or masks a password when pressed. The field must already be
// masked. The label's own text serves as the memory of the state, so no flag is kept in the
// window.
Ref<DesktopLabel> WindowSettings::addPasswordToggle(const QString& name, const QRect& bounds,
                                                    const Ref<DesktopControl>& parent,
                                                    const Ref<DesktopTextField>& field, const QString& showTip,
                                                    const QString& hideTip)
{
    const auto toggle = styled(add<imPasswordToggle>({name, bounds, Lock::LT, kMasked, parent}));
    // The label's text is only a picture, so it is given a name in words.
    toggle->SetAccessibleName(showTip);
    toggle->comesIntoViewWith(*field);
    // The handler is stored in the label itself. Holding the label there by a strong reference
    // would make it own itself and never be freed; the weak ones also let the field go before the
    // label, in which case a press does nothing. The two tips are captured as copies and outlive
    // this call.
    const WeakRef<DesktopLabel> weakToggle = toggle;
    const WeakRef<DesktopTextField> weakField = field;
    toggle->MouseDown.connect([=](int, int) {
        const auto label = weakToggle.lock();
        const auto masked = weakField.lock();
        if (!label || !masked)
            return false;
        // The first press finds the masked picture: reveal is true, the field shows its text, and
        // the label gets the other picture and the tip for hiding. The second press finds that
        // other picture: reveal is false and everything goes back.
        const bool reveal = label->Text() == kMasked;
        masked->SetPassword(!reveal);
        label->SetText(reveal ? QStringLiteral("🙊") : kMasked);
        label->SetTooltip(reveal ? hideTip : showTip);
        return false;
    });
    // The cursor is set for the application, not for the label. Entering ends with the finger and
    // leaving ends with None, so the two handlers belong together: without the second, the finger
    // would stay after the pointer had left.
    toggle->MouseEnter.connect([] {
        Cursors::setApplicationCursor(MouseCursor::None);
        Cursors::setApplicationCursor(MouseCursor::FingerPointer);
    });
    toggle->MouseExit.connect([] {
        Cursors::setApplicationCursor(MouseCursor::StandardPointer);
        Cursors::setApplicationCursor(MouseCursor::None);
    });
    return toggle;
}

void WindowSettings::addAdminPage()
{
    const auto onPage = [this](const char* name, QRect bounds, const QString& text = {}) {
        return ControlDesign{name, bounds, Lock::LT, text, PagePanel1, kAdminPage};
    };
    const auto inBox = [](const char* name, QRect bounds, const Ref<DesktopControl>& box, const QString& text = {}) {
        return ControlDesign{name, bounds, Lock::LT, text, box};
    };
    // Facts of the connection, which take no typing: drawn in the theme's colours of a disabled field, as fields that
    // cannot be edited are elsewhere, not in the white and black of those that can.
    const auto fact = [&](const char* label, const char* field, int top, const QString& caption) {
        styled(add<imLabel>(onPage(label, {20, top + 1, 220, 20}, caption)));
        auto shown = add<imTextField>(onPage(field, {259, top, 158, 22}));
        shown->SetEnabled(false);
        shown->SetReadOnly(true);
        return shown;
    };

    imTF_DBtype = fact("imST_DBtype", "imTF_DBtype", 40, arbStrings::ARB_Database_type());
    imTF_TextEncoding = fact("imST_TextEncoding", "imTF_TextEncoding", 73, arbStrings::ARB_Database_text_encoding());
    imST_TextEncodingNew = styled(
        add<imLabel>(onPage("imST_TextEncodingNew", {20, 106, 220, 20}, arbStrings::ARB_Set_new_text_encoding())));
    imCB_DBTextEncoding = add<imComboBox>(onPage("imCB_DBTextEncoding", {259, 105, 158, 22}));
    imCB_DBTextEncoding->SetAllowAutoComplete(false);
    imTF_TablePrefix = fact("imST_TablePrefix", "imTF_TablePrefix", 141, arbStrings::ARB_Database_table_prefix());

    GroupBoxEncrypt = add<DesktopGroupBox>(onPage("GroupBoxEncrypt", {20, 184, 396, 106}, arbStrings::Encryption()));
    // The whole box starts hidden; the visibility of the controls in it is set separately.
    GroupBoxEncrypt->SetVisible(false);
    LabelEncrypt = styled(add<DesktopLabel>(inBox("LabelEncrypt", {31, 218, 46, 20}, GroupBoxEncrypt, "Key")));
    TextFieldEncryptKey =
        styled(add<DesktopTextField>(inBox("TextFieldEncryptKey", {78, 217, 318, 22}, GroupBoxEncrypt)));
    TextFieldEncryptKey->SetPassword(true);
    LabelEncryptHelp = styled(add<DesktopLabel>(
        inBox("LabelEncryptHelp", {29, 211, 362, 32}, GroupBoxEncrypt, arbStrings::Go_to_the_Login_Window_t())));
    // The help takes the place of the key and its label: it covers 211 to 243, they stand between
    // 217 and 239. It therefore starts hidden, and showing it means hiding those two.
    LabelEncryptHelp->SetVisible(false);
    LabelEncryptHelp->SetFontSize(10);
    LabelEncryptHelp->SetMultiline(true);
    CanvasEncryptedIcon = add<DesktopCanvas>(inBox("CanvasEncryptedIcon", {31, 252, 16, 16}, GroupBoxEncrypt));
    CanvasEncryptedIcon->AllowTabStop = false;
    PushButtonEncrypt =
        add<DesktopButton>(inBox("PushButtonEncrypt", {276, 251, 120, 20}, GroupBoxEncrypt, arbStrings::Encrypt()));
    LabelEncryptCubeSQL = styled(
        add<DesktopLabel>(inBox("LabelEncryptCubeSQL", {59, 250, 222, 20}, GroupBoxEncrypt, arbStrings::Encrypted())));
    LabelEncryptCubeSQL->SetFontName("SmallSystem");

    GroupBoxModules = add<DesktopGroupBox>(onPage("GroupBoxModules", {20, 306, 293, 99}, arbStrings::Enable_Modules()));
    // Two columns, at 40 and 189, with rows 20 points apart; a box 120 wide ends at 160 or 309,
    // within the group's right edge at 313. Each module starts switched on.
    const auto module = [&](const char* name, QPoint place, const QString& caption) {
        auto box = add<DesktopCheckBox>(inBox(name, {place, QSize(120, 20)}, GroupBoxModules, caption));
        box->SetValue(true);
        return box;
    };
    CheckBoxModulAddresses = module("CheckBoxModulAddresses", {40, 331}, imStrings::im_SearchScope_MODUL_ADR());
    CheckBoxModulItems = module("CheckBoxModulItems", {189, 331}, imStrings::im_SearchScope_MODUL_ITM());
    CheckBoxModulEvents = module("CheckBoxModulEvents", {40, 351}, imStrings::im_SearchScope_MODUL_EVT());
    CheckBoxModulFinances = module("CheckBoxModulFinances", {189, 351}, imStrings::im_SearchScope_MODUL_FIN());
    CheckBoxModulInfos = module("CheckBoxModulInfos", {40, 371}, imStrings::im_SearchScope_MODUL_INF());
    CheckBoxModulLocations = module("CheckBoxModulLocations", {189, 371}, imStrings::im_SearchScope_MODUL_LOC());

    sharedMail = addMailGroup(true);
    // The message fits into the gap between the mail group, which ends at 387, and the helper's
    // box, which starts at 461. At 64 points high it ends at 456, so it cannot grow without moving
    // the box below.
    LabelMailPasswordProblemGlobal =
        styled(add<DesktopLabel>(onPage("LabelMailPasswordProblemGlobal", {509, 392, 349, 64})));
    LabelMailPasswordProblemGlobal->SetMultiline(true);
    LabelMailPasswordProblemGlobal->SetFontSize(10);
    LabelMailPasswordProblemGlobal->SetVisible(false);
    // This one is written out in full because onPage passes no tooltip.
    imCB_AllowDeletion = add<DesktopCheckBox>({"imCB_AllowDeletion",
                                               {20, 417, 465, 20},
                                               Lock::LT,
                                               arbStrings::Allow_deletion_of_record(),
                                               PagePanel1,
                                               kAdminPage,
                                               arbStrings::If_YES_then_you_can_del()});

    GroupBoxHelperService =
        add<DesktopGroupBox>(onPage("GroupBoxHelperService", {509, 461, 349, 74}, arbStrings::Helper_Service()));
    RadioButtonHelperLaunch = add<DesktopRadioButton>(
        inBox("RadioButtonHelperLaunch", {565, 495, 149, 20}, GroupBoxHelperService, arbStrings::Launch()));
    RadioButtonHelperTerminate = add<DesktopRadioButton>(
        inBox("RadioButtonHelperTerminate", {690, 495, 148, 20}, GroupBoxHelperService, arbStrings::Terminate()));
    // One of the two is chosen before they are made exclusive, so the pair starts with a choice
    // instead of with none.
    RadioButtonHelperLaunch->SetValue(true);
    makeExclusive({RadioButtonHelperLaunch, RadioButtonHelperTerminate});
}

void WindowSettings::addLoginsPage()
{
    const auto onPage = [this](const char* name, QRect bounds, const QString& text = {}) {
        return ControlDesign{name, bounds, Lock::LT, text, PagePanel1, kLoginsPage};
    };
    const auto list = [&](const char* name, QRect bounds) {
        auto made = add<DesktopListBox>(onPage(name, bounds));
        made->SetHasHeader(false);
        made->SetHasHorizontalScrollbar(false);
        made->SetHasVerticalScrollbar(true);
        made->SetAllowAutoHideScrollbars(true);
        made->SetHasBorder(true);
        return made;
    };
    // The buttons are placed from 478 to 598, so that they end flush with the fields above them,
    // which start at 418 and are 180 wide.
    const auto button = [&](const char* name, QRect bounds, const QString& caption) {
        auto made = add<DesktopButton>(onPage(name, bounds, caption));
        made->SetFontSize(11);
        return made;
    };
    // The handle is dropped, so this serves only captions that stay as they are.
    // Login_lblServerWide is shown and hidden later, so it is made without this helper and kept in
    // a member.
    const auto label = [&](const char* name, QRect bounds, const QString& text) {
        styled(add<DesktopLabel>(onPage(name, bounds, text)));
    };

    label("Login_lblGroups", {20, 44, 177, 20}, arbStrings::Groups());
    Login_lbGroups = list("Login_lbGroups", {20, 66, 180, 471});
    label("Login_lblUsers", {217, 44, 177, 20}, arbStrings::Users());
    Login_lbUsers = list("Login_lbUsers", {217, 66, 180, 471});
    label("Login_lblUserAdd", {418, 44, 177, 20}, arbStrings::Login());
    Login_tfNewUserName = styled(add<DesktopTextField>(onPage("Login_tfNewUserName", {418, 66, 180, 22})));
    // The check box starts disabled. The locks are not named, so they take the default of
    // ControlDesign.
    Login_cbConfirm = add<DesktopCheckBox>({.name = "Login_cbConfirm",
                                            .bounds = {634, 67, 131, 20},
                                            .text = arbStrings::Confirm(),
                                            .parent = PagePanel1,
                                            .page = kLoginsPage,
                                            .tooltip = arbStrings::Confirm_before_making_ch(),
                                            .enabled = false});
    Login_pbNewUserAdd = button("Login_pbNewUserAdd", {478, 94, 120, 20}, arbStrings::Add());
    Login_pbNewUserRemove = button("Login_pbNewUserRemove", {478, 118, 120, 20}, arbStrings::Remove());
    Login_pbNewUserRename = button("Login_pbNewUserRename", {478, 142, 120, 20}, arbStrings::Rename());
    label("Login_lblPassword", {418, 170, 177, 20}, arbStrings::Password());
    Login_tfPassword = styled(add<DesktopTextField>(onPage("Login_tfPassword", {418, 193, 180, 22})));
    Login_tfPassword->SetPassword(true);
    Login_TogglePW = addPasswordToggle("Login_TogglePW", {608, 192, 14, 20}, PagePanel1, Login_tfPassword,
                                       arbStrings::Show_Password(), arbStrings::Hide_Password_6());
    // The other toggles stand in group boxes and get their page through them. This one stands
    // directly on the panel, and addPasswordToggle passes no page, so it is set here; without it
    // the label would not be tied to the Logins page.
    Login_TogglePW->SetPanelIndex(kLoginsPage);
    Login_pbPasswordChange = button("Login_pbPasswordChange", {478, 220, 120, 20}, arbStrings::Save());
    label("Login_lblUserMoveToGroup", {421, 252, 177, 20}, arbStrings::Move_to_group());
    Login_popMoveToGroup = add<DesktopPopupMenu>(onPage("Login_popMoveToGroup", {418, 275, 180, 20}));
    Login_pbMoveToGroupSave = button("Login_pbMoveToGroupSave", {478, 301, 120, 20}, arbStrings::Save());
    // Shown while the admin group holds a right on the whole server.
    Login_lblServerWide = styled(add<DesktopLabel>(
        onPage("Login_lblServerWide", {418, 340, 347, 112}, imStrings::imSettingsAdminGroupServerWide())));
    Login_lblServerWide->SetMultiline(true);
    Login_lblServerWide->SetVisible(false);
}

// The result lies between 779 and 878. On a screen too small even for 779 the window keeps that
// width and reaches past the screen, instead of letting the columns overlap. The lower limit must
// not exceed the upper one, as std::clamp requires.
int WindowSettings::widthOnItsScreen() const
{
    return std::clamp(widthShownWhole(*this, kDesignHeight), kNarrowestWidth, kDesignWidth);
}

void WindowSettings::fitToScreen()
{
    // The buttons keep their distance to the right edge, the tab bar and the pages stretch.
    SetWidth(widthOnItsScreen());
    // This comes after SetWidth, because it reads the window's width to find the shift.
    arrangeColumns();
}

// Works from the designed numbers each time, not from the present places, so it can be called
// repeatedly without the shifts adding up. At a width of 800 the shift is 868 - 800 = 68 and the
// right column goes to 441.
void WindowSettings::arrangeColumns()
{
    const int shift = std::max(0, kRightColumnEnd + kNarrowMargin - Width());
    const int left = kRightColumnLeft - shift;
    // A window that was never narrowed is left untouched. After a narrowing, a call with a shift
    // of 0 still passes once, to put the columns back at 509 and the widths back to the designed
    // ones.
    if (shift == 0 && !mColumnsMoved)
        return;
    mColumnsMoved = shift > 0;
    // Pages are added one by one, so a box may not exist yet and is then skipped. Only the boxes
    // are placed here; the fields in them are left to move with their box.
    for (const Ref<DesktopControl>& column :
         {Ref<DesktopControl>(personalMail.box), Ref<DesktopControl>(GB_Scripts), Ref<DesktopControl>(sharedMail.box),
          Ref<DesktopControl>(LabelMailPasswordProblemGlobal), Ref<DesktopControl>(GroupBoxHelperService)})
        if (column)
            column->SetLeft(left);
    // The list is empty until addUserPage has filled it, and the same method makes
    // LabelNoUpdateCheck, so the label is used here without a test for null. While the label is
    // visible, the update switch keeps the shorter width it has beside it. The others go from 466
    // down to 396 when the column stands at 420.
    for (const auto& option : mUserOptions)
        if (option != imCB_AutoCheckForUpdates || !LabelNoUpdateCheck->Visible())
            option->SetWidth(std::min(kOptionWidth, left - kColumnGap - option->Left()));
    // The label starts at 250, so with the column at 420 it gets 420 - 4 - 250 = 166 points
    // instead of 180. Here the test for null is needed, since the User page may not have been
    // added.
    if (LabelNoUpdateCheck)
        LabelNoUpdateCheck->SetWidth(std::min(kNoUpdateCheckWidth, left - kColumnGap - LabelNoUpdateCheck->Left()));
}
