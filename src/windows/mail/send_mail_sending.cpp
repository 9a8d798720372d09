// Sending from the compose window: the checks and the message on the main thread, the transfer on a worker, and the
// timer that shows what the worker leaves; and the mail settings that fill the window and that a send keeps.
#include "windows/mail/send_mail_window.h"

#include "controls/fields/file_box.h"
#include "controls/fields/text_fields.h"
#include "core/db/session/session.h"
#include "core/mail/email_upload.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/exception.h"
#include "platform/base/thread.h"
#include "platform/base/timer.h"
#include "platform/system/smtp.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/lists/list_box.h"
#include "windows/mail/send_mail_parts.h"

#include <QDateTime>

namespace {

// Turns the fields of the compose window into a MailMessage, has Thread1 transfer it, and lets
// Timer1 show the status text that comes back. The worker touches no control: it works on copies
// and on the transport, which the window shares through d. A status equal to OkMessage counts as
// success, and that alone stamps the file box rows and keeps the mail settings. The connection
// test repeats this pattern with its own thread, timer and shared text. A send and a test exclude
// each other, and both are started and finished on the main thread.
QString megabytes(qint64 bytes)
{
    // Decimal megabytes with one digit after the point: 26214400 bytes read as 26.2 MB.
    return QString::number(double(bytes) / 1e6, 'f', 1) + " MB";
}

// The send, on the worker: configures the transport, performs it, writes the mail log and leaves one status text.
void DoUpload(MailMessage& message, imEmailUploadCURL& transport, int port, const QString& security, bool copy,
              const QString& copyAddress, const QString& ok)
{
    // Separates a failure before the transfer from one during or after it. Only in the second case
    // may the mail have arrived, so only then does the text ask the user to check first.
    bool started = false;
    try {
        const QString problem =
            transport.ConfigureMail(&message, message.SMTPServer, port, security, copy, copyAddress);
        if (!problem.isEmpty()) {
            // An attempt that never reached Perform is logged too, with -1 in place of a result
            // code and 0 in place of a server reply.
            transport.WriteDiagnostic(message.SMTPServer, port, security, -1, 0);
            transport.setProgressMessage("Sending mail failed: " + problem);
            return;
        }
        started = true;
        const int code = transport.Perform();
        const int reply = transport.GetInfoResponseCode();
        // The log entry is written before the status is set, so that the entry is there by the
        // time the window shows the outcome.
        transport.WriteDiagnostic(message.SMTPServer, port, security, code, reply);
        // On success the text is ok exactly as handed in, because Timer1_Action recognises a
        // success by comparing the status with OkMessage.
        transport.setProgressMessage(
            code == 0 ? ok : imEmailUploadCURL::FailureMessage(message.SMTPServer, port, security, code, reply));
    } catch (const std::exception&) {
        // This path has to leave a status as well; without one Timer1_Action would find nothing
        // and the user would never learn that the send had ended.
        transport.WriteDiagnostic(message.SMTPServer, port, security, started ? 56 : -1, 0);
        transport.setProgressMessage(started ? "Connection lost. Check whether the email arrived before sending again."
                                             : "Mail setup failed. Reopen the mail window and try again.");
    }
}

} // namespace

// Both the send and the connection test read the port field through this, so the two accept the
// same input. The port is used only after a true result.
bool WindowSendMailClass::imTryMailPort(const QString& text, int& port)
{
    return imEmailUploadCURL::TryMailPort(text, port);
}

// Shows the message first and moves the focus afterwards, to the field that needs correcting. It
// returns false in every case, so that a check can end with "return refuse(...)". A null focus
// leaves the focus where it is.
bool WindowSendMailClass::refuse(const QString& message, const Ref<DesktopControl>& focus)
{
    im::imMessageBox(message);
    if (focus) {
        // A field of the other page is shown first, so that it can take the focus.
        if (focus->Parent() == imPagePanel1 && focus->PanelIndex() != imPagePanel1->SelectedPanelIndex())
            imPagePanel1->SetSelectedPanelIndex(focus->PanelIndex());
        focus->SetFocus();
    }
    return false;
}

