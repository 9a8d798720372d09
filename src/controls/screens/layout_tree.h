// The session's layout, read once and indexed by parent, so that the work for each field does not grow with their
// number, nor with the length of the chains of containers above them. A field names its parent within its own window
// and module, in the exact letter case.
//
// The check of parents works on a narrow copy of the few columns it needs, with names kept end to end in one store
// and rows found by index, so that its memory stays small and close together however large the layout; the full
// records are read after it, straight into their places.
#pragma once

#include "core/db/layout/screen_field_record.h"

#include <QHash>

#include <limits>
#include <utility>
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
    // The names of each screen, each spelling once, end to end in one text; found by a table of their numbers.
    class Names {
    public:
        void reserve(size_t count);
        // The number of the name on the screen, given a new one if it has none.
        int add(int screen, QStringView name);
        // -1 if the screen has no such name.
        int find(int screen, QStringView name) const;
        QStringView view(int id) const;
        int screenOf(int id) const { return m_entries[size_t(id)].screen; }
        int count() const { return int(m_entries.size()); }

    private:
        struct Entry {
            qsizetype from = 0;
            qsizetype size = 0;
            int screen = 0;
            size_t hash = 0;
        };
        size_t slotOf(int screen, QStringView name, size_t hash) const;

        QString m_text;
        std::vector<Entry> m_entries;
        std::vector<int> m_slots; // -1 for a free slot; never more than half of them are taken
    };

    // What the check needs of a row.
    struct Node {
        qint64 id = 0;
        int screen = 0;
        // Numbers in m_names, on the row's screen.
        int own = 0;
        int parent = 0;
        int panelIndex = 0;
        bool container = false;
        // Its parent is the root of its own window.
        bool onRoot = false;
        // Its parent is named as the root of either window.
        bool rootNamed = false;
        // Its parent is empty or the root of either window: it cannot be followed.
        bool unfit = false;
    };
    struct Screen {
        QString windowName, moduleName;
        // The page of its fields on the root, while they stand on one.
        int rootPage = 0;
        enum class RootPages : quint8 { none, one, several } rootPages = RootPages::none;
    };

    enum class Verdict : quint8 { sound, invalid, missing, notContainer, negativePanel, cycle };
    // A row's problem: its kind and the name that the text names, a number in m_names.
    struct Problem {
        Verdict verdict = Verdict::sound;
        int name = -1;
    };

    void readNodes();
    void measureDepths(std::vector<int>& depths) const;
    void sortByDepth(const std::vector<int>& depths);
    void indexNames();
    // Whether the screens of those rows hold names that differ in letter case alone.
    std::vector<bool> findMixedScreens() const;
    // The parent problem of every row, each chain followed only once.
    void findProblems();
    void readRecords();

    int screenOf(const ScreenFieldRecord& field) const;
    QString textOf(const Problem& problem) const;
    QString walkUp(const ScreenFieldRecord& field) const;
    // The row whose record `field` is, or -1 for a field from elsewhere.
    int rowOf(const ScreenFieldRecord& field) const;
    // The row that stands for the rows of that name and parent name, or -1.
    int problemRow(int own, int parent) const;

    std::vector<Row> m_rows;
    std::vector<Node> m_nodes;
    std::vector<int> m_depths;
    std::vector<Screen> m_screens;
    QHash<std::pair<QString, QString>, int> m_screenByName; // by window and module
    Names m_names;
    // For each name: how many rows bear it, and the last of them.
    std::vector<int> m_bearers, m_bearer;
    std::vector<Problem> m_problems; // by row; only those of the checked rows are known
    std::vector<bool> m_checked;
    // By the names of a row and its parent: a checked row with those, as the answer depends only on them.
    std::vector<int> m_problemSlots;
    QString m_cycle, m_invalid, m_missing, m_notContainer, m_negativePanel;
};
