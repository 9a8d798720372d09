#include "platform/ui/accessibility/list_accessible.h"

#include "platform/ui/accessibility/accessibility.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/lists/list_box.h"

#include <QWidget>

#include <algorithm>

namespace {

// What a table hands over as selected at most.
constexpr int kMostSelectedCells = 1000;

// The action of a cell with a check box, by the word that the desktop's screen readers look for before they tell a
// cell's tick at all; the toolkit's own word for it is capitalised, and they do not find it.
const QString& tickAction()
{
    static const QString name = QStringLiteral("toggle");
    return name;
}

// As a click, once the tools have their answer: what the tick does may open a window that holds the input.
void pressCheckBoxLater(DesktopListBox& box, int row, int column)
{
    QMetaObject::invokeMethod(
        box.widget(),
        [widget = box.widget(), row, column] {
            auto* list = dynamic_cast<DesktopListBox*>(DesktopControl::fromWidget(widget));
            if (list && list->widget() == widget && !list->isClosed())
                list->deliver([&] { list->pressCheckBoxAt(row, column); });
        },
        Qt::QueuedConnection);
}

class CellAccessible : public QAccessibleInterface,
                       public QAccessibleTableCellInterface,
                       public QAccessibleActionInterface {
public:
    // A heading `apart` is that of a list whose heading row does not show: no child of the table, it only tells its
    // cells' column.
    CellAccessible(const ListAccessible& list, int row, int shownColumn, bool apart = false)
        : m_list(list), m_row(row), m_shown(shownColumn), m_apart(apart)
    {}

    bool isValid() const override
    {
        const DesktopListBox* box = m_list.box();
        return box && m_list.partCount() > 0 && m_shown < int(m_list.shownColumns().size()) &&
               (m_row < 0 ? m_apart || m_list.hasHeader() : m_row < m_list.rowCount());
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list.window(); }
    QAccessibleInterface* parent() const override { return const_cast<ListAccessible*>(&m_list); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        const DesktopListBox* box = m_list.box();
        if (!isValid() || !box)
            return {};
        const int column = listColumn();
        switch (t) {
        case QAccessible::Name: return m_row < 0 ? box->HeaderAt(column) : cellName(*box, column);
        case QAccessible::Description: return m_row < 0 ? QString() : description(*box, column);
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const DesktopListBox* box = m_list.box();
        if (!isValid() || !box)
            return {};
        const QRect bounds = m_row < 0 ? box->headerBounds(listColumn()) : box->cellBounds(m_row, listColumn());
        return {box->widget()->mapToGlobal(bounds.topLeft()), bounds.size()};
    }

    // An item of a list that has a check box reads as the check box: a screen reader tells an item's tick only where
    // it is set, and nothing as it changes, where it tells a check box as checked or not checked each time.
    QAccessible::Role role() const override
    {
        if (m_row < 0)
            return QAccessible::ColumnHeader;
        if (m_list.role() != QAccessible::List)
            return QAccessible::Cell;
        const DesktopListBox* box = m_list.box();
        return box && isValid() && box->effectiveCellType(m_row, listColumn()) == ListCellType::CheckBox
                   ? QAccessible::CheckBox
                   : QAccessible::ListItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const DesktopListBox* box = m_list.box();
        if (!isValid() || !box) {
            state.invalid = true;
            return state;
        }
        const QAccessible::State list = m_list.state();
        state.disabled = list.disabled;
        const QRect shown = rect();
        state.invisible = list.invisible || m_apart;
        state.offscreen = !QRect(box->widget()->mapToGlobal(QPoint()), box->widget()->size()).intersects(shown);
        if (m_row < 0)
            return state;
        const int column = listColumn();
        state.selectable = true;
        state.selected = box->RowSelectedAt(m_row);
        state.focusable = true;
        state.focused =
            list.focused && accessibility::listFocusRow(*box) == m_row && m_shown == m_list.focusedColumn(m_row);
        state.multiSelectable = box->RowSelectionType == DesktopListBox::RowSelectionTypes::Multiple;
        if (box->effectiveCellType(m_row, column) == ListCellType::CheckBox) {
            state.checkable = true;
            state.checked = box->CellCheckBoxValueAt(m_row, column);
        }
        if (m_shown == 0 && box->RowExpandableAt(m_row)) {
            state.expandable = true;
            state.expanded = box->RowExpandedAt(m_row);
            state.collapsed = !state.expanded;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return type == QAccessible::ActionInterface && hasCheckBox() ? static_cast<QAccessibleActionInterface*>(this)
                                                                     : nullptr;
    }

    QStringList actionNames() const override
    {
        const DesktopListBox* box = m_list.box();
        return box && box->isUsable() && hasCheckBox() ? QStringList{tickAction()} : QStringList{};
    }
    void doAction(const QString& actionName) override
    {
        if (DesktopListBox* box = m_list.box(); box && actionName == tickAction() && !actionNames().isEmpty())
            pressCheckBoxLater(*box, m_row, listColumn());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        QAccessibleInterface* heading = m_row < 0 ? nullptr : m_list.heading(m_shown);
        return heading ? QList<QAccessibleInterface*>{heading} : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_shown; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return const_cast<ListAccessible*>(&m_list); }

private:
    int listColumn() const { return m_list.shownColumns().at(size_t(m_shown)); }

    bool hasCheckBox() const
    {
        const DesktopListBox* box = m_list.box();
        return m_row >= 0 && box && isValid() && box->effectiveCellType(m_row, listColumn()) == ListCellType::CheckBox;
    }

    // An empty cell under a heading reads as blank: a reader that reads a row leaves out the cells without a name, and
    // the user could no longer tell which column a value stands in, a fee due from an amount paid. A column without a
    // heading, as of a marker, and a check box, which tells its state, stay without. A check box in a table is told by
    // its column's heading, also where no heading row shows (heading()): the desktop's readers say a table's tick with
    // its heading where it has no name, and its name twice where it has one, as the tick's name and as its text. An
    // item of a list, which has no headings, is named by its column's heading, as a box by its label, or a reader
    // would say only "check box checked" of it.
    QString cellName(const DesktopListBox& box, int column) const
    {
        // The tools are told no more than the beginning of a long text (told_text.h), which is all that is read here.
        QString text = box.CellTextBeginningAt(m_row, column, DesktopTextControl::kLongestShownLine);
        if (!text.isEmpty() || box.HeaderAt(column).trimmed().isEmpty())
            return text;
        if (box.effectiveCellType(m_row, column) == ListCellType::CheckBox)
            return m_list.role() == QAccessible::Table ? text : box.HeaderAt(column);
        return box.HasHeader() ? accessibility::texts().emptyCell : text;
    }

    QString description(const DesktopListBox& box, int column) const
    {
        const QString told = box.CellDescription(m_row, column);
        return told.isEmpty() ? box.CellTooltipAt(m_row, column) : told;
    }

    const ListAccessible& m_list;
    int m_row;
    int m_shown;
    bool m_apart;
};

} // namespace

DesktopListBox* ListAccessible::box() const
{
    return dynamic_cast<DesktopListBox*>(control());
}

std::vector<int> ListAccessible::shownColumns() const
{
    std::vector<int> columns;
    if (const DesktopListBox* list = box())
        for (int column = 0; column < list->ColumnCount(); ++column)
            if (list->ColumnWidthActual(column) > 0)
                columns.push_back(column);
    return columns;
}

ListAccessible::~ListAccessible()
{
    forgetHeadings();
}

QAccessibleInterface* ListAccessible::heading(int shownColumn) const
{
    const DesktopListBox* list = box();
    const auto columns = shownColumns();
    if (!list || shownColumn < 0 || shownColumn >= int(columns.size()))
        return nullptr;
    if (hasHeader())
        return part(childIndex(-1, shownColumn));
    if (role() != QAccessible::Table || list->HeaderAt(columns[size_t(shownColumn)]).trimmed().isEmpty())
        return nullptr;
    checkParts();
    if (const auto kept = m_headings.find(shownColumn); kept != m_headings.end())
        return QAccessible::accessibleInterface(kept->second);
    const QAccessible::Id id =
        QAccessible::registerAccessibleInterface(new CellAccessible(*this, -1, shownColumn, true));
    m_headings.emplace(shownColumn, id);
    return QAccessible::accessibleInterface(id);
}

void ListAccessible::forgetHeadings() const
{
    for (const auto& [column, id] : std::exchange(m_headings, {}))
        QAccessible::deleteAccessibleInterface(id);
}

bool ListAccessible::hasHeader() const
{
    const DesktopListBox* list = box();
    return list && list->HasHeader();
}

int ListAccessible::focusedColumn(int row) const
{
    const DesktopListBox* list = box();
    if (!list || row < 0 || row >= list->arrivedRowCount())
        return 0;
    const auto columns = shownColumns();
    if (m_movedColumn >= 0 && m_movedColumn < int(columns.size()))
        return m_movedColumn;
    for (size_t shown = 0; shown < columns.size(); ++shown)
        if (!list->CellTextBeginningAt(row, columns[shown], 0).isEmpty() ||
            list->effectiveCellType(row, columns[shown]) == ListCellType::CheckBox)
            return int(shown);
    return 0;
}

bool ListAccessible::moveFocusedColumn(int row, int step)
{
    const int to = focusedColumn(row) + step;
    if (to < 0 || to >= int(shownColumns().size()))
        return false;
    m_movedColumn = to;
    return true;
}

int ListAccessible::childIndex(int row, int shownColumn) const
{
    const int columns = columnCount();
    return (hasHeader() ? columns : 0) + row * columns + shownColumn;
}

QAccessible::Role ListAccessible::role() const
{
    return hasHeader() || columnCount() > 1 ? QAccessible::Table : QAccessible::List;
}

QAccessible::State ListAccessible::state() const
{
    QAccessible::State state = ControlAccessible::state();
    if (const DesktopListBox* list = box())
        state.multiSelectable = list->RowSelectionType == DesktopListBox::RowSelectionTypes::Multiple;
    return state;
}

int ListAccessible::partCount() const
{
    return box() && !isOutOfSight() ? childIndex(rowCount(), 0) : 0;
}

int ListAccessible::OfferedRows::at(int index) const
{
    if (focus >= 0 && focus < first)
        return index == 0 ? focus : first + index - 1;
    return index < count ? first + index : focus;
}

int ListAccessible::OfferedRows::indexOf(int row) const
{
    const int before = focus >= 0 && focus < first ? 1 : 0;
    if (row >= first && row < first + count)
        return before + row - first;
    if (row >= 0 && row == focus)
        return before ? 0 : count;
    return -1;
}

ListAccessible::OfferedRows ListAccessible::offeredRows() const
{
    const DesktopListBox* list = box();
    const int rows = rowCount();
    if (!list || rows == 0 || columnCount() == 0)
        return {};
    OfferedRows offered;
    offered.first = std::clamp(list->ScrollPosition(), 0, rows - 1);
    offered.count = std::min(list->rowsInView(), rows - offered.first);
    if (const int focus = accessibility::listFocusRow(*list); focus >= 0 && focus < rows && offered.indexOf(focus) < 0)
        offered.focus = focus;
    return offered;
}

int ListAccessible::childCount() const
{
    if (!control())
        return 0;
    const int header = hasHeader() && partCount() > 0 ? columnCount() : 0;
    return header + offeredRows().total() * columnCount();
}

QAccessibleInterface* ListAccessible::child(int index) const
{
    const int columns = columnCount();
    const int header = hasHeader() ? columns : 0;
    if (index < 0 || columns == 0)
        return nullptr;
    if (index < header)
        return part(index);
    const OfferedRows offered = offeredRows();
    const int shown = (index - header) / columns;
    return shown < offered.total() ? cell(offered.at(shown), (index - header) % columns) : nullptr;
}

int ListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return childOfPart(partIndexOf(child));
}

int ListAccessible::childOfPart(int index) const
{
    const int columns = columnCount();
    const int header = hasHeader() ? columns : 0;
    if (index < 0 || columns == 0 || index >= partCount())
        return -1;
    if (index < header)
        return index;
    const int shown = offeredRows().indexOf((index - header) / columns);
    return shown < 0 ? -1 : header + shown * columns + (index - header) % columns;
}

void ListAccessible::tellCellsShown()
{
    if (partCount() == 0)
        return;
    QAccessibleTableModelChangeEvent reset(widget(), QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
}

QAccessibleInterface* ListAccessible::makePart(int index) const
{
    const int columns = columnCount();
    if (columns == 0)
        return nullptr;
    const int header = hasHeader() ? columns : 0;
    if (index < header)
        return new CellAccessible(*this, -1, index);
    return new CellAccessible(*this, (index - header) / columns, (index - header) % columns);
}

int ListAccessible::partAt(QPoint point) const
{
    const DesktopListBox* list = box();
    if (!list)
        return -1;
    const QPoint inside = list->widget()->mapFromGlobal(point);
    const int row = list->RowFromXY(inside.x(), inside.y());
    const int column = list->ColumnFromXY(inside.x(), inside.y());
    const auto columns = shownColumns();
    const auto shown = std::find(columns.begin(), columns.end(), column);
    if (row < 0 || shown == columns.end())
        return -1;
    return childIndex(row, int(shown - columns.begin()));
}

int ListAccessible::focusedPart() const
{
    const DesktopListBox* list = box();
    const int row = list ? accessibility::listFocusRow(*list) : -1;
    return row >= 0 && row < rowCount() && columnCount() > 0 ? childIndex(row, focusedColumn(row)) : -1;
}

void* ListAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return ControlAccessible::interface_cast(type);
}

QAccessibleInterface* ListAccessible::cellAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return cell(row, column);
}

