// The helper program: it waits in the background for commands of the main program, above all to start it again after
// it has quit for a restart. It needs no display. It ends on SIGTERM, when its own executable is removed, and when the
// program that started it has gone and left no command for it.
#pragma once

#include <QString>

#include <chrono>

#include <sys/types.h>

namespace assist {

class Helper {
public:
    explicit Helper(QString executablePath);

    // Serves commands until the helper is told to end; gives the exit code.
    int run();

private:
    bool becomeTheOnlyHelper() const;
    bool isUninstalled();
    bool starterHasGone() const;
    void pollCommandFile();
    void carryOut(const QByteArray& json);
    void Restart() const;
    void waitForMainProgramToExit() const;
    void logOptional(const QString& line) const;

    QString m_executablePath;
    QString m_folder;
    bool m_logging = false;
    // The process that started this one, or 1 when none is known.
    pid_t m_starter = 1;
    std::chrono::steady_clock::time_point m_lastSelfCheck = std::chrono::steady_clock::now();
};

} // namespace assist
