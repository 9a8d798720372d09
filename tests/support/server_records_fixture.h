// Records of a database on the test server, logged in through the login window, which creates its tables.
#pragma once

#include "core/app/app.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/db/mysql_fixture.h"
#include "support/base/silent_link.h"
#include "support/records_fixture.h"
#include "support/server_login.h"
#include "windows/login/login_window.h"

#include <functional>
#include <optional>

namespace support {

class RecordsOnTestServer : public WithMySQLServer<RecordsTest> {
protected:
    // Call with ASSERT_NO_FATAL_FAILURE, once the server is taken; as the server's test account, or as `user`; to the
    // server's port, or to `port` on 127.0.0.1; `beforeConnecting` once the program runs and the login is filled in.
    void logInToANewDatabase(const QString& user = {}, const QString& password = {}, int port = 0,
                             const std::function<void()>& beforeConnecting = {})
    {
        ASSERT_NO_FATAL_FAILURE(startPastFirstSteps());
        WindowLoginClass::openForAnotherDatabase();
        settle();
        fillInServerLogin({"MySQL Server",
                           port ? QString("127.0.0.1") : server().host,
                           port ? port : server().port,
                           scratch().name(),
                           user.isEmpty() ? server().user : user,
                           user.isEmpty() ? server().password : password,
                           {}});
        answer("Create tables");
        if (beforeConnecting)
            beforeConnecting();
        click("PushButtonConnect");
        ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 20000)) << testing::PrintToString(messages());
        messages();
        ASSERT_TRUE(imDB::imDatabase.as<imDB_MySQL>());
    }

    // The same through a link to the server that can go silent (`m_link`), as the server's test account.
    void logInThroughALink()
    {
        m_link.emplace(server().port);
        ASSERT_NO_FATAL_FAILURE(logInToANewDatabase({}, {}, m_link->port()));
    }

    void TearDown() override
    {
        if (hasServer())
            dropGroupRoles(server(), scratch().name());
        RecordsTest::TearDown();
    }

    std::optional<SilentLink> m_link;
};

} // namespace support
