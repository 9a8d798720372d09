// The compose window: one e-mail with its recipients, sender, subject, plain text and attachments, and the server
// page with the SMTP settings, the connection test and the window's own send log. Creating it shows it and fills the
// sender and server fields from the stored mail settings; callers then fill the message:
//
//     const auto mail = WindowSendMailClass::create();
//     mail->AddData("Programme", "Dear participants, ...");
//     mail->AddRecipient("ann@example.org", "Ann");
//     mail->AddFile(programme);
//     mail->ShowModal();
//
// Send builds the message on the main thread and sends it on a worker; a 100 ms timer shows the progress and the
// result in the status line and the log, records the send date in the file box the files came from and keeps the
// settings that worked. The window refuses to close while a send or a connection test runs.
#pragma once

#include "platform/base/files/folder_item.h"
#include "platform/ui/window/window.h"

#include <QString>

#include <memory>
#include <vector>

class DesktopButton;
class DesktopCheckBox;
class DesktopLabel;
class DesktopListBox;
class DesktopPagePanel;
class DesktopPopupMenu;
class DesktopTextArea;
class DesktopTextField;
class Graphics;
class imEmailUploadCURL;
class imFilebox;
class imTabBar;
class imTextField;
class MailMessage;
class Timer;
class WorkerThread;

namespace mail {
class SharedText;
}

// One further recipient: the address and the display name.
struct MailRecipient {
    QString left;  // the address
    QString right; // the display name
};

class WindowSendMailClass : public DesktopWindow {
public:
    WindowSendMailClass();
    ~WindowSendMailClass() override;

    // Makes the window, shows it and loads the stored mail settings.
    static Ref<WindowSendMailClass> create();

    // Sets the subject and the text.
    void AddData(const QString& subject, const QString& body);
    // One attachment; a missing file adds nothing.
    void AddFile(const FolderItem& file);
    // The selected files of a file box of the main window ("WindowMain") or else of the link window, or all of them
    // when none is selected. An empty name adds nothing; a name that is no file box there is logged and adds nothing.
    void AddFile(const QString& fileboxName, const QString& windowName);
    // Appends a line to the send log, after a bare carriage return.
    void AddLog(const QString& line);
    void AddRecipient(const QString& address, const QString& name);
    void AddSender(const QString& address, const QString& name);
    // The password goes into the password field only: it is never logged or shown.
    void AddServerConfig(const QString& user, const QString& server, const QString& password);
    // Append to the further recipients when the address is one; a refused address is written to the log.
    void EmailAddBCC(const QString& address, const QString& name);
    void EmailAddCC(const QString& address, const QString& name);
    void EmailAddTO(const QString& address, const QString& name);
    // Appends each of many to the list of that name, as its EmailAdd above would, and makes the button stand for that
    // list; the button counts them once.
    void addRecipients(const QString& listName, const std::vector<MailRecipient>& recipients);
    // The background of a selected row: a gradient from top to bottom with a line over the first row.
    static void gradient(Graphics& g);
    // Checks the settings, builds the message and starts the send; a refusal is shown and focuses the field at fault.
    void Upload();

    // A port from 1 to 65535 written in one to five ASCII digits, white space around it allowed. `port` gets the
    // value also when it is out of range, and 0 when the text is no number.
    static bool imTryMailPort(const QString& text, int& port);

    // Whether a send or a connection test is under way.
    bool isSending() const;
    bool isTestingConnection() const { return mMailProbeRunning; }

    // The further recipients, in the order added.
    std::vector<MailRecipient> arTO, arCC, arBCC;
    // The list that the recipient-list button stands for, chosen by the name that it shows.
    std::vector<MailRecipient>& recipientListOfButton();
    // Makes the button stand for the list of that name (the text of "TO", "CC" or "BCC"; any other is BCC's). The
    // button shows the name with the number of the list's recipients, and its tooltip names the first of them.
    void showRecipientList(const QString& name);
    // Shows the recipients of the button's list anew, after they changed.
    void showRecipientCount();

    // The success text with which a send ends.
    const QString OkMessage = "Email sent: OK";

