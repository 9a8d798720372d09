#include "platform/system/process.h"

#include <QProcess>

#include <csignal>

namespace process {

Result run(const QString& program, const QStringList& arguments, int timeoutMilliseconds)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    const bool finished = process.waitForFinished(timeoutMilliseconds) && process.exitStatus() == QProcess::NormalExit;
    if (finished)
        return {true, process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};

    const QString error = process.errorString();
    process.kill();
    process.waitForFinished();
    return {.error = error};
}

qint64 startDetached(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // A child that inherited our pipes would keep whoever reads them waiting after we have ended.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 processId = 0;
    return process.startDetached(&processId) ? processId : 0;
}

bool terminate(qint64 processId)
{
    return processId > 0 && ::kill(pid_t(processId), SIGTERM) == 0;
}

} // namespace process
