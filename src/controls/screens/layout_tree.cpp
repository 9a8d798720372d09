#include "controls/screens/layout_tree.h"

#include "controls/screens/field.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"

#include <deque>
#include <optional>

namespace {

bool isRootName(const QString& name)
{
    return text::same(name, kMainRootName) || text::same(name, kLinkRootName);
}

bool isContainer(const QString& controlType)
{
    return text::same(controlType, QStringLiteral("groupbox")) || text::same(controlType, QStringLiteral("panelbox")) ||
           text::same(controlType, QStringLiteral("tabpanel"));
}

} // namespace

LayoutTree::LayoutTree()
{
    // Rows are large, and each move of all of them costs as much as reading them.
    m_rows.reserve(size_t(imDB::imTempTables->SelectValue("SELECT COUNT(*) FROM screen_fields").IntegerValue()));
    imDB::imTempTables->ForEachRow("SELECT * FROM screen_fields ORDER BY Priority, Modul, TabOrder", {},
                                   [this](const RowSet& row) { m_rows.emplace_back().record.readRow(row); });
    measureDepths();
    sortByDepth();
    m_byName.reserve(qsizetype(m_rows.size()));
    for (const Row& row : m_rows)
        m_byName.insert(key(row.record, row.record.ScreenFieldName), &row.record);
    findProblems();
}

void LayoutTree::measureDepths()
{
    QHash<QString, std::vector<Row*>> childrenByParent;
    std::deque<Row*> reached;
    for (Row& row : m_rows) {
        if (isRootName(row.record.ParentName)) {
            row.depth = 0;
            reached.push_back(&row);
        } else {
            childrenByParent[key(row.record, row.record.ParentName)].push_back(&row);
        }
    }
    for (; !reached.empty(); reached.pop_front()) {
        const Row& parent = *reached.front();
        for (Row* child : childrenByParent.take(key(parent.record, parent.record.ScreenFieldName))) {
            child->depth = parent.depth + 1;
            reached.push_back(child);
        }
    }
}

// Depths are small numbers: the rows of each depth keep their order, and each row moves once.
void LayoutTree::sortByDepth()
{
    int deepest = -1;
    for (const Row& row : m_rows)
        if (row.depth != kOutsideTree)
            deepest = std::max(deepest, row.depth);
    std::vector<std::vector<size_t>> atDepth(size_t(deepest + 2));
    for (size_t i = 0; i < m_rows.size(); ++i)
        atDepth[m_rows[i].depth == kOutsideTree ? atDepth.size() - 1 : size_t(m_rows[i].depth)].push_back(i);
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (const auto& rows : atDepth)
        for (const size_t i : rows)
            sorted.push_back(std::move(m_rows[i]));
    m_rows = std::move(sorted);
}

QString LayoutTree::rootName(const QString& windowName)
{
    return text::same(windowName, kLinkWindowName) ? kLinkRootName : kMainRootName;
}

QString LayoutTree::key(const ScreenFieldRecord& field, const QString& name)
{
    return field.WindowName + u'\n' + field.imModul + u'\n' + name;
}

QString LayoutTree::problemKey(const ScreenFieldRecord& field)
{
    return key(field, field.ScreenFieldName) + u'\n' + field.ParentName;
}

