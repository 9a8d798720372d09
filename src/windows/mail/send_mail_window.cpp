// The compose window's frame, its message model and the handlers of its controls.
#include "windows/mail/send_mail_window.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/file_box.h"
#include "controls/fields/input_rules.h"
#include "controls/fields/text_fields.h"
#include "controls/helpers/field_labels.h"
#include "controls/helpers/password_toggle.h"
#include "controls/screens/screen_window.h"
#include "controls/state/field_look.h"
#include "core/db/session/session.h"
#include "core/mail/email_upload.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/exception.h"
#include "platform/base/text.h"
#include "platform/base/thread.h"
#include "platform/base/timer.h"
#include "platform/system/smtp.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/menus/menu_item.h"
#include "windows/mail/recipient_list_window.h"
#include "windows/mail/send_mail_parts.h"
#include "windows/shell/menus/menu_bars.h"

#include <algorithm>

namespace {

// Builds the compose window and holds what a send will read from it. The constructor creates the
// controls, gives them their looks and places, and connects the handlers last; the opening then
// loads the mail settings into the fields. Recipients beyond the To field live in arTO, arCC and
// arBCC, and the one button pbBCC stands for whichever of these mRecipientList names. Attachments
// exist only as tags on the rows of imListFiles, so removing a row removes the file from the mail.
// The functions at the end let other code add a file to a compose window that is already open.
const QString kMonkeyShut = QString::fromUcs4(U"\U0001F648");
// The two pictures are also the state of the password toggle: LabelTogglePW_MouseDown compares the
// label's text with them.
const QString kMonkeyOpen = QString::fromUcs4(U"\U0001F64A");

// The pages do not divide the tab order, so the controls below them come after those on them.
constexpr int kOutside = 100;

// The window's design and its least width, down to which the controls keep their places.
constexpr QSize kDesignSize{848, 474};
constexpr int kLeastWidth = 800;
// A screen narrower than that, as a small one at double size, makes the window narrower still, down to the width at
// which the list of attachments beside the recipient's name still shows the start of a file's name.
constexpr int kNarrowestWidth = 600;
// The margin at the right, and the settings' right-hand column: its fields, and the eye that shows the password.
constexpr int kMargin = 20;
constexpr int kRightFieldsLeft = 444;
constexpr int kRightFieldWidth = 168;
constexpr int kEyeGap = 7;
constexpr int kEyeWidth = 14;
// The settings' two buttons stand at the right edge while they keep clear of the user name and reply-to fields beside
// them, as they do at the design's least width; in a narrower window they stand on the row of Show Log, after it.
constexpr int kSettingsButtonWidth = 150;
constexpr int kButtonGap = 12;
// 444 + 168 + 12 + 150 + 20 = 794, just under the least width of 800, so the buttons leave the
// edge only in a window that had to give way to a small screen.
constexpr int kButtonsAtTheEdgeWidth =
    kRightFieldsLeft + kRightFieldWidth + kButtonGap + kSettingsButtonWidth + kMargin;
// These two tops repeat the ones in createControls. arrangeForWidth needs them to bring the
// buttons back after a narrow layout has put them on the row of the log button.
constexpr int kLoadSettingsTop = 41;
constexpr int kTestConnectionTop = 109;

// Colours that hold in every appearance.
void fixColours(DesktopTextControl& control)
{
    control.SetColors(Qt::white, Qt::black);
}

} // namespace

// The threads, timers and shared text are made before the body runs, because the handlers
// connected at its end refer to them. The steps of the body depend on their order: looks, labels
// and widths all need the controls to exist.
WindowSendMailClass::WindowSendMailClass()
    : DesktopWindow({.title = arbStrings::Send_Mail(),
                     .size = kDesignSize,
                     .type = Types::MovableModal,
                     .resizeable = true,
                     .minimumSize = {kLeastWidth, 400},
                     .hasMinimizeButton = true,
                     .name = "WindowSendMailClass",
                     .minimumWidthGivesWay = true,
                     .narrowestWidth = kNarrowestWidth}),
      Thread1(std::make_unique<WorkerThread>()), imThMailProbe(std::make_unique<WorkerThread>()),
      Timer1(std::make_unique<Timer>(100)), imTmMailProbe(std::make_unique<Timer>(100)),
      mMailProbeResult(std::make_shared<mail::SharedText>())
{
    createControls();
    setLooks();
    imListFiles->SetAccessibleName(arbStrings::Attachments());
    mailContent->SetAccessibleName(arbStrings::Mail_Message());
    mailContent->SetAccessibleDescription(imStrings::imTabTypesATab());
    ta_Log->SetAccessibleName(arbStrings::Mail_Log());
    // The labels of the mail's page reach into the fields beside them.
    ToEmail->SetAccessibleLabel(*Label1);
    FromEmail->SetAccessibleLabel(*Label2);
    Subject->SetAccessibleLabel(*Label3);
    imUI::tieLabelsToFields(*this);
    // Called by hand once, since Resized is not connected until wireHandlers.
    arrangeForWidth();
    // This timer runs as long as the window is open; a tick costs next to nothing while no send
    // has left a status. The timer of the connection test runs only during a test.
    Timer1->SetRunMode(Timer::RunModes::Multiple);
    imTmMailProbe->SetRunMode(Timer::RunModes::Off);
    wireHandlers();
}

