// What the session log must hold when one statement fails under an action: a table of such cases, run one by one.
#pragma once

#include "core/db/session/session.h"
#include "core/log/log.h"
#include "support/driver.h"
#include "support/failing_statement.h"

#include <QStringList>

#include <functional>
#include <span>

namespace support {

struct LoggedFailure {
    QString failing; // the first statement that contains this fails
    std::function<void()> action;
    QStringList entries; // each a line, or part of one, of the log
};

// Runs each action with its statement failing, reads the messages shown, and expects the log to hold the entries;
// with `eachFails`, also that the statement did fail (not so where a case names one that never runs).
inline void expectLoggedFailures(Driver& driver, std::span<const LoggedFailure> cases, bool eachFails)
{
    for (const LoggedFailure& test : cases) {
        SCOPED_TRACE(test.failing.toStdString());
        {
            const FailingStatement failure(imDB::connection(), 1, test.failing);
            test.action();
            if (eachFails) {
                EXPECT_TRUE(failure.happened());
            }
        }
        driver.messages();
        imLog::Flush();
        const QString log = imLog::Files().back().readText();
        for (const QString& entry : test.entries)
            EXPECT_TRUE(log.contains(entry)) << entry.toStdString();
    }
}

} // namespace support
