// A script's message to the addresses linked to the record on display, in the whole program.
#include "composed_mail.h"
#include "controls/state/edit_state.h"
#include "script_runs.h"
#include "support/base/smtp_server.h"
#include "support/linking_fixture.h"

// Runs EmailOpen as a script in the whole program and checks whom the compose window would write
// to. Three addresses are linked to Yoga and one of them, Brunner, to Tango. A test shows one of
// the two events, may select some of the linked rows, and then runs the script. The window opens
// while the script runs, so the code that reads or closes it is registered before printed() is
// called.
class ScriptMail : public LinkingTest {
protected:
    void SetUp() override
    {
        LinkingTest::SetUp();
        imDB::SUPRT->MailSenderEmail = "office@example.org";
        addRecords(imModul::address, {"Arnold", "Brunner", "Zeller"});
        execute("UPDATE im_addresses SET EmailAddress = lower(LastName) || '@example.org'");
        // Zeller stays linked but cannot be written to. Yoga therefore has three linked rows but
        // two usable addresses, which lets a test tell the two counts apart.
        execute("UPDATE im_addresses SET EmailAddress = 'not an address' WHERE LastName = 'Zeller'");
        addRecords(imModul::event, {"Yoga", "Tango"});
        // The pairs rely on ids that follow the order of insertion: Arnold 1, Brunner 2, Zeller 3,
        // and Yoga 1, Tango 2. A record added before these would shift the links.
        execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1), (2, 1), (3, 1), (2, 2)");
        list(imModul::event, "1,2");
    }

    // Waits after the click, so that the linked list belongs to this event before a test counts
    // its rows or a script reads them.
    void show(const QString& event)
    {
        lists::clickCell(records(imModul::event), lists::rowWith(records(imModul::event), event));
        settle();
    }

    // The addressees of the compose window that the script opens and its list button, such as
    // "to:a more:b,c (BCC (2))".
    QString addressees(const QString& source, Window window = Window::main)
    {
        // The expectation has to stand before the script runs, and mail is filled by the time
        // printed() returns. The three lists are joined without a mark between them, so the
        // button's caption is what tells which one was filled.
        ComposedMail mail;
        ComposedMail::expect(*this, mail);
        EXPECT_EQ(printed(source, window), "");
        const QString more = mail.toList + mail.ccList + mail.bccList;
        return "to:" + mail.to + " more:" + more + " (" + mail.listButton + ")";
    }
};

// With no recipient given and several linked addresses, the sender's own address becomes the
// recipient and the linked ones go to the list that the last argument names; an empty mode means
// BCC.
TEST_F(ScriptMail, GoesToTheLinkedAddressesByMode)
{
    show("Yoga");
    ASSERT_EQ(linked(imModul::address)->RowCount(), 3);
    EXPECT_EQ(addressees(R"(EmailOpen("Yoga", "Dear all", "", "", "", "", ""))"),
              "to:office@example.org more:arnold@example.org Arnold,brunner@example.org Brunner (BCC (2))")
        << "the invalid address is left out";
    EXPECT_EQ(addressees(R"(EmailOpen("Yoga", "Dear all", "desk@example.org", "Desk", "", "", "to"))", Window::link),
              "to:desk@example.org more:arnold@example.org Arnold,brunner@example.org Brunner (TO (2))");

    // A selection narrows the addressees: of Yoga's two usable addresses only the selected Brunner
    // is left, hence the count of 1.
    linked(imModul::address)->SetSelectedRowIndex(lists::rowWith(linked(imModul::address), "Brunner"));
    EXPECT_EQ(addressees(R"(EmailOpen("Yoga", "Dear Brunner", "desk@example.org", "Desk", "", "", "cc"))"),
              "to:desk@example.org more:brunner@example.org Brunner (CC (1))");

    show("Tango");
    EXPECT_EQ(addressees(R"(EmailOpen("Tango", "Dear Brunner", "", "", "", "", "cc"))"),
              "to:brunner@example.org more: (BCC)")
        << "one linked address is the recipient, and the list button keeps its caption";

    // The layout mode is state of the whole program, so it is switched off again right after the
    // check; left on, it would keep later scripts from opening their window.
    imUI::imState->SetIsLayoutMode(true);
    EXPECT_EQ(printed(R"(EmailOpen("a", "b", "", "", "", "", "cc"))"), "") << "no window in layout mode";
    imUI::imState->SetIsLayoutMode(false);
}

