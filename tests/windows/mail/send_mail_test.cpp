// The compose window against the test mail server: what it sends, what it refuses, and what it keeps.
#include "controls/containers/tab_bar.h"
#include "controls/fields/file_box.h"
#include "controls/fields/file_import.h"
#include "controls/fields/text_fields.h"
#include "core/db/session/session.h"
#include "core/mail/email_upload.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/util/cipher.h"
#include "core/util/file_helpers.h"
#include "platform/base/guard.h"
#include "platform/system/desktop.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/lists/list_box.h"
#include "support/base/paths.h"
#include "support/base/smtp_server.h"
#include "support/personal_commit.h"
#include "support/screen_fixture.h"
#include "support/ui/accessibility_events.h"
#include "windows/mail/recipient_list_window.h"
#include "windows/mail/send_mail_window.h"
#include "windows/program_windows.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

using testing::ElementsAre;
using testing::HasSubstr;

// Gives each test a main window with a file box, empty personal mail settings and, where there is
// one, a test mail server. Tests that send ask for `server` first and skip without it; the others
// run without a server.
class MailWindow : public support::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        server = support::requireSMTPServer();
        // The order in FieldNames fixes the column numbers that the tests use: GUID is 0, Name is
        // 1 and Sent is 5. The field has to be added before build(), which makes the window from
        // it.
        addField("filebox", "Files", {20, 40, 500, 150},
                 {{"FieldNames", "GUID*Name*Size*Modified*By*Sent"}, {"Text1", "0,150,60,100,60,*"}, {"Value2", 1}});
        build();
        box = mainWindow->imFB("Files");
        im::imGetDataFolderItem("temp").CreateFolder();
        auto& personal = *imDB::SUPRT;
        // The compose window reads these when it opens. Emptied, they leave it without an account,
        // and a value found in them later was put there by the test or by a send.
        personal.MailSenderEmail = personal.MailServer = personal.MailUser = personal.MailUserPassword = "";
        personal.MailCopyToSender = false;
    }

    void TearDown() override
    {
        // A compose window refuses to close while it sends, so each one still open gets up to 20
        // seconds to finish before the base class takes the fixture down.
        for (const auto& window : DesktopWindow::all())
            if (const auto mail = window.as<WindowSendMailClass>())
                waitUntil([&] { return !mail->isSending(); }, 20000);
        ScreenFixture::TearDown();
    }

    Ref<WindowSendMailClass> open()
    {
        const auto window = WindowSendMailClass::create();
        settle();
        return window;
    }

    // The test server, with its login, over STARTTLS or implicit TLS.
    Ref<WindowSendMailClass> openForServer(bool implicitTLS = false)
    {
        // The port and the security go together: row 0 of the security menu is SSL/TLS with the
        // TLS port, row 1 is STARTTLS with its own port. They are set after AddServerConfig, which
        // is given neither of them.
        const auto window = open();
        window->AddServerConfig(server->user, server->host, server->password);
        window->tfPort->SetText(QString::number(implicitTLS ? server->tlsPort : server->startTLSPort));
        window->imPmMailSecurity->SetSelectedRowIndex(implicitTLS ? 0 : 1);
        window->AddSender(server->user + "@localhost", "Course Office");
        return window;
    }

    // Presses Send and waits for the result of the send, if one started.
    QString send(WindowSendMailClass& window)
    {
        // Emptied first, so that a text found afterwards belongs to this send and not to the one
        // before.
        window.Result->SetText({});
        click(window.pbSend);
        // An EXPECT, since GoogleTest's ASSERT macros return without a value and cannot stand in a
        // function that returns a string.
        EXPECT_TRUE(waitUntil([&] { return !window.isSending(); }, 20000));
        // The window shows the outcome at its next tick; until then it may still show the progress, and a send that
        // was refused before it began shows nothing.
        waitUntil([&] { return !window.Result->Text().isEmpty() && !window.Result->Text().startsWith("Uploading"); },
                  2000);
        // Empty for a send that was refused before it began; in that case the wait above runs its
        // full two seconds.
        return window.Result->Text();
    }

    // Presses Send for a message that went out already, and answers that it goes again.
    QString sendAgain(WindowSendMailClass& window)
    {
        // The answer must be ready before send() clicks, as the question is asked during the
        // click. Reading the messages afterwards also clears them for the caller's next check.
        answer("Send Again");
        const QString result = send(window);
        EXPECT_THAT(messages(), ElementsAre(testing::StartsWith("This email has been sent. Send it again?")));
        return result;
    }

    FolderItem makeFile(const QString& name, const QByteArray& content)
    {
        // Names may hold folders, so the parent folder is made first. Every file lands under
        // "files" in the test's home, and a second call with the same name writes the same file
        // anew.
        const FolderItem file(support::inHome("files/" + name));
        QDir().mkpath(file.Parent().NativePath());
        file.writeAll(content);
        return file;
    }

    // Empty when there is no test mail server, which a test has to check before it uses the arrow.
    std::optional<support::SMTPServer> server;
    Ref<imFilebox> box;
};