namespace {

// A second press of Send, meant or not, sends the same letter to every recipient once more.
bool userSendsAgain()
{
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Caution;
    dialog.Message = imStrings::imMailSendAgainPrompt();
    dialog.Explanation = imStrings::imMailSendAgainExplanation();
    dialog.ActionButton = {.Caption = imStrings::imMailSendAgain(), .Visible = true};
    // Cancel is the default button, so a hasty Enter does not send the letter twice.
    dialog.CancelButton = {.Caption = arbStrings::Cancel(), .Visible = true, .Default = true, .Cancel = true};
    return dialog.ShowModal() == MessageDialog::Result::Action;
}

} // namespace

void WindowSendMailClass::Upload()
{
    // A press during a send or a connection test is dropped without a message. Thread1 runs one
    // transfer at a time, and d and Email must not be replaced under it.
    if (Thread1->isRunning() || mMailProbeRunning)
        return;
    // A send that ended since the last tick is shown and kept first, or the next would take its place unseen.
    Timer1_Action();
    // Asked after the call above, since that call is what sets mHasSent for a send that has just
    // ended.
    if (mHasSent && !userSendsAgain())
        return;
    // Shared, because the worker's lambda and the window each keep the message alive on their own.
    const auto message = std::make_shared<MailMessage>();
    QString sender;
    // Built here on the main thread, as it reads controls. After a refusal Email and d still
    // belong to the previous send.
    if (!buildMessage(*message, sender))
        return;
    Email = message;
    const auto transport = std::make_shared<imEmailUploadCURL>();
    // Set before the thread starts, so that the timer already looks at the new transport when the
    // first status arrives.
    d = transport;
    const int port = mSMTPPort;
    const QString security = mSMTPSecurity, copyAddress = mSenderCopyAddress, ok = OkMessage;
    const bool copy = mSenderCopyRequested;
    // The worker's own copies: the window may take new values for the next send meanwhile.
    Thread1->Start([message, transport, port, security, copy, copyAddress, ok] {
        DoUpload(*message, *transport, port, security, copy, copyAddress, ok);
    });
}