WindowSendMailClass::~WindowSendMailClass() = default;

// Bounds are given for the design size and the locks name the edges a control follows when the
// window grows. The last number is the place in the tab order. On the pages these run up to 18,
// and the controls outside start at 100, so the two ranges cannot mix.
void WindowSendMailClass::createControls()
{
    pbSend = add<DesktopButton>(
        {"pbSend", {708, 434, 120, 20}, Lock::RB, arbStrings::Send(), {}, 0, {}, true, true, kOutside + 5});
    imTabBar1 = add<imTabBar>({"imTabBar1", {0, 0, 848, 20}, Lock::LTR, {}, {}, 0, {}, true, true, kOutside});
    imPagePanel1 = add<DesktopPagePanel>(
        {"imPagePanel1", {0, 20, 848, 401}, Lock::All, {}, {}, 0, {}, true, true, kOutside + 1}, 2);
    // Shortens the designs of the controls on the pages: page 0 is the mail, page 1 the settings
    // and the log.
    const auto onPage = [this](const char* name, QRect bounds, Lock locks, const QString& text, int page, int tab) {
        return ControlDesign{name, bounds, locks, text, imPagePanel1, page, {}, true, true, tab};
    };
    Label1 = add<DesktopLabel>(onPage("Label1", {20, 40, 70, 20}, Lock::None, arbStrings::To_(), 0, 8));
    Label2 = add<DesktopLabel>(onPage("Label2", {20, 74, 70, 20}, Lock::None, arbStrings::From(), 0, 9));
    Label3 = add<DesktopLabel>(onPage("Label3", {20, 107, 70, 20}, Lock::None, arbStrings::Subject(), 0, 10));
    Subject = add<DesktopTextField>(onPage("Subject", {81, 106, 426, 22}, Lock::LT, {}, 0, 6));
    FromName = add<DesktopTextField>(onPage("FromName", {275, 73, 181, 22}, Lock::None, {}, 0, 4));
    ToName = add<DesktopTextField>(onPage("ToName", {275, 39, 181, 22}, Lock::None, {}, 0, 1));
    tfServer = add<DesktopTextField>(onPage("tfServer", {132, 40, 168, 22}, Lock::None, {}, 1, 0));
    Label4 = add<DesktopLabel>(onPage("Label4", {20, 41, 100, 20}, Lock::None, arbStrings::Server(), 1, 9));
    Label5 = add<DesktopLabel>(onPage("Label5", {332, 42, 100, 20}, Lock::None, arbStrings::Username(), 1, 10));
    tfUserName = add<DesktopTextField>(onPage("tfUserName", {444, 41, 168, 22}, Lock::None, {}, 1, 3));
    tfPassword = add<DesktopTextField>(onPage("tfPassword", {444, 74, 168, 22}, Lock::None, {}, 1, 4));
    Label6 = add<DesktopLabel>(onPage("Label6", {332, 75, 100, 20}, Lock::None, arbStrings::Password_2(), 1, 11));
    imListFiles = add<DesktopListBox>(onPage("imListFiles", {519, 39, 309, 88}, Lock::LTR, {}, 0, 5));
    mailContent = add<DesktopTextArea>(onPage("mailContent", {20, 140, 808, 279}, Lock::All, {}, 0, 7));
    ToEmail = add<DesktopTextField>(onPage("ToEmail", {81, 39, 188, 22}, Lock::None, {}, 0, 0));
    FromEmail = add<DesktopTextField>(onPage("FromEmail", {81, 73, 188, 22}, Lock::None, {}, 0, 3));
    ta_Log = add<DesktopTextArea>(onPage("ta_Log", {20, 142, 808, 232}, Lock::All, {}, 1, 8));
    pb_Log = add<DesktopButton>(onPage("pb_Log", {20, 386, 140, 20}, Lock::LB, arbStrings::Show_Log(), 1, 7));
    // Kept in a variable of its own type first, because comesIntoViewWith is called on it before
    // it becomes the label member.
    const auto toggle = add<imPasswordToggle>(onPage("LabelTogglePW", {619, 75, 14, 20}, Lock::LT, kMonkeyShut, 1, 12));
    toggle->comesIntoViewWith(*tfPassword);
    LabelTogglePW = toggle;
    // The two buttons at the right keep to that edge while the window is wide enough; see arrangeForWidth().
    pb_defaults =
        add<DesktopButton>(onPage("pb_defaults", {678, 41, 150, 20}, Lock::TR, arbStrings::Load_Settings(), 1, 6));
    tfPort = add<imTextField>(onPage("tfPort", {132, 73, 63, 22}, Lock::None, {}, 1, 1));
    Label7 = add<DesktopLabel>(onPage("Label7", {20, 75, 100, 20}, Lock::None, arbStrings::Port_2(), 1, 13));
    tfReplyTo = add<DesktopTextField>(onPage("tfReplyTo", {444, 108, 168, 22}, Lock::None, {}, 1, 5));
    Label8 = add<DesktopLabel>(onPage("Label8", {332, 109, 100, 20}, Lock::None, arbStrings::Reply_To(), 1, 14));
    // Only the index of the chosen row is handed to SecurityAt, and SecurityIndex gives an index
    // back, so the order of these three entries must agree with both functions.
    imPmMailSecurity = add<DesktopPopupMenu>(onPage("imPmMailSecurity", {132, 109, 188, 22}, Lock::LT,
                                                    "SSL/TLS\nSTARTTLS (required)\nNone (unencrypted)", 1, 2));
    imPbTestMailConnection =
        add<DesktopButton>(onPage("imPbTestMailConnection", {678, 109, 150, 20}, Lock::TR, "Test connection", 1, 18));
    // Wide enough for the name of its list and the number of its recipients.
    pbBCC = add<DesktopButton>(onPage("pbBCC", {462, 39, 51, 20}, Lock::LT, arbStrings::BCC(), 0, 2));
    // The caption doubles as the key by which recipientListOfButton finds its list, so the button
    // starts out on arBCC.
    mRecipientList = arbStrings::BCC();
    pbCancel = add<DesktopButton>(
        {"pbCancel", {576, 434, 120, 20}, Lock::RB, arbStrings::Close(), {}, 0, {}, true, true, kOutside + 4});
    // Three lines beside the buttons: a failure names its reason and then the server, port and security.
    Result = add<DesktopLabel>({"Result", {194, 424, 357, 48}, Lock::LRB, {}, {}, 0, {}, true, true, kOutside + 6});
    pbOpenMail = add<DesktopButton>(
        {"pbOpenMail", {444, 434, 120, 20}, Lock::RB, arbStrings::Open_Mail(), {}, 0, {}, false, false, kOutside + 3});
    cbCopyToSender = add<DesktopCheckBox>({"cbCopyToSender",
                                           {20, 434, 162, 20},
                                           Lock::LB,
                                           arbStrings::Copy_to_sender(),
                                           {},
                                           0,
                                           {},
                                           true,
                                           true,
                                           kOutside + 2});
}

