// An open session, without windows, on a fresh database made from the default layout.
//
//     class Records : public support::SessionFixture {};
//     TEST_F(Records, Counts) { execute("INSERT INTO im_addresses (LastName) VALUES (?)", {"Meier"}); ... }
//
// A fixture with another base calls support::openSession() in its SetUp and support::closeSession() in its TearDown.
#pragma once

#include "platform/base/files/folder_item.h"
#include "platform/sql/row_set.h"

#include <gtest/gtest.h>

namespace support {

struct SessionOptions {
    QString fileName = "Courses.kvadb"; // in HOME; made if it is missing
    QString key;                        // not empty: encrypted
    QString prefix = "im_";
};

// Runs the login's steps between the connection form and the controllers, and switches all six modules on. False if the
// login stops.
bool openSession(const SessionOptions& options = {});
void closeSession();

// Short ways to look at the connected database, for any fixture to inherit. Failures throw.
struct SessionQueries {
    static void execute(const QString& sql, const QVariantList& values = {});
    // The first value of the first row.
    static DatabaseColumn value(const QString& sql, const QVariantList& values = {});
    // count("im_addresses WHERE City = 'Bern'")
    static qint64 count(const QString& tableAndCondition);
    // One text for each row, with "|" between the values.
    static QStringList rows(const QString& sql, const QVariantList& values = {});
    // The current file of the session log, with every line logged so far written out.
    static QString sessionLog();
};

class SessionFixture : public testing::Test, public SessionQueries {
protected:
    void SetUp() override;
    void TearDown() override;

    // Logs off and in again, as a restart does.
    bool reopen();
    FolderItem databaseFile() const;

    // To be changed in a subclass's constructor.
    SessionOptions options;
};

} // namespace support
