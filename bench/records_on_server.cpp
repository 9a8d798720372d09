#include "bench/support/figures.h"
#include "controls/dialogs/notices/first_steps.h"
#include "core/app/app.h"
#include "core/app/main_windows.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/db/mysql_fixture.h"
#include "support/records_fixture.h"
#include "windows/login/login_window.h"

#include <mariadb/mysql.h>

namespace {

constexpr int kManyRecords = 100'000;
const QString kShownColumns = "id,Linkbox,LastName,FirstName,Organisation,City,EmailAddress,Phone";

} // namespace

// The address list of a database on the local server, against the client library's own loop over the same rows.
class RecordsOnServer : public RecordsTest {
protected:
    void SetUp() override
    {
        m_server = support::requireMySQLServer();
        ASSERT_TRUE(m_server) << "tools/bench starts the server";
        m_scratch.emplace(*m_server);
        start();
        ASSERT_TRUE(App().imSessionReady);
        existingWindow<WindowFirstSteps>()->Close();
        WindowLoginClass::openForAnotherDatabase();
        settle();
        Main::WindowLogin->showTab(WindowLoginClass::Tab::Details);
        pick("imPM_DBType", "MySQL Server");
        type("imTF_Host", m_server->host);
        type("imTF_Port", QString::number(m_server->port));
        type("imTF_DatabaseName", m_scratch->name());
        type("imTF_UserName", m_server->user);
        type("imTF_Password", m_server->password);
        answer("Create tables");
        click("PushButtonConnect");
        ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 20000)) << testing::PrintToString(messages());
        messages();
        ASSERT_TRUE(imDB::imDatabase.as<imDB_MySQL>());
        module = imModul::address;
        listAll();
    }

    void TearDown() override
    {
        if (m_scratch)
            dropGroupRoles(*m_server, m_scratch->name());
        RecordsTest::TearDown();
    }

    double secondsOfBareLoop(const QString& query) const
    {
        MYSQL* bare = mysql_init(nullptr);
        const unsigned tcp = MYSQL_PROTOCOL_TCP;
        const my_bool on = 1;
        mysql_optionsv(bare, MYSQL_OPT_PROTOCOL, &tcp);
        mysql_optionsv(bare, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
        mysql_optionsv(bare, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        EXPECT_TRUE(mysql_real_connect(bare, qPrintable(m_server->host), qPrintable(m_server->user),
                                       qPrintable(m_server->password), qPrintable(m_scratch->name()),
                                       unsigned(m_server->port), nullptr, 0));
        const QByteArray text = query.toUtf8();
        qint64 bytes = 0;
        const double seconds = bench::seconds([&] {
            mysql_real_query(bare, text.constData(), text.size());
            MYSQL_RES* result = mysql_store_result(bare);
            const unsigned columns = mysql_num_fields(result);
            while (MYSQL_ROW row = mysql_fetch_row(result)) {
                const unsigned long* lengths = mysql_fetch_lengths(result);
                for (unsigned i = 0; i < columns; ++i)
                    bytes += row[i] ? qint64(lengths[i]) : 0;
            }
            mysql_free_result(result);
        });
        mysql_close(bare);
        EXPECT_GT(bytes, kManyRecords);
        return seconds;
    }

    std::optional<support::MySQLServer> m_server;
    std::optional<support::ScratchDatabase> m_scratch;
};

TEST_F(RecordsOnServer, TheListCostsLittleMoreThanTheClientLoop)
{
    execute("INSERT INTO im_addresses (LastName, FirstName, Organisation, City, EmailAddress, Phone, Linkbox) "
            "SELECT CONCAT('Name', seq * 7919 % 50021), CONCAT('First', seq % 977), CONCAT('Society ', seq % 311), "
            "CONCAT('Town', seq * 31 % 4001), CONCAT('person', seq, '@example.org'), CONCAT('044 ', seq), "
            "CONCAT('Name, First ', seq) FROM seq_1_to_100000");
    execute("INSERT INTO im_key_adr (adr_id, key_id) SELECT id, 50 FROM im_addresses");
    imDB::imDatabase->Commit();

    const double base =
        secondsOfBareLoop("SELECT " + kShownColumns + " FROM im_addresses ORDER BY LastName, FirstName");
    const double listing = bench::seconds([&] {
        controller().FillListbox("50");
        list()->Refresh(true);
        settle();
    });
    ASSERT_EQ(list()->RowCount(), kManyRecords);
    bench::report("server_records_list_vs_client_loop", listing / base, 2);
}