TEST_F(MailWindow, SendsWhatWasComposedAndKeepsTheSettingsThatWorked)
{
    if (!server)
        GTEST_SKIP();
    // Since 13 and 256 share no factor, i * 13 % 256 goes through all 256 byte values before it
    // repeats. The attachment thus holds zero bytes, line ends and bytes above 127, which a
    // transfer as text would change.
    QByteArray binary;
    for (int i = 0; i < 300000; ++i)
        binary += char(i * 13 % 256);
    const auto window = openForServer();
    window->AddRecipient("anna@example.org", "Anna Meier");
    window->AddData("Kursprogramm Frühling", "Dear Anna,\nthe programme is attached.\r\nSee you");
    window->AddFile(makeFile("Programm.pdf", binary));
    window->AddFile(makeFile("README", "plain\nbytes\r\n"));
    window->AddFile(makeFile("Messwerte.bin", "\x01\xfe\x80"));
    window->AddFile(makeFile("Teilnehmer.csv", "Ort;Preis\nZ\xfcrich;99 \x80\n"));
    window->AddFile(makeFile("Fotos.zip", "PK\x03\x04--zip"));
    window->AddFile(makeFile("Seite.mht", "MIME-Version: 1.0\r\n\r\nsaved page"));
    window->AddFile(FolderItem(support::inHome("files/missing.txt")));
    window->EmailAddTO("ben@example.org", "Ben");
    window->EmailAddCC("carla@example.museum", "Carla");
    window->EmailAddCC("o'neil@example.org", "");
    window->EmailAddCC("dora@b\u00fccher.de", "Dora");
    window->EmailAddBCC("hidden@example.org", "Hidden");
    // Refused when it is added, with a line in the log, so it takes no part in the send.
    window->EmailAddBCC("no address", "Nobody");
    window->tfReplyTo->SetText("office@example.org");
    window->cbCopyToSender->SetValue(true);
    EXPECT_EQ(window->imListFiles->RowCount(), 6) << "a missing file is not added";
    EXPECT_EQ(window->ta_Log->Text(), "Not an email address, not added: no address : Nobody");
    // What the recipient list sheet hands back is taken as it stands, and checked when the message is made.
    window->arTO.push_back({"", ""});
    // Put straight into the list, past the check in EmailAddBCC. The line break would start an
    // SMTP command of its own if the address were passed on as it is.
    window->arBCC.push_back({"evil@example.org\r\nDATA", "Evil"});

    // The server may hold earlier messages; what counts is the difference to this list.
    const QStringList before = server->delivered();
    EXPECT_EQ(send(*window), "Email sent: OK");
    const auto delivered = server->deliveredSince(before);
    ASSERT_EQ(delivered.size(), 1u);
    const auto& mail = delivered[0];
    EXPECT_EQ(mail.from, server->user + "@localhost");
    // Seven recipients in the order To, Cc, Bcc, sender's copy: 2 + 3 + 1 + 1. The domain with an
    // umlaut goes out in its ASCII form, and the malformed Bcc and the empty To are missing.
    EXPECT_EQ(mail.to, (QStringList{"anna@example.org", "ben@example.org", "carla@example.museum", "o'neil@example.org",
                                    "dora@xn--bcher-kva.de", "hidden@example.org", server->user + "@localhost"}))
        << "a long top-level domain is taken; the sender's copy goes in the envelope";
    EXPECT_EQ(mail.login, server->user);
    const auto head = support::mailHeaders(mail.data);
    // The name stands before the address in angle brackets; an address without a name, like the
    // second Cc, stands bare.
    EXPECT_EQ(head["to"], "Anna Meier <anna@example.org>, Ben <ben@example.org>");
    EXPECT_EQ(head["cc"], "Carla <carla@example.museum>, o'neil@example.org, Dora <dora@xn--bcher-kva.de>");
    EXPECT_EQ(head["reply-to"], "office@example.org");
    EXPECT_FALSE(mail.data.contains("hidden@example.org")) << "Bcc only in the envelope";
    EXPECT_FALSE(mail.data.contains(server->password.toUtf8()));
    const auto files = support::mailAttachments(mail.data);
    // An ASSERT, because the lines below index the six entries.
    ASSERT_EQ(files.size(), 6u);
    EXPECT_EQ(files[0].first["content-type"], "application/pdf; name=\"Programm.pdf\"");
    EXPECT_EQ(files[0].second, binary);
    EXPECT_EQ(files[1].first["content-type"], "application/octet-stream; name=\"README\"");
    // A bare line feed and a CR LF in one file both arrive as they were, so line ends are not
    // evened out on the way.
    EXPECT_EQ(files[1].second, "plain\nbytes\r\n");
    EXPECT_EQ(files[2].first["content-type"], "application/octet-stream; name=\"Messwerte.bin\"")
        << "a name that says nothing of the content";
    EXPECT_EQ(files[3].first["content-type"], "text/csv; charset=windows-1252; name=\"Teilnehmer.csv\"")
        << "a list in Latin-1 or windows-1252, which a reader would take for bytes or for US-ASCII";
    EXPECT_EQ(files[3].second, "Ort;Preis\nZ\xfcrich;99 \x80\n");
    EXPECT_EQ(files[4].first["content-type"], "application/zip; name=\"Fotos.zip\"");
    EXPECT_EQ(files[4].second, "PK\x03\x04--zip");
    EXPECT_EQ(files[5].first["content-type"], "application/octet-stream; name=\"Seite.mht\"")
        << "a saved page is a message of its own, which may not go in base64";
    EXPECT_EQ(files[5].second, "MIME-Version: 1.0\r\n\r\nsaved page");

    const QStringList logged = window->ta_Log->Text().split('\r');
    EXPECT_EQ(logged.value(1), "ERROR: Not added to mail : evil@example.org  DATA : Evil") << "an empty row is skipped";
    EXPECT_EQ(logged.last(), "Email sent: OK") << "log lines end in a bare CR, after the progress";
    EXPECT_FALSE(window->ta_Log->Text().contains('\n'));
    const auto& personal = *imDB::SUPRT;
    // A send that worked stores its server, user and security; row 1 of the menu is stored as
    // "starttls".
    EXPECT_EQ(personal.MailServer + "|" + personal.MailUser + "|" + personal.MailSecurityMode,
              server->host + "|" + server->user + "|starttls");
    EXPECT_EQ(personal.MailServerPort, server->startTLSPort);
    EXPECT_TRUE(personal.MailServerSSL);
    EXPECT_EQ(personal.MailUserPassword, server->password);
    const QString log = QString::fromUtf8(imEmailUploadCURL::MailLogFile().readAll());
    EXPECT_THAT(log.toStdString(), HasSubstr("Result: email accepted by SMTP server."));
    // The delivery report is a file that the user can open and pass on, so the password must not
    // be in it.
    EXPECT_FALSE(log.contains(server->password));
    QStringList opened;
    // Appending and then asking for the size records the address and returns true in one
    // expression, which tells the program that the desktop took the request.
    desktop::interceptOpening([&](const QString& url) { return (opened << url).size() > 0; });
    window->imPagePanel1->SetSelectedPanelIndex(1);
    settle();
    click(window->pb_Log);
    desktop::interceptOpening({});
    EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(imEmailUploadCURL::MailLogFile().NativePath()).toString()})
        << "Show Log opens the delivery report";
    // Back to the mail page, since Send is disabled while the settings page is shown.
    window->imPagePanel1->SetSelectedPanelIndex(0);
    settle();

    // The window keeps the message, and sends it again over implicit TLS once the user has said so.
    window->tfPort->SetText(QString::number(server->tlsPort));
    // Row 0 has to go with the TLS port set above; the port alone does not change the kind of
    // connection.
    window->imPmMailSecurity->SetSelectedRowIndex(0);
    EXPECT_EQ(sendAgain(*window), "Email sent: OK");
    // Counted from the same `before`, so the first message and the repeated one make two.
    EXPECT_EQ(server->deliveredSince(before, 2).size(), 2u);
    EXPECT_EQ(imDB::SUPRT->MailSecurityMode, "tls");
}

// A message that went out goes again only when the user says so: a second press of Send, meant or not, would send
// the same letter to every recipient again.
TEST_F(MailWindow, AMessageSentIsSentAgainOnlyWhenAsked)
{
    if (!server)
        GTEST_SKIP();
    // One To and one Bcc recipient: the question speaks of each recipient, and the repeated letter
    // would reach both.
    const auto window = openForServer();
    window->AddRecipient("anna@example.org", "Anna Meier");
    window->EmailAddBCC("ben@example.org", "Ben");
    window->AddData("Programme", "Dear all");
    const QStringList before = server->delivered();
    EXPECT_EQ(send(*window), "Email sent: OK");
    ASSERT_EQ(server->deliveredSince(before).size(), 1u);

    window->Result->SetText({});
    answer("Cancel");
    // Clicked directly rather than through send(), because the declined question must leave no
    // send to wait for.
    click(window->pbSend);
    settle();
    EXPECT_THAT(
        messages(),
        ElementsAre("This email has been sent. Send it again?\nEach of its recipients would get it a second time."));
    EXPECT_FALSE(window->isSending());
    EXPECT_TRUE(window->Result->Text().isEmpty()) << "nothing was tried";
    // Still the one message from before: Cancel started nothing.
    EXPECT_EQ(server->deliveredSince(before).size(), 1u);

    // Cancel did not use up the question; the next press asks again, and now the answer lets the
    // message go.
    EXPECT_EQ(sendAgain(*window), "Email sent: OK");
    EXPECT_EQ(server->deliveredSince(before, 2).size(), 2u);
}

