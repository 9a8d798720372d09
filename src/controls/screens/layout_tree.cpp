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
    imDB::imTempTables->ForEachRow("SELECT * FROM screen_fields ORDER BY Priority, Modul, TabOrder", {},
                                   [this](const RowSet& row) { m_rows.emplace_back().record.readRow(row); });
    std::vector<Keys> keys;
    keys.reserve(m_rows.size());
    for (const Row& row : m_rows)
        keys.push_back({key(row.record, row.record.ScreenFieldName), key(row.record, row.record.ParentName)});
    measureDepths(keys);
    sortByDepth(keys);
    m_byName.reserve(qsizetype(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_byName.insert(keys[i].own, &m_rows[i].record);
    findProblems(keys);
}

void LayoutTree::measureDepths(const std::vector<Keys>& keys)
{
    QMultiHash<QString, size_t> childrenByParent;
    childrenByParent.reserve(qsizetype(m_rows.size()));
    std::deque<size_t> reached;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (isRootName(m_rows[i].record.ParentName)) {
            m_rows[i].depth = 0;
            reached.push_back(i);
        } else {
            childrenByParent.insert(keys[i].parent, i);
        }
    }
    for (; !reached.empty(); reached.pop_front()) {
        const Row& parent = m_rows[reached.front()];
        const QString& name = keys[reached.front()].own;
        for (auto child = childrenByParent.find(name); child != childrenByParent.end() && child.key() == name;) {
            m_rows[child.value()].depth = parent.depth + 1;
            reached.push_back(child.value());
            child = childrenByParent.erase(child);
        }
    }
}

// Depths are small numbers: the rows of each depth keep their order, and each row moves once.
void LayoutTree::sortByDepth(std::vector<Keys>& keys)
{
    int deepest = -1;
    for (const Row& row : m_rows)
        if (row.depth != kOutsideTree)
            deepest = std::max(deepest, row.depth);
    std::vector<std::vector<size_t>> atDepth(size_t(deepest + 2));
    for (size_t i = 0; i < m_rows.size(); ++i)
        atDepth[m_rows[i].depth == kOutsideTree ? atDepth.size() - 1 : size_t(m_rows[i].depth)].push_back(i);
    std::vector<Row> sorted;
    std::vector<Keys> sortedKeys;
    sorted.reserve(m_rows.size());
    sortedKeys.reserve(keys.size());
    for (const auto& rows : atDepth)
        for (const size_t i : rows) {
            sorted.push_back(std::move(m_rows[i]));
            sortedKeys.push_back(std::move(keys[i]));
        }
    m_rows = std::move(sorted);
    keys = std::move(sortedKeys);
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
void LayoutTree::findProblems(const std::vector<Keys>& keys)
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
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const QString& name = keys[i].own;
        const QString folded = name.toLower();
        if (const auto known = caseless.constFind(folded); known == caseless.constEnd())
            caseless.insert(folded, name);
        else if (known.value() != name)
            mixedScreens.insert(key(m_rows[i].record, {}));
    }

    // The next row up, or the end where the walk stops.
    const auto step = [&](qsizetype row, qsizetype& next) -> std::optional<End> {
        const ScreenFieldRecord& record = m_rows[size_t(row)].record;
        const QString& name = record.ParentName;
        if (text::same(name, rootName(record.WindowName)))
            return End{};
        if (name.isEmpty() || isRootName(name))
            return End{QString(invalid).replace("{parent}", name), {}};
        const QString& parentKey = keys[size_t(row)].parent;
        const auto lookUp = [&](QString problem) { return End{problem.replace("{parent}", name), name}; };
        if (m_byName.count(parentKey) != 1)
            return lookUp(missing);
        const ScreenFieldRecord& parent = *m_byName.value(parentKey);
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
            (!mixedScreens.isEmpty() && mixedScreens.contains(key(first, {}))))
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
            if (const auto end = step(row, next)) {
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
        m_problems.insert(keys[i].own + u'\n' + record.ParentName, meetsItself ? cycleAt(end.lookedUp) : end.problem);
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
