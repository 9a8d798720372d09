#include "abuse/monkey.h"

#include "core/app/app.h"
#include "core/app/web_addresses.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/log/log_entry.h"
#include "core/settings/global_preferences.h"
#include "platform/system/desktop.h"
#include "support/program_fixture.h"
#include "windows/login/session/login_splash.h"

namespace {

class RandomUse : public testing::Test, public support::SessionQueries {
protected:
    void SetUp() override
    {
        LoginSplash::readingTime = {};
        const Driver driver;
        const support::RunningApp app;
        ASSERT_TRUE(App().imSessionReady);
        App().vMODUL_ITEM = App().vMODUL_LOCATION = true;
        ASSERT_TRUE(imDB::imGlobalPrefs->SaveToDB());
        for (const ModuleInfo& module : modules())
            addRecordsAndFolders(module);
        addManyAddresses(setting("ABUSE_ADDRESSES", 0));
        for (const LinkKind& kind : linkKinds())
            execute(QString("INSERT INTO im_%1 (%2, %3) VALUES (1, 2), (1, 3), (2, 4), (5, 1), (6, 3)")
                        .arg(kind.table, kind.firstColumn, kind.secondColumn));
    }

    // A long list keeps its readers at work while the monkey saves, links, files and deletes beside them: they give
    // way to the writes and come back. Every tenth is in the folder MEMBERS, so that its counts and lists are long too.
    static void addManyAddresses(int number)
    {
        if (number <= 0)
            return;
        execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO im_addresses (LastName, FirstName, City, EmailAddress, Linkbox) SELECT 'Name' || "
                "(i * 7919 % 50021), 'First' || (i % 977), 'Town' || (i * 31 % 4001), 'person' || i || '@example.org', "
                "'Name, First ' || i FROM n",
                {number});
        execute("INSERT OR IGNORE INTO im_key_adr (adr_id, key_id) SELECT id, 101 FROM im_addresses WHERE id % 10 = 0");
        std::printf("addresses: %lld\n", count("im_addresses"));
    }

    static void addRecordsAndFolders(const ModuleInfo& module)
    {
        const PerModule<QString> nameColumn{{"LastName", "Title", "Subject", "ItemName", "EntryText", "LocationName"}};
        for (const char* name : {"Meier", "Ähler", "O'Neill", "zeller", "}{ {evt} 100%", "", "Keller", "Weber"})
            execute(
                QString("INSERT INTO im_%1 (%2, Linkbox) VALUES (?, ?)").arg(module.table, nameColumn[module.module]),
                {name, name});
        execute("INSERT INTO im_keyword_" + module.code +
                " (id, parent_id, keyword) VALUES (101, 0, 'MEMBERS'), (102, 101, 'Board'), (103, 102, 'It''s deep'), "
                "(104, 0, 'STAFF')");
        execute(QString("INSERT INTO im_key_%1 (key_id, %1_id) VALUES (101, 1), (101, 2), (102, 2), (102, 3), "
                        "(103, 4), (104, 1), (104, 5), (104, 6)")
                    .arg(module.code));
    }
};

// While it lives, nothing is opened on the desktop, played, printed or fetched.
class Seclusion {
public:
    Seclusion()
    {
        desktop::interceptOpening([](const QString&) { return true; });
        qputenv("PATH", QFile::encodeName(support::inHome("no programs")));
    }
    ~Seclusion()
    {
        desktop::interceptOpening({});
        qputenv("PATH", m_path);
    }

private:
    QByteArray m_path = qgetenv("PATH");
    ScopedValue<WebAddresses> m_addresses{webAddresses(), {}};
    PrintToFile m_printer;
};

void failOn(const RuntimeException& error)
{
    ADD_FAILURE() << "Unhandled " << qUtf8Printable(error.className() + ": " + error.Message + '\n')
                  << qUtf8Printable(error.Stack().join('\n'));
}

// With no question open, Ctrl+Q ends the program within seconds. A question that the quit asks, such as whether an
// edit is to be saved, is answered like any other and may call it off; then the monkey tries again.
void quitWithinSeconds(Monkey& monkey, const support::RunningApp& app)
{
    constexpr int kTries = 5;
    constexpr int kPatienceMs = 5000;
    for (int tries = 0; tries < kTries && !app.hasEnded(); ++tries) {
        const int questions = monkey.questionsAnswered();
        monkey.pressQuit();
        const bool asked =
            !Driver::waitUntil([&] { return app.hasEnded(); }, kPatienceMs) && monkey.questionsAnswered() != questions;
        if (!app.hasEnded() && !asked) {
            QStringList windows;
            for (const auto& window : DesktopWindow::all())
                windows << '"' + window->Title() + '"';
            ADD_FAILURE() << "Ctrl+Q with no question open left the program running, with the windows "
                          << windows.join(", ").toStdString() << " (the first in front)";
            return;
        }
    }
}

// Until the program ends, or the monkey has been at the login window for so long that it will hardly get back in.
void useOnce(Monkey& monkey, int actions)
{
    constexpr int kTriesToLogIn = 60;
    const support::RunningApp app;
    // The program puts its predecessor's handler back when it ends.
    setUnhandledExceptionHandler(failOn);
    int triesLeft = kTriesToLogIn;
    while (monkey.actionsDone() < actions && triesLeft > 0 && !app.hasEnded()) {
        monkey.act();
        triesLeft = App().imSessionReady ? kTriesToLogIn : triesLeft - 1;
    }
    quitWithinSeconds(monkey, app);
}

// Most of them are right, such as a refused import, so they are for a reader to judge. One kind never is: a statement
// of the program's own that names a table or column its database lacks means a layout, a setting or the schema has
// gone out of step, and whatever that statement fills stays empty without anything failing. A script's statement is
// the script's own text: it may name a field that the monkey has since deleted, and the script is told so.
void checkLoggedErrors()
{
    for (const FolderItem& file : imLog::Files()) {
        for (const QString& line : file.readText().split('\n', Qt::SkipEmptyParts)) {
            const auto entry = imLogEntry::FromJSON(line);
            if (entry.Level != imLog::LevelName(imLog::kError))
                continue;
            const QString message = entry.Message.simplified();
            std::printf("logged: %s\n", qUtf8Printable(message));
            const bool ofAScript = message.startsWith("[imScriptWindow");
            EXPECT_FALSE(!ofAScript && (message.contains("no such column") || message.contains("no such table")))
                << "The program's own statement does not fit its database: " << message.toStdString();
        }
    }
}

TEST_F(RandomUse, NeitherCrashesNorLetsAnExceptionEscape)
{
    const int actions = setting("ABUSE_ACTIONS", 400);
    const Seclusion seclusion;
    Monkey monkey;
    while (monkey.actionsDone() < actions && !HasFailure()) {
        const int before = monkey.actionsDone();
        useOnce(monkey, actions);
        ASSERT_GT(monkey.actionsDone(), before) << "The program cannot be used after its start.";
    }
    checkLoggedErrors();
}

} // namespace
