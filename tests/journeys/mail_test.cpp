// The organiser mails the people registered for a course, with its programme, through the test's mail server.
#include "journey.h"

#include "controls/containers/panel_box.h"
#include "controls/containers/tab_bar.h"
#include "controls/state/edit_state.h"
#include "platform/ui/app/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text/text_controls.h"
#include "support/base/smtp_server.h"
#include "windows/mail/send_mail_window.h"

namespace {

// As the organiser types it into the script manager: a message of its own to each person linked to the course, with
// the course's files.
constexpr char kMailParticipants[] = R"(For Each id As String In IDArrayOfLinkedRecords("addresses")
Dim person As Integer = Val(id)
Dim name As String = GetText("imTF_adr_FirstName", person)
Dim greeting As String = "Dear " + name + "," + EOL + "the programme is attached."
EmailOpen("Pottery: the programme", greeting, GetText("imTF_adr_EmailAddress", person), name, "imFB_evt_Attachments", "")
Next)";

class MailJourney : public Journey {
protected:
    void SetUp() override
    {
        server = support::requireSMTPServer();
        if (!server)
            GTEST_SKIP();
        Journey::SetUp();
    }

    static void addPersonWithMail(const QString& firstName, const QString& lastName, const QString& address)
    {
        command(Qt::Key_I);
        fillIn(
            {{"imTF_adr_FirstName", firstName}, {"imTF_adr_LastName", lastName}, {"imTF_adr_EmailAddress", address}});
        command(Qt::Key_S);
    }

    static void showPage(const char* panel, const QString& caption)
    {
        const auto tabs = find<imPanelBox>(panel)->imTabBar1;
        click(tabs, tabs->tabBounds(tabs->imGetTabIndex(caption)).center());
    }

