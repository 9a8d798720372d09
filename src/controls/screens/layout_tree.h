// The session's layout, read once and indexed by parent, so that the work for each field does not grow with their
// number, nor with the length of the chains of containers above them. A field names its parent within its own window
// and module, in the exact letter case.
#pragma once

#include "core/db/layout/screen_field_record.h"

#include <QMultiHash>

#include <limits>
#include <vector>

class LayoutTree {
public:
    static constexpr int kOutsideTree = std::numeric_limits<int>::max();

    struct Row {
        ScreenFieldRecord record;
        // The number of containers around the field.
        int depth = kOutsideTree;
    };

    // Reads screen_fields of imDB::imTempTables. Throws DatabaseException.
    LayoutTree();

    // Every container comes before its fields, and those that no root reaches come last.
    const std::vector<Row>& rows() const { return m_rows; }
    // What is wrong with the chain of containers above a field, for the user; empty if it is sound.
    QString parentProblem(const ScreenFieldRecord& field) const;
    // The page that holds the top fields of the field's screen; -1 if there are none, or on several pages.
    int rootPage(const ScreenFieldRecord& field) const;

    static QString rootName(const QString& windowName);
    // Tells a field of that name on the screen of `field` from all others.
    static QString key(const ScreenFieldRecord& field, const QString& name);

private:
    // The keys of a row's own name and of its parent's, made once.
    struct Keys {
        QString own, parent;
    };

    void measureDepths(const std::vector<Keys>& keys);
    void sortByDepth(std::vector<Keys>& keys);
    // The parent problem of every row, each chain followed only once.
    void findProblems(const std::vector<Keys>& keys);
    QString walkUp(const ScreenFieldRecord& field) const;
    static QString problemKey(const ScreenFieldRecord& field);

    std::vector<Row> m_rows;
    QMultiHash<QString, const ScreenFieldRecord*> m_byName;
    // By problemKey: the answer depends only on the window, module, name and parent name.
    QHash<QString, QString> m_problems;
};