// Checks the settings first, then sender, recipients, subject and attachments, and stops at the
// first problem, which refuse has then shown. Besides filling the message it sets mSMTPPort,
// mSMTPSecurity and the two sender copy members, which Upload passes to the worker. After false
// the message may be half filled and must be thrown away.
bool WindowSendMailClass::buildMessage(MailMessage& message, QString& sender)
{
    int port = 0;
    if (!imTryMailPort(tfPort->Text(), port))
        return refuse(imStrings::imMailInvalidSMTPPort(), tfPort);
    mSMTPPort = port;
    mSMTPSecurity = imEmailUploadCURL::SecurityAt(imPmMailSecurity->SelectedRowIndex());
    // Port and security are judged as a pair, so this has to follow both assignments above.
    if (const QString problem = imEmailUploadCURL::SecurityProblem(mSMTPSecurity, mSMTPPort); !problem.isEmpty())
        return refuse(problem, imPmMailSecurity);
    if (const QString problem = imEmailUploadCURL::ServerHostProblem(tfServer->Text()); !problem.isEmpty())
        return refuse(problem, tfServer);
    // The stored password could not be read here: the server would only refuse the login.
    if (!mPasswordProblem.isEmpty() && mailPassword().isEmpty() && !tfUserName->Text().isEmpty())
        return refuse(mPasswordProblem + im::nl2() + "Type the mail password, then send again.", tfPassword);
    sender = imEmailUploadCURL::SenderAddress(FromEmail->Text());
    if (sender.isEmpty())
        return refuse("Enter a valid From email address before sending.", FromEmail);

    // Header values and addresses reach the wire only without control characters, which would add headers or commands.
    if (MailMessage::hasControlCharacter(FromName->Text()))
        return refuse("The sender name holds a line break or another control character.", FromName);
    try {
        message.SetFrom(sender, FromName->Text());
    } catch (const RuntimeException&) {
        return refuse("Check the From email address, then try sending again.", FromEmail);
    }
    const QString replyTo = tfReplyTo->Text();
    if (!replyTo.isEmpty()) {
        try {
            message.AddReplyTo(replyTo);
        } catch (const RuntimeException& error) {
            return refuse(error.Message + " Check the Reply To address.", tfReplyTo);
        }
    }
    // The main recipient is the To field, or else the reply-to address, or else the sender. A
    // letter that goes only to a BCC list therefore still has a To address, and that address gives
    // away none of the hidden recipients.
    if (!ToEmail->Text().trimmed().isEmpty()) {
        if (MailMessage::hasControlCharacter(ToName->Text()))
            return refuse("The recipient name holds a line break or another control character.", ToName);
        try {
            message.AddTo(ToEmail->Text(), ToName->Text());
        } catch (const RuntimeException& error) {
            return refuse(error.Message + " Check the recipient address.", ToEmail);
        }
    } else if (!replyTo.trimmed().isEmpty()) {
        message.AddTo(replyTo);
    } else {
        message.AddTo(sender, FromName->Text());
    }
    using Add = void (MailMessage::*)(const QString&, const QString&);
    // One loop serves the three lists: each is paired with the member function that puts an
    // address under its own header.
    for (const auto& [list, add] : {std::pair<const std::vector<MailRecipient>*, Add>{&arTO, &MailMessage::AddTo},
                                    {&arCC, &MailMessage::AddCC},
                                    {&arBCC, &MailMessage::AddBCC}})
        for (const MailRecipient& recipient : *list) {
            if (recipient.left.trimmed().isEmpty())
                continue;
            // An address that the message rejects here is written to the log and left out while
            // the rest of the list goes on. A bad address in the To field, by contrast, stops the
            // send.
            try {
                (message.*add)(recipient.left, recipient.right);
            } catch (const RuntimeException&) {
                AddLog("ERROR: Not added to mail : " + mail::shown(recipient.left) + " : " +
                       mail::shown(recipient.right));
            }
        }
    mSenderCopyRequested = cbCopyToSender->Value();
    mSenderCopyAddress = sender;
    // Comes after the lists, so that the message already holds its other recipients when the
    // sender's copy is arranged.
    if (const QString problem =
            imEmailUploadCURL::EnsureSenderCopy(&message, sender, FromName->Text(), mSenderCopyRequested);
        !problem.isEmpty())
        return refuse(problem, FromEmail);

    message.SMTPUsername = tfUserName->Text();
    message.SMTPServer = tfServer->Text();
    // True for "tls" alone. MailSettingsSave stores a wider flag, which is also true for every
    // other mode except "none".
    message.UseSSL = mSMTPSecurity == "tls";
    message.SMTPPassword = mailPassword();
    try {
        message.SetSubject(Subject->Text());
    } catch (const RuntimeException& error) {
        return refuse(error.Message, Subject);
    }
    message.SetPlainText(mailContent->Text());
    // The attachments come last, so that no file is read while a field still needs correcting.
    return addAttachments(message);
}

bool WindowSendMailClass::addAttachments(MailMessage& message)
{
    // Every file is checked before any is read: a mail goes whole or not at all.
    std::vector<Ref<mail::Attachment>> files;
    // Adds up the lengths of the files themselves, in 64 bits. A total exactly at the limit
    // passes.
    qint64 total = 0;
    for (int row = 0; row < imListFiles->RowCount(); ++row) {
        const auto attachment = imListFiles->rowTag<mail::Attachment>(row);
        // A row without an attachment tag has no file behind it and is passed over.
        if (!attachment)
            continue;
        const FolderItem& file = attachment->file;
        if (!file.Exists() || file.IsFolder() || !file.IsReadable())
            return refuse(QString("The attachment \"%1\" cannot be read, so nothing was sent. Remove it from the list "
                                  "or attach it again.\n%2")
                              .arg(mail::shown(file.Name()), mail::shown(file.NativePath())),
                          imListFiles);
        total += file.Length();
        files.push_back(attachment);
    }
    if (total > mail::kMaxAttachmentBytes)
        return refuse(QString("The attachments come to %1, more than the %2 that one email may carry. Send fewer or "
                              "smaller files.")
                          .arg(megabytes(total), megabytes(mail::kMaxAttachmentBytes)),
                      imListFiles);
    for (const auto& attachment : files) {
        const FolderItem& file = attachment->file;
        // A file can vanish or become locked between the check above and this read, so the read
        // has its own refusal, and the mail is still not sent.
        try {
            message.AddAttachment(file.readAll(), file.Name(), im::GetMimeType("." + file.Extension()));
        } catch (const IOException& error) {
            return refuse(QString("The attachment \"%1\" cannot be read, so nothing was sent: %2")
                              .arg(mail::shown(file.Name()), error.Message),
                          imListFiles);
        }
    }
    return true;
}