    // The compose window in front, as it opened: the server's page filled in by hand the first time, then Send.
    void send(const Ref<WindowSendMailClass>& mail, bool fillInServer)
    {
        ASSERT_TRUE(mail);
        EXPECT_THAT(lists::column(mail->imListFiles), ElementsAre("Programme.pdf"));
        click(mail->imTabBar1, mail->imTabBar1->tabBounds(1).center());
        if (fillInServer) {
            type("tfServer", server->host);
            type("tfPort", QString::number(server->startTLSPort));
            pick("imPmMailSecurity", "STARTTLS (required)");
            type("tfUserName", server->user);
            type("tfPassword", server->password);
        }
        EXPECT_EQ(mail->tfServer->Text(), server->host);
        click(mail->imTabBar1, mail->imTabBar1->tabBounds(0).center());
        if (fillInServer) {
            type("FromEmail", kOffice);
            type("FromName", "Course office");
        }
        click(mail->pbSend);
        EXPECT_TRUE(waitUntil([&] { return mail->Result->Text() == "Email sent: OK"; }, 20'000))
            << mail->Result->Text().toStdString() << "\n"
            << mail->ta_Log->Text().toStdString();
        click(mail->pbCancel);
    }

    std::optional<support::SMTPServer> server;
    const QString kOffice = "kalvora_test@localhost";
};

TEST_F(MailJourney, TheRegisteredPeopleOfACourseGetItsProgrammeByMail)
{
    addPersonWithMail("Anna", "Meier", "anna@example.org");
    addPersonWithMail("Ben", "Keller", "ben@example.org");
    addPersonWithMail("Cleo", "Zürcher", "cleo@example.org");
    command(Qt::Key_2);
    command(Qt::Key_I);
    fillIn({{"imTF_evt_Title", "Pottery"}, {"imTF_evt_Places", "12"}});
    command(Qt::Key_S);

    // The course's programme goes into its files.
    QByteArray programme = "%PDF-1.4\n";
    for (int index = 0; index < 20000; ++index)
        programme += char(index % 251);
    const FolderItem file(support::inHome("Programme.pdf"));
    file.writeAll(programme);
    command(Qt::Key_M);
    showPage("imPanelBox_evt_Pages", "Files");
    ASSERT_TRUE(drags::dropFiles(inView("imFB_evt_Attachments"), {file.NativePath()}));
    command(Qt::Key_S);

    // Anna and Ben register; Cleo does not.
    ASSERT_NO_FATAL_FAILURE(registerThroughLinkBox("pott", "Pottery", "Meier"));
    search("Keller");
    answerWindow([] { click("Register"); });
    drags::dragAndDrop(lists::cell(linkBox(), 0, imLinkBox::kTextColumn), row("Keller"));
    EXPECT_THAT(messages(), Contains(HasSubstr("1")));
    ASSERT_EQ(count("im_link_adr_evt"), 2);

    command(Qt::Key_2);
    search("Pottery");
    open("Pottery");
    clickTab(*window().imLinkedDataBox1, imModul::address);
    ASSERT_EQ(linkedList()->RowCount(), 2);
    ASSERT_NO_FATAL_FAILURE(addScriptMenuEntry("Mail the participants", kMailParticipants));

    // A compose window for each of them; the second one has the server that worked for the first.
    const QStringList before = server->delivered();
    for (const bool fillInServer : {true, false})
        answerWindow([=, this] { send(DesktopWindow::front().as<WindowSendMailClass>(), fillInServer); });
    choose("Mail the participants");
    EXPECT_THAT(messages(), IsEmpty());

    // The server has one message for each of them, from the office, with the programme and a greeting of their own.
    const auto delivered = server->deliveredSince(before, 2);
    ASSERT_EQ(delivered.size(), 2u);
    std::vector<std::string> received;
    for (const auto& mail : delivered) {
        EXPECT_EQ(mail.from, kOffice);
        EXPECT_EQ(mail.login, server->user);
        const auto head = support::mailHeaders(mail.data);
        EXPECT_EQ(head["subject"], "Pottery: the programme");
        const auto files = support::mailAttachments(mail.data);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].first["content-type"], "application/pdf; name=\"Programme.pdf\"");
        EXPECT_TRUE(files[0].second == programme);
        received.push_back((mail.to.join(',') + (mail.data.contains("Dear Anna,") ? " Anna" : "") +
                            (mail.data.contains("Dear Ben,") ? " Ben" : ""))
                               .toStdString());
    }
    // The office keeps a copy of each, as the window offers at first.
    EXPECT_THAT(received, UnorderedElementsAre("anna@example.org," + kOffice.toStdString() + " Anna",
                                               "ben@example.org," + kOffice.toStdString() + " Ben"));
}

} // namespace

// A file opened with the program by a second start while a script's compose window is shown becomes an attachment
// of that mail, and the window stays in front.
TEST_F(MailJourney, AFileOpenedWithTheProgramIsAttachedToTheMailBeingWritten)
{
    const FolderItem notes(support::inHome("Notes.txt"));
    notes.writeAll("what to bring");
    ASSERT_NO_FATAL_FAILURE(addScriptMenuEntry(
        "Write to Anna", R"(EmailOpen("Pottery", "Dear Anna", "anna@example.org", "Anna", "", ""))"));
    const qint64 infos = count("im_infos");
    std::vector<std::string> attached;
    QString inFront;
    answerWindow([&] {
        DesktopApplication::current()->documentsHandedOver({notes.NativePath()});
        settle();
        const auto mail = existingWindow<WindowSendMailClass>();
        ASSERT_TRUE(mail);
        attached = lists::column(mail->imListFiles);
        inFront = DesktopWindow::front()->Title();
        click(mail->pbCancel);
    });
    choose("Write to Anna");
    settle();
    EXPECT_THAT(attached, ElementsAre("Notes.txt"));
    EXPECT_EQ(inFront, "Send Mail");
    EXPECT_FALSE(imUI::imState->IsInsertMode()) << "no info record is started for it";
    EXPECT_EQ(count("im_infos"), infos);
    EXPECT_THAT(messages(), IsEmpty());
}
