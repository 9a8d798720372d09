// The journal of a layout change on a server database: see mysql_layout_journal.cpp. For the layout migration only.
#pragma once

#include "core/db/mysql/mysql_backend.h"

class imDB_MySQL::LayoutJournal {
public:
    explicit LayoutJournal(imDB_MySQL& backend);

    bool exists();
    // Whether it holds the steps of a change that did not end.
    bool isOpen();
    // Replaces whatever it held with these steps, none of them begun.
    void open(const QStringList& forward, const QStringList& undo);
    // Just before the step's statement runs.
    void beforeStep(qsizetype step, const QString& statement);
    void mark(qsizetype step, bool done);
    // Empties it: inside the transaction of the layout's rows, or after a change was reversed.
    void close();
    // Reverses the steps in effect, the last first, each marked as not done once it is reversed, and closes the
    // journal. The forward statements of those reversed.
    QStringList takeBack();

private:
    // The table's columns and indexes as the server has them now.
    QString shapeOf(const QString& table);

    imDB_MySQL& m_backend;
    MySQLDatabase& m_database;
    const QString m_table;
};