TEST_F(MailWindow, RefusesBadInputBeforeAnythingIsSent)
{
    if (!server)
        GTEST_SKIP();
    const FolderItem huge(support::inHome("files/huge.bin"));
    QDir().mkpath(huge.Parent().NativePath());
    {
        QFile file(huge.NativePath());
        // The file is given its size and not its content, so 200 million bytes need not be
        // written. In the message this is 200.0 MB against a limit of 50.0 MB, both counted in
        // steps of 1000.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(200LL * 1000 * 1000));
    }
    // `spoil` breaks one thing in a window that could otherwise send, `message` is the complete
    // text of the refusal, and `focus` names the control where the user has to correct it.
    struct Case {
        std::function<void(WindowSendMailClass&)> spoil;
        std::string message;
        QString focus;
    };
    // The two port texts show both ways to fail: "abc" is no number and 70000 is above 65535. Port
    // 465 is a valid number, but openForServer chose STARTTLS, so there the focus goes to the
    // security menu. Where a message quotes an address, CR and LF appear as blanks.
    const Case cases[] = {
        {[](auto& w) { w.tfPort->SetText("abc"); }, "Enter an SMTP port between 1 and 65535.", "tfPort"},
        {[](auto& w) { w.tfPort->SetText("70000"); }, "Enter an SMTP port between 1 and 65535.", "tfPort"},
        {[](auto& w) { w.tfPort->SetText("465"); },
         "Select SSL/TLS for port 465, or use STARTTLS (required) with port 587.", "imPmMailSecurity"},
        {[](auto& w) { w.tfServer->SetText("localhost:587"); },
         "Enter only the SMTP server name. Set the port in the Port field.", "tfServer"},
        {[](auto& w) { w.tfServer->SetText("  "); }, "Enter only the SMTP server name. Set the port in the Port field.",
         "tfServer"},
        {[](auto& w) { w.FromEmail->SetText("office"); }, "Enter a valid From email address before sending.",
         "FromEmail"},
        {[](auto& w) { w.ToEmail->SetText("anna@example.org\r\nRCPT TO:<evil@example.org>"); },
         "\"anna@example.org  RCPT TO:<evil@example.org>\" is not an e-mail address. Check the recipient address.",
         "ToEmail"},
        {[](auto& w) { w.ToName->SetText("Anna\nBcc: evil@example.org"); },
         "The recipient name holds a line break or another control character.", "ToName"},
        {[](auto& w) { w.FromName->SetText("Office\r"); },
         "The sender name holds a line break or another control character.", "FromName"},
        {[](auto& w) { w.Subject->SetText("Hello\r\nBcc: evil@example.org"); },
         "The subject holds a line break or another control character.", "Subject"},
        {[](auto& w) { w.tfReplyTo->SetText("office@example.org\nX: y"); },
         "\"office@example.org X: y\" is not an e-mail address. Check the Reply To address.", "tfReplyTo"},
        {[&](auto& w) { w.AddFile(huge); },
         "The attachments come to 200.0 MB, more than the 50.0 MB that one email may carry. Send fewer or smaller "
         "files.",
         "imListFiles"},
    };
    // Taken once before the loop, so that the check at the end covers every case as well as the
    // missing file.
    const QStringList before = server->delivered();
    for (const auto& c : cases) {
        // A fresh window for each case, so that the input spoiled in one case cannot cause the
        // refusal in the next.
        const auto window = openForServer();
        window->AddRecipient("anna@example.org", "Anna");
        c.spoil(*window);
        EXPECT_EQ(send(*window), "") << c.message;
        EXPECT_THAT(messages(), ElementsAre(c.message));
        // Focus() may be null, which is turned into "none" so that a failed case prints a name
        // instead of ending the program.
        const auto focus = window->Focus();
        EXPECT_EQ(focus ? focus->Name() : "none", c.focus) << c.message;
        window->closeWithoutAsking();
    }

    // A file that went missing after it was attached is named, and nothing goes.
    const auto window = openForServer();
    const FolderItem gone = makeFile("Gone.pdf", "x");
    window->AddFile(gone);
    // Removed after AddFile accepted it, so the refusal has to come from reading the file again
    // when Send is pressed.
    gone.Remove();
    EXPECT_EQ(send(*window), "");
    const auto shown = messages();
    // An ASSERT, because the next line takes the first message.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_THAT(shown[0], HasSubstr("The attachment \"Gone.pdf\" cannot be read, so nothing was sent."));
    EXPECT_TRUE(server->deliveredSince(before, 0).empty());
    EXPECT_FALSE(imEmailUploadCURL::MailLogFile().Exists()) << "a refused send writes no mail log";
}

// The stored password goes to the server without ever standing in the field, whose toggle would show it; a typed one
// is sent in its place and kept, and an account that a script gives brings its own.
TEST_F(MailWindow, SendsWithTheStoredPasswordThatItNeverShows)
{
    if (!server)
        GTEST_SKIP();
    auto& personal = *imDB::SUPRT;
    // Set before open(), since the window takes its fields from the stored settings when it is
    // created. No later call in the first part gives it an account.
    personal.MailSenderEmail = server->user + "@localhost";
    personal.MailServer = server->host;
    personal.MailServerPort = server->startTLSPort;
    personal.MailSecurityMode = "starttls";
    personal.MailUser = server->user;
    personal.MailUserPassword = server->password;
    auto window = open();
    EXPECT_EQ(window->tfPassword->Text(), "");
    // The hint is what tells the user that a password is stored, while the field itself stays
    // empty.
    EXPECT_EQ(window->tfPassword->Hint(), "Stored; type to replace");
    window->imPagePanel1->SetSelectedPanelIndex(1);
    settle();
    // Unmasking the field must reveal nothing: the text is empty both before and after the click.
    click(window->LabelTogglePW);
    EXPECT_FALSE(window->tfPassword->Password());
    EXPECT_EQ(window->tfPassword->Text(), "");
    window->imPagePanel1->SetSelectedPanelIndex(0);
    settle();
    window->AddRecipient("anna@example.org", "Anna");
    const QStringList before = server->delivered();
    EXPECT_EQ(send(*window), "Email sent: OK");
    ASSERT_EQ(server->deliveredSince(before).size(), 1u);
    // The server saw a login by this user, so the stored password was used although the field was
    // empty.
    EXPECT_EQ(server->deliveredSince(before)[0].login, server->user);
    EXPECT_EQ(personal.MailUserPassword, server->password) << "the send keeps the password it used";

    window->tfPassword->SetText("wrong");
    // The message already went out from this window, hence sendAgain with its question. The login
    // fails with the typed text, which proves that the stored password did not take its place.
    EXPECT_THAT(sendAgain(*window).toStdString(), HasSubstr("Login failed.")) << "the typed one is sent";
    window->closeWithoutAsking();

    window = open();
    // The user and the server are the same as the stored ones and the password is empty. The
    // failed login below shows that the window does not fill in the stored password for an account
    // given this way.
    window->AddServerConfig(server->user, server->host, "");
    EXPECT_EQ(window->tfPassword->Hint(), "mail server password");
    window->AddRecipient("anna@example.org", "Anna");
    EXPECT_THAT(send(*window).toStdString(), HasSubstr("Login failed.")) << "the script's account, not the stored one";
    // Neither of the two failed sends touched the stored password.
    EXPECT_EQ(personal.MailUserPassword, server->password);
}

