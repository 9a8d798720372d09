#include "core/db/mysql/mysql_backend.h"
#include "platform/sql/mysql_database.h"
#include "support/server_records_fixture.h"

namespace {

// Two members on one database of the test server: what one commits is never overwritten by the other's save of what
// she read before.
class ServerSaving : public support::RecordsOnTestServer {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        ASSERT_NO_FATAL_FAILURE(logInToANewDatabase());
        execute("INSERT INTO im_addresses (LastName, City, Linkbox) VALUES ('Meier', 'Bern', 'Meier')");
        imDB::imDatabase->Commit();
    }
};

TEST_F(ServerSaving, AChangeCommittedByAnotherMemberAfterTheReadIsWarnedAboutAndKept)
{
    expectChangesAfterTheReadToBeKept(*scratch().connect());
}

TEST_F(ServerSaving, ANoteLongerThanTheServerTakesIsRefusedAgainAndAgainWhileTheSessionStays)
{
    const qint64 largest = value("SELECT @@max_allowed_packet").IntegerValue();
    const QString tooLong(largest, u'n');
    edit(1);
    find<imTextArea>("imTA_adr_Notes")->SetText(tooLong);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        save();
        EXPECT_THAT(messages(), testing::ElementsAre(testing::HasSubstr("max_allowed_packet")));
        EXPECT_EQ(find<imTextArea>("imTA_adr_Notes")->Text().size(), largest);
        EXPECT_FALSE(imUI::isBrowsing());
    }
    EXPECT_THAT(rows("SELECT COALESCE(LENGTH(Notes), 0) FROM im_addresses WHERE id = 1"), testing::ElementsAre("0"));
    const QString shorter = tooLong.left(largest / 2);
    find<imTextArea>("imTA_adr_Notes")->SetText(shorter);
    save();
    EXPECT_THAT(messages(), testing::IsEmpty());
    EXPECT_THAT(rows("SELECT LENGTH(Notes) FROM im_addresses WHERE id = 1"),
                testing::ElementsAre(QString::number(shorter.size())));
    EXPECT_TRUE(imUI::isBrowsing());
}

// A statement prepared with its values bound, as a new detail row whose texts are written into it, is refused alike
// before it is sent when it is longer than the server takes, and the session stays.
TEST_F(ServerSaving, APreparedStatementLongerThanTheServerTakesIsRefusedWhileTheSessionStays)
{
    const qint64 largest = value("SELECT @@max_allowed_packet").IntegerValue();
    const QString tooLong = "SELECT '" + QString(largest, u'n') + "' FROM im_addresses WHERE id = ?";
    try {
        imDB::connection().Prepare(tooLong);
        ADD_FAILURE() << "prepared";
    } catch (const DatabaseException& error) {
        EXPECT_THAT(error.Message.toStdString(), testing::HasSubstr("max_allowed_packet"));
    }
    EXPECT_THAT(rows("SELECT LastName FROM im_addresses WHERE id = 1"), testing::ElementsAre("Meier"));
}

// A member whose password the administrator changes while she is logged in, and whose session the server then drops.
class ServerSavingWithAChangedPassword : public support::RecordsOnTestServer {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        {
            imDB_MySQL setUp;
            setUp.TablePrefix = "im_";
            ASSERT_TRUE(setUp.OpenSession(serverSettings(server(), scratch().name())));
            ASSERT_TRUE(setUp.PrepareLogin(true)) << setUp.ErrorMessage().toStdString();
            setUp.ExecuteChecked(
                "INSERT INTO im_addresses (LastName, City, Linkbox) VALUES ('Meier', 'Bern', 'Meier')");
            setUp.Commit();
        }
        m_member = imDB_MySQL::AccountLiteral(scratch().name().right(12) + "_m") + "@'%'";
        administrator()->ExecuteSQL("CREATE USER " + m_member + " IDENTIFIED BY 'Member-1234'");
        administrator()->ExecuteSQL("GRANT ALL ON `" + scratch().name() + "`.* TO " + m_member);
        // The database is there: her login asks only whether its scripts may run.
        ASSERT_NO_FATAL_FAILURE(startPastFirstSteps());
        WindowLoginClass::openForAnotherDatabase();
        settle();
        support::fillInServerLogin({"MySQL Server",
                                    server().host,
                                    server().port,
                                    scratch().name(),
                                    scratch().name().right(12) + "_m",
                                    "Member-1234",
                                    {}});
        answer("Run scripts");
        click("PushButtonConnect");
        ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 20000)) << testing::PrintToString(messages());
        messages();
    }

    void TearDown() override
    {
        if (!m_member.isEmpty())
            administrator()->ExecuteSQL("DROP USER IF EXISTS " + m_member);
        RecordsOnTestServer::TearDown();
    }

    Ref<MySQLDatabase> administrator() const { return server().connect(); }

    QString m_member;
};