// Runs on the main thread at every tick, and is also called directly by Upload and onClosing so
// that a finished send is not missed. Taking the status empties it, so whichever call comes first
// handles it and the others return early.
void WindowSendMailClass::Timer1_Action()
{
    // There is no transport until the first send.
    if (!d)
        return;
    // Taken first, so that a failure below is reported once and not at every tick.
    const QString status = d->takeProgressMessage();
    if (status.isEmpty())
        return;
    Result->SetText(status);
    AddLog(QString(status).replace('\n', im::nl1()));
    if (status != OkMessage)
        return;
    // Set before anything is saved: the letter is out even if the saving fails, and the next press
    // of Send must ask first.
    mHasSent = true;
    try {
        if (!HasSavedDate) {
            SaveSendDateToFilebox();
            // Set only after the stamping returned, so a stamp that threw is tried again after the
            // next successful send.
            HasSavedDate = true;
        }
        MailSettingsSave();
    } catch (const RuntimeException& error) {
        im::logError("[WindowSendMailClass.Timer1_Action] " + error.className() + ": " + error.Message);
        im::imMessageBox("The email was sent, but the send date or the mail settings could not be kept. Do not "
                         "resend the email.\n" +
                         error.Message);
    }
}

// Writes the time of sending into the rows of the file box that the attachments came from. If rows
// are selected there only those are looked at, otherwise all of them. A row is stamped when an
// attachment taken from a file box has the same path, so a file removed from the mail leaves its
// row unchanged.
void WindowSendMailClass::SaveSendDateToFilebox()
{
    // The window does not keep the file box alive; if it has gone there is nothing to stamp.
    const auto box = filebox.lock();
    if (!box)
        return;
    const QString date = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
    const int rows = box->RowCount();
    const bool some = box->SelectedRowCount() > 0;
    for (int row = 0; row < rows; ++row) {
        if (some && !box->RowSelectedAt(row))
            continue;
        const FolderItem file = box->resolvedFile(row);
        if (!file)
            continue;
        for (int attached = 0; attached < imListFiles->RowCount(); ++attached) {
            const auto tag = imListFiles->rowTag<mail::Attachment>(attached);
            // The date goes into column 5 counted from 0, hence the demand for at least six
            // columns.
            if (tag && tag->fromFilebox && tag->file.NativePath() == file.NativePath() && box->ColumnCount() >= 6)
                box->SetCellTextAt(row, 5, date);
        }
    }
}

// ---- Mail settings ----

void WindowSendMailClass::MailSettingsLoad()
{
    // Tells cbCopyToSender_ValueChanged that the change below is not the user's, so it is not
    // saved back. The ScopeExit lifts the flag even if the load throws.
    mLoadingMailSettings = true;
    const ScopeExit done([this] { mLoadingMailSettings = false; });
    const auto& personal = *imDB::SUPRT;
    // Sender address, server, user and password decide whether there is a personal account. A
    // personal record with just a sender name still counts as empty and gives way to the shared
    // one.
    const bool personalEmpty = personal.MailSenderEmail.isEmpty() && personal.MailServer.isEmpty() &&
                               personal.MailUser.isEmpty() && personal.MailUserPassword.isEmpty();
    const bool shared = personalEmpty && imDB::imGlobalPrefs;
    const MailAccount& store = shared ? static_cast<const MailAccount&>(*imDB::imGlobalPrefs) : personal;
    mPasswordProblem = shared ? imDB::imGlobalPrefs->mailPasswordProblem() : QString();
    FromEmail->SetText(store.MailSenderEmail);
    FromName->SetText(store.MailSenderName);
    tfServer->SetText(store.MailServer);
    tfUserName->SetText(store.MailUser);
    // A stored password is never put into the field; it stays in mStoredPassword and the hint
    // alone tells that there is one.
    tfPassword->SetText({});
    showStoredPassword(store.MailUserPassword);
    tfReplyTo->SetText(store.MailReplyTo);
    tfPort->SetText(QString::number(store.MailServerPort));
    imPmMailSecurity->SetSelectedRowIndex(imEmailUploadCURL::SecurityIndex(
        imEmailUploadCURL::ResolveSecurity(store.MailSecurityMode, store.MailServerSSL, int(store.MailServerPort))));
    // The copy preference comes from the personal settings even when the account is the shared
    // one, as that is where the check box saves it.
    cbCopyToSender->SetValue(personal.MailCopyToSender);
}

