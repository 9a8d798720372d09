/*
 * Drives the running application from inside the test process: it finds controls by name or
 * caption, picks menu items, waits for the event loop and takes pictures. A search ranks the
 * matches in all windows and takes the best; a Target without a name brings its own control
 * instead. Answers to dialogs and menus are queued in one responder, which also gathers what tests
 * read back. Much rests on settling the event loop, since windows, paints and deletions come as
 * events are handled.
 */
#include "support/driver.h"

#include "platform/base/text.h"
#include "platform/base/timer.h"
#include "platform/ui/app/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/menus/menu_dispatch.h"
#include "support/ui/dialog_responder.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

using Controls = std::vector<Ref<DesktopControl>>;

// Also reaches the controls of a toolbar, which have no parent control.
Controls controlsInside(const QWidget& root)
{
    Controls controls;
    // Several widgets may lead to one control; the comparison keeps the control's own widget
    // alone, so that each control is listed once.
    for (const QWidget* widget : root.findChildren<QWidget*>())
        if (DesktopControl* control = DesktopControl::fromWidget(widget); control && control->widget() == widget)
            controls.push_back(refTo(control));
    return controls;
}

// 0 is no match; a control that is on the screen beats any that is not.
int rank(const Ref<DesktopControl>& control, const QString& name)
{
    const auto button = control.as<CaptionedButton>();
    const bool named = text::same(control->Name(), name) || text::same(control->designedName(), name);
    const int match = named ? 2 : button && button->Caption() == name ? 1 : 0;
    // A name gives 2 and a caption 1, isShown() adds 2 and a visible widget 4. The worst visible
    // match has 1 + 4 = 5, the best invisible one 2 + 2 = 4, so visibility decides first.
    return match == 0 ? 0 : match + 2 * control->isShown() + 4 * control->widget()->isVisible();
}

Ref<DesktopControl> lookUp(const QString& path)
{
    Controls candidates;
    for (const auto& window : DesktopWindow::all())
        for (const auto& control : controlsInside(*window->shell()))
            candidates.push_back(control);
    // The whole text is tried as one name first, so a caption with a slash in it is found. Only
    // when nothing matches is it split: the first part is sought in all windows, each later one
    // inside the control found before.
    const bool isPath = std::none_of(candidates.begin(), candidates.end(), [&](auto& c) { return rank(c, path) > 0; });

    Ref<DesktopControl> found;
    for (const QString& name : isPath ? path.split('/') : QStringList(path)) {
        if (found)
            candidates = controlsInside(*found->widget());
        // Windows behind a modal one are out of reach.
        const auto score = [&](const Ref<DesktopControl>& control) {
            const int value = rank(control, name);
            // rank() ends at 2 + 2 + 4 = 8, so with 8 more the weakest match in the modal window,
            // 1 + 8 = 9, beats each match elsewhere.
            return value > 0 && control->widget()->window() == QApplication::activeModalWidget() ? value + 8 : value;
        };
        const auto best = std::max_element(candidates.begin(), candidates.end(),
                                           [&](auto& a, auto& b) { return score(a) < score(b); });
        if (best == candidates.end() || score(*best) == 0)
            return {};
        found = *best;
    }
    return found;
}

bool isItem(const DesktopMenuItem& item, const QString& nameOrText)
{
    // With an access key "&Save" is compared as "Save"; without one an ampersand belongs to the
    // text and stays.
    const QString caption = item.HasAccessKey() ? QString(item.Text()).remove('&') : item.Text();
    return item.Count() == 0 && (text::same(item.Name(), nameOrText) || caption == nameOrText);
}

// Searches submenus too, but a hidden or disabled item cuts off everything below it.
bool offers(const DesktopMenuItem& item, const QString& nameOrText)
{
    const auto& items = item.items();
    return item.Visible() && item.Enabled() &&
           (isItem(item, nameOrText) ||
            std::any_of(items.begin(), items.end(), [&](auto& inner) { return offers(*inner, nameOrText); }));
}