// Sends a real message, so it needs an SMTP server and is skipped where there is none.
TEST_F(ScriptMail, AnOrganiserWritesToTheRegisteredPeopleOfAnEvent)
{
    const auto server = support::requireSMTPServer();
    if (!server)
        GTEST_SKIP();
    // The organiser's own settings, kept from an earlier send.
    auto& personal = *imDB::SUPRT;
    personal.MailSenderEmail = server->user + "@localhost";
    personal.MailSenderName = "Course Office";
    personal.MailServer = server->host;
    personal.MailServerPort = server->startTLSPort;
    personal.MailSecurityMode = "starttls";
    personal.MailUser = server->user;
    personal.MailUserPassword = server->password;
    personal.MailCopyToSender = false;
    show("Yoga");
    const auto people = linked(imModul::address);
    people->selectRows({lists::rowWith(people, "Arnold"), lists::rowWith(people, "Brunner")});

    // Taken before the script runs, so that messages of earlier sends are not counted as this
    // one's.
    const QStringList before = server->delivered();
    QString result;
    // Runs while the script is still inside EmailOpen. A failed ASSERT leaves just this function,
    // and result then stays empty, which the check after the script reports.
    answerWindow([&] {
        const auto window = existingWindow<WindowSendMailClass>();
        ASSERT_TRUE(window);
        click(window->pbSend);
        ASSERT_TRUE(waitUntil([&] { return !window->isSending(); }, 20000));
        // The window shows the outcome at its next tick; until then it may still show the progress.
        ASSERT_TRUE(waitUntil(
            [&] { return !window->Result->Text().isEmpty() && !window->Result->Text().startsWith("Uploading"); }));
        result = window->Result->Text();
        window->Close();
    });
    EXPECT_EQ(printed(R"(EmailOpen("Yoga on Monday", "Dear all, the room has changed.", "", "", "", "", "to"))"), "");
    EXPECT_EQ(result, "Email sent: OK");
    const auto delivered = server->deliveredSince(before);
    ASSERT_EQ(delivered.size(), 1u);
    // One message carries all three recipients. Zeller is linked too but not selected, and so is
    // absent.
    EXPECT_EQ(delivered[0].to, (QStringList{server->user + "@localhost", "arnold@example.org", "brunner@example.org"}))
        << "the organiser, then the selected registered people";
    const auto head = support::mailHeaders(delivered[0].data);
    EXPECT_EQ(head["to"], "Course Office <" + server->user.toUtf8() +
                              "@localhost>, Arnold <arnold@example.org>, "
                              "Brunner <brunner@example.org>");
    EXPECT_EQ(head["subject"], "Yoga on Monday");
}

// The addresses of a long list of linked records keep the list's order and their names; the list button counts them
// all, and its tooltip names the first forty and counts the rest.
TEST_F(ScriptMail, ManyLinkedAddressesKeepTheirOrderAndAreCounted)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
            "INSERT INTO im_addresses (LastName, Linkbox, EmailAddress) "
            "SELECT 'Many' || i, 'Many ' || i, 'many' || i || '@example.org' FROM n");
    // Event 2 is Tango, which already has Brunner, so the list grows to 1201 rows.
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) SELECT id, 2 FROM im_addresses WHERE LastName LIKE 'Many%'");
    show("Tango");
    const auto people = linked(imModul::address);
    ASSERT_EQ(people->RowCount(), 1201);
    QHash<QString, QString> stored;
    for (const QString& row : rows("SELECT id || '|' || EmailAddress || ' ' || Linkbox FROM im_addresses"))
        stored.insert(row.section('|', 0, 0), row.section('|', 1));
    QStringList expected;
    // The order is taken from the list on display and not from the query, whose rows come in no
    // promised order.
    for (const QString& id : people->imGetAllRecordIDs().split(','))
        expected << stored.value(id);

    QStringList added;
    QString caption, tooltip;
    answerWindow([&] {
        const auto window = existingWindow<WindowSendMailClass>();
        ASSERT_TRUE(window);
        for (const MailRecipient& recipient : window->arBCC)
            added << recipient.left + " " + recipient.right;
        caption = window->pbBCC->Caption();
        tooltip = window->pbBCC->Tooltip();
        window->Close();
    });
    EXPECT_EQ(printed(R"(EmailOpen("Tango", "Dear all", "", "", "", "", ""))"), "");
    EXPECT_EQ(added, expected);
    EXPECT_EQ(caption, "BCC (1201)");
    // Forty names and one closing line make 41 lines, and 1201 - 40 leaves the 1161 of the last
    // line.
    const QStringList named = tooltip.split('\n');
    ASSERT_EQ(named.size(), 41);
    EXPECT_EQ(named.first(), expected.first().section(' ', 1) + " <" + expected.first().section(' ', 0, 0) + ">");
    EXPECT_EQ(named.last(), "... and 1161 more");
}
