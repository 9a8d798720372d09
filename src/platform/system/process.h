// Starting other programs, always with an argument list and never through a shell.
#pragma once

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace process {

struct Result {
    // False if the program could not be started, crashed or ran out of time.
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
    // What the program wrote to its error output, or, if it did not finish, why.
    QString error;
};

// Waits for the program; a negative time-out is none.
Result run(const QString& program, const QStringList& arguments, int timeoutMilliseconds = -1);

// Starts a program that outlives this one. Its process id, or 0 on failure.
qint64 startDetached(const QString& program, const QStringList& arguments = {});

// Like `startDetached`, for a launcher that either gives up or may run as long as what it has started, without waiting
// for it: `failed` runs on the main thread once the launcher could not be started, or has failed within a moment, and
// `taken` once it has ended well or still runs after that moment. Without `taken`, `failed` runs whenever the launcher
// ends in failure, however late.
void launchAside(const QString& program, const QStringList& arguments, std::function<void()> failed,
                 std::function<void()> taken = {});

// Asks the process to end.
bool terminate(qint64 processId);

// Names this run of the program among the programs of all machines that share a file: the machine, its boot, the
// process and when the process started, so that a reused process id names another run.
QString identity();
// Whether the run that identity() named is over. Of another machine nothing can be told, so that is never over.
bool hasEnded(const QString& identity);

} // namespace process
