// A read of a file by another process, which the program has no part in: python's sqlite3 with a transaction left open
// after a query, as a tool that browses the file keeps it, or, for a file that it cannot read, as an encrypted one, the
// same lock of the file taken by hand. With a rollback journal, it keeps every commit from the file until it ends.
#pragma once

#include <QProcess>
#include <QString>

class AnotherProcessesRead {
public:
    // Until the read holds the file; `held()` tells whether it came.
    explicit AnotherProcessesRead(const QString& path, bool readsTheFile = true)
    {
        m_python.start("python3", {"-c", kScript, path, readsTheFile ? "read" : "lock"});
        m_held = m_python.waitForStarted() && waitForLine() == "reading";
    }
    AnotherProcessesRead(const AnotherProcessesRead&) = delete;
    AnotherProcessesRead& operator=(const AnotherProcessesRead&) = delete;
    ~AnotherProcessesRead() { letGo(); }

    bool held() const { return m_held; }
    // What the process said, as why it did not hold the file.
    QString said() { return QString::fromUtf8(m_python.readAllStandardError()); }

    // Ends the read, and the process.
    void letGo()
    {
        if (m_python.state() == QProcess::NotRunning)
            return;
        m_python.closeWriteChannel();
        if (!m_python.waitForFinished(10'000))
            m_python.kill();
        m_python.waitForFinished();
    }

private:
    // The shared range of the file's lock begins two bytes past its first gigabyte, and is 510 bytes long.
    static constexpr const char* kScript = R"(
import fcntl, os, sqlite3, sys
path, how = sys.argv[1], sys.argv[2]
if how == "read":
    connection = sqlite3.connect(path, isolation_level=None)
    connection.execute("BEGIN")
    connection.execute("SELECT count(*) FROM sqlite_master").fetchone()
else:
    held = os.open(path, os.O_RDONLY)
    fcntl.lockf(held, fcntl.LOCK_SH, 510, 0x40000002)
print("reading", flush=True)
sys.stdin.read()
)";

    // However long the interpreter takes to start, which took longer than ten seconds on a loaded machine; a process
    // that ends without the line ends the wait.
    QString waitForLine()
    {
        while (!m_python.canReadLine())
            if (!m_python.waitForReadyRead(-1))
                return {};
        return QString::fromUtf8(m_python.readLine()).trimmed();
    }

    QProcess m_python;
    bool m_held = false;
};
