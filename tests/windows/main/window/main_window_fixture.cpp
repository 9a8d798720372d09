/*
 * Seeds the database through the running program, stores settings with two confirmations turned
 * off, and restarts before searching, so that a test begins with the stored addresses listed.
 */
#include "main_window_fixture.h"

#include "core/db/session/session.h"
#include "core/settings/support.h"

void MainWindowTest::SetUp()
{
    ProgramTest::SetUp();
    execute("INSERT INTO im_addresses (id, LastName, FirstName, Linkbox) VALUES (1, 'Meier', 'Anna', 'Anna Meier'), "
            "(2, 'Ähler', 'Ben', 'Ben }{ {evt} Ähler'), (3, 'zeller', 'Cleo', 'Cleo Zeller')");
    execute("INSERT INTO im_events (id, Title, Linkbox) VALUES (1, 'Pottery', 'Pottery'), (2, 'Yoga', 'Yoga')");
    execute("INSERT INTO im_keyword_adr (id, keyword, parent_id) VALUES (1, 'MEMBERS', 0), (2, 'STAFF', 0)");
    imDB::SUPRT->DoConfirmKeywordLinking = imDB::SUPRT->DoConfirmRecordLinking = false;
    ASSERT_TRUE(imDB::SUPRT->Save());
    restart();
    search("%");
    // A fatal failure here ends SetUp, and the test's body is then not run.
    ASSERT_EQ(list()->RowCount(), 3);
}