// Sets everything that does not depend on the mail account. Several values are only a starting
// point: the opening replaces the password hint and the security row, and imTabBar1_Open the sizes
// of the tab bar.
void WindowSendMailClass::setLooks()
{
    // Background and text colour are fixed together; setting one alone could leave light text on
    // white under a dark appearance.
    for (const auto& field : {ToEmail, ToName, FromEmail, FromName, Subject}) {
        fixColours(*field);
        field->SetFontSize(11);
    }
    for (const auto& field : {tfServer, tfUserName, tfPassword, tfReplyTo})
        fixColours(*field);
    fixColours(*tfPort);
    fixColours(*mailContent);
    fixColours(*ta_Log);
    for (const auto& label : {Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8, LabelTogglePW, Result}) {
        label->SetTextColor(Qt::black);
        label->SetTextAlignment(TextAlignments::Left);
    }
    ToEmail->SetHint(arbStrings::recipient_email());
    ToName->SetHint(arbStrings::recipient_real_name());
    FromEmail->SetHint(arbStrings::sender_email());
    FromName->SetHint(arbStrings::sender_real_name());
    tfServer->SetHint("smtp.example.org");
    tfUserName->SetHint(arbStrings::mail_server_login_name());
    tfPort->SetHint("25");
    tfPassword->SetHint(arbStrings::mail_server_password());
    // The field starts masked, in step with the closed picture that LabelTogglePW was created
    // with.
    tfPassword->SetPassword(true);
    tfReplyTo->SetHint(arbStrings::email_address());
    pbBCC->SetFontSize(11);
    imListFiles->SetFontSize(11);
    // The program offers the family where it is installed; elsewhere the font configuration's nearest sans serif.
    mailContent->SetFontName("Source Sans Pro");
    mailContent->SetFontSize(12);
    mailContent->SetAllowTabs(true);
    mailContent->SetHasVerticalScrollbar(true);
    ta_Log->SetReadOnly(true);
    ta_Log->SetHasVerticalScrollbar(true);
    Result->SetFontName("SmallSystem");
    Result->SetFontSize(10);
    Result->SetMultiline(true);
    imListFiles->SetColumnCount(1);
    imListFiles->SetHasHeader(false);
    imListFiles->RowSelectionType = DesktopListBox::RowSelectionTypes::Single;
    imListFiles->SetHasHorizontalScrollbar(false);
    imListFiles->SetHasVerticalScrollbar(true);
    imListFiles->SetAllowAutoHideScrollbars(true);
    // Row 1 is STARTTLS; it holds until MailSettingsLoad selects the row that fits the stored
    // account.
    imPmMailSecurity->SetSelectedRowIndex(1);
    // No label stands beside it: a screen reader would call it by the row chosen.
    imPmMailSecurity->SetAccessibleName("Security");
    imPmMailSecurity->SetTooltip("Security: SSL/TLS (usually 465), STARTTLS (required, usually 587), or None "
                                 "(unencrypted). Legacy SSL on 25/587/2525 is shown as STARTTLS.");
    imPbTestMailConnection->SetTooltip("Check TLS and SMTP without login or email. Safe alternatives are suggestions "
                                       "only; settings are never changed.");
    cbCopyToSender->SetTooltip(
        "Send a copy to the From email address. This does not save a copy in your mail app's Sent folder.");
    // The eye answers to the mouse and is left out of the tab order, so Tab goes straight from the
    // password to the next field.
    LabelTogglePW->AllowTabStop = false;
    LabelTogglePW->SetAccessibleName(arbStrings::Show_Password());
    imTabBar1->AllowTabStop = false;
    imTabBar1->SetAllowFocusRing(false);
    imTabBar1->imTabBarCaptionTextSize = 9;
    imTabBar1->imTabWidth = 50;
    imTabBar1->imTabsActiveIndex = 0;
}