// A colleague stored the database's mail password under another installation's key: the send says so, rather than
// letting the server refuse a login without a password, and goes once the password is typed.
TEST_F(MailWindow, AsksForTheDatabasesMailPasswordWhenThisKeyCannotReadIt)
{
    if (!server)
        GTEST_SKIP();
    auto& shared = *imDB::imGlobalPrefs;
    // Only the shared settings are filled; SetUp emptied the personal ones, so the window takes
    // this account.
    shared.MailSenderEmail = server->user + "@localhost";
    shared.MailServer = server->host;
    shared.MailUser = server->user;
    shared.MailUserPassword = server->password;
    shared.MailServerPort = server->startTLSPort;
    shared.MailSecurityMode = "starttls";
    ASSERT_TRUE(shared.SaveToDB());
    // The key file's bytes are kept and written back by the guard, also when an ASSERT ends the
    // test early. Left changed, it would spoil the reading of whatever was stored under the first
    // key.
    const QByteArray key = im::keyFile().readAll();
    const ScopeExit restoreKey([&] { im::keyFile().writeAll(key); });
    im::keyFile().writeText("another key");
    // The password was saved under the old key and is now read under the new one. It comes back
    // empty, and that is the state the rest of the test needs.
    ASSERT_TRUE(shared.LoadFromDB());
    ASSERT_EQ(shared.MailUserPassword, "");

    const QStringList before = server->delivered();
    // An account that a script gives is the script's, with whatever password it gives.
    const auto given = open();
    given->AddServerConfig(server->user, server->host, "");
    given->AddRecipient("anna@example.org", "Anna");
    EXPECT_THAT(send(*given).toStdString(), HasSubstr("Login failed."));
    // No message box: for this account the empty password goes to the server, and the refusal
    // appears in the window's result.
    EXPECT_THAT(messages(), ElementsAre());
    given->closeWithoutAsking();

    const auto window = open();
    window->AddRecipient("anna@example.org", "Anna");
    // The same empty password, but from the shared settings: the send stops before it starts, so
    // there is no result text.
    EXPECT_EQ(send(*window), "");
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_THAT(shown[0], HasSubstr("The mail password that is stored in this database is damaged, or was made under "
                                    "another key"));
    EXPECT_THAT(shown[0], HasSubstr("Type the mail password, then send again."));
    EXPECT_EQ(window->Focus() ? window->Focus()->Name() : "none", "tfPassword");
    // Covers both windows, since `before` was taken ahead of the first: neither the failed login
    // nor the refusal delivered anything.
    EXPECT_TRUE(server->deliveredSince(before, 0).empty());

    // The password field is on the settings page, which the refusal brought to the front.
    window->tfPassword->SetText(server->password);
    // Send is enabled on the mail page only, so the test has to turn back to it first.
    window->imPagePanel1->SetSelectedPanelIndex(0);
    settle();
    EXPECT_EQ(send(*window), "Email sent: OK");
    EXPECT_EQ(server->deliveredSince(before).size(), 1u);
}

TEST_F(MailWindow, SaysPlainlyWhatWentWrongOnTheWire)
{
    if (!server)
        GTEST_SKIP();
    // A server that takes the connection and drops it at once.
    QTcpServer dropping;
    // Listening without a port number lets the system choose a free one, which the cases below
    // read with serverPort().
    ASSERT_TRUE(dropping.listen(QHostAddress::LocalHost));
    QObject::connect(&dropping, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = dropping.nextPendingConnection()) {
            // The greeting goes out before the connection closes, so the client loses a mail
            // session that had begun, not one that was never accepted.
            socket->write("220 localhost ESMTP\r\n");
            socket->flush();
            socket->disconnectFromHost();
        }
    });
    // A server that offers no STARTTLS, and so shows no certificate, and knows none of the recipients.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    QObject::connect(&plain, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = plain.nextPendingConnection()) {
            socket->write("220 localhost ESMTP\r\n");
            // readyRead can arrive with half a line, so a command is answered when canReadLine
            // says that it is complete. EHLO gets a bare "250 localhost" without a list of
            // extensions, so STARTTLS is not among them, and RCPT gets a 550.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                while (socket->canReadLine())
                    if (const QByteArray line = socket->readLine(); line.startsWith("QUIT"))
                        socket->write("221 Bye\r\n");
                    else
                        socket->write(line.startsWith("RCPT") ? "550 No such user\r\n" : "250 localhost\r\n");
            });
        }
    });
    // The ports are known only when the servers listen, so `result` carries placeholders: %1 for
    // the test server, %2 for the one that drops, %3 for the plain one.
    struct Case {
        std::function<void(WindowSendMailClass&)> spoil;
        QString result;
    };
    // The plain server serves two cases. With STARTTLS required, the missing extension ends the
    // send; with row 2, unencrypted, and no user name, the send gets as far as the recipients and
    // is refused there. The blanks around the password belong to it and are sent, so that login
    // fails. The other host name reaches a server whose certificate does not fit it.
    const Case cases[] = {
        {[&](auto& w) { w.tfPort->SetText(QString::number(plain.serverPort())); },
         "Sending failed. STARTTLS failed. Try SSL/TLS with port 465 or contact your mail provider.\nlocalhost:%3 / "
         "STARTTLS (required)"},
        {[&](auto& w) {
             w.tfPort->SetText(QString::number(plain.serverPort()));
             w.imPmMailSecurity->SetSelectedRowIndex(2);
             w.tfUserName->SetText("");
         },
         "Sending failed. Mail server rejected this email. Check all recipient addresses, including From for your "
         "copy.\nlocalhost:%3 / None (unencrypted)"},
        {[&](auto& w) { w.tfPassword->SetText(" " + server->password + " "); },
         "Sending failed. Login failed. Check your SMTP username and password.\nlocalhost:%1 / STARTTLS (required)"},
        {[&](auto& w) { w.tfServer->SetText(server->otherHost); },
         "Sending failed. Certificate check failed. Check the server name or contact your mail provider.\n"
         "127.0.0.2:%1 / STARTTLS (required)"},
        {[&](auto& w) { w.tfPort->SetText(QString::number(dropping.serverPort())); },
         "Sending failed. Connection lost. Check whether the email arrived before sending again.\nlocalhost:%2 / "
         "STARTTLS (required)"},
    };
    const QStringList before = server->delivered();
    for (const auto& c : cases) {
        const auto window = openForServer();
        window->AddRecipient("anna@example.org", "Anna");
        c.spoil(*window);
        // Replaced by name rather than with QString::arg, which fills the lowest marker that is
        // present: a text with %3 alone would get the first port. The copy is needed because
        // replace() changes the string itself and the case is const.
        const QString expected = QString(c.result)
                                     .replace("%1", QString::number(server->startTLSPort))
                                     .replace("%2", QString::number(dropping.serverPort()))
                                     .replace("%3", QString::number(plain.serverPort()));
        EXPECT_EQ(send(*window), expected);
        // The log gets the same text as the status line, with CR in place of the line feed.
        EXPECT_TRUE(window->ta_Log->Text().endsWith(QString(expected).replace('\n', '\r')));
        // The status line holds the whole text, wrapped beside the buttons.
        QImage canvas(10, 10, QImage::Format_RGB32);
        // The small canvas is there to measure text, not to be drawn on: TextHeight wraps the
        // message at the width of the status line, and the result has to fit its height.
        Graphics g(canvas);
        g.SetFontName("SmallSystem");
        g.SetFontSize(10);
        EXPECT_TRUE(window->Result->Multiline());
        EXPECT_LE(g.TextHeight(expected, window->Result->Width()), window->Result->Height()) << expected.toStdString();
        EXPECT_FALSE(window->ta_Log->Text().contains(server->password));
        EXPECT_FALSE(QString::fromUtf8(imEmailUploadCURL::MailLogFile().readAll()).contains(server->password));
        // SetUp emptied this setting, and it must still be empty after each case.
        EXPECT_TRUE(imDB::SUPRT->MailServer.isEmpty()) << "no settings are kept from a failed send";
        window->closeWithoutAsking();
    }
    EXPECT_TRUE(server->deliveredSince(before, 0).empty());
}