// The place in the front window's bar of the menu that offers the item, or -1.
int menuOffering(const QString& item)
{
    Driver::settle();
    const auto window = DesktopWindow::front();
    menus::updateBar(*window);
    for (int index = 0; window->MenuBar() && index < window->MenuBar()->Count(); ++index)
        if (offers(*window->MenuBar()->MenuAt(index), item))
            return index;
    return -1;
}

} // namespace

Driver::Driver()
{
    startToolkit();
    m_responder = std::make_unique<DialogResponder>();
}

// Popups go first, then the windows, without asking, so that no question holds up the teardown.
// The last settle() runs deletions put off until then, while the responder, a member, still
// exists.
Driver::~Driver()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    for (const auto& window : DesktopWindow::all())
        window->closeWithoutAsking();
    releaseInput();
    settle();
}

void Driver::startToolkit()
{
    // Static, because Qt keeps using argc and argv for as long as the application object lives.
    static char name[] = "test";
    static char* arguments[] = {name, nullptr};
    static int count = 1;
    // Never destroyed, because static objects of the program would outlive it.
    static const DesktopToolkit* toolkit = nullptr;
    if (toolkit)
        return;
    toolkit = new DesktopToolkit(count, arguments);
    // The threads of its start would otherwise still run in a short test program when it exits.
    struct FinishStartingAtTheEnd : testing::EmptyTestEventListener {
        void OnTestProgramEnd(const testing::UnitTest&) override { toolkit->finishStarting(); }
    };
    testing::UnitTest::GetInstance()->listeners().Append(new FinishStartingAtTheEnd);
    static const QtMessageHandler print =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            // The offscreen display says this of every window.
            if (!message.startsWith("This plugin does not support"))
                print(type, context, message);
        });
}

Ref<DesktopControl> Driver::resolve(const Target& target)
{
    const auto control = target.name.isEmpty() ? target.control : lookUp(target.name);
    if (!control)
        throw InvalidArgumentException("There is no control \"" + target.name + "\".");
    return control;
}

bool Driver::exists(const QString& name)
{
    return bool(lookUp(name));
}

bool Driver::canChoose(const QString& item)
{
    return menuOffering(item) >= 0;
}

void Driver::choose(const QString& item)
{
    const int index = menuOffering(item);
    if (index < 0)
        throw InvalidArgumentException("The menu item \"" + item + "\" is missing, hidden or disabled.");
    QWidget* shell = DesktopWindow::front()->shell();
    activate(*shell);
    auto* bar = shell->findChildren<QMenuBar*>().last();
    QMenu* menu = bar->actions().at(index)->menu();
    // popup() returns at once, whereas exec() would block here until the menu closed, and the item
    // could not be chosen below.
    menu->popup(bar->mapToGlobal(bar->rect().bottomLeft()));
    if (!DialogResponder::chooseIn(*menu, item)) {
        menu->close();
        throw InvalidArgumentException("The menu does not show \"" + item + "\".");
    }
    settle();
}

QString Driver::openMenu()
{
    const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && qobject_cast<QMenuBar*>(menu->parentWidget()) ? menu->menuAction()->objectName() : QString();
}

void Driver::answer(const QString& button)
{
    m_responder->buttons.push_back(button);
}

void Driver::answerFile(const QString& path)
{
    m_responder->files.push_back(path);
}

void Driver::answerFileWith(std::function<void(QFileDialog&)> operate)
{
    m_responder->fileOperations.push_back(std::move(operate));
}

void Driver::answerMenu(const QString& item)
{
    m_responder->menuItems.push_back(item);
}

void Driver::answerWindow(std::function<void()> operate)
{
    m_responder->windowOperations.push_back(std::move(operate));
}

void Driver::answerMessageWith(std::function<void()> operate)
{
    m_responder->messageOperations.push_back(std::move(operate));
}

// Hands the list over and leaves an empty one, so a second call tells only what has come since the
// first.
std::vector<std::string> Driver::messages()
{
    return std::exchange(m_responder->messages, {});
}

std::vector<std::string> Driver::lastMenu() const
{
    return m_responder->lastMenu;
}

QPoint Driver::lastMenuAt() const
{
    return m_responder->lastMenuAt;
}

std::string Driver::lastMenuHighlighted() const
{
    return m_responder->lastMenuHighlighted;
}

std::string Driver::lastMenuName() const
{
    return m_responder->lastMenuName;
}