Ref<WindowSendMailClass> WindowSendMailClass::create()
{
    const auto window = makeWindow<WindowSendMailClass>();
    window->Show();
    return window;
}

// Places the settings page's right-hand column by the current width alone, not by where the
// controls were before. It can therefore run any number of times and in either direction, wide to
// narrow or back.
void WindowSendMailClass::arrangeForWidth()
{
    const int width = Width();
    // Narrower than the settings' right-hand column with its margin, its fields give up what the window lacks, and the
    // eye keeps beside the password.
    const int fieldWidth =
        kRightFieldWidth - std::max(0, kRightFieldsLeft + kRightFieldWidth + kEyeGap + kEyeWidth + kMargin - width);
    // The whole column needs 444 + 168 + 7 + 14 + 20 = 653. At a width of 600 it lacks 53, so the
    // fields shrink from 168 to 115; the eye then stands at 566 and ends at 580, which leaves the
    // margin of 20. From 653 upwards the fields keep their full width.
    for (const auto& field : {tfUserName, tfPassword, tfReplyTo})
        field->SetWidth(fieldWidth);
    LabelTogglePW->SetLeft(kRightFieldsLeft + fieldWidth + kEyeGap);
    if (width >= kButtonsAtTheEdgeWidth) {
        // At the design's width of 848 this gives 678, the place that createControls chose.
        const int left = width - kMargin - kSettingsButtonWidth;
        pb_defaults->SetBounds({left, kLoadSettingsTop, kSettingsButtonWidth, pb_defaults->Height()});
        imPbTestMailConnection->SetBounds(
            {left, kTestConnectionTop, kSettingsButtonWidth, imPbTestMailConnection->Height()});
        return;
    }
    // With the log button at 20 and 140 wide, the first button stands at 172 and the second at
    // 334.
    const int left = pb_Log->Left() + pb_Log->Width() + kButtonGap;
    // The top is read from pb_Log, which follows the bottom edge, so the row stays level when only
    // the height changes.
    pb_defaults->SetBounds({left, pb_Log->Top(), kSettingsButtonWidth, pb_defaults->Height()});
    imPbTestMailConnection->SetBounds({left + kSettingsButtonWidth + kButtonGap, pb_Log->Top(), kSettingsButtonWidth,
                                       imPbTestMailConnection->Height()});
}