TEST_F(MailWindow, CannotCloseWhileSendingOrTesting)
{
    if (!server)
        GTEST_SKIP();
    // A server that greets and then says nothing, until the test lets go of it.
    QTcpServer silent;
    // Connections are accepted and kept in `held`, and nothing is written to them, so the client
    // waits for an answer until its own limit ends the send.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection())
            held.push_back(socket);
    });
    // The limit holds for the class and not for one window. Two seconds keep the test short, and
    // the guard sets it to 60 again for the tests that follow.
    imEmailUploadCURL::setStallSeconds(2);
    const ScopeExit stall([] { imEmailUploadCURL::setStallSeconds(60); });
    const auto window = openForServer();
    window->tfPort->SetText(QString::number(silent.serverPort()));
    // Clicked directly, because send() would wait for the end and the checks below need a send
    // that is still running.
    click(window->pbSend);
    // Once the server holds a connection, the send is certainly under way.
    ASSERT_TRUE(waitUntil([&] { return !held.empty(); }));
    EXPECT_TRUE(window->isSending());
    click(window->pbCancel);
    EXPECT_THAT(messages(), ElementsAre("Sending mail. Please wait until it has finished before closing."));
    EXPECT_FALSE(window->isClosed());
    // A server that stops answering ends the send, so that the window does not wait for it for ever.
    ASSERT_TRUE(waitUntil([&] { return !window->isSending(); }, 20000));
    // The window tells the end at its next look at the send.
    EXPECT_TRUE(waitUntil([&] { return window->Result->Text().contains("Connection timed out."); }))
        << window->Result->Text().toStdString();

    // The connection test, on the settings page.
    window->tfPort->SetText(QString::number(server->startTLSPort));
    // The connection test's button is on this page, and it uses the port just set to the working
    // server.
    window->imPagePanel1->SetSelectedPanelIndex(1);
    settle();
    EXPECT_FALSE(window->pbSend->Enabled()) << "Send is off on the settings page";
    click(window->imPbTestMailConnection);
    // Read directly after the click: the caption changes when the test starts, and it returns to
    // "Test connection" at the end.
    EXPECT_EQ(window->imPbTestMailConnection->Caption(), "Testing connection...");
    window->Close();
    EXPECT_FALSE(window->isClosed());
    // The button is enabled again when the test is over. The messages are read after that, so the
    // refusal to close comes first and the result second.
    ASSERT_TRUE(waitUntil([&] { return window->imPbTestMailConnection->Enabled(); }, 20000));
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Connection test running. Please wait before closing.");
    EXPECT_THAT(shown[1], HasSubstr("Connection successful."));
    EXPECT_EQ(window->imPbTestMailConnection->Caption(), "Test connection");

    // SetText puts in a letter that typing would drop, so the check has to be made when the button
    // is pressed.
    window->tfPort->SetText("0587x");
    click(window->imPbTestMailConnection);
    EXPECT_THAT(messages(), ElementsAre("Enter a port number from 1 to 65535 before testing."));
    // With neither a send nor a test running, the same call that was refused above now closes the
    // window.
    window->Close();
    EXPECT_TRUE(window->isClosed());
}

TEST_F(MailWindow, AttachesFromTheFileBoxAndRecordsTheSendDate)
{
    if (!server)
        GTEST_SKIP();
    startEditing();
    // Each file holds its own name as its content, and the import puts it into the record's file
    // box, which is why editing is started first.
    for (const char* name : {"One.txt", "Two.txt", "Three.txt"})
        box->imFileImportedSaveToDB(makeFile(name, name));
    // Looks rows up by the name in column 1, since the test does not rely on the order in which
    // the box lists its files; -1 means that the name is not there.
    const auto rowOf = [&](const QString& name) {
        for (int row = 0; row < box->RowCount(); ++row)
            if (box->CellTextAt(row, 1) == name)
                return row;
        return -1;
    };
    const int one = rowOf("One.txt"), two = rowOf("Two.txt"), three = rowOf("Three.txt");
    // AddFile with a field and a window name takes the selected rows, so One and Three are
    // attached and Two stays out.
    box->selectRows({one, three});
    const auto window = openForServer();
    window->AddRecipient("anna@example.org", "Anna");
    window->AddFile("Nothing", "WindowMain");
    EXPECT_THAT(window->ta_Log->Text().toStdString(), HasSubstr("There is no file box \"Nothing\""));
    window->AddFile("Files", "WindowMain");
    ASSERT_EQ(window->imListFiles->RowCount(), 2);
    // Has the name of the row that was not selected, to show that a sent file is matched to its
    // row by where it came from and not by its name.
    window->AddFile(makeFile("Two.txt", "from disk"));

    // The context menu removes the selected attachment, here the first file of the box.
    window->imListFiles->SetSelectedRowIndex(window->imListFiles->CellTextAt(0, 0) == "One.txt" ? 0 : 1);
    // The menu's answer is registered before the right click that opens it. Of the three
    // attachments, Three.txt from the box and Two.txt from the disk remain.
    answerMenu("RemoveSelectedAttachments");
    rightClick(window->imListFiles, {10, 5});
    EXPECT_THAT(lastMenu(), ElementsAre("Remvove Selected Attachment", "Remvove All Attachments"));
    ASSERT_EQ(window->imListFiles->RowCount(), 2);

    const QStringList before = server->delivered();
    EXPECT_EQ(send(*window), "Email sent: OK");
    ASSERT_EQ(server->deliveredSince(before).size(), 1u);
    const QString sent = box->CellTextAt(three, 5);
    // The two cells joined with a bar give "|" when both are empty, so one comparison checks both
    // rows.
    EXPECT_EQ(box->CellTextAt(one, 5) + "|" + box->CellTextAt(two, 5), "|")
        << "the removed file and the unselected one, though a file of its name went from disk";
    EXPECT_TRUE(QDateTime::fromString(sent, "yyyy-MM-dd HH:mm:ss").isValid()) << sent.toStdString();

    // The date is cleared so that a second recording would show, even within the same second.
    box->SetCellTextAt(three, 5, "");
    EXPECT_EQ(sendAgain(*window), "Email sent: OK");
    EXPECT_EQ(box->CellTextAt(three, 5), "") << "the date is recorded for the first send only";

    // A file that the program is asked to import goes to the visible compose window.
    EXPECT_TRUE(imUI::imImportFile(makeFile("Scan.pdf", "scan")));
    // Added behind the attachments that the window still keeps from the two sends.
    EXPECT_EQ(window->imListFiles->CellTextAt(window->imListFiles->LastRowIndex(), 0), "Scan.pdf");
}