std::vector<std::string> Driver::unhandledExceptions()
{
    return std::exchange(m_responder->exceptions, {});
}

void Driver::settle()
{
    // Each round may post the work of the next: a deferred call shows a window, which is activated, then painted.
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        QCoreApplication::processEvents();
        // processEvents() may leave objects given to deleteLater() alive, so their deletion events
        // are sent separately.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void Driver::wait(int milliseconds)
{
    QTest::qWait(milliseconds);
    settle();
}

// Gives false if the time runs out. Unlike wait(), it does not settle afterwards, so follow-up
// work may still be pending.
bool Driver::waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    return QTest::qWaitFor(condition, milliseconds);
}

// Returns only once the condition holds, so one that never does hangs the test.
void Driver::waitUntilEnded(const std::function<bool()>& ended)
{
    // The toolkit's wait in rounds, with no deadline.
    constexpr int kRoundMs = 1000;
    while (!QTest::qWaitFor(ended, kRoundMs))
        continue;
}

void Driver::waitOutTimersOf(int milliseconds)
{
    // A timer of the toolkit's that need not keep its time to the millisecond comes up to a twentieth of it late.
    bool reached = false;
    // A sixteenth exceeds a twentieth: 1000 ms become 1000 + 62 + 1 = 1063, past the latest 1050.
    // The 1 serves short times, where the division gives 0: 10 becomes 11, past 10.5. The callback
    // writes to a local, so the wait below must have no deadline.
    callLater(milliseconds + milliseconds / 16 + 1, [&reached] { reached = true; });
    waitUntilEnded([&reached] { return reached; });
    settle();
}

QRect Driver::shownBounds(const DesktopControl& control)
{
    const QWidget* widget = control.widget();
    const auto window = control.Window();
    if (!widget || !window || !widget->isVisible())
        return {};
    return {widget->mapToGlobal(QPoint()) - window->widget()->mapToGlobal(QPoint()), widget->size()};
}

int Driver::paintsOf(const Target& target, const std::function<void()>& during)
{
    return paintsOf(*resolve(target)->widget(), during);
}

// Counts the paint events delivered while during() runs. Qt puts off what update() asks for, so
// during() must let events be handled for those paints to count. The filter goes with the local
// object, also when during() throws.
int Driver::paintsOf(const QWidget& widget, const std::function<void()>& during)
{
    struct Paints : QObject {
        explicit Paints(const QWidget& widget) : widget(widget) { qApp->installEventFilter(this); }
        bool eventFilter(QObject* receiver, QEvent* event) override
        {
            count += receiver == &widget && event->type() == QEvent::Paint;
            return false;
        }
        const QWidget& widget;
        int count = 0;
    };
    if (!widget.isVisible())
        throw InvalidArgumentException("The control is not shown.");
    const Paints paints(widget);
    during();
    return paints.count;
}

QImage Driver::screenshot(const Target& target, const QString& path)
{
    settle();
    const QImage image = screenshotNow(target);
    if (!path.isEmpty() && !image.save(path))
        throw IOException("The screenshot cannot be saved as " + path);
    return image;
}

QImage Driver::screenshotNow(const Target& target)
{
    const auto control = resolve(target);
    const auto window = control->Window();
    QWidget* shell = window->shell();
    // In the shell's coordinates, as the shell is what is grabbed; whatever overlaps the control
    // there shows too.
    const QRect area(control->widget()->mapTo(shell, QPoint()), control->widget()->size());
    // The grab paints the widgets at once, from what they hold now, and runs no turn of the event loop in which a
    // timer could fire.
    return (control.get() == window.get() ? shell->grab() : shell->grab(area)).toImage();
}

std::vector<QColor> Driver::colorsAt(const Target& target, const std::vector<QPoint>& points)
{
    const QImage shot = screenshot(target);
    std::vector<QColor> colors;
    // Points are in widget units and the image in device pixels: at a ratio of 2, (10, 5) reads
    // the pixel (20, 10). A point outside the image gives an invalid colour.
    for (const QPoint point : points)
        colors.push_back(shot.pixelColor(point * shot.devicePixelRatio()));
    return colors;
}