// Connected after every control has been made, since each line here reaches through one of them.
void WindowSendMailClass::wireHandlers()
{
    Resized.connect([this] { arrangeForWidth(); });
    pbSend->Pressed.connect([this] { Upload(); });
    imTabBar1->Opening.connect([this] { imTabBar1_Open(); });
    // imTabBar1_Open hands the bar the same panel. With both in place the bar gets it whichever of
    // the two controls opens first.
    imPagePanel1->Opening.connect([this] {
        if (imTabBar1)
            imTabBar1->myPagePanel = imPagePanel1;
    });
    imPagePanel1->PanelChanged.connect([this] { imPagePanel1_PanelChanged(); });
    imListFiles->CellPressed.connect([](int, int, int, int) { return false; });
    imListFiles->PaintCellBackground.connect(
        [this](Graphics& g, int row, int column) { return imListFiles_PaintCellBackground(g, row, column); });
    imListFiles->ConstructContextualMenu.connect(
        [this](DesktopMenuItem& base, int, int) { return imListFiles_ConstructContextualMenu(base); });
    imListFiles->ContextualMenuItemSelected.connect(
        [this](DesktopMenuItem& item) { return imListFiles_ContextualMenuItemSelected(item); });
    pb_Log->Pressed.connect([this] { pb_Log_Pressed(); });
    LabelTogglePW->MouseDown.connect([this](int, int) { return LabelTogglePW_MouseDown(); });
    LabelTogglePW->MouseEnter.connect([] { Cursors::setApplicationCursor(MouseCursor::FingerPointer); });
    LabelTogglePW->MouseExit.connect([] { Cursors::setApplicationCursor(MouseCursor::StandardPointer); });
    // Loading the settings by hand overwrites sender, server, user, port, security and reply-to
    // with the stored values and discards a typed password.
    pb_defaults->Pressed.connect([this] { MailSettingsLoad(); });
    tfPort->KeyDown.connect([this](const QString& key) { return tfPort_KeyDown(key); });
    imPbTestMailConnection->Pressed.connect([this] { imStartMailProbe(); });
    pbBCC->Pressed.connect([this] { pbBCC_Pressed(); });
    pbCancel->Pressed.connect([this] { Close(); });
    pbOpenMail->Pressed.connect([] {});
    cbCopyToSender->ValueChanged.connect([this] { cbCopyToSender_ValueChanged(); });
    Timer1->Action.connect([this] { Timer1_Action(); });
    imTmMailProbe->Action.connect([this] { imTmMailProbe_Action(); });
}

// The load overwrites the sender and account fields, so code that fills them through AddSender or
// AddServerConfig has to do so after the opening.
void WindowSendMailClass::onOpening()
{
    MailSettingsLoad();
    DesktopWindow::onOpening();
}

// True keeps the window open. Both workers have to be finished first, and this holds when the
// whole program is quitting as well.
bool WindowSendMailClass::onCancelClosing(bool appQuitting)
{
    if (mMailProbeRunning) {
        im::imMessageBox("Connection test running. Please wait before closing.");
        return true;
    }
    // The result of a send would be lost under a thread that still runs.
    if (Thread1->isRunning()) {
        im::imMessageBox("Sending mail. Please wait until it has finished before closing.");
        return true;
    }
    return DesktopWindow::onCancelClosing(appQuitting);
}

void WindowSendMailClass::onClosing()
{
    // The window may close between the end of a send and the tick that would show it: the send date and the settings
    // that worked are kept now, while the file box and the settings are there, and no tick comes after the close.
    Timer1->SetRunMode(Timer::RunModes::Off);
    imTmMailProbe->SetRunMode(Timer::RunModes::Off);
    // Timer1_Action takes a status only once, so a send that a tick has already shown is not
    // stamped or saved a second time here.
    if (!Thread1->isRunning())
        Timer1_Action();
    DesktopWindow::onClosing();
}

// Handles the two key combinations that the controls themselves do not offer and passes everything
// else on. True means that the key has been used up.
bool WindowSendMailClass::onKeyDown(const QString& key)
{
    // Tab goes into the text, so Ctrl+Tab leaves it.
    if (key == Keys::Tab && Keyboard::ControlKey() && mailContent->HasFocus()) {
        (Keyboard::ShiftKey() ? Ref<DesktopControl>(Subject) : Ref<DesktopControl>(cbCopyToSender))->SetFocus();
        return true;
    }
    // The tab bar takes no focus, so Ctrl+Page Up and Page Down turn the pages.
    if (Keyboard::ControlKey() && (key == Keys::PageUp || key == Keys::PageDown)) {
        // There are two pages, so the keys name them directly: Page Down is the settings, Page Up
        // the mail, and a repeated key changes nothing.
        const int page = key == Keys::PageDown ? 1 : 0;
        if (imTabBar1) {
            imTabBar1->imSetPage(page);
            // The focus stays where it was or moves to a field, not to the bar, so the turned page
            // is announced separately.
            imTabBar1->announceTurnedPage();
        } else {
            imPagePanel1->SetSelectedPanelIndex(page);
        }
        return true;
    }
    return DesktopWindow::onKeyDown(key);
}

// True during a connection test as well as a send: in both cases a worker belongs to this window.
bool WindowSendMailClass::isSending() const
{
    return Thread1->isRunning() || mMailProbeRunning;
}

// ---- The message model ----

