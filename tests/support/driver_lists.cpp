/*
 * Turns rows, cells, headings, tree nodes and toolbar segments into points of their controls and
 * hands these to Driver's mouse functions, so that a test can name what it clicks instead of
 * measuring it. Lists are scrolled before a cell is measured, because bounds tell where a row lies
 * at that moment. A drag starts with real mouse events on its source; the transport set for that
 * time receives the offered data, and drag events carrying it are then sent to the target's
 * window. Printing is led into a temporary PDF in place of a dialog, and its text is read back
 * from there.
 */
#include "support/driver_lists.h"

#include "platform/base/files/folder_item.h"
#include "platform/ui/drag/drag_session.h"
#include "platform/ui/graphics/printer_setup.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/list_view.h"
#include "platform/ui/lists/tree_view.h"
#include "platform/ui/toolbar/toolbar_controls.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QWindow>

#include <cmath>

// Without a point the spot is the middle of the control: one of 200 by 30 gives (100, 15).
Spot::Spot(const Target& target) : control(Driver::find(target)), point(control->Width() / 2, control->Height() / 2) {}

Spot::Spot(const Target& target, QPoint point) : control(Driver::find(target)), point(point) {}

namespace lists {

namespace {

Ref<DesktopListBox> boxOf(const Target& list)
{
    return Driver::find<DesktopListBox>(list);
}

// Passes over columns of width 0: widths of 0, 0 and 80 give column 2. The list must have a column
// with some width, as nothing else ends the loop.
int firstVisibleColumn(const DesktopListBox& box)
{
    int column = 0;
    while (box.ColumnWidthActual(column) == 0)
        ++column;
    return column;
}

// `part` selects the rectangle of CellParts to click. That rectangle counts from the cell's
// corner, so the corner is added to get a point of the list.
void clickPart(const Target& list, int row, int column, QRect ListView::CellParts::*part)
{
    const auto box = boxOf(list);
    box->scrollToRow(row);
    const QRect bounds = box->cellBounds(row, column);
    const QRect area = static_cast<ListView*>(box->widget())->partsOf(row, column, bounds.width()).*part;
    if (area.isEmpty())
        throw InvalidArgumentException("The cell has no such part.");
    Driver::click(box, bounds.topLeft() + area.center());
}

} // namespace

// A negative column stands for the first one that has a width. The row is scrolled into view
// before it is measured.
Spot cell(const Target& list, int row, int column)
{
    const auto box = boxOf(list);
    box->scrollToRow(row);
    // Cut to the list's own area, so that the middle of a cell that runs past the edge can still
    // be clicked. In a list 200 wide, a cell from x = 150 to 249 is cut to 150 to 199, and its
    // middle is 174 instead of 199.
    const QRect bounds =
        box->cellBounds(row, column < 0 ? firstVisibleColumn(*box) : column) & QRect(0, 0, box->Width(), box->Height());
    // A list that reaches past the view of a window larger than the screen: the window scrolls to the cell.
    if (!box->widget()->visibleRegion().contains(bounds.center()))
        Driver::scrollTo(box, bounds);
    // The point counts from the list, so it still holds after the window has scrolled.
    return {box, bounds.center()};
}

void clickCell(const Target& list, int row, int column, Qt::KeyboardModifiers modifiers)
{
    Driver::click(list, cell(list, row, column).point, modifiers);
}

void doubleClickCell(const Target& list, int row, int column)
{
    Driver::doubleClick(list, cell(list, row, column).point);
}
void rightClickCell(const Target& list, int row, int column)
{
    Driver::rightClick(list, cell(list, row, column).point);
}
void clickCheckBox(const Target& list, int row, int column)
{
    clickPart(list, row, column, &ListView::CellParts::checkBox);
}
void clickExpander(const Target& list, int row)
{
    clickPart(list, row, 0, &ListView::CellParts::expander);
}
// A heading scrolled out of view is first scrolled to, as the user does with the list's sideways bar.
void clickHeader(const Target& list, int column)
{
    const auto box = boxOf(list);
    auto& view = static_cast<QAbstractScrollArea&>(*box->widget());
    // The viewport's rectangle starts at its own corner; it is moved to the list's coordinates, in
    // which the heading is measured. The heading's distance from its left edge is then added to
    // the bar's value: with the bar at 50, a heading at 400 and the view starting at 2, the bar
    // goes to 448, or to its maximum if that is less.
    const QRect inView = view.viewport()->rect().translated(view.viewport()->pos());
    if (const QRect header = box->headerBounds(column); !inView.contains(header.center()))
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value() + header.left() - inView.left());
    // Measured again, as scrolling moves the heading.
    Driver::click(list, box->headerBounds(column).center());
}