TEST_F(ServerSavingWithAChangedPassword, ASaveSaysThatTheServerRefusesTheLoginNotThatItIsAway)
{
    edit(1);
    find<imTextField>("imTF_adr_City")->SetText("Chur");
    const QString session = value("SELECT CONNECTION_ID()").StringValue();
    administrator()->ExecuteSQL("SET PASSWORD FOR " + m_member + " = PASSWORD('Changed-9876')");
    administrator()->ExecuteSQL("KILL " + session);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        save();
        EXPECT_THAT(messages(),
                    testing::ElementsAre(testing::AllOf(testing::HasSubstr("Login failed"),
                                                        testing::Not(testing::HasSubstr("server is back")))));
        EXPECT_EQ(find<imTextField>("imTF_adr_City")->Text(), "Chur");
        EXPECT_FALSE(imUI::isBrowsing());
    }
    EXPECT_EQ(administrator()
                  ->SelectValue("SELECT City FROM `" + scratch().name() + "`.im_addresses WHERE id = 1")
                  .StringValue(),
              "Bern");
}

// A server whose administrator left its sessions lenient, where a value that a column cannot hold is cut or changed to
// fit, with no more than a warning.
class LenientServer : public MySQLDatabase {
public:
    void Connect() override
    {
        MySQLDatabase::Connect();
        ExecuteSQL("SET SESSION sql_mode=''");
    }
};

// On such a server, in a database of an older program whose city holds up to 10 characters of 3 bytes at most.
class ServerSavingToNarrowColumns : public support::RecordsOnTestServer {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        m_maker = imDB_MySQL::setConnectionMaker([] { return makeRef<LenientServer>(); });
        ASSERT_NO_FATAL_FAILURE(logInToANewDatabase());
        execute("INSERT INTO im_addresses (LastName, City, Linkbox) VALUES ('Meier', 'Bern', 'Meier')");
        imDB::imDatabase->Commit();
        scratch().connect()->ExecuteSQL(
            "ALTER TABLE im_addresses MODIFY City VARCHAR(10) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci");
    }

    void TearDown() override
    {
        imDB_MySQL::setConnectionMaker(m_maker);
        RecordsOnTestServer::TearDown();
    }

    imDB_MySQL::ConnectionMaker m_maker;
};

TEST_F(ServerSavingToNarrowColumns, AValueTheColumnCannotHoldIsRefusedAndStaysOnScreen)
{
    const QString cities[] = {QString::fromUtf8("Z\xC3\xBCrich \xF0\x9F\x8F\x94"), "Rapperswil-Jona"};
    for (const QString& city : cities) {
        SCOPED_TRACE(city.toStdString());
        edit(1);
        find<imTextField>("imTF_adr_City")->SetText(city);
        save();
        EXPECT_THAT(messages(), testing::ElementsAre(testing::HasSubstr("City")));
        EXPECT_THAT(rows("SELECT City FROM im_addresses WHERE id = 1"), testing::ElementsAre("Bern"));
        EXPECT_EQ(find<imTextField>("imTF_adr_City")->Text(), city);
        EXPECT_FALSE(imUI::isBrowsing());
        imMenuToolbarActions::imEditCancel();
        settle();
        messages();
    }
}

} // namespace