void WindowSendMailClass::AddData(const QString& subject, const QString& body)
{
    Subject->SetText(subject);
    mailContent->SetText(body);
}

void WindowSendMailClass::AddFile(const FolderItem& file)
{
    addAttachment(file, false);
}

// The single way into the attachment list. A file that is null or does not exist is left out
// without a message. The row shows only the name, while the tag carries the file itself and
// whether it came from a file box, which decides later if its row there gets the send date.
void WindowSendMailClass::addAttachment(const FolderItem& file, bool fromFilebox)
{
    if (!file || !file.Exists())
        return;
    imListFiles->AddRow(file.Name());
    imListFiles->SetRowTagAt(imListFiles->LastAddedRowIndex(), makeRef<mail::Attachment>(file, fromFilebox));
}

// Attaches the selected rows of a file box, or all its rows if none is selected. Any window name
// other than WindowMain means the link window. A missing window and a missing box end the same
// way: an entry in both logs and nothing attached.
void WindowSendMailClass::AddFile(const QString& fileboxName, const QString& windowName)
{
    if (fileboxName.isEmpty())
        return;
    const bool main = text::same(windowName, "WindowMain");
    const auto window = main ? ScreenWindow::main() : ScreenWindow::link();
    const auto box = window ? window->imFB(fileboxName) : Ref<imFilebox>();
    // Remembered for SaveSendDateToFilebox, which stamps the rows of the box named last. It is set
    // even when no box was found, so that an earlier one is not stamped by mistake.
    filebox = box;
    if (!box) {
        const QString problem = QString("There is no file box \"%1\" in the %2 window; nothing was attached.")
                                    .arg(mail::shown(fileboxName), main ? "main" : "link");
        im::logError("[WindowSendMailClass.AddFile] " + problem);
        AddLog(problem);
        return;
    }
    const int rows = box->RowCount();
    const bool some = box->SelectedRowCount() > 0;
    for (int row = 0; row < rows; ++row)
        if (!some || box->RowSelectedAt(row))
            addAttachment(box->imResolveFile(row), true);
}

// Adds the line below the text already there. The first line gets no break in front, so the log
// does not start with an empty one.
void WindowSendMailClass::AddLog(const QString& line)
{
    ta_Log->SetText(ta_Log->Text().isEmpty() ? line : ta_Log->Text() + im::nl1() + line);
}

void WindowSendMailClass::AddRecipient(const QString& address, const QString& name)
{
    ToEmail->SetText(address);
    ToName->SetText(name);
}

void WindowSendMailClass::AddSender(const QString& address, const QString& name)
{
    FromEmail->SetText(address);
    FromName->SetText(name);
}

// Puts another account in place of the loaded one for this window. Nothing is stored here; a
// successful send keeps it through MailSettingsSave.
void WindowSendMailClass::AddServerConfig(const QString& user, const QString& server, const QString& password)
{
    tfUserName->SetText(user);
    tfServer->SetText(server);
    tfPassword->SetText(password);
    // The account is the caller's now, not the one stored in the database.
    mPasswordProblem.clear();
    // Forgets the stored password too. Otherwise mailPassword would offer it to the caller's
    // server whenever the password handed in is empty.
    showStoredPassword({});
}

// Every address for the three lists passes through here. A valid one is appended, a blank one is
// dropped silently, and anything else is dropped with a line in the log. Duplicates are not looked
// for.
void WindowSendMailClass::addRecipientTo(std::vector<MailRecipient>& list, const QString& address, const QString& name)
{
    // The same check as the message makes of every address, so that what the window takes goes out in any header.
    if (im::IsValidEmail(address)) {
        list.push_back({address, name});
        return;
    }
    if (!address.trimmed().isEmpty())
        AddLog("Not an email address, not added: " + mail::shown(address) + " : " + mail::shown(name));
}

// The three functions of this kind add to their own list whatever the button stands for at the
// moment, so the caption changes only if that happens to be the same list.
void WindowSendMailClass::EmailAddBCC(const QString& address, const QString& name)
{
    addRecipientTo(arBCC, address, name);
    showRecipientCount();
}

void WindowSendMailClass::EmailAddCC(const QString& address, const QString& name)
{
    addRecipientTo(arCC, address, name);
    showRecipientCount();
}

void WindowSendMailClass::EmailAddTO(const QString& address, const QString& name)
{
    addRecipientTo(arTO, address, name);
    showRecipientCount();
}

// Finds the list by the caption that mRecipientList holds. Anything that is neither the TO nor the
// CC name means BCC, so a name that fails to match leads to the hidden list and does not expose
// the recipients. The result refers to the member itself: changes made through it are changes to
// the mail.
std::vector<MailRecipient>& WindowSendMailClass::recipientListOfButton()
{
    if (text::same(mRecipientList, imStrings::WindowSendMailpbTO()))
        return arTO;
    if (text::same(mRecipientList, imStrings::WindowSendMailpbCC()))
        return arCC;
    return arBCC;
}

