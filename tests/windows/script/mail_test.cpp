// A script's message to the addresses linked to the record on display, in the whole program.
#include "platform/system/desktop.h"
#include "script_runs.h"
#include "support/linking_fixture.h"

#include <QUrlQuery>

class ScriptMail : public LinkingTest {
protected:
    void SetUp() override
    {
        LinkingTest::SetUp();
        desktop::interceptOpening([this](const QString& url) { return (opened << url).size() > 0; });
        imDB::SUPRT->MailSenderEmail = "office@example.org";
        addRecords(imModul::address, {"Arnold", "Brunner", "Zeller"});
        execute("UPDATE im_addresses SET EmailAddress = lower(LastName) || '@example.org'");
        execute("UPDATE im_addresses SET EmailAddress = 'not an address' WHERE LastName = 'Zeller'");
        addRecords(imModul::event, {"Yoga", "Tango"});
        execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1), (2, 1), (3, 1), (2, 2)");
        list(imModul::event, "1,2");
    }

    void TearDown() override
    {
        desktop::interceptOpening({});
        LinkingTest::TearDown();
    }

    void show(const QString& event)
    {
        lists::clickCell(records(imModul::event), lists::rowWith(records(imModul::event), event));
        settle();
    }

    // The addressees of the message handed to the mail program, such as "to:a,b cc: bcc:c".
    QString addressees()
    {
        if (opened.isEmpty())
            return "nothing";
        const QUrl url(opened.takeFirst());
        const QUrlQuery query(url);
        return "to:" + url.path() + " cc:" + query.allQueryItemValues("cc").join(',') +
               " bcc:" + query.allQueryItemValues("bcc").join(',');
    }

    QStringList opened;
};

TEST_F(ScriptMail, GoesToTheLinkedAddressesByMode)
{
    show("Yoga");
    ASSERT_EQ(linked(imModul::address)->RowCount(), 3);
    printed(R"(EmailOpen("Yoga", "Dear all", "", "", "", "", ""))");
    EXPECT_EQ(addressees(), "to:office@example.org cc: bcc:arnold@example.org,brunner@example.org")
        << "the invalid address is left out";
    printed(R"(EmailOpen("Yoga", "Dear all", "desk@example.org", "Desk", "", "", "to"))", Window::link);
    EXPECT_EQ(addressees(), "to:desk@example.org,arnold@example.org,brunner@example.org cc: bcc:");

    linked(imModul::address)->SetSelectedRowIndex(lists::rowWith(linked(imModul::address), "Brunner"));
    printed(R"(EmailOpen("Yoga", "Dear Brunner", "desk@example.org", "Desk", "", "", "cc"))");
    EXPECT_EQ(addressees(), "to:desk@example.org cc:brunner@example.org bcc:");

    show("Tango");
    printed(R"(EmailOpen("Tango", "Dear Brunner", "", "", "", "", "cc"))");
    EXPECT_EQ(addressees(), "to:brunner@example.org cc: bcc:") << "one linked address is the recipient";
}