// The window shows a send's end at its next tick; a close or a second send before it still records the first.
TEST_F(MailWindow, KeepsTheResultOfASendThatEndedJustBeforeTheWindowClosed)
{
    if (!server)
        GTEST_SKIP();
    startEditing();
    box->imFileImportedSaveToDB(makeFile("One.txt", "one"));
    box->selectRows({0});
    // isSending() turns false as soon as the work is done, but the window learns the result from
    // its timer. Sleeping instead of waiting with events leaves that result untaken, and the next
    // click has to deal with it.
    const auto sendWithoutATick = [&](WindowSendMailClass& window) {
        click(window.pbSend);
        // No events meanwhile, so that no tick of the window's timer can take the result.
        while (window.isSending())
            QThread::usleep(100);
    };

    const auto again = openForServer();
    again->AddRecipient("anna@example.org", "Anna");
    sendWithoutATick(*again);
    answer("Send Again");
    sendWithoutATick(*again);
    // Exactly one such line: the first send's end was taken over when Send was pressed again,
    // while the second has ended but is not shown yet.
    EXPECT_THAT(again->ta_Log->Text().split('\r'), testing::Contains("Email sent: OK").Times(1))
        << "the first send's end is shown before the second begins";
    EXPECT_THAT(messages(), ElementsAre(testing::StartsWith("This email has been sent."))) << "and counts as sent";
    again->closeWithoutAsking();

    // The sends above may have stored the server already; cleared here, a value at the end must
    // come from the window that is closed.
    imDB::SUPRT->MailServer.clear();
    const auto window = openForServer();
    window->AddRecipient("anna@example.org", "Anna");
    window->AddFile("Files", "WindowMain");
    const QStringList before = server->delivered();
    sendWithoutATick(*window);
    // The send is over, so Cancel closes the window instead of refusing, and on the way it has to
    // take over the result that no tick has fetched.
    click(window->pbCancel);
    ASSERT_TRUE(window->isClosed());
    EXPECT_EQ(server->deliveredSince(before).size(), 1u);
    EXPECT_TRUE(QDateTime::fromString(box->CellTextAt(0, 5), "yyyy-MM-dd HH:mm:ss").isValid())
        << box->CellTextAt(0, 5).toStdString();
    EXPECT_EQ(imDB::SUPRT->MailServer, server->host) << "the settings that worked are kept";
    // Leaves a timer of the closed window time to fire, which would show itself in a message.
    waitOutTimersOf(300);
    EXPECT_TRUE(messages().empty()) << "nothing comes of the closed window's timer";
}

TEST_F(MailWindow, LoadsOneStoreOfSettingsAndEditsTheRecipientLists)
{
    auto& personal = *imDB::SUPRT;
    auto& shared = *imDB::imGlobalPrefs;
    // The shared settings describe a whole account, the personal ones just a sender's name. The
    // window has to take one store or the other and not mix the two.
    shared.MailSenderEmail = "shared@example.org";
    shared.MailReplyTo = "desk@example.org";
    shared.MailServer = "smtp.example.org";
    shared.MailServerPort = 587;
    shared.MailServerSSL = true;
    personal.MailSenderName = "Only a name";
    personal.MailCopyToSender = false;
    auto window = open();
    // The middle part is empty because the shared store has no sender name; "Only a name" there
    // would mean that the stores were mixed.
    EXPECT_EQ(window->FromEmail->Text() + "|" + window->FromName->Text() + "|" + window->tfReplyTo->Text(),
              "shared@example.org||desk@example.org")
        << "a personal sender name alone does not choose the personal settings";
    EXPECT_EQ(window->tfPort->Text(), "587");
    // Row 1 is STARTTLS, found from port 587 and the SSL flag, as this test sets no security mode
    // in the shared settings.
    EXPECT_EQ(window->imPmMailSecurity->SelectedRowIndex(), 1);
    EXPECT_FALSE(window->cbCopyToSender->Value());
    {
        // The box's commit waits for the disk, beside the window's events.
        const WhileThePersonalSettingsAreCommitted commit([] {});
        // `commit` watches where the write is made: the choice is in memory at once, the stored
        // value follows as "TRUE" after the wait, and no commit may run on the window's own
        // thread.
        click(window->cbCopyToSender);
        EXPECT_TRUE(personal.MailCopyToSender) << "the box keeps its choice at once";
        commit.awaitWrites();
        EXPECT_EQ(commit.stored("MailCopyToSender"), "TRUE");
        EXPECT_EQ(commit.commitsOnTheWindowsThread, 0);
        EXPECT_TRUE(commit.answeredInTime);
    }
    personal.MailCopyToSender = false;

    personal.MailUserPassword = "secret";
    // A mode that the program does not know; when the personal settings are loaded it selects no
    // row, which is the -1 below.
    personal.MailSecurityMode = "weird";
    window->FromEmail->SetText("typed@example.org");
    window->imPagePanel1->SetSelectedPanelIndex(1);
    settle();
    click(window->pb_Log);
    // Nothing was sent in this test, so there is no report to open.
    EXPECT_THAT(messages(), ElementsAre("Message log file not found : email.log"));
    // Loads the personal settings over what the window holds: the typed sender gives way to the
    // empty stored one, and the port is 25. This shows that the button takes them even when they
    // name no sender.
    click(window->pb_defaults);
    EXPECT_EQ(window->FromEmail->Text() + "|" + window->tfServer->Text() + "|" + window->tfPort->Text(), "||25");
    EXPECT_EQ(window->imPmMailSecurity->SelectedRowIndex(), -1);
    EXPECT_EQ(window->tfPassword->Text(), "") << "the stored password is not shown";
    EXPECT_EQ(window->tfPassword->Hint(), "Stored; type to replace");
    EXPECT_TRUE(window->tfPassword->Password());
    click(window->LabelTogglePW);
    EXPECT_FALSE(window->tfPassword->Password());
    EXPECT_EQ(window->LabelTogglePW->Tooltip(), "Hide Password");
    click(window->LabelTogglePW);
    EXPECT_TRUE(window->tfPassword->Password());

    // The list button edits the list that it names, and shows how many it holds and who they are.
    EXPECT_EQ(window->pbBCC->Caption(), "BCC");
    window->EmailAddCC("one@example.org", "One");
    // The button stands for one list at a time, BCC at first. An entry added to CC does not change
    // it until showRecipientList switches it over.
    EXPECT_EQ(window->pbBCC->Caption(), "BCC") << "the button's list is still empty";
    window->showRecipientList("CC");
    EXPECT_EQ(window->pbBCC->Caption(), "CC (1)");
    EXPECT_EQ(window->pbBCC->Tooltip(), "One <one@example.org>");
    window->imPagePanel1->SetSelectedPanelIndex(0);
    // Runs while the sheet is open, so it is registered before the click that opens it. An ASSERT
    // in it leaves just this function.
    answerWindow([] {
        const auto sheet = existingWindow<WindowSendMailBCCClass>();
        ASSERT_EQ(sheet->lbBCC->RowCount(), 1);
        EXPECT_EQ(sheet->lbBCC->CellTextAt(0, 0) + "|" + sheet->lbBCC->CellTextAt(0, 1), "one@example.org|One");
        // Add puts the new row's address cell into editing, so the typed text goes there. The name
        // is set directly in column 1 of that row.
        click(sheet->pbAdd);
        type("two@example.org");
        sheet->lbBCC->SetCellTextAt(1, 1, "Two");
        click(sheet->pbOK);
    });
    click(window->pbBCC);
    settle();
    ASSERT_EQ(window->arCC.size(), 2u);
    EXPECT_EQ(window->arCC[1].left + "|" + window->arCC[1].right, "two@example.org|Two");
    // The edit went to the list that the button names; the other one is untouched.
    EXPECT_TRUE(window->arBCC.empty());
    EXPECT_EQ(window->pbBCC->Caption(), "CC (2)");
    EXPECT_EQ(window->pbBCC->Tooltip(), "One <one@example.org>\nTwo <two@example.org>");

    // Cancel hands nothing back; Remove takes the selected rows only.
    answerWindow([] {
        const auto sheet = existingWindow<WindowSendMailBCCClass>();
        sheet->lbBCC->SetSelectedRowIndex(0);
        click(sheet->pbRemove);
        click(sheet->pbAdd);
        // Escape ends the editing of the new row and leaves the sheet open, so that Cancel can be
        // clicked next. The removed row and the added one must then both be without effect.
        press(Qt::Key_Escape);
        click(sheet->pbCancel);
    });
    click(window->pbBCC);
    settle();
    ASSERT_EQ(window->arCC.size(), 2u);
    window->EmailAddCC("three@example.org", "Three");
    answerWindow([] {
        const auto sheet = existingWindow<WindowSendMailBCCClass>();
        // The list is now One, Two, Three; removing rows 0 and 2 leaves Two. Selecting rows that
        // are not next to each other shows that the one between them stays.
        sheet->lbBCC->selectRows({0, 2});
        click(sheet->pbRemove);
        press(Qt::Key_Return);
    });
    click(window->pbBCC);
    settle();
    ASSERT_EQ(window->arCC.size(), 1u);
    EXPECT_EQ(window->arCC[0].left, "two@example.org") << "Return is the sheet's OK";
}