// Only turns the button to another list; the recipients of all three stay as they are and all go
// out with the mail.
void WindowSendMailClass::showRecipientList(const QString& name)
{
    mRecipientList = name;
    showRecipientCount();
}

// Turns the button to the named list and appends to it; what was there before stays.
void WindowSendMailClass::addRecipients(const QString& listName, const std::vector<MailRecipient>& recipients)
{
    // Has to come first, as recipientListOfButton chooses by this name.
    mRecipientList = listName;
    auto& list = recipientListOfButton();
    list.reserve(list.size() + recipients.size());
    for (const MailRecipient& recipient : recipients)
        addRecipientTo(list, recipient.left, recipient.right);
    showRecipientCount();
}

// Rebuilds caption and tooltip from the list itself, so it can be called after any change. With 43
// recipients on BCC the caption reads "BCC (43)", and the tooltip names 40 and ends with a line
// for the other 3. An empty list shows its bare name and no tooltip text.
void WindowSendMailClass::showRecipientCount()
{
    // The tooltip names so many; a longer list is counted after them.
    constexpr qsizetype kNamed = 40;
    QStringList names;
    qsizetype count = 0;
    // An entry counts as soon as it has an address or a name; a fully empty one is neither counted
    // nor named.
    for (const MailRecipient& recipient : recipientListOfButton())
        if (!recipient.left.isEmpty() || !recipient.right.isEmpty())
            if (++count <= kNamed)
                names << (recipient.right.isEmpty() ? recipient.left : recipient.right + " <" + recipient.left + '>');
    if (count > kNamed)
        names << imStrings::imMailMoreRecipients().replace("{count}", QString::number(count - kNamed));
    pbBCC->SetCaption(count == 0 ? mRecipientList : QString("%1 (%2)").arg(mRecipientList).arg(count));
    pbBCC->SetTooltip(names.join('\n'));
}

void WindowSendMailClass::gradient(Graphics& g)
{
    const QColor start(80, 171, 233), end(0, 117, 215);
    const int height = g.Height(), width = g.Width();
    for (int y = 0; y <= height; ++y) {
        // A height of 0 still runs the loop once, so the division is avoided and the start colour
        // is used.
        const double t = height == 0 ? 0 : double(y) / height, u = height == 0 ? 1 : double(height - y) / height;
        const auto channel = [&](int from, int to) { return int(to * t + from * u); };
        g.SetDrawingColor(QColor(channel(start.red(), end.red()), channel(start.green(), end.green()),
                                 channel(start.blue(), end.blue())));
        g.DrawLine(0, y, width, y);
    }
    // The top edge is drawn after the loop, over its first line.
    g.SetDrawingColor(QColor(15, 145, 224));
    g.DrawLine(0, 0, width, 0);
}

// ---- Handlers ----

void WindowSendMailClass::imTabBar1_Open()
{
    auto& bar = *imTabBar1;
    bar.imTabWidth = 100;
    bar.imTabs = QStringList{imStrings::imSendMailPanelTab01(), imStrings::imSendMailPanelTab02()};
    bar.imTabsActiveIndex = 0;
    bar.imTabBarCaptionTextSize = 10;
    bar.imTabBarFontsColor = SystemColors::TextColor();
    bar.myPagePanel = imPagePanel1;
    bar.Refresh();
}

// Runs for every change of page, whether it comes from the bar, the keys or refuse. Sending is
// possible only from the mail page, so after a refusal that turned to the settings the user has to
// go back before pressing Send again.
void WindowSendMailClass::imPagePanel1_PanelChanged()
{
    const int page = imPagePanel1->SelectedPanelIndex();
    pbSend->SetEnabled(page == 0);
    // Keys must not go on into a field of the page that was hidden. Its widgets show from the event loop.
    callLater(0, this, [this, page] {
        // By the time this runs the page may have been turned again, and then the later call
        // decides. A focus that is still visible is left alone, which keeps the field that refuse
        // has just chosen.
        if (const auto focus = Focus(); imPagePanel1->SelectedPanelIndex() == page && (!focus || !focus->isShown()))
            (page == 0 ? Ref<DesktopControl>(ToEmail) : Ref<DesktopControl>(tfServer))->SetFocus();
    });
    // Brings the bar into step when something other than the bar turned the page. The comparison
    // keeps the two from calling each other in turn.
    if (imTabBar1 && imTabBar1->imTabsActiveIndex != page)
        imTabBar1->imSetTab(page);
}