    // The controls, by their names.
    Ref<DesktopButton> pbSend;
    Ref<imTabBar> imTabBar1;
    Ref<DesktopPagePanel> imPagePanel1;
    Ref<DesktopLabel> Label1, Label2, Label3;
    Ref<DesktopTextField> Subject, FromName, ToName, tfServer;
    Ref<DesktopLabel> Label4, Label5;
    Ref<DesktopTextField> tfUserName, tfPassword;
    Ref<DesktopLabel> Label6;
    Ref<DesktopListBox> imListFiles;
    Ref<DesktopTextArea> mailContent;
    Ref<DesktopTextField> ToEmail, FromEmail;
    Ref<DesktopTextArea> ta_Log;
    Ref<DesktopButton> pb_Log;
    Ref<DesktopLabel> LabelTogglePW;
    Ref<DesktopButton> pb_defaults;
    Ref<imTextField> tfPort;
    Ref<DesktopLabel> Label7;
    Ref<DesktopTextField> tfReplyTo;
    Ref<DesktopLabel> Label8;
    Ref<DesktopPopupMenu> imPmMailSecurity;
    Ref<DesktopButton> imPbTestMailConnection;
    Ref<DesktopButton> pbBCC;
    Ref<DesktopButton> pbCancel;
    Ref<DesktopLabel> Result;
    Ref<DesktopButton> pbOpenMail;
    Ref<DesktopCheckBox> cbCopyToSender;

    // The file box whose files were attached last, or nil.
    WeakRef<imFilebox> filebox;
    bool HasSavedDate = false;
    // A send of this window has gone out: the next goes only once the user has said so.
    bool mHasSent = false;

protected:
    void onOpening() override;
    bool onCancelClosing(bool appQuitting) override;
    void onClosing() override;
    bool onKeyDown(const QString& key) override;

private:
    // The controls as designed, and the fonts, hints and colours that the design does not hold.
    void createControls();
    void setLooks();
    void wireHandlers();
    // Where the settings' right-hand column and its two buttons stand in a window of this width: as designed in a
    // wide one; in one narrower than the design's least width, as on a small screen, the fields narrow and the buttons
    // move down beside Show Log.
    void arrangeForWidth();
    void imTabBar1_Open();
    void imPagePanel1_PanelChanged();
    bool imListFiles_PaintCellBackground(Graphics& g, int row, int column);
    bool imListFiles_ConstructContextualMenu(DesktopMenuItem& base);
    bool imListFiles_ContextualMenuItemSelected(DesktopMenuItem& item);
    void pb_Log_Pressed();
    bool LabelTogglePW_MouseDown();
    bool tfPort_KeyDown(const QString& key);
    void pbBCC_Pressed();
    void cbCopyToSender_ValueChanged();

    // Threads: the send and the connection test, each watched by its timer on the main thread.
    void Timer1_Action();
    void imStartMailProbe();
    void imTmMailProbe_Action();

    void MailSettingsLoad();
    void MailSettingsSave();
    void SaveSendDateToFilebox();
    void addRecipientTo(std::vector<MailRecipient>& list, const QString& address, const QString& name);
    void addAttachment(const FolderItem& file, bool fromFilebox);
    // Shows the message and focuses the control; always false, for `return refuse(...)`.
    bool refuse(const QString& message, const Ref<DesktopControl>& focus);
    bool buildMessage(MailMessage& message, QString& sender);
    bool addAttachments(MailMessage& message);

    std::unique_ptr<WorkerThread> Thread1, imThMailProbe;
    std::unique_ptr<Timer> Timer1, imTmMailProbe;

    // What a send was made with; the worker reads them only while it runs.
    int mSMTPPort = 0;
    QString mSMTPSecurity;
    bool mSenderCopyRequested = false;
    QString mSenderCopyAddress;
    std::shared_ptr<MailMessage> Email;
    std::shared_ptr<imEmailUploadCURL> d;

    // The connection test.
    bool mMailProbeRunning = false;
    QString mMailProbeServer;
    int mMailProbePort = 0;
    QString mMailProbeSecurity;
    std::shared_ptr<mail::SharedText> mMailProbeResult;

    bool mLoadingMailSettings = false;
    // The name of the list that the recipient-list button stands for.
    QString mRecipientList;
    // Set when the settings came from the database, whose mail password this installation cannot unwrap: what to tell
    // the user if a send would go out without it.
    QString mPasswordProblem;
    // The password of the stored settings, which the password field never shows: its reveal would give it away. It is
    // sent while the field is empty; a typed one replaces it.
    QString mStoredPassword;
    QString mailPassword() const;
    void showStoredPassword(const QString& password);
};

// The foremost visible compose window, or nil.
Ref<WindowSendMailClass> openMail();
// Tells a file that is opened with the program to the foremost visible compose window, and true if there is one.
bool attachToOpenMail(const FolderItem& file);
