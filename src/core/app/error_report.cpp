/*
 * Turns an exception that reached the top into log entries and one dialog. The log is written and
 * flushed before any window opens, so the entry survives even if showing a dialog fails. After
 * that the exception's type picks the path: an unset hook gets a plain notice, while anything else
 * leads to a question and, if the user agrees, a text file.
 */
#include "core/app/error_report.h"

#include "core/app/app.h"
#include "core/app/web_addresses.h"
#include "core/log/log.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/base/hook.h"
#include "platform/ui/dialogs/file_dialogs.h"
#include "platform/ui/dialogs/message_dialog.h"

#include <QSysInfo>

namespace {

QString getProcessorType()
{
    // Matches both "x86_64" and "i386"; "arm64" has no "86" and is reported as "Linux Unknown".
    return QSysInfo::buildCpuArchitecture().contains("86") ? "Linux x86" : "Linux Unknown";
}

// Without the message, which may quote records: the report is meant to be sent away.
QString reportOf(const RuntimeException& error)
{
    return "OS = " + getProcessorType() + "\nQt = " + qVersion() + "\nException Type = " + error.className() +
           im::nl2() + "Stack Trace:\n" + error.Stack().join('\n');
}

void log(const RuntimeException& error)
{
    imLog::SystemMessage(imLog::kCritical, KalvoraApp::kAppName + ", Error in module: App.UnhandledException \rType: " +
                                               error.className() + '\r' + error.Stack().join('\n'));
    // The message is logged here but kept out of the saved report, since the log is not what the
    // user sends.
    if (!error.Message.isEmpty())
        imLog::SystemMessage(imLog::kCritical, "[App.UnhandledException] " + error.Message);
    // The program may be about to fail for good.
    imLog::Flush();
}

QString supportName()
{
    const QString support = webAddresses().support;
    // The fallback is worded to fit inside a sentence, because it replaces "{support}" in the
    // dialog texts.
    return support.isEmpty() ? "whoever supports you" : support;
}

// A call into a part that start-up did not install: the part's name says more than a stack could.
void tellMissingPart(const UnsetHookException& error)
{
    MessageDialog dialog;
    dialog.Title = arbStrings::ARB_Error_3();
    dialog.IconType = MessageDialog::IconTypes::Caution;
    dialog.Message = arbStrings::A_part_of_the_program_is().replace("{part}", error.HookName);
    dialog.Explanation = arbStrings::Nothing_was_done_Please().replace("{support}", supportName());
    dialog.ActionButton = {.Caption = arbStrings::ARB_OK(), .Visible = true, .Default = true, .Cancel = true};
    dialog.ShowModal();
}

bool userWantsReport()
{
    MessageDialog dialog;
    dialog.Title = arbStrings::ARB_Error_3();
    dialog.IconType = MessageDialog::IconTypes::Caution;
    dialog.Message = arbStrings::An_unhandled_exception_o();
    dialog.Explanation = arbStrings::save_the_error().replace("{support}", supportName());
    dialog.ActionButton = {.Caption = arbStrings::ARB_Cancel4(), .Visible = true, .Default = true, .Cancel = true};
    dialog.CancelButton = {.Caption = arbStrings::Save(), .Visible = true};
    // The roles are swapped: the action button carries the cancel caption and takes both Return
    // and Escape, so Result::Cancel means that Save was clicked. Testing for Action would save
    // exactly when the user declined.
    return dialog.ShowModal() == MessageDialog::Result::Cancel;
}

void saveReport(const QString& report)
{
    SaveFileDialog dialog;
    dialog.Filter = {{"Text", {"txt"}}};
    dialog.SuggestedFileName = "kalvora_pro_error.txt";
    try {
        // A dismissed dialog gives a nil item, and nothing is written.
        if (const FolderItem file = dialog.ShowModal())
            file.writeText(report);
    } catch (const IOException& failure) {
        im::imMessageBox(arbStrings::Failed_to_save_file() + im::nl2() + failure.Message, im::kStopIcon);
    }
}

} // namespace

void reportUnhandledException(const RuntimeException& error)
{
    log(error);
    if (const auto* unset = dynamic_cast<const UnsetHookException*>(&error))
        tellMissingPart(*unset);
    else if (userWantsReport())
        saveReport(reportOf(error));
}
