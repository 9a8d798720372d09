/*
 * Builds the windows of the update: the offer with its choices, the progress of the download, and
 * the history page from the program's resources. The offer gets its texts through Prompt after it
 * is constructed, so Prompt has to come before it is shown. The progress window is fed by
 * noteProgress, which just stores numbers, while a timer puts them on screen and notices when data
 * stop coming.
 */
#include "windows/update/update_windows.h"

#include "controls/dialogs/close_button.h"
#include "controls/dialogs/setting_check_box.h"
#include "controls/helpers/link_label.h"
#include "core/app/app.h"
#include "core/app/web_addresses.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "platform/base/formats/numbers.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/viewers/html_viewer.h"

namespace {

constexpr int kBytesPerKilobyte = 1024;
constexpr int kStalledAfterMilliseconds = 2000;

// Kilobytes are cut off, not rounded: 1,537,000 bytes count as 1500. Zero and negative counts give
// the text for no data.
QString counterText(qint64 received)
{
    if (received <= 0)
        return arbStrings::Not_receiving_data() + " …";
    return arbStrings::ARB_Downloading() + " " + number::format(double(received / kBytesPerKilobyte), "###,###") +
           arbStrings::ARB_KB_downloaded();
}

} // namespace

WindowDialogAskUpdate::WindowDialogAskUpdate()
    : ChoiceWindow({.size = {900, 370}, .type = Types::Sheet, .resizeable = true, .minimumSize = {500, 290}})
{
    m_heading = add<DesktopLabel>({"lblTitle", {20, 30, 860, 20}, Lock::LTR});
    m_heading->SetBold(true);
    m_heading->SetFontSize(14);
    m_message = add<DesktopLabel>({"lblMsg", {20, 62, 860, 79}, Lock::LTR});
    m_message->SetMultiline(true);
    addHistoryLink();
    m_changes = add<DesktopTextArea>({"taVersionInfo", {20, 185, 860, 106}, Lock::All});
    m_changes->SetReadOnly(true);
    m_changes->SetAllowFocusRing(false);
    // No label stands above what has changed in the new version.
    m_changes->SetAccessibleName(arbStrings::Changes());
    addAutomaticCheckBox();
}

void WindowDialogAskUpdate::addHistoryLink()
{
    const auto link = add<LinkLabel>({"CanvasURL", {20, 153, 748, 20}, Lock::LT, "version history"});
    link->SetUnderline(true);
    // Decided once, as the window is built, so the address has to be known by then; the click
    // reads it afresh.
    link->SetVisible(isWebAddress(App().vVersionInfoURL));
    link->Clicked.connect([] { openWebAddress(App().vVersionInfoURL); });
}

void WindowDialogAskUpdate::addAutomaticCheckBox()
{
    const auto box = add<DesktopCheckBox>(
        {"imCB_AutoCheckForUpdates", {20, 303, 710, 20}, Lock::LB, arbStrings::Check_for_updates_on_sta()});
    box->SetTooltip(arbStrings::Connect_to_update_server());
    // The stored value goes in before saveOnChange is set up, so that filling the box is not taken
    // for a change by the user.
    box->SetValue(imDB::SUPRT->DoAutoCheckForUpdates);
    saveOnChange(*box, &imSupport::DoAutoCheckForUpdates, Tick::switchesOn);
}

void WindowDialogAskUpdate::Prompt(const QString& message, const QString& heading, const QString& changes,
                                   const QString& ok, const QString& alternative, const QString& cancel)
{
    m_heading->SetText(heading);
    m_message->SetText(message);
    m_changes->SetText(changes);
    setCaptions(ok, alternative, cancel);
    // The window shows no title: the desktop's assistive tools call it by its heading, and its message describes it.
    SetAccessibleName(heading.simplified());
    // The message can hold line breaks meant for the label; simplified makes each run of white
    // space a single blank.
    SetAccessibleDescription(message.simplified());
}

WindowUpdateProgressBar::WindowUpdateProgressBar() : ProgressBarWindow(167)
{
    add<DesktopButton>({"PushButtonCancel", {302, 129, 120, 20}, Lock::LT, arbStrings::Cancel()})
        ->Pressed.connect([this] { Close(); });
    // The bar is told by what it shows the progress of.
    ProgressBar1->SetAccessibleLabel(*LabelMessage);
    // The clock has to run before the first showProgress, which measures the stall by it.
    m_sinceLastData.start();
    showProgress();
    m_refresh.Action.connect([this] { showProgress(); });
    m_refresh.SetRunMode(Timer::RunModes::Multiple);
}

void WindowUpdateProgressBar::noteProgress(qint64 received, qint64 total)
{
    // A report with an unchanged count does not restart the clock, so repeated reports without new
    // data still count as stalled after 2000 milliseconds.
    if (received != m_received)
        m_sinceLastData.start();
    m_hasReported = true;
    m_received = received;
    m_total = total;
}

void WindowUpdateProgressBar::showProgress()
{
    // A stall changes the message and stops nothing; new data bring the normal text back. Until
    // the first report the counter is empty and the bar hidden.
    const bool isStalled = m_sinceLastData.hasExpired(kStalledAfterMilliseconds);
    LabelMessage->SetText(isStalled ? arbStrings::Timeout() : arbStrings::Downloading_Update() + " …");
    LabelCounter->SetText(m_hasReported ? counterText(m_received) : QString());
    ProgressBar1->SetVisible(m_hasReported);
    // A negative total becomes 0. The maximum is set before the value, so that the value is
    // measured against the new total.
    ProgressBar1->SetMaximumValue(std::max<qint64>(m_total, 0));
    ProgressBar1->SetValue(m_received);
}

void WindowUpdateProgressBar::onClosing()
{
    // Stopped first, so that no tick refreshes the controls while the window closes.
    m_refresh.SetRunMode(Timer::RunModes::Off);
    ProgressBarWindow::onClosing();
}

WindowUpdateLog::WindowUpdateLog()
    : DesktopWindow({.title = "Update History",
                     .size = {700, 500},
                     .type = Types::Sheet,
                     .resizeable = true,
                     .minimumSize = {500, 400},
                     .hasMinimizeButton = true})
{
    const auto close = addCloseButton(*this, {"PushButtonClose", {600, 460, 80, 20}, Lock::RB, arbStrings::Close()});
    const auto viewer = add<DesktopHTMLViewer>({"HTMLViewerUpdateLog", {0, 0, 700, 448}, Lock::All});
    // The window holds the page alone, and its title tells what it is.
    viewer->SetAccessibleName(Title());
    const auto page = SpecialFolder::Resources().Child("UpdateLog").Child("index.htm");
    // Without the page the window still opens, with nothing loaded in the viewer.
    if (page.Exists())
        viewer->LoadPage(page);
    close->SetFocus();
}
