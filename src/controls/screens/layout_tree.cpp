#include "controls/screens/layout_tree.h"

#include "controls/screens/field.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"

#include <deque>

namespace {

bool isRootName(const QString& name)
{
    return text::same(name, kMainRootName) || text::same(name, kLinkRootName);
}

} // namespace

LayoutTree::LayoutTree()
{
    imDB::imTempTables->ForEachRow("SELECT * FROM screen_fields ORDER BY Priority, Modul, TabOrder", {},
                                   [this](const RowSet& row) { m_rows.emplace_back().record.readRow(row); });
    measureDepths();
    std::ranges::stable_sort(m_rows, {}, &Row::depth);
    for (const Row& row : m_rows)
        m_byName.insert(key(row.record, row.record.ScreenFieldName), &row.record);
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

QString LayoutTree::rootName(const QString& windowName)
{
    return text::same(windowName, kLinkWindowName) ? kLinkRootName : kMainRootName;
}

QString LayoutTree::key(const ScreenFieldRecord& field, const QString& name)
{
    return field.WindowName + u'\n' + field.imModul + u'\n' + name;
}

QString LayoutTree::parentProblem(const ScreenFieldRecord& field) const
{
    if (!text::isOneOf(field.WindowName, {kMainWindowName, kLinkWindowName}))
        return imStrings::imLayoutUnknownWindow().replace("{window}", field.WindowName);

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
        if (!text::isOneOf(parent.ControlType, {"panelbox", "groupbox", "tabpanel"}))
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
