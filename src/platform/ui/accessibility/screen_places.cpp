#include "platform/ui/accessibility/screen_places.h"

#include "platform/base/guard.h"
#include "platform/ui/accessibility/bridge_bus.h"
#include "platform/ui/accessibility/told_text.h"
#include "platform/ui/window/x11_display.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <memory>
#include <optional>

namespace {

namespace bridge = accessibility::bridge;

constexpr char kComponent[] = "org.a11y.atspi.Component";
constexpr char kText[] = "org.a11y.atspi.Text";
// How a tool gives a place: on the screen, or from the window's corner. The bridge takes every other kind for the
// window's where it tells a place, and for the screen's where it is given one.
constexpr uint kOnScreen = 0;
constexpr uint kInWindow = 1;

// The points of a window and the screen's pixels. The window system has the window's client area at a pixel and of a
// size in pixels that the toolkit rounds to its points: at double size a window at an odd pixel is half a point off in
// them, and one of an odd size half a point larger. So a place in the window is counted in pixels from where the
// window system has the window, and the window's own edges are where it has them. Where it does not tell, the
// screen's corner is common to both.
struct Scale {
    qreal factor = 1;
    QRect windowInPoints;
    QRect windowInPixels;

    QPoint pixels(QPoint point) const { return {pixelX(point.x()), pixelY(point.y())}; }
    QRect pixels(const QRect& rect) const
    {
        // A node that takes no room anywhere is told so, as the bridge tells it.
        if (rect.isNull() && rect.topLeft().isNull())
            return rect;
        const QPoint from = pixels(rect.topLeft());
        return {from, QPoint(pixelX(rect.x() + rect.width()), pixelY(rect.y() + rect.height())) - QPoint(1, 1)};
    }
    // The point that holds the pixel.
    QPoint points(QPoint pixel) const
    {
        return windowInPoints.topLeft() + QPoint(int(std::floor((pixel.x() - windowInPixels.x()) / factor)),
                                                 int(std::floor((pixel.y() - windowInPixels.y()) / factor)));
    }

private:
    int pixelX(int x) const
    {
        return pixel(x, windowInPoints.x(), windowInPoints.width(), windowInPixels.x(), windowInPixels.width());
    }
    int pixelY(int y) const
    {
        return pixel(y, windowInPoints.y(), windowInPoints.height(), windowInPixels.y(), windowInPixels.height());
    }
    int pixel(int point, int from, int span, int pixelFrom, int pixelSpan) const
    {
        if (span > 0 && point == from + span)
            return pixelFrom + pixelSpan;
        return pixelFrom + qRound((point - from) * factor);
    }
};

const QScreen* screenOf(const QWindow* window)
{
    return window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

// The scale of the node's screen, as scaleOf gives it, without asking the window system.
qreal factorOf(const QAccessibleInterface& node)
{
    const QScreen* screen = screenOf(node.window());
    return screen ? screen->devicePixelRatio() : Scale().factor;
}

Scale scaleOf(const QAccessibleInterface& node)
{
    const QWindow* window = node.window();
    const QScreen* screen = screenOf(window);
    if (!screen)
        return {};
    if (const std::optional<QRect> pixels = window ? pixelGeometry(*window) : std::nullopt)
        return {screen->devicePixelRatio(), window->geometry(), *pixels};
    const QRect corner(screen->geometry().topLeft(), QSize());
    return {screen->devicePixelRatio(), corner, corner};
}

// The window whose corner the places in a window are counted from, found as the bridge finds it: the node itself or
// the nearest above it that is a window or a dialog.
bool isWindow(const QAccessibleInterface& node)
{
    return node.role() == QAccessible::Window || node.role() == QAccessible::Dialog;
}

QAccessibleInterface* windowOf(QAccessibleInterface& node)
{
    if (isWindow(node))
        return &node;
    QAccessibleInterface* above = node.parent();
    while (above && !isWindow(*above))
        above = above->parent();
    return above;
}

// The pixel of the corner of the node's window.
QPoint cornerOf(QAccessibleInterface& window)
{
    return scaleOf(window).pixels(window.rect().topLeft());
}

// The node's extents in pixels; from its window's corner, as the bridge tells them, with the right and lower edges
// kept where they are on the screen.
QRect extentsOf(QAccessibleInterface& node, uint coordinates, const Scale& scale)
{
    QRect extents = scale.pixels(node.rect());
    if (coordinates == kOnScreen)
        return extents;
    if (QAccessibleInterface* window = windowOf(node)) {
        const QPoint corner = cornerOf(*window);
        extents.setX(extents.x() - corner.x());
        extents.setY(extents.y() - corner.y());
    }
    return extents;
}

// A text's extents in pixels, moved whole to its window's corner where they are asked for from there.
QRect textExtents(QAccessibleInterface& node, const QRect& rect, uint coordinates, const Scale& scale)
{
    const QRect extents = scale.pixels(rect);
    QAccessibleInterface* window = coordinates == kInWindow ? windowOf(node) : nullptr;
    return window ? extents.translated(-cornerOf(*window)) : extents;
}

// The point on the screen, in points, of a pixel that a tool gives; from the corner of the node's own window where it
// is given from a window's, as the bridge takes it.
QPoint pointOf(const QAccessibleInterface& node, int x, int y, uint coordinates, const Scale& scale)
{
    QPoint pixel(x, y);
    if (const QWindow* window = coordinates == kInWindow ? node.window() : nullptr)
        pixel += scale.pixels(window->position());
    return scale.points(pixel);
}

QVariant rectangle(const QRect& rect)
{
    QDBusArgument argument;
    argument.beginStructure();
    argument << rect.x() << rect.y() << rect.width() << rect.height();
    argument.endStructure();
    return QVariant::fromValue(argument);
}

QVariantList fourNumbers(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// The deepest node at the point, as the bridge seeks it: from the node, child by child.
QAccessibleInterface* deepestChildAt(QAccessibleInterface& node, QPoint point)
{
    QAccessibleInterface* found = nullptr;
    for (QAccessibleInterface* child = node.childAt(point.x(), point.y()); child;
         child = child->childAt(point.x(), point.y()))
        found = child;
    return found;
}

// Whether the node is below the other in the tree that the tools read, each holder listing the node below it.
bool isBelow(QAccessibleInterface& node, const QAccessibleInterface& above)
{
    QAccessibleInterface* child = &node;
    for (QAccessibleInterface* holder = child->parent(); holder; child = holder, holder = holder->parent()) {
        if (holder->indexOfChild(child) < 0)
            return false;
        if (holder == &above)
            return true;
    }
    return false;
}

} // namespace

QAccessibleInterface* accessibility::nodeAt(QAccessibleInterface& node, QPoint point)
{
    // The widget that a click there reaches, on top of the others, where the bridge would take the first child whose
    // place holds the point, as a list of tabs under a search field that lies on it; then the nearest node of that
    // widget or above it that the node holds, and the part of it at the point.
    for (QWidget* widget = QApplication::widgetAt(point); widget; widget = widget->parentWidget()) {
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(widget);
        if (shown && shown->isValid() && isBelow(*shown, node)) {
            QAccessibleInterface* part = deepestChildAt(*shown, point);
            return part ? part : shown;
        }
        if (shown == &node)
            break;
    }
    return deepestChildAt(node, point);
}

namespace {

std::optional<QVariantList> componentAnswer(QAccessibleInterface& node, const QString& member, const QVariantList& in,
                                            const QDBusConnection& bus, const Scale& scale)
{
    if (member == QLatin1String("GetExtents") && in.size() == 1)
        return QVariantList{rectangle(extentsOf(node, in[0].toUInt(), scale))};
    if (member == QLatin1String("GetPosition") && in.size() == 1) {
        const QRect extents = extentsOf(node, in[0].toUInt(), scale);
        return QVariantList{extents.x(), extents.y()};
    }
    if (member == QLatin1String("GetSize") && in.isEmpty()) {
        const QSize size = scale.pixels(node.rect()).size();
        return QVariantList{size.width(), size.height()};
    }
    if (member == QLatin1String("Contains") && in.size() == 3)
        return QVariantList{extentsOf(node, in[2].toUInt(), scale).contains(in[0].toInt(), in[1].toInt())};
    if (member == QLatin1String("GetAccessibleAtPoint") && in.size() == 3)
        return QVariantList{
            bridge::reference(bus, bridge::pathOf(accessibility::nodeAt(
                                       node, pointOf(node, in[0].toInt(), in[1].toInt(), in[2].toUInt(), scale))))};
    return std::nullopt;
}

std::optional<QVariantList> textAnswer(QAccessibleInterface& node, const QString& member, const QVariantList& in,
                                       const Scale& scale)
{
    QAccessibleTextInterface* text = node.textInterface();
    if (!text)
        return std::nullopt;
    if (member == QLatin1String("GetCharacterExtents") && in.size() == 2)
        return fourNumbers(textExtents(node, text->characterRect(in[0].toInt()), in[1].toUInt(), scale));
    if (member == QLatin1String("GetRangeExtents") && in.size() == 3) {
        const int start = in[0].toInt();
        const int end = in[1].toInt() == -1 ? text->characterCount() : in[1].toInt();
        // An empty range the bridge tells by numbers of no place, which no scale changes.
        if (end <= start)
            return std::nullopt;
        // From the first character to the one at the end, both of them, as the bridge counts.
        QRect range = text->characterRect(start);
        for (int offset = start + 1; offset <= end; ++offset)
            range |= text->characterRect(offset);
        return fourNumbers(textExtents(node, range, in[2].toUInt(), scale));
    }
    if (member == QLatin1String("GetOffsetAtPoint") && in.size() == 3)
        return QVariantList{text->offsetAtPoint(pointOf(node, in[0].toInt(), in[1].toInt(), in[2].toUInt(), scale))};
    return std::nullopt;
}

// The answer in pixels to a question of places about a node shown at a scale other than 1; none for any other.
std::optional<QVariantList> answerInPixels(QAccessibleInterface& node, const QDBusMessage& question,
                                           const QDBusConnection& bus)
{
    // Most questions are of names and states, which a screen reader asks of each event: the window system is asked
    // where the window is only for a question of places, at a scale other than 1 or of the node at a point.
    const bool ofComponent = question.interface() == QLatin1String(kComponent);
    if (!ofComponent && question.interface() != QLatin1String(kText))
        return std::nullopt;
    // The node at a point is found by what lies on top there at every scale.
    const bool hitTest = ofComponent && question.member() == QLatin1String("GetAccessibleAtPoint");
    if (factorOf(node) == 1 && !hitTest)
        return std::nullopt;
    const Scale scale = scaleOf(node);
    if (ofComponent)
        return componentAnswer(node, question.member(), question.arguments(), bus, scale);
    return textAnswer(node, question.member(), question.arguments(), scale);
}

// The answer that the platform gives itself to a question that came on the tools' bus; none for one that the bridge
// answers.
std::optional<QVariantList> ownAnswer(const QDBusMessage& question, const QDBusConnection& bus)
{
    if (question.type() != QDBusMessage::MethodCallMessage)
        return std::nullopt;
    const QString path = question.path();
    const QString nodes = bridge::nodesPath() + '/';
    if (!path.startsWith(nodes))
        return std::nullopt;
    bool isId = false;
    const QAccessible::Id id = QStringView(path).mid(nodes.size()).toUInt(&isId);
    QAccessibleInterface* node = isId ? QAccessible::accessibleInterface(id) : nullptr;
    if (!node || !node->isValid())
        return std::nullopt;
    if (std::optional<QVariantList> places = answerInPixels(*node, question, bus))
        return places;
    return accessibility::toldTextAnswer(*node, question.interface(), question.member(), question.arguments());
}

// Stands where the bridge stood on its bus, and lives on the main thread, where the questions that it gets come to:
// answers those that the program answers itself and hands the bridge the rest.
class BridgeFront : public QDBusVirtualObject {
public:
    explicit BridgeFront(QDBusVirtualObject* bridge) : QDBusVirtualObject(qApp), m_bridge(bridge) {}

    QString introspect(const QString& path) const override { return m_bridge ? m_bridge->introspect(path) : QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const std::optional<QVariantList> answer = guarded([&] { return ownAnswer(message, connection); });
        if (answer)
            return connection.send(message.createReply(*answer));
        return m_bridge && m_bridge->handleMessage(message, connection);
    }

private:
    QPointer<QDBusVirtualObject> m_bridge;
};

// How long the place waits at most for the thread that routes the questions to stop for it, and that thread for the
// place to change hands.
constexpr int kLongestHandoverMilliseconds = 1000;

// The bridge's object where it stands for the nodes on its bus, unless it is ours already or not there.
QDBusVirtualObject* bridgeThere(const QDBusConnection& bus)
{
    auto* there = qobject_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(bridge::nodesPath()));
    return there && !dynamic_cast<BridgeFront*>(there) ? there : nullptr;
}

// Takes the bridge's place, where it stands on its bus. The thread that finds for each question that comes the object
// that answers it waits, between two questions, while the place changes hands: none finds the place empty. A question
// already on its way to the bridge is answered by it. Should that thread not stop in time, the place is taken at the
// next look.
void takePlace()
{
    QDBusConnection bus(bridge::connectionName());
    QDBusVirtualObject* bridge = bus.isConnected() ? bridgeThere(bus) : nullptr;
    if (!bridge)
        return;
    struct Handover {
        QSemaphore stopped;
        QSemaphore done;
    };
    auto handover = std::make_shared<Handover>();
    const ScopeExit resume([handover] { handover->done.release(); });
    QObject* router = bus.interface();
    if (router && router->thread() != QThread::currentThread()) {
        QMetaObject::invokeMethod(
            router,
            [handover] {
                handover->stopped.release();
                handover->done.tryAcquire(1, kLongestHandoverMilliseconds);
            },
            Qt::QueuedConnection);
        if (!handover->stopped.tryAcquire(1, kLongestHandoverMilliseconds))
            return;
    }
    auto* places = new BridgeFront(bridge);
    const QString path = bridge::nodesPath();
    bus.unregisterObject(path, QDBusConnection::UnregisterNode);
    if (bus.registerVirtualObject(path, places, QDBusConnection::SubPath))
        return;
    // The bridge's place again, should ours not be taken.
    bus.registerVirtualObject(path, bridge, QDBusConnection::SubPath);
    delete places;
}

// Looks for the bridge where it stands once the event loop turns.
void takePlaceSoon()
{
    QTimer::singleShot(0, qApp, [] { guarded(takePlace); });
}

class Watch : public QObject, public QAccessible::ActivationObserver {
public:
    ~Watch() override { QAccessible::removeActivationObserver(this); }
    void accessibilityActiveChanged(bool active) override
    {
        // The bridge is told that the tools listen as their bus comes up, and takes its place there within the turn.
        if (active)
            takePlaceSoon();
    }

protected:
    // A question that comes to the bridge's object itself tells that the bridge stands on a bus where it had not,
    // as on one that came anew.
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && receiver->inherits("QDBusVirtualObject") &&
            !dynamic_cast<BridgeFront*>(receiver))
            takePlaceSoon();
        return false;
    }
};

} // namespace

void accessibility::answerPlacesInPixels()
{
    static const bool watching = [] {
        auto* watch = new Watch;
        watch->setParent(qApp);
        QAccessible::installActivationObserver(watch);
        qApp->installEventFilter(watch);
        takePlaceSoon();
        return true;
    }();
    (void)watching;
}