// Takes hold of the last pixel inside the heading's right edge: a heading at 100 that is 80 wide
// is gripped at 179. Positive pixels drag to the right.
void dragDivider(const Target& list, int column, int pixels)
{
    const QRect header = boxOf(list)->headerBounds(column);
    const QPoint divider(header.right(), header.center().y());
    Driver::drag(list, divider, divider + QPoint(pixels, 0));
}

// Only `row` is scrolled into view. The place of `beforeRow` is asked afterwards, since that
// scrolling can move it; the pointer goes straight up or down to its upper edge.
void reorderRow(const Target& list, int row, int beforeRow)
{
    const QPoint from = cell(list, row).point;
    Driver::drag(list, from, {from.x(), boxOf(list)->cellBounds(beforeRow, 0).top()});
}

namespace {

QScrollBar& sidewaysBar(const Target& list)
{
    return *static_cast<ListView*>(boxOf(list)->widget())->horizontalScrollBar();
}

} // namespace

bool showsSidewaysBar(const Target& list)
{
    Driver::settle();
    return sidewaysBar(list).isVisible();
}

// The arrow is taken to be as wide as the bar is high. A bar of 300 by 16 is gripped at x = 20 and
// released at x = 316, beyond its end, so that the handle is pushed as far as it goes.
bool dragSidewaysBarToItsEnd(const Target& list)
{
    const QScrollBar& bar = sidewaysBar(list);
    const auto onList = [&](int x) { return bar.mapTo(boxOf(list)->widget(), QPoint(x, bar.height() / 2)); };
    // The handle lies just after the arrow at the bar's left end.
    Driver::drag(list, onList(bar.height() + 4), onList(bar.width() + bar.height()));
    return bar.value() == bar.maximum();
}

std::vector<std::string> column(const Target& list, int column)
{
    const auto box = boxOf(list);
    std::vector<std::string> texts;
    for (int row = 0; row < box->RowCount(); ++row)
        texts.push_back(box->CellTextAt(row, column).toStdString());
    return texts;
}

