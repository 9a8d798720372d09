// The client library's handle of one server session and its statements, for MySQLDatabase. Every failure is thrown as a
// DatabaseException with the library's or the server's number and message.
#pragma once

#include "platform/base/ref.h"
#include "platform/sql/database.h"
#include "platform/sql/row_pages.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

struct st_mysql;
struct st_mysql_stmt;

namespace sql {

namespace answers {
class Watched;
}

class ReaderSessions;

class MySQLConnection {
public:
    struct Options {
        QString host;
        int port = 0;
        QString database;
        QString user;
        QString password;
        int connectTimeoutSeconds = 0;
        // How long a statement may hear nothing from the server before the server is asked whether it answers at all
        // (answers::Watched); none for 0.
        int askAfterMilliseconds = 2000;
    };

    // With `stop`, a descriptor, the login is given up at once, with a failure, once that can be read.
    explicit MySQLConnection(const Options& options, int stop = -1);
    MySQLConnection(const MySQLConnection&) = delete;
    MySQLConnection& operator=(const MySQLConnection&) = delete;
    ~MySQLConnection();

    // One statement by text. With a visitor, its rows go there one by one and the result is empty.
    Ref<RowSet> run(const QString& sql, const Database::RowVisitor& visit = {});
    // One statement by text, whose rows are handed to `take` in pages as the server sends them, until it answers
    // false. The rest of the rows of a statement that was left are still read, up to its end or its failure.
    void runInPages(const QString& sql, const std::function<bool(Ref<RowSet> page)>& take);

    // What the session was opened with.
    const Options& options() const { return m_options; }
    QString serverVersion() const;
    QString cipher() const;
    // The session's socket. Another thread may shut it down for reading, which ends a wait for the server's answer as
    // a lost connection; it must not close it.
    int socket() const;
    // The server's number of the session, by which another session of the same login may end its statement.
    qint64 threadId() const;
    bool inTransaction() const;
    // Whether a wait of the session was cut off, as its server gave no answer, by which the session is lost.
    bool cutOff() const { return m_cutOff; }
    // How long a statement may hear nothing before the server is asked, from now on.
    void setAskAfter(int milliseconds) { m_askAfterMs = milliseconds; }
    int askAfter() const { return m_askAfterMs; }
    qint64 lastInsertId() const { return m_lastInsertId; }
    qint64 changedRows() const { return m_changedRows; }
    qint64 roundTrips() const { return m_roundTrips; }

    st_mysql* handle() const { return m_handle; }
    [[noreturn]] void fail() const;
    void countRoundTrip() { ++m_roundTrips; }
    // What an INSERT, UPDATE or DELETE reported.
    void noteChange(qint64 insertId, qint64 changedRows);

private:
    // Reads the rows of one statement by text into one set; with `full`, hands the set over to it each time it holds
    // `pageRows` rows and goes on with the set it answers, or stops where it answers nil. Answers the last set.
    Ref<RowSet> query(const QString& sql, qsizetype pageRows, const std::function<Ref<RowSet>(Ref<RowSet> full)>& full);
    // Throws where the server would refuse a statement of `bytes` as too long for it.
    void refuseTooLong(qsizetype bytes);

    Options m_options;
    st_mysql* m_handle = nullptr;
    qint64 m_lastInsertId = 0;
    qint64 m_changedRows = 0;
    qint64 m_roundTrips = 0;
    int m_askAfterMs = 0;
    // The wait that is watched now, and whether one was cut off.
    friend class WaitForServer;
    friend class MySQLStatement;
    const answers::Watched* m_watched = nullptr;
    bool m_cutOff = false;
    int m_secondsWaitedWhenCut = 0;
    // The longest statement the server takes, asked once one is long enough to come near it; 0 until then.
    qint64 m_largestStatement = 0;
};

// A statement prepared on the server, run with values that are bound in their own binary form.
class MySQLStatement {
public:
    MySQLStatement(MySQLConnection& connection, const QString& sql);
    MySQLStatement(const MySQLStatement&) = delete;
    MySQLStatement& operator=(const MySQLStatement&) = delete;
    ~MySQLStatement();

    Ref<RowSet> run(const QVariantList& values, const Database::RowVisitor& visit = {});

private:
    [[noreturn]] void fail() const;

    MySQLConnection& m_connection;
    st_mysql_stmt* m_statement = nullptr;
    int m_parameterCount = 0;
};

// How a reader puts the rows of records in an arrangement's order and reads them again by their ids
// (Database::SelectArrangedRecordsInBackground).
struct RecordsByIds {
    int idColumn = -1;
    QString rowsOfIds;
    // Makes the arrangement, on the reading thread; once more for each read of the order, or of every row, made again
    // where the records changed between the read of their order and that of their rows.
    std::function<std::shared_ptr<RowArrangement>()> arrangement;
    // The records whose rows the taker keeps as they are, which may have changed between the two reads.
    std::shared_ptr<const KeptRecords> kept;
};

// Runs the query on a thread of its own, over a session of its own opened with `options` and set up by the statements
// of `setUp`, or one of `sessions` that another reader left so, and hands its rows over as the server sends them
// (RowPages); the session is left there again once the read has ended as it should. The thread reads on while the
// caller has not taken them, so that the server's statement ends as soon as it can: a statement that still sends holds
// the table against changes of its columns. Dropping the last Ref stops the reading at once, and the thread ends on its
// own. With an arrangement, the thread reads every row and then hands them over in its order; with `byIds`, in its
// arrangement's order, read again by their ids, a part at a time: a read whose session the server or the network
// dropped, of a part or of the order, is made once more on a new session, and the reading goes on there.
Ref<RowPages> readFromServerInBackground(std::shared_ptr<ReaderSessions> sessions,
                                         const MySQLConnection::Options& options, const QStringList& setUp,
                                         const QString& sql, const QVariantList& values,
                                         std::shared_ptr<RowArrangement> arrangement = {},
                                         const RecordsByIds& byIds = {});
// Whether a reader in background that was stopped is still winding down.
bool stoppedServerReadsRemain();

// While one lives, a reader in background that began meanwhile and reads its rows again by their ids, once it has read
// as many pages ahead as its taker has room for, reads no further part until the hold lets go, however many pages the
// taker takes meanwhile; one that has read its last part ends only then. A stop still ends it at once. A test that acts
// while such a reader waits for its taker holds it so, where on a loaded machine the reader could have got there at
// any time, or gone on meanwhile. One at a time.
class ReadsByIdsHeld {
public:
    ReadsByIdsHeld();
    // Lets go of the readers held.
    ~ReadsByIdsHeld();
    ReadsByIdsHeld(const ReadsByIdsHeld&) = delete;
    ReadsByIdsHeld& operator=(const ReadsByIdsHeld&) = delete;

    // Waits until a reader that began while this lived is held, and answers true; false at once, or as soon as, no
    // such reader reads, none having been held: before the first begins, or where one read every row whole.
    bool waitUntilAReaderIsHeld();

    struct Hold;

private:
    std::shared_ptr<Hold> m_hold;
};

} // namespace sql