int ListAccessible::selectedCellCount() const
{
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface*> ListAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    for (const int row : selectedRows())
        for (int column = 0; column < columnCount() && cells.size() < kMostSelectedCells; ++column)
            cells.append(cell(row, column));
    return cells;
}

QString ListAccessible::columnDescription(int column) const
{
    const DesktopListBox* list = box();
    const auto columns = shownColumns();
    return list && column >= 0 && column < int(columns.size()) ? list->HeaderAt(columns[size_t(column)]) : QString();
}

int ListAccessible::columnCount() const
{
    return int(shownColumns().size());
}

int ListAccessible::rowCount() const
{
    const DesktopListBox* list = box();
    return list && !isOutOfSight() ? list->arrivedRowCount() : 0;
}

int ListAccessible::selectedRowCount() const
{
    const DesktopListBox* list = box();
    // A row held selected ahead of the rows before it is none of the rows that the tools read (rowCount) until it has
    // come.
    return list && !isOutOfSight() ? list->arrivedSelectedRowCount() - int(list->holdsRowAhead()) : 0;
}

QList<int> ListAccessible::selectedRows() const
{
    QList<int> rows;
    if (const DesktopListBox* list = box())
        for (const int row : list->arrivedSelectedRows()) {
            if (rows.size() == kMostSelectedCells || row >= rowCount())
                break;
            rows.append(row);
        }
    return rows;
}

bool ListAccessible::isRowSelected(int row) const
{
    const DesktopListBox* list = box();
    return list && row >= 0 && row < rowCount() && list->RowSelectedAt(row);
}

bool ListAccessible::selectRow(int row)
{
    DesktopListBox* list = box();
    if (!list || row < 0 || row >= list->arrivedRowCount() || !list->isUsable())
        return false;
    list->deliver([&] { list->SetRowSelectedAt(row, true); });
    return true;
}

bool ListAccessible::unselectRow(int row)
{
    DesktopListBox* list = box();
    if (!list || row < 0 || row >= list->arrivedRowCount() || !list->isUsable())
        return false;
    list->deliver([&] { list->SetRowSelectedAt(row, false); });
    return true;
}

void ListAccessible::checkParts() const
{
    const DesktopListBox* list = box();
    if (!list)
        return;
    auto columns = shownColumns();
    if (columns != m_columns)
        forgetHeadings();
    if (list->rowMoveCount() != m_rowMoves || columns != m_columns) {
        forgetParts();
        m_rowMoves = list->rowMoveCount();
        m_columns = std::move(columns);
    }
}
