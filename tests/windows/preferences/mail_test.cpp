// The connection test of the mail settings, against the test mail server.
#include "preferences_fixture.h"

#include "controls/fields/text_fields.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/text/text_controls.h"
#include "support/base/silent_link.h"
#include "support/base/smtp_server.h"

namespace {

class MailProbe : public PreferencesTest {
protected:
    void SetUp() override
    {
        server = support::requireSMTPServer();
        if (!server)
            GTEST_SKIP();
        PreferencesTest::SetUp();
        window = openOn(WindowSettings::kUserPage);
    }

    // Presses the test button and waits for its answer.
    std::vector<std::string> probe()
    {
        click("imPbTestMailConnection");
        EXPECT_TRUE(waitUntil([this] { return !window->mMailProbeRunning; }, 60'000));
        return messages();
    }

    std::optional<support::SMTPServer> server;
    Ref<WindowSettings> window;
};

TEST_F(MailProbe, TheSelectedSettingsWorkAndNothingCanCloseTheWindowMeanwhile)
{
    // The server says nothing until the test has tried to close the window, where its answer could come within the
    // click's own events.
    SilentLink link(server->startTLSPort);
    link.goSilent(60);
    // The database's group, on a page that is made when it is first shown, takes part too.
    clickTab("ADMIN");
    clickTab("USER");
    type("tfMailServer", server->host);
    type("tfMailPort", QString::number(link.port()));
    pick("imPmMailSecurity", "STARTTLS (required)");
    click("imPbTestMailConnection");
    ASSERT_TRUE(window->mMailProbeRunning);
    for (const auto& group : {window->personalMail, window->sharedMail}) {
        EXPECT_FALSE(group.test->Enabled());
        EXPECT_EQ(group.test->Caption(), "Testing connection...");
    }
    window->Close();
    press(Qt::Key_Return);
    EXPECT_TRUE(shown());
    EXPECT_FALSE(window->mSettingsSaved);
    link.goSilent(0);
    ASSERT_TRUE(waitUntil([this] { return !window->mMailProbeRunning; }, 60'000));
    EXPECT_THAT(messages(), ElementsAre("Connection test running. Please wait before closing.",
                                        "Connection successful. Your current settings can be used to send email. "
                                        "Login will be checked when sending."));
    EXPECT_TRUE(window->personalMail.test->Enabled());
    EXPECT_EQ(window->sharedMail.test->Caption(), "Test connection");
    press(Qt::Key_Escape);
    EXPECT_FALSE(shown());
}

TEST_F(MailProbe, AWrongChoiceGetsItsAlternativeAndTheFieldsStayAsTyped)
{
    // The certificate of the other name does not match: no secure way is found there.
    type("tfMailServer", server->otherHost);
    type("tfMailPort", QString::number(server->startTLSPort));
    EXPECT_THAT(probe(), ElementsAre(AllOf(HasSubstr("Connection test: " + server->otherHost.toStdString()),
                                           HasSubstr("No secure connection found."))));

    type("tfMailServer", server->host);
    pick("imPmMailSecurity", "None (unencrypted)");
    EXPECT_THAT(probe(), ElementsAre(HasSubstr("The selected unencrypted connection was skipped.")));
    EXPECT_EQ(window->personalMail.security->SelectedRowText(), "None (unencrypted)");
    EXPECT_EQ(window->personalMail.port->Text(), QString::number(server->startTLSPort));
}

TEST_F(MailProbe, APortOrServerThatIsNoneIsRefusedBeforeTesting)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"mail.example.org", "", "Enter a port number from 1 to 65535 before testing."},
        {"mail.example.org", "65536", "Enter a port number from 1 to 65535 before testing."},
        {"mail.example.org:587", "587", "Enter only the SMTP server name. Set the port in the Port field."},
        {"", "587", "Enter only the SMTP server name. Set the port in the Port field."},
        {" smtp:// ", "587", "Enter only the SMTP server name. Set the port in the Port field."},
    };
    for (const auto& [host, port, message] : cases) {
        type("tfMailServer", host);
        type("tfMailPort", port);
        click("imPbTestMailConnection");
        EXPECT_FALSE(window->mMailProbeRunning);
        EXPECT_THAT(messages(), ElementsAre(message)) << host << " " << port;
    }
}

} // namespace