// Each row leads to the row of its parent, or ends in a verdict: sound, or the problem of the name it names. The walk
// of a row is the walk of its parent's row, so each row is followed once: up to a row whose end is known, to a verdict,
// or back to a row on the way, which closes a cycle. The names of a walk compare ignoring case, those of the rows
// exactly; on a screen whose names differ in case alone, every row walks by itself.
void LayoutTree::findProblems()
{
    struct End {
        QString problem;
        // The name whose row was missing or not fit. A row of that very name meets itself there first: a cycle.
        QString lookedUp;
    };
    constexpr int kUnseen = 0, kOnTheWay = 1, kKnown = 2;
    if (m_rows.empty())
        return;
    const QString cycle = imStrings::imLayoutParentCycle(), invalid = imStrings::imLayoutInvalidParent(),
                  missing = imStrings::imLayoutParentMissing(), notContainer = imStrings::imLayoutParentNotContainer(),
                  negativePanel = imStrings::imLayoutParentNegativePanel();
    const auto cycleAt = [&cycle](const QString& name) { return QString(cycle).replace("{parent}", name); };

    // Each record lies in its row, and the rows lie end to end.
    const auto indexOf = [first = reinterpret_cast<const char*>(&m_rows.front().record)](const ScreenFieldRecord* at) {
        return qsizetype((reinterpret_cast<const char*>(at) - first) / qsizetype(sizeof(Row)));
    };
    QHash<QString, QString> caseless;
    QSet<QString> mixedScreens;
    caseless.reserve(qsizetype(m_rows.size()));
    m_problems.reserve(qsizetype(m_rows.size()));
    for (const Row& row : m_rows) {
        const ScreenFieldRecord& record = row.record;
        const QString name = key(record, record.ScreenFieldName), folded = name.toLower();
        if (const auto known = caseless.constFind(folded); known == caseless.constEnd())
            caseless.insert(folded, name);
        else if (known.value() != name)
            mixedScreens.insert(key(record, {}));
    }

    // The next row up, or the end where the walk stops.
    const auto step = [&](const ScreenFieldRecord& record, qsizetype& next) -> std::optional<End> {
        const QString& name = record.ParentName;
        if (text::same(name, rootName(record.WindowName)))
            return End{};
        if (name.isEmpty() || isRootName(name))
            return End{QString(invalid).replace("{parent}", name), {}};
        const auto candidates = m_byName.values(key(record, name));
        const auto lookUp = [&](QString problem) { return End{problem.replace("{parent}", name), name}; };
        if (candidates.size() != 1)
            return lookUp(missing);
        const ScreenFieldRecord& parent = *candidates.front();
        if (!isContainer(parent.ControlType))
            return lookUp(notContainer);
        if (parent.PanelIndex < 0)
            return lookUp(negativePanel);
        next = indexOf(&parent);
        return std::nullopt;
    };

    std::vector<int> state(m_rows.size(), kUnseen);
    std::vector<End> ends(m_rows.size());
    std::vector<qsizetype> way;
    for (qsizetype start = 0; start < qsizetype(m_rows.size()); ++start) {
        const ScreenFieldRecord& first = m_rows[size_t(start)].record;
        if (state[size_t(start)] != kUnseen || !text::isOneOf(first.WindowName, {kMainWindowName, kLinkWindowName}) ||
            mixedScreens.contains(key(first, {})))
            continue;
        way.clear();
        for (qsizetype row = start;;) {
            if (state[size_t(row)] == kKnown) {
                for (const qsizetype on : way)
                    ends[size_t(on)] = ends[size_t(row)];
                break;
            }
            if (state[size_t(row)] == kOnTheWay) {
                // Each row of the cycle meets its own name again; those that lead into it meet the name where they
                // enter.
                const auto entry = std::ranges::find(way, row);
                for (auto on = entry; on != way.end(); ++on)
                    ends[size_t(*on)] = {cycleAt(m_rows[size_t(*on)].record.ScreenFieldName), {}};
                for (auto on = way.begin(); on != entry; ++on)
                    ends[size_t(*on)] = ends[size_t(row)];
                break;
            }
            state[size_t(row)] = kOnTheWay;
            way.push_back(row);
            qsizetype next = -1;
            if (const auto end = step(m_rows[size_t(row)].record, next)) {
                for (const qsizetype on : way)
                    ends[size_t(on)] = *end;
                break;
            }
            row = next;
        }
        for (const qsizetype on : way)
            state[size_t(on)] = kKnown;
    }

    for (size_t i = 0; i < m_rows.size(); ++i) {
        const ScreenFieldRecord& record = m_rows[i].record;
        if (state[i] != kKnown)
            continue;
        const End& end = ends[i];
        const bool meetsItself = !end.lookedUp.isEmpty() && text::same(end.lookedUp, record.ScreenFieldName);
        m_problems.insert(problemKey(record), meetsItself ? cycleAt(end.lookedUp) : end.problem);
    }
}

QString LayoutTree::parentProblem(const ScreenFieldRecord& field) const
{
    if (!text::isOneOf(field.WindowName, {kMainWindowName, kLinkWindowName}))
        return imStrings::imLayoutUnknownWindow().replace("{window}", field.WindowName);
    if (const auto known = m_problems.constFind(problemKey(field)); known != m_problems.constEnd())
        return known.value();
    return walkUp(field);
}

QString LayoutTree::walkUp(const ScreenFieldRecord& field) const
{
    TextSet met{field.ScreenFieldName};
    for (QString name = field.ParentName; !text::same(name, rootName(field.WindowName));) {
        const auto about = [&name](QString problem) { return problem.replace("{parent}", name); };
        if (name.isEmpty() || isRootName(name))
            return about(imStrings::imLayoutInvalidParent());
        if (!met.insert(name).second)
            return about(imStrings::imLayoutParentCycle());
        const auto candidates = m_byName.values(key(field, name));
        if (candidates.size() != 1)
            return about(imStrings::imLayoutParentMissing());
        const ScreenFieldRecord& parent = *candidates.front();
        if (!isContainer(parent.ControlType))
            return about(imStrings::imLayoutParentNotContainer());
        if (parent.PanelIndex < 0)
            return about(imStrings::imLayoutParentNegativePanel());
        name = parent.ParentName;
    }
    return {};
}

int LayoutTree::rootPage(const ScreenFieldRecord& field) const
{
    std::set<int> pages;
    for (const Row& row : m_rows) {
        const ScreenFieldRecord& other = row.record;
        if (other.imModul == field.imModul && other.WindowName == field.WindowName &&
            text::same(other.ParentName, rootName(field.WindowName)))
            pages.insert(other.PanelIndex);
    }
    return pages.size() == 1 ? *pages.begin() : -1;
}