TEST_F(MailWindow, PortTextsAndTheSelectionGradient)
{
    // Blanks around the number are dropped, and leading zeros are taken as long as the text has no
    // more than five digits: "00587" is 587, while "000587" is refused below.
    const std::pair<const char*, int> accepted[] = {{" 587 ", 587}, {"00587", 587}, {"65535", 65535}};
    for (const auto& [text, value] : accepted) {
        // Starts at -1, which is not among the expected values, so the comparison shows that the
        // function sets the port itself.
        int port = -1;
        EXPECT_TRUE(WindowSendMailClass::imTryMailPort(text, port)) << text;
        EXPECT_EQ(port, value);
    }
    // The second number is what the port holds after a refusal: 0 for a text that is no acceptable
    // number, but the number itself when it is merely too large, so 65536 stays 65536. Digits of
    // another script are refused too.
    const std::pair<const char*, int> refused[] = {{"", 0},          {"000587", 0}, {"-25", 0}, {"+25", 0},
                                                   {"25a", 0},       {"5 87", 0},   {"0", 0},   {"65536", 65536},
                                                   {"70000", 70000}, {"٥٨٧", 0}};
    for (const auto& [text, value] : refused) {
        int port = -1;
        EXPECT_FALSE(WindowSendMailClass::imTryMailPort(QString::fromUtf8(text), port)) << text;
        EXPECT_EQ(port, value) << text;
    }

    QImage image(30, 18, QImage::Format_RGB32);
    {
        // The block ends the drawing before the pixels are read.
        Graphics g(image);
        WindowSendMailClass::gradient(g);
    }
    // Rows 0, 2 and 9 of 18 are the top edge, a line in the upper half and the first line of the
    // lower half, so a change in either part of the gradient shows.
    EXPECT_EQ(QColor(image.pixel(5, 0)), QColor(15, 145, 224));
    EXPECT_EQ(QColor(image.pixel(5, 2)), QColor(71, 165, 230)) << "the ratios are formed first";
    EXPECT_EQ(QColor(image.pixel(5, 9)), QColor(40, 144, 224));
}

// The security box has no label beside it: a screen reader calls it by what it sets, with the row chosen as its value.
TEST_F(MailWindow, AReaderHearsTheSecurityBoxByWhatItSetsWithTheRowChosen)
{
    // No server is needed, as nothing is sent.
    const auto window = open();
    window->imPmMailSecurity->SetSelectedRowIndex(0);
    EXPECT_EQ(nameOf(*window->imPmMailSecurity), "Security");
    EXPECT_EQ(readerOf(*window->imPmMailSecurity)->text(QAccessible::Value), "SSL/TLS");
}

TEST_F(MailWindow, CanBeFinishedByKeyboardAlone)
{
    if (!server)
        GTEST_SKIP();
    // Opened without any account, because the test types each value that the send needs.
    const auto window = open();
    window->ToEmail->SetFocus();
    // Neither Return nor Escape presses a button of the window.
    press(Qt::Key_Return);
    press(Qt::Key_Escape);
    EXPECT_FALSE(window->isClosed());
    EXPECT_FALSE(window->isSending());
    EXPECT_THAT(messages(), ElementsAre());
    // The first Tab goes from the address to the name; the two after the name pass one more stop
    // and reach the sender's address. The next line does the same to get to the subject, and a
    // single Tab from there enters the text.
    type("anna@example.org\tAnna\t\t");
    type(server->user + "@localhost\tOffice\t\t");
    type("Programme\t");
    type("Dear Anna,\n\tthe programme.");
    EXPECT_EQ(window->mailContent->Text(), "Dear Anna,\n\tthe programme.") << "Tab goes into the text";

    // Tab stays in the text, so the pages are turned with Ctrl and Page Down, which work from
    // there too.
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window->imPagePanel1->SelectedPanelIndex(), 1);
    EXPECT_EQ(window->imTabBar1->imTabsActiveIndex, 1);
    EXPECT_EQ(window->Focus()->Name(), "tfServer") << "the keys go on into the page that is shown";
    // Typing goes through the field's filter, unlike SetText. The "x" is dropped and "-" stays,
    // and the last Tab moves on to the security menu.
    type(server->host + "\t" + QString::number(server->startTLSPort) + "x-\t");
    EXPECT_EQ(window->tfPort->Text(), QString::number(server->startTLSPort) + "-")
        << "a letter is dropped, a minus passes to be refused when the port is read";
    // Puts the port right without moving the focus, which the next line finds on the security
    // menu.
    window->tfPort->SetText(QString::number(server->startTLSPort));
    EXPECT_EQ(window->Focus()->Name(), "imPmMailSecurity");
    press(Qt::Key_Tab);
    type(server->user + "\t" + server->password + "\t");
    EXPECT_EQ(window->Focus()->Name(), "tfReplyTo");
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(window->imPagePanel1->SelectedPanelIndex(), 0);
    EXPECT_TRUE(window->pbSend->Enabled());
    // Turning back to a page puts the focus on its first field and not where it was when the page
    // was left.
    EXPECT_EQ(window->Focus()->Name(), "ToEmail");

    // Set by the program here; the keyboard passed over the security menu above without choosing a
    // row.
    window->imPmMailSecurity->SetSelectedRowIndex(1);
    window->Subject->SetFocus();
    press(Qt::Key_Tab);
    EXPECT_EQ(window->Focus()->Name(), "mailContent");
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window->Focus()->Name(), "cbCopyToSender") << "Ctrl+Tab leaves the text";
    // From the check box it takes two Tabs to reach Send.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    EXPECT_EQ(window->Focus()->Name(), "pbSend");
    const QStringList before = server->delivered();
    // Space presses the focused button. Return and Escape did nothing at the start of the test, so
    // this is how Send and Cancel are reached without a mouse.
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !window->isSending(); }, 20000));
    // isSending() ends before the window shows the result, so the text needs a wait of its own.
    EXPECT_TRUE(waitUntil([&] { return window->Result->Text() == "Email sent: OK"; }))
        << window->Result->Text().toStdString();
    EXPECT_EQ(server->deliveredSince(before).size(), 1u);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(window->Focus()->Name(), "pbCancel");
    press(Qt::Key_Space);
    EXPECT_TRUE(window->isClosed());
}

// While a screen reader listens, its bridge hands each key on after the reader has heard it, by when Ctrl may have
// been let go: Ctrl+Tab still leaves the text, which keeps what was typed, and Ctrl+Page Down turns the page.
TEST_F(MailWindow, CtrlKeysHandedOnByAScreenReaderKeepTheirCtrl)
{
    const auto window = open();
    window->mailContent->SetFocus();
    type("Dear Anna");
    // Differs from press() in that the key arrives the way a screen reader's bridge sends it on.
    pressSentOn(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window->Focus()->Name(), "cbCopyToSender");
    // No tab character was put into the text, as would happen if the key came through without its
    // Ctrl.
    EXPECT_EQ(window->mailContent->Text(), "Dear Anna");
    pressSentOn(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window->imPagePanel1->SelectedPanelIndex(), 1);
}