// A selected row gets the gradient; the others alternate between two colours, with even rows,
// counted from 0, in the first.
bool WindowSendMailClass::imListFiles_PaintCellBackground(Graphics& g, int row, int)
{
    if (imListFiles->RowSelectedAt(row)) {
        gradient(g);
    } else {
        g.SetDrawingColor(row % 2 == 0 ? imUI::imDataBoxListBoxRowColor : imUI::imDataBoxListBoxRowOddColor);
        g.FillRectangle(0, 0, g.Width(), g.Height());
    }
    return false;
}

// An empty list gets no entries. Otherwise the entry for the selection appears only if something
// is selected, with its wording by number, and the entry for all rows is always there.
bool WindowSendMailClass::imListFiles_ConstructContextualMenu(DesktopMenuItem& base)
{
    if (imListFiles->RowCount() == 0)
        return true;
    const auto item = [&](const QString& text, MenuItem name) { base.addItem(text, name); };
    if (const int selected = imListFiles->SelectedRowCount(); selected > 0)
        item(selected == 1 ? arbStrings::Remvove_Selected_Attachm() : arbStrings::Remvove_Selected_Attachm_2(),
             MenuItem::RemoveSelectedAttachments);
    item(arbStrings::Remvove_All_Attachments(), MenuItem::RemoveAllAttachments);
    return true;
}

// Entries are told apart by their MenuItem name, so the wording can be translated freely. Only
// rows are removed; the files on disk are not touched.
bool WindowSendMailClass::imListFiles_ContextualMenuItemSelected(DesktopMenuItem& item)
{
    if (item.is(MenuItem::RemoveSelectedAttachments)) {
        // Goes from the last row to the first, because removing a row moves up those below it, and
        // counting upwards would skip the next one.
        for (int row = imListFiles->RowCount() - 1; row >= 0; --row)
            if (imListFiles->RowSelectedAt(row))
                imListFiles->RemoveRowAt(row);
    } else if (item.is(MenuItem::RemoveAllAttachments)) {
        imListFiles->RemoveAllRows();
    }
    return false;
}

void WindowSendMailClass::pb_Log_Pressed()
{
    try {
        const FolderItem log = imEmailUploadCURL::MailLogFile();
        // The log need not exist yet, for instance before a first send, and then a message names
        // it.
        if (log.Exists())
            im::imFileOpen(log);
        else
            im::imMessageBox(arbStrings::Message_log_file_not_fou() + " : email.log");
    } catch (const RuntimeException&) {
    }
}

// The picture on the label tells the present state: the closed one means that the password is
// masked and this click reveals it. Only typed text can appear, since a stored password is shown
// by its hint alone.
bool WindowSendMailClass::LabelTogglePW_MouseDown()
{
    const bool reveal = LabelTogglePW->Text() == kMonkeyShut;
    tfPassword->SetPassword(!reveal);
    LabelTogglePW->SetText(reveal ? kMonkeyOpen : kMonkeyShut);
    LabelTogglePW->SetTooltip(reveal ? arbStrings::Hide_Password_2() : arbStrings::Show_Password());
    return false;
}

// Refuses a key that is not accepted as a digit; true uses it up. This looks at single keys only,
// so the range of the whole number is checked when a send or a test reads the field.
bool WindowSendMailClass::tfPort_KeyDown(const QString& key)
{
    return !inputRules::isDigit(key);
}

void WindowSendMailClass::pbBCC_Pressed()
{
    WindowSendMailBCCClass::openFor(refTo(this));
}

// This preference is saved at once, while the account settings wait for a successful send. The
// flag keeps MailSettingsLoad from triggering a save while it sets the box.
void WindowSendMailClass::cbCopyToSender_ValueChanged()
{
    if (mLoadingMailSettings)
        return;
    imDB::SUPRT->MailCopyToSender = cbCopyToSender->Value();
    const auto failed = [] {
        im::imMessageBox("Copy preference could not be saved. Check this option again next time.");
    };
    // As in MailSettingsSave, the message is given both for a false result and through the
    // callback.
    if (!imDB::SUPRT->SaveBesideEvents(failed))
        failed();
}

// ---- The file import ----

Ref<WindowSendMailClass> openMail()
{
    // Searched from the end of the list, so that with several compose windows the last one listed
    // is taken. Hidden ones do not count.
    const auto windows = DesktopWindow::all();
    for (auto window = windows.rbegin(); window != windows.rend(); ++window)
        if (const auto mail = window->as<WindowSendMailClass>(); mail && mail->Visible())
            return mail;
    return nullptr;
}

// The answer tells whether a compose window was open, so that the caller can do something else
// with the file if not. It does not tell whether the file was taken, as addAttachment leaves out
// one that does not exist.
bool attachToOpenMail(const FolderItem& file)
{
    const auto mail = openMail();
    if (mail)
        mail->AddFile(file);
    return mail != nullptr;
}
