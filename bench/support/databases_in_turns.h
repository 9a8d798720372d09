// Sizes of one database that take turns in a benchmark of the whole program: each size is a file of its own, which
// takes the place of the program's database while the program is closed, so that a figure can compare two sizes timed
// close together, though one size's data is grown from the other's.
#pragma once

#include "core/app/app.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"

#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

namespace bench {

template <class Fixture>
class DatabasesInTurns : public Fixture {
protected:
    // A copy of the database as it is now, under that name. The program is closed for it and started again.
    void keepACopyAs(const QString& name)
    {
        const QString file = databaseFile();
        this->stop();
        QFile::remove(aside(file, name));
        ASSERT_TRUE(QFile::copy(file, aside(file, name)));
        restartOn(file);
    }

    // The name under which turnTo() puts the program's database aside.
    void nameTheDatabase(const QString& name) { m_current = name; }

    // Closes the program, puts its database aside under its name and the one of that name in its place, and starts
    // the program again on it. Call it inside ASSERT_NO_FATAL_FAILURE.
    void turnTo(const QString& name)
    {
        ASSERT_FALSE(m_current.isEmpty());
        const QString file = databaseFile();
        this->stop();
        ASSERT_TRUE(QFile::rename(file, aside(file, m_current)));
        ASSERT_TRUE(QFile::rename(aside(file, name), file));
        m_current = name;
        restartOn(file);
    }

    // Two more visits to each of two databases, the first visit to each made: each time the fastest that its measure
    // gave. Call it inside ASSERT_NO_FATAL_FAILURE.
    template <class First, class Second>
    void twoMoreVisits(const QString& firstName, double& firstSeconds, First first, const QString& secondName,
                       double& secondSeconds, Second second)
    {
        for (int round = 1; round < 3; ++round) {
            ASSERT_NO_FATAL_FAILURE(turnTo(firstName));
            firstSeconds = std::min(firstSeconds, first());
            ASSERT_NO_FATAL_FAILURE(turnTo(secondName));
            secondSeconds = std::min(secondSeconds, second());
        }
    }

    // What each start needs before the benchmark goes on, as the session's list columns.
    virtual void afterStart() {}

private:
    static QString databaseFile() { return imDB::imDBProps->imDBFile.NativePath(); }
    static QString aside(const QString& file, const QString& name) { return file + ".aside-" + name; }

    void restartOn(const QString& file)
    {
        this->start();
        ASSERT_TRUE(App().imSessionReady);
        ASSERT_EQ(databaseFile(), file);
        afterStart();
        this->settle();
    }

    QString m_current;
};

} // namespace bench
