#include "platform/system/process.h"

#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <unistd.h>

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

bool isRunning(qint64 processId)
{
    // A process that has ended but was not yet collected has no executable.
    return !QFile::symLinkTarget(QString("/proc/%1/exe").arg(processId)).isEmpty();
}

QList<qint64> running(const QString& executablePath)
{
    const QString wanted = QFileInfo(executablePath).canonicalFilePath();
    QList<qint64> found;
    for (const QFileInfo& entry : QDir("/proc").entryInfoList({"[0-9]*"}, QDir::Dirs)) {
        const QString executable = QFile::symLinkTarget(entry.filePath() + "/exe");
        const bool matches = executable == wanted || executable == wanted + " (deleted)";
        if (!wanted.isEmpty() && matches && entry.ownerId() == ::getuid())
            found << entry.fileName().toLongLong();
    }
    return found;
}

bool terminate(qint64 processId)
{
    return processId > 0 && ::kill(pid_t(processId), SIGTERM) == 0;
}

} // namespace process
