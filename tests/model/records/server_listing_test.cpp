#include "core/app/app.h"
#include "core/app/main_windows.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/db/mysql_fixture.h"
#include "platform/base/guard.h"
#include "support/records_fixture.h"
#include "support/server_login.h"
#include "windows/lists/list_selection.h"
#include "windows/login/login_window.h"

#include <QSet>

using testing::IsEmpty;

namespace {

constexpr int kLongList = 30'000;

} // namespace

// The lists of a database on the test server, logged in through the login window.
class ServerListing : public support::WithMySQLServer<RecordsTest> {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        ASSERT_NO_FATAL_FAILURE(startPastFirstSteps());
        WindowLoginClass::openForAnotherDatabase();
        settle();
        support::fillInServerLogin(
            {"MySQL Server", server().host, server().port, scratch().name(), server().user, server().password, {}});
        answer("Create tables");
        click("PushButtonConnect");
        ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 20000)) << testing::PrintToString(messages());
        messages();
        ASSERT_TRUE(imDB::imDatabase.as<imDB_MySQL>());
    }

    void TearDown() override
    {
        if (hasServer())
            dropGroupRoles(server(), scratch().name());
        RecordsTest::TearDown();
    }

    static void addAddresses(int count)
    {
        execute("INSERT INTO im_addresses (LastName, FirstName, City, Linkbox) SELECT CONCAT('Name', seq * 7 % 997), "
                "CONCAT('F', seq % 3), CONCAT('Town', seq * 31 % 401), CONCAT('L', seq) FROM seq_1_to_" +
                QString::number(count));
        imDB::imDatabase->Commit();
    }

    // The ids of the list's rows once every row is in.
    QStringList idsOnceFilled() const
    {
        EXPECT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
        return lists::allIds(*list());
    }

    // The ids of the rows of the list's own statement, as the server gives them.
    QStringList idsOfItsStatement() const
    {
        QStringList ids;
        for (const QString& row : rows(list()->imSQL))
            ids << row.section(u'|', 0, 0);
        return ids;
    }
};

// A long list comes from a session of its own behind the window, which goes on meanwhile: the command returns before
// the rows, the first row is selected once it comes, and then the list holds the rows of its statement in the
// statement's order. A header click on a text column reads it again in the server's order of that column.
// The first page comes from a read of its own beside the read of the rest, which passes over its records.
TEST_F(ServerListing, ALongListComesBehindTheWindowInTheOrderOfItsStatement)
{
    addAddresses(kLongList);
    listAll();
    EXPECT_TRUE(list()->isFilling());
    EXPECT_LT(list()->arrivedRowCount(), kLongList);
    ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 0; }, 30'000));
    EXPECT_EQ(list()->SelectedRowIndex(), 0);
    QStringList ids = idsOnceFilled();
    EXPECT_EQ(ids.size(), kLongList);
    EXPECT_EQ(ids, idsOfItsStatement());

    // A search that finds fewer records than a page holds has them all in its first page.
    controller().FillListboxWithSearchResult("Name996");
    ids = idsOnceFilled();
    EXPECT_EQ(ids.size(), kLongList / 997);
    EXPECT_EQ(ids, idsOfItsStatement());

    listAll();
    const int city = 3;
    ASSERT_EQ(list()->HeaderAt(city), "City");
    lists::clickHeader(list(), city);
    EXPECT_TRUE(list()->isFilling());
    ids = idsOnceFilled();
    const QString collation = imDB::imDatabase.as<imDB_MySQL>()->dialect().collation();
    const QStringList byCity =
        rows(QString("SELECT id FROM im_addresses ORDER BY City COLLATE %1, LastName COLLATE %1, FirstName COLLATE "
                     "%1, id")
                 .arg(collation));
    EXPECT_EQ(ids, byCity);
}

// The first page of a list that the server gives in its order at once is read on the window's connection, and the rest
// on another that passes over the records of that page by their ids: a record of the first page that another client
// removes meanwhile stays in sight, and no other record is lost or comes twice.
TEST_F(ServerListing, ARecordWrittenElsewhereWhileTheListFillsLosesAndDoublesNoRow)
{
    showModule(imModul::finance);
    execute("INSERT INTO im_finances (Linkbox) SELECT CONCAT('Payment ', seq) FROM seq_1_to_" +
            QString::number(kLongList));
    imDB::imDatabase->Commit();
    const QStringList before = rows("SELECT id FROM im_finances ORDER BY id");
    const auto elsewhere = scratch().connect();
    bool written = false, firstPage = false;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        if (sql.contains("LIMIT")) {
            firstPage = firstPage || sql.contains("FROM im_finances WHERE id IN");
            return;
        }
        if (!written && sql.startsWith("SELECT") && sql.contains("FROM im_finances WHERE id IN")) {
            written = true;
            elsewhere->ExecuteSQL("DELETE FROM im_finances WHERE id = ?", {before[5]});
        }
    };
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    controller().FillListboxForID(before.join(u','));
    const QStringList ids = idsOnceFilled();
    EXPECT_TRUE(firstPage);
    EXPECT_TRUE(written);
    QSet<QString> missing(before.begin(), before.end());
    QStringList doubled;
    for (const QString& id : ids)
        if (!missing.remove(id))
            doubled << id;
    EXPECT_THAT(doubled, IsEmpty());
    EXPECT_THAT(missing, IsEmpty());
    EXPECT_EQ(ids.mid(0, 10), before.mid(0, 10));
}