// What is typed wins over what is stored. An empty field means "use the stored one", so clearing
// it does not remove the stored password.
QString WindowSendMailClass::mailPassword() const
{
    const QString typed = tfPassword->Text();
    return typed.isEmpty() ? mStoredPassword : typed;
}

void WindowSendMailClass::showStoredPassword(const QString& password)
{
    mStoredPassword = password;
    tfPassword->SetHint(password.isEmpty() ? QString(arbStrings::mail_server_password())
                                           : QString(imStrings::imMailPasswordStored()));
}

// Writes to the personal settings even when the shared account filled the window. Once an address,
// server, user or password is kept there, the next MailSettingsLoad takes the personal account.
void WindowSendMailClass::MailSettingsSave()
{
    // A window closed at the program's end, once the settings have gone, has nothing to keep them in.
    if (!imDB::SUPRT)
        return;
    auto& personal = *imDB::SUPRT;
    personal.MailSenderEmail = FromEmail->Text();
    personal.MailSenderName = FromName->Text();
    personal.MailServer = tfServer->Text();
    personal.MailUser = tfUserName->Text();
    personal.MailUserPassword = mailPassword();
    // Port and security are the values that buildMessage accepted, while the lines above read the
    // fields.
    personal.MailServerPort = mSMTPPort;
    personal.MailServerSSL = mSMTPSecurity != "none";
    personal.MailSecurityMode = mSMTPSecurity;
    const auto failed = [] {
        im::imMessageBox("The email was sent, but the mail settings could not be saved. Do not resend the email.");
    };
    // The same message serves both ways a save can fail: a false result here, and the callback
    // handed over.
    if (!personal.SaveBesideEvents(failed))
        failed();
}

// ---- The connection test ----

void WindowSendMailClass::imStartMailProbe()
{
    if (mMailProbeRunning || Thread1->isRunning())
        return;
    int port = 0;
    if (!imTryMailPort(tfPort->Text(), port)) {
        im::imMessageBox("Enter a port number from 1 to 65535 before testing.");
        return;
    }
    mMailProbeServer = tfServer->Text();
    mMailProbeSecurity = imEmailUploadCURL::SecurityAt(imPmMailSecurity->SelectedRowIndex());
    if (const QString problem = imEmailUploadCURL::ServerHostProblem(mMailProbeServer); !problem.isEmpty()) {
        im::imMessageBox(problem);
        return;
    }
    mMailProbePort = port;
    // Drops any text left from an earlier test, which the timer would otherwise take for the
    // result of this one.
    mMailProbeResult->take();
    mMailProbeRunning = true;
    imPbTestMailConnection->SetEnabled(false);
    imPbTestMailConnection->SetCaption("Testing connection...");
    imTmMailProbe->SetRunMode(Timer::RunModes::Multiple);
    // The worker holds the shared text and copies of the settings, and uses no member of the
    // window.
    const auto result = mMailProbeResult;
    const QString server = mMailProbeServer, security = mMailProbeSecurity;
    try {
        imThMailProbe->Start([result, server, port, security] {
            try {
                imEmailUploadCURL probe;
                result->set(probe.TestConnections(server, port, security));
            } catch (const std::exception&) {
                result->set("Connection test failed. Try again or restart the app.");
            }
        });
    } catch (const RuntimeException&) {
        // A thread that did not start leaves its message in the same place, so the timer shows it
        // and enables the button again.
        result->set("Connection test could not start. Try again or restart the app.");
    }
}

// Waits for both the text and the end of the thread, since the text is set shortly before the
// thread is done and a new test needs it idle. The timer, the flag and the button are put back
// before the box opens.
void WindowSendMailClass::imTmMailProbe_Action()
{
    if (!mMailProbeRunning || mMailProbeResult->isEmpty() || imThMailProbe->isRunning())
        return;
    imTmMailProbe->SetRunMode(Timer::RunModes::Off);
    mMailProbeRunning = false;
    imPbTestMailConnection->SetEnabled(true);
    imPbTestMailConnection->SetCaption("Test connection");
    im::imMessageBox(mMailProbeResult->take());
}
