#include "platform/ui/input/mouse.h"

#include "platform/ui/app/toolkit.h"
#include "platform/ui/controls/widget_support.h"
#include "platform/ui/input/mouse_router.h"

#include <QtWidgets>

namespace System {

QPoint mousePosition()
{
    const bool canAsk = QGuiApplication::platformName() == "xcb";
    return canAsk && !toolkit::isHandlingMouseEvent() ? QCursor::pos() : toolkit::lastMousePosition();
}

int MouseX()
{
    return mousePosition().x();
}

int MouseY()
{
    return mousePosition().y();
}

bool MouseDown()
{
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

void noteMousePosition(QPoint screenPoint)
{
    toolkit::setLastMousePosition(screenPoint);
}

int DoubleClickInterval()
{
    return QApplication::doubleClickInterval();
}

void Beep()
{
    if (qGuiApp)
        QApplication::beep();
}

} // namespace System

bool IsContextualClick()
{
    return MouseRouter::isContextualClick();
}

int DesktopDisplay::DisplayCount()
{
    return int(QGuiApplication::screens().size());
}

DesktopDisplay DesktopDisplay::DisplayAt(int index)
{
    const auto screens = QGuiApplication::screens(); // the primary screen comes first
    const QScreen* screen = at(screens, index);
    return {screen->geometry(), screen->availableGeometry()};
}

namespace Tooltips {

namespace {

QString g_text;

QWidget* tipShown()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace

void Show(const QString& text, int screenX, int screenY, bool autoHide)
{
    g_text = text;
    QToolTip::showText({screenX, screenY}, widgets::plainTooltip(text), nullptr, {},
                       autoHide ? -1 : std::numeric_limits<int>::max());
}

void ShowAt(const QString& text, int screenX, int screenY, bool autoHide)
{
    // The toolkit puts a tip below and beside the point that it is given, where a pointer's arrow would end, so that
    // the place asked for could lie right under the pointer. The tip is given the pointer first, whose place beside it
    // never lies under it: the window system shows the tip there before the move, and a click that comes meanwhile
    // would otherwise land on the tip and be lost.
    Show(text, System::MouseX(), System::MouseY(), autoHide);
    if (QWidget* tip = tipShown())
        tip->move(screenX, screenY);
}

void Hide()
{
    g_text.clear();
    QToolTip::hideText();
}

QString shown()
{
    return QToolTip::isVisible() ? g_text : QString();
}

QRect shownBounds()
{
    const QWidget* tip = tipShown();
    return tip ? tip->geometry() : QRect();
}

} // namespace Tooltips