// Gives the colours of one line of pixels down the cell, 3 units in from its left edge, at the
// given scale. The row is not scrolled to, so it must already be in view.
std::vector<QColor> paintedDown(const Target& list, int row, int column, double scale)
{
    Driver::settle();
    const auto box = boxOf(list);
    QWidget& widget = *box->widget();
    QImage image((QSizeF(widget.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Lets the widget draw in its own units while it fills the larger or smaller image.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    widget.render(&image);
    const QRect cell = box->cellBounds(row, column);
    std::vector<QColor> colours;
    // Takes only pixels that lie wholly within the cell, as a neighbour shares those at a broken
    // edge. At scale 1.5, a cell from 21 to 40 covers 31.5 to 61.5, so rows 32 to 60 are read. The
    // 1 is added because bottom() is the last line inside the cell.
    for (int y = int(std::ceil(cell.top() * scale)); y < int((cell.bottom() + 1) * scale); ++y)
        colours.push_back(image.pixelColor(int((cell.left() + 3) * scale), y));
    return colours;
}

int paintsOfRows(const Target& list, const std::function<void()>& during)
{
    // The rows are painted in the scrolling widget's viewport.
    const auto* scroller = qobject_cast<const QAbstractScrollArea*>(boxOf(list)->widget());
    if (!scroller || !scroller->viewport()->isVisible())
        throw InvalidArgumentException("The list is not shown.");
    return Driver::paintsOf(*scroller->viewport(), during);
}

// Compares whole cells, with case: "Mei" does not find "Meier". Of several matching rows the first
// is given.
int rowWith(const Target& list, const QString& text)
{
    const auto box = boxOf(list);
    for (int row = 0; row < box->RowCount(); ++row)
        if (box->CellTextAt(row, DesktopListBox::AllColumns).split(u'\t').contains(text))
            return row;
    throw InvalidArgumentException("The list has no cell \"" + text + "\".");
}

} // namespace lists

namespace trees {

namespace {

// Of several nodes with the same text, the first in NodesOnScreen is taken.
int revealedRow(DesktopTreeView& tree, const QString& text)
{
    for (const auto& node : tree.NodesOnScreen()) {
        if (node->Text() == text) {
            tree.scrollToRow(tree.rowOf(node));
            return tree.rowOf(node);
        }
    }
    throw InvalidArgumentException("The tree shows no node \"" + text + "\".");
}

} // namespace

Spot node(const Target& target, const QString& text)
{
    const auto tree = Driver::find<DesktopTreeView>(target);
    const int row = revealedRow(*tree, text);
    // Set off to the right of the expander's middle, which is the point that clickExpander uses,
    // so that the click is meant for the node itself.
    return {tree, tree->expanderBounds(row).center() + QPoint(20, 0)};
}

void clickNode(const Target& tree, const QString& text)
{
    Driver::click(tree, node(tree, text).point);
}

void clickExpander(const Target& target, const QString& text)
{
    const auto tree = Driver::find<DesktopTreeView>(target);
    Driver::click(tree, tree->expanderBounds(revealedRow(*tree, text)).center());
}

std::vector<std::string> rows(const Target& tree)
{
    std::vector<std::string> texts;
    for (const auto& node : Driver::find<DesktopTreeView>(tree)->NodesOnScreen())
        texts.push_back(std::string(size_t(2 * (node->Depth() - 1)), ' ') + node->Text().toStdString());
    return texts;
}

} // namespace trees

// For a disabled item or segment this throws, as Driver::mouseDown refuses both before it presses.
void toolbars::clickSegment(const Target& control, int segment)
{
    Driver::click(control, Driver::find<SegmentedControl>(control)->segmentBounds(segment).center());
}

namespace drags {

namespace {

// Where a drag goes: the control, and the point of its window that lay under it when the drag set out. A control that
// closes on the way, such as a field that a deferred delete removes, leaves the pointer over that point of the window,
// as on a desktop.
struct Aim {
    explicit Aim(const Spot& spot) : spot(spot)
    {
        if (const auto window = spot.control->Window()) {
            shell = window->shell();
            point = spot.control->widget()->mapTo(shell, spot.point);
        }
    }

    Spot spot;
    // Becomes null if the window's widget is deleted during the drag; moveTo then takes the
    // pointer to be over no window.
    QPointer<QWidget> shell;
    QPoint point;
};

// Sends a window what the desktop sends it during a drag.
class DesktopDrag {
public:
    DesktopDrag(const QMimeData& data, Qt::KeyboardModifiers modifiers) : m_data(data), m_modifiers(modifiers) {}

    // Measures the control anew while it still has a window, as it may have moved since the drag
    // set out, and otherwise keeps to the point stored in the aim. When the window changes, the
    // old one gets its leave event before the new one gets its enter event, and a move follows in
    // either case.
    void moveTo(const Aim& aim)
    {
        QWidget* shell = aim.shell;
        m_point = aim.point;
        if (const auto window = aim.spot.control->Window()) {
            shell = window->shell();
            m_point = aim.spot.control->widget()->mapTo(shell, aim.spot.point);
        }
        QWindow* handle = shell ? shell->windowHandle() : nullptr;
        if (m_window != handle) {
            leave();
            m_window = handle;
            if (m_window)
                send<QDragEnterEvent>();
        }
        // The answer to the latest move alone decides whether drop() delivers the data.
        m_welcome = m_window && send<QDragMoveEvent>();
    }

    // A window that declined the last move gets a leave event instead of the drop, and the result
    // is false.
    bool drop()
    {
        if (m_welcome)
            return send<QDropEvent>();
        leave();
        return false;
    }

    void leave()
    {
        QDragLeaveEvent event;
        if (m_window)
            QApplication::sendEvent(m_window, &event);
    }

private:
    template <class QtEvent>
    bool send()
    {
        // Copy and link are offered, but not move. The left button counts as held, as it does
        // during a drag.
        QtEvent event(m_point, Qt::CopyAction | Qt::LinkAction, &m_data, Qt::LeftButton, m_modifiers);
        QApplication::sendEvent(m_window, &event);
        return event.isAccepted();
    }

    // Held by reference: the data must outlive the drag.
    const QMimeData& m_data;
    Qt::KeyboardModifiers m_modifiers;
    QWindow* m_window = nullptr;
    QPoint m_point;
    bool m_welcome = false;
};

// A list that also reorders its rows starts the drag only when the pointer leaves it, hence the last, long move.
void startDrag(const Spot& from, const std::function<bool(const QMimeData&)>& carry)
{
    bool started = false;
    // `carry` runs for the first drag only. A further one before the release is turned down with
    // false and does not reach it.
    setTransport([&](const QMimeData& data) { return !std::exchange(started, true) && carry(data); });
    // The transport refers to locals of this call, so it must not stay set after it.
    const ScopeExit restore([] { setTransport({}); });

    Driver::mouseDown(from.control, from.point);
    QPoint point = from.point;
    // The second move is made only if the first has not started the drag. With a start distance of
    // 10 and a list 200 wide, a press at x = 5 moves to 25 and then to 225, past the right edge.
    for (const int step : {2 * QApplication::startDragDistance(), from.control->Width()}) {
        if (!started) {
            point.rx() += step;
            Driver::mouseMove(from.control, point);
        }
    }
    // What `carry` did may have closed the source, which then has no window to take the release. A
    // later left press lets go of the button first.
    if (!from.control->isClosed())
        Driver::mouseUp(from.control, point);
}

bool dropData(const Spot& to, const QMimeData& data)
{
    DesktopDrag drag(data, {});
    drag.moveTo(Aim(to));
    const bool taken = drag.drop();
    // Gives work that the drop has put off a turn before the caller looks at the outcome.
    Driver::wait(1);
    return taken;
}

} // namespace

bool dragAndDrop(const Spot& from, const Spot& to, Qt::KeyboardModifiers modifiers,
                 const std::function<void()>& whileOver)
{
    bool taken = false;
    // Measured before the press, because starting the drag may already close the target.
    const Aim aim(to);
    startDrag(from, [&](const QMimeData& data) {
        DesktopDrag drag(data, modifiers);
        drag.moveTo(aim);
        if (whileOver) {
            whileOver();
            // `whileOver` may have changed what lies under the pointer, so the target is asked
            // again and the drop follows its new answer.
            drag.moveTo(aim);
        }
        // The result goes both to the source, through the transport, and to the test. It stays
        // false if no drag starts.
        return taken = drag.drop();
    });
    return taken;
}

void dragAndCancel(const Spot& from, const std::vector<Spot>& way)
{
    std::vector<Aim> aims;
    for (const auto& spot : way)
        aims.emplace_back(spot);
    startDrag(from, [&](const QMimeData& data) {
        DesktopDrag drag(data, {});
        for (const auto& aim : aims)
            drag.moveTo(aim);
        drag.leave();
        return false;
    });
}

// The drop lands on the last stop. With no stops there is no window to take it, and the result is
// false.
bool dragAlong(const Spot& from, const std::vector<Stop>& way, bool drop)
{
    std::vector<Aim> aims;
    for (const auto& stop : way)
        aims.emplace_back(stop.spot);
    bool taken = false;
    startDrag(from, [&](const QMimeData& data) {
        DesktopDrag drag(data, {});
        for (size_t index = 0; index < aims.size(); ++index) {
            drag.moveTo(aims[index]);
            // Events are handled while the pointer rests, so that what a target does after a delay
            // can get its turn.
            Driver::wait(way[index].restMilliseconds);
        }
        if (drop)
            return taken = drag.drop();
        drag.leave();
        return false;
    });
    return taken;
}

bool dragAlongAndDrop(const Spot& from, const std::vector<Spot>& way, int restMilliseconds)
{
    std::vector<Stop> stops;
    for (const auto& spot : way)
        stops.push_back({spot, restMilliseconds});
    return dragAlong(from, stops, true);
}

QStringList dragFilesOut(const Spot& from)
{
    QStringList paths;
    startDrag(from, [&](const QMimeData& data) {
        // A URL that is not a local file adds an empty string.
        for (const QUrl& url : data.urls())
            paths << url.toLocalFile();
        // Tells the source that its data was taken, though nothing received a drop.
        return true;
    });
    return paths;
}

OfferedText dragTextOut(const Spot& from)
{
    OfferedText offered;
    startDrag(from, [&](const QMimeData& data) {
        // Copied out here, as the data is only lent for the length of the drag. The text is kept
        // both as decoded by Qt and as the raw bytes of its plain format.
        offered.formats = data.formats();
        offered.text = data.text();
        offered.plain = data.data("text/plain");
        return true;
    });
    return offered;
}

bool dropFiles(const Spot& to, const QStringList& paths)
{
    QList<QUrl> urls;
    for (const auto& path : paths)
        urls << QUrl::fromLocalFile(path);
    QMimeData data;
    data.setUrls(urls);
    // The same URLs are offered as text too, one to a line, for a target that reads text instead
    // of URLs.
    data.setText(QUrl::toStringList(urls).join(u'\n'));
    return dropData(to, data);
}

bool dropText(const Spot& to, const QString& text)
{
    QMimeData data;
    data.setText(text);
    return dropData(to, data);
}

bool dropData(const Spot& to, const QString& type, const QByteArray& bytes)
{
    QMimeData data;
    data.setData(type, bytes);
    return dropData(to, data);
}

} // namespace drags

PrintToFile::PrintToFile() : m_path(FolderItem::TemporaryFile().NativePath())
{
    // Stands in for each kind of dialog alike and counts it even when it is declined. `accepts` is
    // read as the dialog is asked for, so a test can change it between two printings. The handler
    // keeps `this`, so the object must stay where it is until its destructor takes the handler
    // away.
    PrinterSetup::setDialogHandler([this](PrinterSetup::Dialog, QPrinter& printer) {
        ++dialogsShown;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_path);
        return accepts;
    });
}

PrintToFile::~PrintToFile()
{
    PrinterSetup::setDialogHandler({});
    QFile::remove(m_path);
}

// Reads the file afresh at each call, one text per page. If nothing was printed, the document has
// no pages and the result is empty.
std::vector<std::string> PrintToFile::pages() const
{
    QPdfDocument document(nullptr);
    document.load(m_path);
    std::vector<std::string> texts;
    for (int page = 0; page < document.pageCount(); ++page)
        texts.push_back(document.getAllText(page).text().remove(u'\r').toStdString());
    return texts;
}

// The height, in points, of the box around all the text of each page, from the top of the highest
// line to the bottom of the lowest. It therefore grows with the number of lines as well as with
// the size of the font.
std::vector<double> PrintToFile::textHeights() const
{
    QPdfDocument document(nullptr);
    document.load(m_path);
    std::vector<double> heights;
    for (int page = 0; page < document.pageCount(); ++page)
        heights.push_back(document.getAllText(page).boundingRectangle().height());
    return heights;
}
