#pragma once

#include "platform/sql/row_pages.h"
#include "platform/sql/sqlite_database.h"
#include "support/base/paths.h"

#include <QDateTime>

#include <limits>
#include <utility>
#include <vector>

// By the first column, largest first.
class LargestFirst : public RowArrangement {
public:
    void add(const RowSet& row) override { m_keys.push_back(row.ColumnAt(0).IntegerValue()); }
    int compare(qsizetype first, qsizetype second) const override
    {
        return int(m_keys[size_t(second)] > m_keys[size_t(first)]) -
               int(m_keys[size_t(second)] < m_keys[size_t(first)]);
    }

private:
    std::vector<qint64> m_keys;
};

inline FolderItem fileInHome(const QString& name)
{
    return FolderItem(support::inHome(name));
}

inline Ref<SQLiteDatabase> databaseFor(const FolderItem& file, const QString& key = {})
{
    auto database = makeRef<SQLiteDatabase>();
    database->DatabaseFile = file;
    database->EncryptionKey = key;
    database->BusyTimeoutMs = 30;
    return database;
}

inline Ref<SQLiteDatabase> connectTo(const FolderItem& file, const QString& key = {})
{
    auto database = databaseFor(file, key);
    database->Connect();
    return database;
}

// A new database whose table `people` holds Anna.
inline Ref<SQLiteDatabase> createPeople(const FolderItem& file, const QString& key = {})
{
    auto database = databaseFor(file, key);
    database->CreateDatabase();
    database->ExecuteScript("CREATE TABLE people (id INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(40) NOT NULL);"
                            "CREATE UNIQUE INDEX people_name ON people (name);"
                            "INSERT INTO people (name) VALUES ('Anna')");
    return database;
}

inline void addPerson(Database& database, const QString& name)
{
    database.AddRow("people", {{"name", name}});
}

inline QString namesIn(Database& database, const QString& table = "people")
{
    return database.SelectValue("SELECT group_concat(name) FROM (SELECT name FROM " + table + " ORDER BY id)")
        .StringValue();
}

using BoundValueCases = std::vector<std::pair<QVariant, QVariant>>;

// Values bound to a statement, each with what reading it back gives on every kind of database; a suite adds the
// cases of its own engine.
inline BoundValueCases boundValuesOnEveryEngine()
{
    const QByteArray bytes("\0\xff\xfe\0", 4);
    return {
        {QString("O'Neil ; 😀"), QString("O'Neil ; 😀")},
        {QString(), QString("")},
        {bytes, bytes},
        {true, 1LL},
        {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min()},
        {0.1, 0.1},
        {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 1)), QString("2024-02-29 23:59:01")},
        {QDateTime(), QVariant()},
    };
}

// Each value comes back from "SELECT ?" as stored, with its type.
inline void expectBoundValuesComeBack(Database& database, const BoundValueCases& cases)
{
    for (const auto& [bound, stored] : cases) {
        const QVariant read = database.SelectValue("SELECT ?", {bound}).Value();
        EXPECT_TRUE(read == stored && read.typeId() == stored.typeId())
            << bound.typeName() << " gave " << read.typeName() << ": " << read.toString().toStdString();
    }
}

// The DatabaseException that `action` throws, or one with the number 0.
template <class Action>
DatabaseException failureOf(Action action)
{
    try {
        action();
    } catch (const DatabaseException& error) {
        return error;
    }
    return DatabaseException("nothing failed", 0);
}

template <class Action>
qint64 errorOf(Action action)
{
    return failureOf(action).ErrorNumber;
}

// The file's name, what the failure means and what the engine said, as in "bad.db: the file is damaged (...)".
MATCHER_P2(NamesTheFileAndTheReason, name, reason, "")
{
    return arg.Message.startsWith(QString(name) + ": ") && arg.Message.contains(reason);
}

// Runs a suite on a plain and on an encrypted file, that is on both engines.
class OnBothEngines : public testing::TestWithParam<const char*> {
protected:
    const QString key = GetParam();
    const FolderItem file = fileInHome("people.db");
    const Ref<SQLiteDatabase> db = createPeople(file, key);
};

#define ON_BOTH_ENGINES(Suite)                                                                                         \
    using Suite = OnBothEngines;                                                                                       \
    INSTANTIATE_TEST_SUITE_P(Sql, Suite, testing::Values("", "gehe'imä"),                                              \
                             [](const auto& test) { return *test.param ? "Encrypted" : "Plain"; })