// A screen reader hears the page that Ctrl+Page Down and Ctrl+Page Up turn to, as in every window with pages.
TEST_F(MailWindow, AReaderHearsThePageThatTheKeysTurnTo)
{
    const auto window = open();
    window->ToEmail->SetFocus();
    // Made after the focus is set, so that the events of opening the window are not among those
    // heard.
    HeardEvents events;
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_THAT(events.pagesTold(), ElementsAre("SETTINGS page"));
    press(Qt::Key_PageUp, Qt::ControlModifier);
    // The second check sees just the second page, as reading the list empties it.
    EXPECT_THAT(events.pagesTold(), ElementsAre("MAIL page"));
}

TEST_F(MailWindow, TheRecipientListShrinksToItsMinimumWithItsButtonsApart)
{
    const auto window = open();
    answerWindow([] {
        const auto sheet = existingWindow<WindowSendMailBCCClass>();
        // Asks for far less than the sheet allows; its minimum size is what the checks below are
        // made at.
        sheet->SetBounds({sheet->Left(), sheet->Top(), 100, 100});
        // In the order in which the buttons stand from left to right, so that each needs comparing
        // with just the one before it: it must start at least 10 points after the other's right
        // edge.
        const std::vector<Ref<DesktopButton>> row{sheet->pbAdd, sheet->pbRemove, sheet->pbCancel, sheet->pbOK};
        for (size_t i = 1; i < row.size(); ++i)
            EXPECT_GE(row[i]->Left(), row[i - 1]->Left() + row[i - 1]->Width() + 10)
                << row[i - 1]->Name().toStdString() << " and " << row[i]->Name().toStdString();
        EXPECT_LE(sheet->pbOK->Left() + sheet->pbOK->Width(), sheet->Width());
        EXPECT_LT(sheet->lbBCC->Top() + sheet->lbBCC->Height(), sheet->pbOK->Top()) << "the list stays above the row";
        // The sheet has to be closed before the click that opened it can go on.
        click(sheet->pbCancel);
    });
    click(window->pbBCC);
}

// No visible control reaches past the window's right edge, and no two of one page, or of the row below the pages, come
// closer than a few points; a caption's box may reach under its field.
void expectControlsApart(const Ref<WindowSendMailClass>& window)
{
    // Takes in the controls of both pages, also those of the page that is not in front.
    const auto placed = window->Controls();
    for (const auto& control : placed)
        if (control->Visible() && !control->Name().startsWith("imTabBar")) {
            EXPECT_LE(control->Left() + control->Width(), window->Width()) << control->Name().toStdString();
        }
    // Gives the page's number for a control on the panel and -1 for one placed on the window
    // itself. The pages lie over each other, so controls with different numbers are not compared.
    const auto place = [&](const Ref<DesktopControl>& control) {
        return control->Parent() == window->imPagePanel1 ? control->PanelIndex() : -1;
    };
    // True for what is left out of the comparison: the tab bar, the captions and the panel that
    // holds the pages. LabelTogglePW is named like a caption but is clicked like a button, so it
    // has to keep its distance.
    const auto apart = [&](const Ref<DesktopControl>& c) {
        const bool caption = c->Name().startsWith("Label") && c != window->LabelTogglePW;
        return c->Name().startsWith("imTabBar") || caption || c == window->imPagePanel1;
    };
    // Starting j behind i compares each pair once and no control with itself.
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const auto &a = placed[i], &b = placed[j];
            if (!a->Visible() || !b->Visible() || place(a) != place(b) || apart(a) || apart(b))
                continue;
            // The first box is widened by 5 on each side. If it covers 0 to 99 across, it then
            // reaches 104: a neighbour starting at 104 fails and one starting at 105 passes.
            EXPECT_FALSE(a->Bounds().adjusted(-5, -5, 5, 5).intersects(b->Bounds()))
                << a->Name().toStdString() << " and " << b->Name().toStdString();
        }
}

TEST_F(MailWindow, ShrinksToItsMinimumWithoutClippingAButton)
{
    // On a narrower screen the window follows the screen's width instead, which the next test
    // covers.
    if (DesktopDisplay::DisplayAt(0).Available.width() < 900)
        GTEST_SKIP() << "for a screen wider than the window";
    const auto window = open();
    // Asks for 100 by 100 and has to get the minimum, 800 by 400.
    window->SetBounds({window->Left(), window->Top(), 100, 100});
    EXPECT_EQ(window->Bounds().size(), QSize(800, 400));
    // 380 is 20 above the window's lower edge at 400.
    EXPECT_EQ(window->pbSend->Top() + window->pbSend->Height(), 380) << "the bottom row stays at the bottom";
    expectControlsApart(window);
    // 630 and a width of 150 end at 780, 20 points before the right edge at 800.
    EXPECT_EQ(window->pb_defaults->Bounds(), QRect(630, 41, 150, 20)) << "the settings' buttons keep to the edge";
    EXPECT_EQ(window->imPbTestMailConnection->Bounds(), QRect(630, 109, 150, 20));
}

// As on a screen of 1280 x 800 pixels at double size, and one a little narrower than the window's least width.
TEST_F(MailWindow, OnANarrowScreenIsAsWideAsTheScreenWithItsControlsApart)
{
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    // The counterpart of the test before: between 800 and 899 points both are skipped.
    if (screen.width() >= 800)
        GTEST_SKIP() << "for a screen narrower than the window";
    const auto window = open();
    EXPECT_GE(window->outerBounds().left(), screen.left());
    EXPECT_LE(window->outerBounds().right(), screen.right());
    // Its content shown whole across: Send, at the right, is on the screen without scrolling sideways.
    EXPECT_LE(window->Width(), window->outerBounds().width());
    // A scroll by one point is refused, since the content is no wider than the window.
    EXPECT_FALSE(window->scrollContentBy({1, 0}));
    EXPECT_LT(window->Width(), 800);
    expectControlsApart(window);
    // The settings' buttons stand beside Show Log, and the eye beside the password.
    EXPECT_EQ(window->pb_defaults->Top(), window->pb_Log->Top());
    EXPECT_EQ(window->imPbTestMailConnection->Top(), window->pb_Log->Top());
    // The password field may shrink with the window, so the eye's place is worked out from the
    // field's right edge plus 7 rather than from a fixed number.
    EXPECT_EQ(window->LabelTogglePW->Left(), window->tfPassword->Left() + window->tfPassword->Width() + 7);

    // Widened again, on a larger screen, it has them where they were designed.
    window->SetBounds({window->Left(), window->Top(), 848, 474});
    // The screen may not allow 848 points; the designed places are checked when the window did get
    // that width.
    if (window->Width() == 848) {
        // 678 and a width of 150 end at 828, again 20 points before the right edge, the same
        // margin as at the minimum width.
        EXPECT_EQ(window->pb_defaults->Left(), 678);
        EXPECT_EQ(window->pb_defaults->Top(), 41);
        EXPECT_EQ(window->imPbTestMailConnection->Bounds(), QRect(678, 109, 150, 20));
        EXPECT_EQ(window->tfPassword->Width(), 168);
        EXPECT_EQ(window->LabelTogglePW->Left(), 619);
    }
}
