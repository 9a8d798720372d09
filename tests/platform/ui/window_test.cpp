#include "blank_window.h"
#include "platform/base/thread.h"
#include "platform/base/timer.h"
#include "platform/system/process.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/single_instance.h"
#include "platform/ui/controls/widget_support.h"
#include "platform/ui/dialogs/color_panel.h"
#include "platform/ui/dialogs/file_dialogs.h"
#include "platform/ui/window/screen_fit.h"
#include "platform/ui/window/window_shell.h"
#include "support/ui/accessibility_events.h"

#include <gtest/gtest-spi.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLockFile>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstring>
#include <future>
#include <optional>
#include <set>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using Windows = BlankWindow;

namespace {

struct Prompt : DesktopWindow {
    Prompt() : DesktopWindow({.title = "Prompt", .size = {200, 80}, .type = Types::Sheet})
    {
        ok->SetDefault(true);
        ok->Pressed.connect([this] {
            Close();
            DesktopApplication::DoEvents();
            result = field->Text();
        });
    }

    Ref<DesktopTextField> field = add<DesktopTextField>({"field", {10, 10, 180, 22}});
    Ref<DesktopButton> ok = add<DesktopButton>({"ok", {110, 50, 80, 20}, Lock::RB, "OK"});
    QString result;
};

// Larger than the screen, as the preferences window is on a small one: a field at its top left, one in its far corner.
struct Oversized : DesktopWindow {
    static QSize designed()
    {
        const QRect screen = DesktopDisplay::DisplayAt(0).Available;
        return {screen.width() + 400, screen.height() + 300};
    }

    Oversized() : DesktopWindow({.size = designed(), .minimumSize = designed()}) {}

    Ref<DesktopTextField> first = add<DesktopTextField>({"first", {10, 20, 100, 22}});
    Ref<DesktopTextField> far =
        add<DesktopTextField>({"far", {designed().width() - 120, designed().height() - 60, 100, 22}});
};

// Counts the times that a native window of the window is shown again after it was hidden.
class ShownAgain : public QObject {
public:
    explicit ShownAgain(const DesktopWindow& window) : m_window(window) { qApp->installEventFilter(this); }
    ~ShownAgain() override { qApp->removeEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window.shell()->windowHandle())
            return false;
        if (event->type() == QEvent::Hide)
            m_hidden.emplace_back(static_cast<QWindow*>(watched));
        else if (event->type() == QEvent::Show)
            count += int(std::ranges::count(m_hidden, watched));
        return false;
    }

private:
    const DesktopWindow& m_window;
    // Null once a native window is gone, so that a new one made in its place counts as new.
    std::vector<QPointer<QWindow>> m_hidden;
};

} // namespace

TEST_F(Windows, ControlsOpenInOrderBeforeTheirHostAndShowActivates)
{
    const auto other = makeRef<DesktopWindow>(DesktopWindow::Design{});
    const auto box = other->add<DesktopContainer>({});
    listen(other->add<DesktopLabel>({})->Opening, "label");
    listen(box->add<DesktopLabel>({})->Opening, "inner");
    listen(box->Opening, "box");
    listen(other->Opening, "window");
    listen(other->Activated, "activated");
    listen(window->Deactivated, "deactivated");
    other->Show();
    EXPECT_EQ(log(), (Log{"inner", "box", "label", "window", "deactivated", "activated"}));
    EXPECT_EQ(DesktopApplication::WindowAt(0), other);
}

TEST_F(Windows, AModalWindowBlocksOthersAndClosesItselfInsideItsHandler)
{
    listen(window->MouseDown, "blocked");
    const auto prompt = implicitInstance<Prompt>();
    EXPECT_EQ(implicitInstance<Prompt>(), prompt);
    answerWindow([&] {
        click(window, {5, 5});
        type("Meier\n");
    });
    prompt->ShowModal();
    EXPECT_EQ(prompt->result, "Meier");
    EXPECT_EQ(log(), Log{});
    prompt->Close();
    EXPECT_NE(implicitInstance<Prompt>(), prompt);
}

TEST_F(Windows, AShownWindowLivesUntilItIsClosedAndNoCycleSurvivesThat)
{
    WeakRef<Prompt> weak;
    QPointer<QWidget> widget;
    {
        const auto prompt = makeWindow<Prompt>();
        prompt->field->TextChanged.connect([prompt] {});
        prompt->AddMenuHandler(QString("any"), [prompt] { return true; });
        prompt->Show();
        weak = prompt;
        widget = prompt->ok->widget();
    }
    settle();
    ASSERT_TRUE(weak);
    click("OK");
    settle();
    EXPECT_FALSE(weak);
    EXPECT_FALSE(widget);
}

TEST_F(Windows, TheCloseButtonIsRefusedByAnObjectionOrAFailure)
{
    int asked = 0;
    window->CancelClosing.connect([&](bool) {
        if (++asked == 2)
            throw IOException("disk full");
        return asked == 1;
    });
    for (const bool closes : {false, false, true}) {
        window->shell()->close();
        settle();
        EXPECT_EQ(window->isClosed(), closes);
        EXPECT_EQ(window->shell()->isVisible(), !closes);
    }
    EXPECT_EQ(unhandledExceptions(), Log{"IOException: disk full"});
}

TEST_F(Windows, AHiddenWindowKnowsItsMaximizedSizeAndNeverFlashes)
{
    const QSize normal = window->shell()->size();
    window->Hide();
    window->Maximize();
    EXPECT_TRUE(window->IsZoomed());
    EXPECT_EQ(window->Width(), DesktopDisplay::DisplayAt(0).Available.width());
    // The window system keeps the size to give back on restoring: that of the window before.
    EXPECT_EQ(window->shell()->size(), normal);
    window->Restore();
    EXPECT_EQ(window->Width(), 400);
    window->SetMinimumWidth(450);
    EXPECT_EQ(window->Width(), 450);

    listen(window->Activated, "shown");
    window->SetVisible(true);
    window->SetVisible(false);
    settle();
    EXPECT_EQ(log(), Log{});
    window->SetVisible(true);
    settle();
    EXPECT_EQ(log(), Log{"shown"});
}

// The window manager is told which of its buttons a window has: a document window may do without minimise and zoom;
// a sheet or a modal dialog has a minimise button only where it asks for one, and never zoom; a palette has neither.
// Some window managers draw a minimise button on every dialog all the same: a minimise from the window system, as that
// button sends it, is undone for a window without the button. The program's own Minimize holds for every window.
TEST_F(Windows, TheWindowManagerIsToldOfTheMinimiseAndZoomButtonsThatAWindowHas)
{
    using Design = DesktopWindow::Design;
    using Types = DesktopWindow::Types;
    struct Case {
        const char* name;
        Design design;
        bool minimise;
        bool zoom;
    };
    const Case cases[] = {
        {"document", Design{}, true, false},
        {"resizeable document", Design{.resizeable = true}, true, true},
        {"resizeable document without them",
         Design{.resizeable = true, .hasMinimizeButton = false, .hasZoomButton = false}, false, false},
        {"resizeable sheet", Design{.type = Types::Sheet, .resizeable = true}, false, false},
        {"sheet with a minimise button", Design{.type = Types::Sheet, .hasMinimizeButton = true}, true, false},
        {"modal dialog", Design{.type = Types::MovableModal}, false, false},
        {"modal dialog with a minimise button", Design{.type = Types::MovableModal, .hasMinimizeButton = true}, true,
         false},
        {"palette", Design{.type = Types::Floating, .hasMinimizeButton = true}, false, false},
    };
    for (const auto& [name, design, minimise, zoom] : cases) {
        SCOPED_TRACE(name);
        const auto shown = makeWindow<DesktopWindow>(design);
        const Qt::WindowFlags flags = shown->shell()->windowFlags();
        EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), minimise);
        EXPECT_EQ(flags.testFlag(Qt::WindowMaximizeButtonHint), zoom);
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));

        shown->Show();
        settle();
        // By the native window, which reports the new state back as the window system does.
        shown->shell()->windowHandle()->setWindowState(Qt::WindowMinimized);
        settle();
        EXPECT_EQ(shown->IsMinimized(), minimise);
        EXPECT_EQ(shown->shell()->isMinimized(), minimise);
        shown->Restore();
        shown->Minimize();
        settle();
        EXPECT_TRUE(shown->IsMinimized());
        shown->closeWithoutAsking();
    }
}

// Showing waits for the window system to expose the window, which paints it whole; it is not painted a second time.
// The start hands over how to make its icon, which is made once, as the next window is shown, and carried from then on.
TEST_F(Windows, AnIconThatIsMadeLaterIsMadeOnceAsTheNextWindowIsShown)
{
    const QIcon before = QApplication::windowIcon();
    QPixmap red(16, 16);
    red.fill(Qt::red);
    int made = 0;
    DesktopApplication::setIcon([&] {
        ++made;
        return QIcon(red);
    });
    settle();
    EXPECT_EQ(made, 0);
    const auto first = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {200, 100}});
    first->Show();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first->shell()->windowIcon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    const auto second = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {200, 100}});
    second->Show();
    EXPECT_EQ(made, 1);
    first->Close();
    second->Close();
    QApplication::setWindowIcon(before);
}

TEST_F(Windows, AWindowShownAtOnceIsPaintedOnce)
{
    const auto other = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {200, 100}});
    int paints = 0;
    other->add<DesktopCanvas>({"canvas", {0, 0, 200, 100}})->Paint.connect([&](Graphics&) { ++paints; });
    other->showAtOnce();
    EXPECT_EQ(paints, 1);
    other->Refresh(true);
    EXPECT_EQ(paints, 2);
    other->Close();
}

// Sizes and minimums that were made for a larger screen, or for a smaller scale, give way to the screen at hand.
TEST_F(Windows, AWindowIsShownWithinTheScreenWhateverItsSizeAndMinimum)
{
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    struct Case {
        const char* what;
        DesktopWindow::Design design;
        QRect bounds;
    } cases[] = {
        {"minimum taller than the screen",
         {.size = {500, 300}, .resizeable = true, .minimumSize = {400, screen.height() + 150}},
         {}},
        {"stored size wider and higher",
         {.size = {500, 300}, .resizeable = true},
         {screen.right() - 100, -40, screen.width() + 300, screen.height() * 2}},
        {"fixed dialog taller than the screen",
         {.size = {300, screen.height() + 80}, .type = DesktopWindow::Types::Sheet},
         {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const auto other = makeWindow<DesktopWindow>(test.design);
        other->add<DesktopButton>({"bottom", {10, test.design.size.height() - 30, 80, 20}, Lock::LB, "Bottom"});
        if (test.bounds.isValid())
            other->SetBounds(test.bounds);
        other->Show();
        settle();
        const QRect frame = other->shell()->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << QDebug::toString(frame).toStdString();
        EXPECT_LE(other->outerBounds().height(), screen.height());
        other->Close();
    }
}

// Opened while no other window of the program shows, as the login window is once the main window has closed, a window
// is placed by the frame of the last one that the window manager framed: one as tall as the screen with that frame
// opens on it and stays as it opened. A guess at a larger frame placed it lower, scrolling in less room or reaching off
// the screen's foot, until the window manager framed it and it was placed again.
TEST_F(Windows, AWindowOpenedWhileNoneShowsTakesTheLastOnesFrameAndStaysWhereItOpens)
{
    settle();
    ASSERT_FALSE(static_cast<const WindowShell*>(window->shell())->decoration().isNull()) << "the first is framed";
    window->Hide();
    settle();
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    const QMargins frame = static_cast<const WindowShell*>(window->shell())->decoration();
    const QSize tall(300, screen.height() - frame.top() - frame.bottom());
    const auto other =
        makeWindow<DesktopWindow>(DesktopWindow::Design{.size = tall, .resizeable = true, .minimumSize = tall});
    other->Show();
    const QRect opened = other->shell()->frameGeometry();
    settle();
    EXPECT_TRUE(screen.contains(opened)) << QDebug::toString(opened).toStdString();
    EXPECT_EQ(other->shell()->frameGeometry(), opened)
        << "moved once framed: " << QDebug::toString(other->shell()->frameGeometry()).toStdString() << " from "
        << QDebug::toString(opened).toStdString();
    other->Close();
}

// A window that arranges its controls anew when narrow is as wide as a screen narrower than its minimum, and scrolls
// only up and down where the screen is lower too; where its minimum fits, it keeps it. It gives way down to its
// narrowest width, and on a screen narrower still it keeps that and scrolls sideways.
TEST_F(Windows, AMinimumWiderThanTheScreenGivesWayWhereTheWindowArrangesItselfAnew)
{
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    struct Case {
        const char* what;
        QSize minimum;
        bool givesWay;
        int narrowest = 0;
    } cases[] = {
        {"wider and higher", {screen.width() + 300, screen.height() + 200}, true},
        {"wider", {screen.width() + 300, 200}, true},
        {"wider, the window keeping its minimum", {screen.width() + 300, 200}, false},
        {"within the screen", {400, 200}, true},
        {"wider, down to a width that the screen holds", {screen.width() + 300, 200}, true, screen.width() - 100},
        {"wider, down to a width wider than the screen", {screen.width() + 300, 200}, true, screen.width() + 100},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const auto other = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = test.minimum,
                                                                           .resizeable = true,
                                                                           .minimumSize = test.minimum,
                                                                           .minimumWidthGivesWay = test.givesWay,
                                                                           .narrowestWidth = test.narrowest});
        const auto right =
            other->add<DesktopButton>({"right", {test.minimum.width() - 100, 10, 80, 20}, Lock::TR, "Right"});
        other->Show();
        settle();
        const auto* scroller = other->shell()->findChild<QScrollArea*>();
        EXPECT_TRUE(screen.contains(other->shell()->frameGeometry()));
        const bool wider = test.minimum.width() > screen.width();
        const bool keepsItsWidth = !test.givesWay || test.narrowest > screen.width();
        EXPECT_EQ(scroller->horizontalScrollBar()->maximum() > 0, wider && keepsItsWidth) << "sideways";
        if (test.narrowest > 0) {
            EXPECT_EQ(other->Width(), std::max(test.narrowest, widthShownWhole(*other, test.minimum.height())));
        }
        EXPECT_EQ(scroller->verticalScrollBar()->maximum() > 0, test.minimum.height() > screen.height());
        if (!wider) {
            EXPECT_EQ(other->Bounds().size(), test.minimum);
        } else if (!keepsItsWidth) {
            EXPECT_LE(right->originOnScreen().x() + right->Width(), screen.right() + 1) << "the right column is seen";
        }
        other->Close();
        settle();
    }
}

// Moved from a large screen onto one narrower than its minimum and back, such a window is as wide as each lets it be,
// as when it opens there, where it kept the larger screen's width on the smaller one and scrolled sideways.
TEST_F(Windows, AMinimumThatGivesWayFollowsTheScreenThatTheWindowIsMovedTo)
{
    if (DesktopDisplay::DisplayCount() < 2)
        GTEST_SKIP() << "for two screens, the first narrower than the window's minimum";
    const QRect small = DesktopDisplay::DisplayAt(0).Available;
    const QRect large = DesktopDisplay::DisplayAt(1).Available;
    const QSize minimum(small.width() + 200, small.height() / 2);
    ASSERT_GT(large.width(), minimum.width() + 100);
    const auto window = makeWindow<DesktopWindow>(DesktopWindow::Design{
        .size = minimum, .resizeable = true, .minimumSize = minimum, .minimumWidthGivesWay = true});
    window->Show();
    window->SetBounds({large.topLeft() + QPoint(50, 50), minimum});
    settle();
    const auto* scroller = window->shell()->findChild<QScrollArea*>();
    for (const QRect& screen : {small, large, small}) {
        SCOPED_TRACE(screen.width());
        window->shell()->move(screen.topLeft() + QPoint(10, 40));
        settle();
        EXPECT_TRUE(screen.contains(window->Bounds().topLeft()));
        EXPECT_EQ(window->Width(), std::min(minimum.width(), window->minimumOnScreen().width()));
        EXPECT_EQ(window->Width(), screen == small ? widthShownWhole(*window, minimum.height()) : minimum.width());
        EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0) << "sideways";
    }
}

TEST_F(Windows, ABarePopUpKeepsItsPlaceAtTheScreensEdges)
{
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    const auto popUp = makeWindow<DesktopWindow>(
        DesktopWindow::Design{.size = {150, 200}, .type = DesktopWindow::Types::Floating, .hasTitleBar = false});
    for (const QPoint corner : {screen.topLeft(), screen.bottomRight() - QPoint(149, 199)}) {
        popUp->SetBounds({corner, QSize(150, 200)});
        popUp->Show();
        settle();
        EXPECT_EQ(popUp->shell()->frameGeometry().topLeft(), corner) << "no room is kept for a frame it lacks";
    }
    popUp->Close();
}

// A window designed for a larger screen opens within this one and scrolls, instead of pushing its locked controls over
// each other: the controls keep their places, Tab brings each into view, and the mouse finds it there.
TEST_F(Windows, AWindowLargerThanTheScreenScrollsAndShowsEachControlThatTheFocusReaches)
{
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    const QSize designed(screen.width() + 300, screen.height() + 400);
    for (const bool resizeable : {false, true}) {
        SCOPED_TRACE(resizeable ? "resizeable" : "fixed");
        const auto other = makeWindow<DesktopWindow>(
            DesktopWindow::Design{.size = designed, .resizeable = resizeable, .minimumSize = designed});
        std::vector<Ref<DesktopTextField>> fields;
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 3; ++column)
                fields.push_back(other->add<DesktopTextField>(
                    {QString("field%1%2").arg(row).arg(column),
                     {20 + column * (designed.width() - 140) / 2, 20 + row * (designed.height() - 90) / 4, 100, 22}}));
        const QRect okPlace(designed.width() - 100, designed.height() - 40, 80, 20);
        const auto ok = other->add<DesktopButton>({"ok", okPlace, Lock::RB, "OK"});
        int pressed = 0;
        ok->Pressed.connect([&] { ++pressed; });
        other->Show();
        settle();

        EXPECT_TRUE(screen.contains(other->shell()->frameGeometry()));
        EXPECT_EQ(other->Bounds().size(), designed);
        EXPECT_EQ(ok->Bounds(), okPlace);
        const QWidget* viewport = other->shell()->findChild<QScrollArea*>()->viewport();
        std::set<DesktopControl*> reached;
        for (int step = 0; step < int(fields.size()) + 1; ++step) {
            press(Qt::Key_Tab);
            const auto focus = other->Focus();
            ASSERT_TRUE(focus);
            reached.insert(focus.get());
            const QRect shown(focus->widget()->mapTo(viewport, QPoint()), focus->widget()->size());
            EXPECT_TRUE(viewport->rect().contains(shown)) << focus->Name().toStdString();
        }
        EXPECT_EQ(reached.size(), fields.size() + 1);

        ok->SetFocus();
        EXPECT_EQ(ok->originOnScreen(), ok->widget()->mapToGlobal(QPoint())) << "where its menus open";
        click(ok);
        EXPECT_EQ(pressed, 1);
        const int shownFrom = other->contentOnScreen().y();
        wheel(ok, -2);
        EXPECT_GT(other->contentOnScreen().y(), shownFrom);
        other->Close();
    }
}

// Where the row's buttons at the right and its controls at the left do not fit the area side by side, the buttons
// stay beside the others rather than over them, and come into view as the area scrolls sideways.
TEST_F(Windows, TheButtonsKeptInViewOfAWideWindowCoverNoneOfTheRowsOthers)
{
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    const QSize designed(screen.width() + 300, screen.height() + 400);
    const int height = designed.height();
    const auto other =
        makeWindow<DesktopWindow>(DesktopWindow::Design{.size = designed, .type = DesktopWindow::Types::Sheet});
    other->add<DesktopTextField>({"field", {20, 20, 100, 22}, Lock::LT});
    other->add<DesktopTextField>({"last", {20, height - 100, 100, 22}, Lock::LT});
    const auto left = other->add<DesktopButton>(
        {"precompile", {20, height - 32, designed.width() - 220, 20}, Lock::LB, "Precompile"});
    const auto save =
        other->add<DesktopButton>({"save", {designed.width() - 100, height - 32, 80, 20}, Lock::RB, "Save"});
    other->Show();
    settle();
    const auto* scroller = other->shell()->findChild<QScrollArea*>();
    const QWidget* viewport = scroller->viewport();
    const auto shownRect = [&](const Ref<DesktopControl>& control) {
        return QRect(control->widget()->mapTo(viewport, QPoint()), control->widget()->size());
    };
    EXPECT_GT(shownRect(save).left(), shownRect(left).right()) << "at the left";
    scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
    settle();
    EXPECT_GT(shownRect(save).left(), shownRect(left).right()) << "scrolled to the right";
    EXPECT_TRUE(viewport->rect().contains(shownRect(save)));
}

// A dialog taller than the screen keeps its row of buttons at the foot of its area, where the user sees what a key or a
// click presses, while the rest scrolls under it; the buttons keep their places in the window, and where the window
// fits nothing of this shows. Wider than the screen too, as the preferences on a small screen at double size, it shows
// its buttons at the right of its area, where they would lie off the screen.
TEST_F(Windows, AWindowLargerThanTheScreenKeepsItsBottomRowInViewWhileTheRestScrolls)
{
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    for (const QSize designed : {QSize(400, screen.height() + 400), QSize(400, screen.height() / 2),
                                 QSize(screen.width() + 300, screen.height() + 400)}) {
        const int height = designed.height();
        const bool fits = height < screen.height();
        const bool wide = designed.width() > screen.width();
        SCOPED_TRACE(fits ? "fits" : wide ? "wider and taller than the screen" : "taller than the screen");
        const auto other =
            makeWindow<DesktopWindow>(DesktopWindow::Design{.size = designed, .type = DesktopWindow::Types::Sheet});
        std::vector<Ref<DesktopTextField>> fields;
        for (int row = 0; row < 4; ++row)
            fields.push_back(other->add<DesktopTextField>(
                {QString("field%1").arg(row), {20, 20 + row * (height - 100) / 3, 100, 22}, Lock::LT}));
        const int right = designed.width() - 100;
        const QRect savePlace(right, height - 32, 80, 20);
        const auto cancel =
            other->add<DesktopButton>({"cancel", {right - 100, height - 32, 80, 20}, Lock::RB, "Cancel"});
        const auto save = other->add<DesktopButton>({"save", savePlace, Lock::RB, "Save"});
        int saved = 0;
        save->Pressed.connect([&] { ++saved; });
        other->Show();
        settle();
        const auto* scroller = other->shell()->findChild<QScrollArea*>();
        const QWidget* viewport = scroller->viewport();
        const auto shownRect = [&](const Ref<DesktopControl>& control) {
            return QRect(control->widget()->mapTo(viewport, QPoint()), control->widget()->size());
        };
        const auto fullyShown = [&](const Ref<DesktopControl>& control) {
            return viewport->rect().contains(shownRect(control));
        };
        if (fits) {
            EXPECT_EQ(save->widget()->geometry(), savePlace);
            EXPECT_EQ(other->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 6)
                << "nothing is laid over the window";
        }
        ASSERT_TRUE(fits || scroller->verticalScrollBar()->maximum() > 0);

        EXPECT_TRUE(fullyShown(save) && fullyShown(cancel)) << "at the top";
        EXPECT_TRUE(screen.contains(QRect(save->originOnScreen(), save->Bounds().size())));
        EXPECT_EQ(save->originOnScreen(), save->widget()->mapToGlobal(QPoint()));
        const QPoint onScreen = save->originOnScreen();
        fields.back()->SetFocus();
        settle();
        EXPECT_TRUE(fullyShown(fields.back()));
        EXPECT_LT(shownRect(fields.back()).bottom(), shownRect(save).top()) << "the row covers no field in focus";
        EXPECT_EQ(save->originOnScreen(), onScreen) << "the row stays where it was on the screen";
        fields.front()->SetFocus();
        settle();
        EXPECT_EQ(save->originOnScreen(), onScreen);

        if (wide) {
            // Scrolled sideways as far as it goes, and back, the buttons stay where they were on the screen.
            other->scrollContentBy({1000, 0});
            settle();
            EXPECT_TRUE(fullyShown(save) && fullyShown(cancel)) << "scrolled to the right";
            EXPECT_EQ(save->originOnScreen(), onScreen);
            other->scrollContentBy({-1000, 0});
            settle();
        }
        // The window may move a button of the row, as the preferences put Close where Save is.
        cancel->SetLeft(right - 200);
        EXPECT_EQ(cancel->Bounds().topLeft(), QPoint(right - 200, height - 32));
        EXPECT_TRUE(fullyShown(cancel));
        EXPECT_EQ(save->Bounds(), savePlace);
        click(save);
        EXPECT_EQ(saved, 1);
        other->Close();
        settle();
    }
}

// A window whose foot holds a group at the left beside its buttons at the right, as the script menu editor's, keeps the
// buttons in view while both columns scroll: the group beside them is never covered, a field of the right column that
// takes the focus comes into view above them, and a click on them presses them.
TEST_F(Windows, ATallWindowKeepsItsButtonsInViewBesideAGroupAtItsFoot)
{
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    const int height = screen.height() + 400;
    const auto other =
        makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {600, height}, .type = DesktopWindow::Types::Sheet});
    const auto group = other->add<DesktopGroupBox>({"group", {20, 300, 260, height - 310}, Lock::LB, "Info"});
    const auto inGroup = other->add<DesktopButton>({"table", {30, height - 40, 100, 20}, Lock::LB, "Table", group});
    const auto list = other->add<DesktopTextField>({"list", {300, 20, 280, height - 120}, Lock::All});
    const auto last = other->add<DesktopTextField>({"last", {300, height - 90, 280, 22}, Lock::LRB});
    const auto save = other->add<DesktopButton>({"save", {460, height - 40, 120, 20}, Lock::RB, "Save"});
    int saved = 0;
    save->Pressed.connect([&] { ++saved; });
    other->Show();
    settle();
    const auto* scroller = other->shell()->findChild<QScrollArea*>();
    ASSERT_GT(scroller->verticalScrollBar()->maximum(), 0);
    const QWidget* viewport = scroller->viewport();
    const auto shownRect = [&](const Ref<DesktopControl>& control) {
        return QRect(control->widget()->mapTo(viewport, QPoint()), control->widget()->size());
    };
    const auto fullyShown = [&](const Ref<DesktopControl>& control) {
        return viewport->rect().contains(shownRect(control));
    };

    EXPECT_TRUE(fullyShown(save)) << "at the top";
    const QPoint onScreen = save->originOnScreen();
    EXPECT_EQ(onScreen, save->widget()->mapToGlobal(QPoint()));
    EXPECT_FALSE(fullyShown(inGroup)) << "the group scrolls";
    inGroup->SetFocus();
    settle();
    EXPECT_TRUE(fullyShown(inGroup));
    EXPECT_TRUE(fullyShown(save));
    EXPECT_EQ(save->originOnScreen(), onScreen);
    last->SetFocus();
    settle();
    EXPECT_TRUE(fullyShown(last));
    EXPECT_LT(shownRect(last).bottom(), shownRect(save).top()) << "the buttons cover no field in focus";
    list->SetFocus();
    settle();
    EXPECT_EQ(save->originOnScreen(), onScreen);
    click(save);
    EXPECT_EQ(saved, 1);
    other->Close();
    settle();
}

// Its title and first column show, as the preferences window's on a small screen, whose focus starts at the right.
TEST_F(Windows, AWindowThatMustScrollOpensAtItsTopLeftWhereverTheFocusIs)
{
    const auto other = makeWindow<Oversized>();
    const auto& first = other->first;
    const auto& far = other->far;
    other->Show();
    far->SetFocus();
    settle();
    const auto* scroller = other->shell()->findChild<QScrollArea*>();
    EXPECT_EQ(scroller->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(scroller->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(far->HasFocus());

    // Later the focus scrolls as ever.
    first->SetFocus();
    far->SetFocus();
    settle();
    EXPECT_GT(scroller->horizontalScrollBar()->value(), 0);
    EXPECT_GT(scroller->verticalScrollBar()->value(), 0);
    other->Close();
}

// The preferences on a small screen open with the focus in a field at the right, out of view: typing brings it in.
TEST_F(Windows, TypingIntoAFocusOutOfViewScrollsItIntoViewAndTypingInViewScrollsNothing)
{
    const auto other = makeWindow<Oversized>();
    const auto& first = other->first;
    other->Show();
    first->SetFocus();
    settle();
    const auto* scroller = other->shell()->findChild<QScrollArea*>();
    type("near");
    EXPECT_EQ(first->Text(), "near");
    EXPECT_EQ(scroller->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(scroller->verticalScrollBar()->value(), 0);

    other->Close();
    settle();
    const QSize designed = Oversized::designed();
    const auto again = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = designed, .minimumSize = designed});
    const auto hidden =
        again->add<DesktopTextField>({"far", {designed.width() - 120, designed.height() - 60, 100, 22}});
    again->Show();
    hidden->SetFocus();
    settle();
    const auto* bars = again->shell()->findChild<QScrollArea*>();
    ASSERT_EQ(bars->horizontalScrollBar()->value(), 0);
    type("smtp");
    settle();
    EXPECT_EQ(hidden->Text(), "smtp");
    const QWidget* viewport = bars->viewport();
    const QRect shown(hidden->widget()->mapTo(viewport, QPoint()), hidden->widget()->size());
    EXPECT_TRUE(viewport->rect().contains(shown)) << "the field stands at " << shown.x() << "," << shown.y();
    again->Close();
}

TEST_F(Windows, TheFocusShowsAWideControlByItsStartAndKeepsWhatStandsOnItsLeft)
{
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    const QSize designed(screen.width() + 200, 300);
    const auto other = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = designed, .minimumSize = designed});
    const auto left = other->add<DesktopTextField>({"left", {10, 20, 100, 22}});
    // Its start and two thirds of it are in view at first, its end is not.
    const auto wide = other->add<DesktopTextField>({"wide", {screen.width() - 500, 60, 600, 22}});
    other->Show();
    settle();
    const QScrollBar* sideways = other->shell()->findChild<QScrollArea*>()->horizontalScrollBar();
    left->SetFocus();
    settle();
    ASSERT_EQ(sideways->value(), 0);
    wide->SetFocus();
    settle();
    const QWidget* viewport = other->shell()->findChild<QScrollArea*>()->viewport();
    const QRect shown(wide->widget()->mapTo(viewport, QPoint()), wide->widget()->size());
    EXPECT_GE(shown.left(), 0);
    EXPECT_GE(viewport->width() - shown.left(), 400) << "two thirds of it show";
    EXPECT_EQ(sideways->value(), 0) << "not scrolled on to its end";
    other->Close();
}

TEST_F(Windows, QuittingIsARequestThatAnyWindowCanRefuse)
{
    DesktopApplication application;
    listen(application.Opening, "opening");
    listen(application.DocumentCreated, "created");
    listen(application.DocumentOpened, "opened");
    listen(application.CancelClosing, "ask program");
    listen(application.Closing, "end");
    listen(window->Closing, "close window");
    bool objects = true;
    window->CancelClosing.connect([&](bool quitting) { return quitting && std::exchange(objects, false); });
    application.start({FolderItem("/a"), FolderItem("/b")});
    application.Quit();
    EXPECT_EQ(log(), (Log{"opening", "opened", "opened"}));
    settle();
    application.Quit();
    settle();
    EXPECT_EQ(log(), (Log{"ask program", "ask program", "close window", "end"}));
}

// A quit asks every modal window before the others, the one in front first, whichever window was activated last: a
// modal window beneath another, as a progress window whose job is still running, refuses before the window below it
// ends what the job works on.
TEST_F(Windows, AQuitAsksTheModalWindowsBeneathTheOneInFrontBeforeTheOthers)
{
    DesktopApplication application;
    application.start();
    const auto beneath = makeWindow<Prompt>();
    const auto inFront = makeWindow<Prompt>();
    inFront->CancelClosing.connect([this](bool) { return note("in front"), false; });
    beneath->CancelClosing.connect([&](bool quitting) {
        if (!quitting)
            return false;
        note("beneath");
        callLater(0, [&] { beneath->Close(); });
        return true;
    });
    window->CancelClosing.connect([this](bool) { return note("main"), false; });
    answerWindow([&] {
        answerWindow([&] {
            // The window manager may note the modal windows' activation after the main window's.
            window->Show();
            ASSERT_EQ(DesktopApplication::WindowAt(0), window);
            application.Quit();
            EXPECT_TRUE(waitUntil([&] { return !inFront->Visible(); }));
        });
        inFront->ShowModal();
        EXPECT_TRUE(waitUntil([&] { return !beneath->Visible(); }));
    });
    beneath->ShowModal();
    EXPECT_EQ(log(), (Log{"in front", "beneath"})) << "the main window is not asked once a modal window refuses";
    EXPECT_FALSE(application.hasEnded());
}

// A quit asked while a work runs beside the events is made once the work's caller is done: made as soon as the work
// had ended, it came in the middle of the caller's next steps, a DoEvents or a message, and closed what they used.
TEST_F(Windows, AQuitAskedDuringAWorkBesideTheEventsWaitsUntilTheWorksCallerIsDone)
{
    DesktopApplication application;
    listen(application.Closing, "end");
    application.start();
    bool asked = false;
    QTimer ask;
    ask.setInterval(0);
    QObject::connect(&ask, &QTimer::timeout, [&] {
        if (!asked && callsLaterHeld())
            asked = true, application.Quit();
    });
    ask.start();
    runBesideEvents([&] {
        while (!asked)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ask.stop();
    note("work ended");
    DesktopApplication::DoEvents();
    note("went on");
    MessageBox("the caller's message");
    note("caller done");
    EXPECT_EQ(messages(), std::vector<std::string>{"the caller's message"});
    EXPECT_TRUE(waitUntil([&] { return application.hasEnded(); }));
    EXPECT_EQ(log(), (Log{"work ended", "went on", "caller done", "end"}));
}

TEST_F(Windows, ClosingTheLastWindowQuitsOnlyIfItsHandlerOpensNoOther)
{
    DesktopApplication application;
    application.AllowAutoQuit = true;
    window->Close();
    MessageBox("between two windows");
    const auto next = makeWindow<Prompt>();
    wait(150);
    EXPECT_FALSE(application.hasEnded());
    next->Close();
    EXPECT_TRUE(waitUntil([&] { return application.hasEnded(); }));
    messages();
}

TEST_F(Windows, AnExceptionInAHandlerReachesTheApplicationAndTheProgramGoesOn)
{
    DesktopApplication application;
    application.UnhandledException.connect(
        [&](const RuntimeException& error) { return note(error.className()), true; });
    const auto button = window->add<DesktopButton>({"", {0, 0, 80, 20}});
    button->Pressed.connect([] { Ref<Prompt>()->Show(); });
    click(button);
    click(button);
    EXPECT_EQ(log(), Log(2, "NilObjectException"));
}

namespace {

// A start runs in a process of its own: here its hand-over waits on another thread while this one serves the first.
bool handOverAside(const SingleInstance& start, const QStringList& paths)
{
    auto asked = std::async(std::launch::async, [&] { return start.handOver(paths); });
    while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return asked.get();
}

} // namespace

// Also when the first began taking its lock beside the toolkit's start, as the program does; the second then may too.
TEST_F(Windows, ASecondStartHandsItsDocumentsToTheFirst)
{
    for (const bool beganAside : {false, true}) {
        SCOPED_TRACE(beganAside);
        QStringList received;
        if (beganAside)
            SingleInstance::beginClaiming("sample");
        auto first = std::make_unique<SingleInstance>("sample");
        ASSERT_TRUE(first->claim([&](const QStringList& paths) { received = paths; }));
        if (beganAside)
            SingleInstance::beginClaiming("sample");
        SingleInstance second("sample");
        ASSERT_FALSE(second.claim({}));
        const QStringList paths = {"/tmp/K\u00fcrse\n2026.db", "/b"};
        ASSERT_TRUE(handOverAside(second, paths));
        EXPECT_TRUE(waitUntil([&] { return received == paths; }));
        first.reset();
        EXPECT_TRUE(second.claim([](const QStringList&) {}));
    }
}

// Earlier versions took the lock as a toolkit lock file: either start sees the other's lock as held. A file that an
// ended holder left is taken over; the lock's file and the socket, the user's alone, go with the running instance.
TEST_F(Windows, TheRunningInstancesLockIsHeldUntilItEnds)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/sample.socket.lock";
    const auto earlierVersion = [&] {
        auto lock = std::make_unique<QLockFile>(path);
        lock->setStaleLockTime(0);
        return lock;
    };
    const auto text = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    {
        QFile left(path);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("999999999\nkalvora\nelsewhere\n");
    }
    {
        SingleInstance running("sample");
        ASSERT_TRUE(running.claim({}));
        EXPECT_TRUE(text().startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'))
            << text().toStdString();
        EXPECT_FALSE(earlierVersion()->tryLock());
        EXPECT_FALSE(SingleInstance("sample").claim({}));
        struct stat socket {};
        ASSERT_EQ(::stat(QFile::encodeName(path.chopped(5)).constData(), &socket), 0);
        EXPECT_TRUE(S_ISSOCK(socket.st_mode));
        EXPECT_EQ(socket.st_mode & 0777, 0700u);
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path.chopped(5)));
    const auto earlier = earlierVersion();
    ASSERT_TRUE(earlier->tryLock());
    SingleInstance next("sample");
    EXPECT_FALSE(next.claim({}));
    earlier->unlock();
    EXPECT_TRUE(next.claim({}));
}

namespace {

// Another process that took the lock and listens at its socket, but reads nothing: as a program that hangs, or that
// is still ending after it was killed.
class SilentHolder {
public:
    explicit SilentHolder(const QString& socketPath)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            InstanceLock lock(socketPath + ".lock");
            const QByteArray name = QFile::encodeName(socketPath);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ::unlink(name.constData());
            const char held = lock.tryLock() &&
                              ::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                              ::listen(listening, 5) == 0;
            std::ignore = ::write(ready[1], &held, 1);
            for (;;)
                ::pause();
        }
        char held = 0;
        m_holds = m_pid > 0 && ::read(ready[0], &held, 1) == 1 && held;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~SilentHolder() { kill(); }
    SilentHolder(const SilentHolder&) = delete;
    SilentHolder& operator=(const SilentHolder&) = delete;

    bool holds() const { return m_holds; }
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(std::exchange(m_pid, -1), nullptr, 0);
    }

private:
    pid_t m_pid = -1;
    bool m_holds = false;
};

} // namespace

// A socket takes connections while its process hangs or ends: a start gives its documents over only once the holder
// says it has them. A lock and socket that a killed holder left are taken over, also when it ends while it is asked.
TEST_F(Windows, AStartTakesThePlaceOfAHolderThatEndedOrDoesNotAnswer)
{
    const QString socketPath = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/sample.socket";
    for (const bool endsWhileAsked : {false, true}) {
        SCOPED_TRACE(endsWhileAsked);
        SilentHolder holder(socketPath);
        ASSERT_TRUE(holder.holds());
        SingleInstance next("sample");
        EXPECT_FALSE(next.claim({}));
        if (endsWhileAsked) {
            auto asked = std::async(std::launch::async, [&] { return next.handOver({"/a"}); });
            holder.kill();
            EXPECT_FALSE(asked.get());
        } else {
            EXPECT_FALSE(next.handOver({"/a"}));
            holder.kill();
        }
        ASSERT_TRUE(QFile::exists(socketPath));
        ASSERT_TRUE(QFile::exists(socketPath + ".lock"));
        QStringList received;
        ASSERT_TRUE(next.claim([&](const QStringList& paths) { received = paths; }));
        SingleInstance later("sample");
        ASSERT_FALSE(later.claim({}));
        ASSERT_TRUE(handOverAside(later, {"/b"}));
        EXPECT_TRUE(waitUntil([&] { return received == QStringList{"/b"}; }));
    }
}

// A runtime folder that others may write is no place for the socket, nor is the root when no folder is left.
TEST_F(Windows, WithoutAPrivateRuntimeFolderEachStartRunsOnItsOwn)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"), temporary = qgetenv("TMPDIR");
    // The folder that stands in where the variable names none is one of the temporary folder's.
    const QString shared = QString::fromLocal8Bit(runtime) + "/shared";
    const QString fallback = shared + "/runtime-" + QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    for (const QString& folder : {shared, fallback}) {
        ASSERT_TRUE(QDir().mkdir(folder));
        QFile::setPermissions(folder, QFile::Permissions(0x7777));
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared));
    qputenv("TMPDIR", QFile::encodeName(shared));
    {
        SingleInstance first("private-sample"), second("private-sample");
        EXPECT_TRUE(first.claim({}));
        EXPECT_TRUE(second.claim({}));
        EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
        EXPECT_TRUE(QDir(fallback).isEmpty());
        EXPECT_FALSE(QFile::exists("/private-sample.socket.lock"));
    }
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("TMPDIR", temporary);
}

// While a dialog is shown, the files of a second start that the program may open then are opened, in order, until
// one that must wait for the dialog to close; that one and those after it are opened afterwards.
TEST_F(Windows, FilesHandedOverDuringADialogWaitUnlessTheyMayOpenThen)
{
    struct Application : DesktopApplication {
        bool opensWhileBusy(const FolderItem& item) override { return item.Name().endsWith(".txt"); }
    } application;
    application.DocumentOpened.connect([this](const FolderItem& item) { note(item.Name()); });
    Log whileShown;
    const auto prompt = implicitInstance<Prompt>();
    answerWindow([&] {
        application.documentsHandedOver({"/tmp/a.txt", "/tmp/b.kvadb", "/tmp/c.txt"});
        settle();
        whileShown = log();
        type("done\n");
    });
    prompt->ShowModal();
    prompt->Close();
    EXPECT_EQ(whileShown, Log{"a.txt"});
    EXPECT_TRUE(waitUntil([&] { return m_log.size() == 2; }));
    EXPECT_EQ(log(), (Log{"b.kvadb", "c.txt"}));
    application.documentsHandedOver({"/tmp/d.kvadb"});
    EXPECT_EQ(log(), Log{"d.kvadb"}) << "with no dialog, at once";
}

// Work behind a window that is not modal holds the files of a second start as a dialog does, until it lets them go.
TEST_F(Windows, FilesHandedOverWhileHeldWaitUntilTheHoldEnds)
{
    DesktopApplication application;
    application.DocumentOpened.connect([this](const FolderItem& item) { note(item.Name()); });
    auto held = std::make_optional<DesktopApplication::DocumentsHeld>();
    {
        const DesktopApplication::DocumentsHeld another;
        application.documentsHandedOver({"/tmp/a.kvadb", "/tmp/b.txt"});
    }
    waitOutTimersOf(300);
    EXPECT_EQ(log(), Log{}) << "while one hold is left";
    held.reset();
    EXPECT_TRUE(waitUntil([&] { return m_log.size() == 2; }));
    EXPECT_EQ(log(), (Log{"a.kvadb", "b.txt"}));
}

// Without a cancel button Escape ends a question as its close box does, and tells it apart from every button: a Yes or
// No of the flags, with neither marked, is not taken for either.
TEST_F(Windows, ADialogMayLackDefaultAndCancelAndTellsDismissalApart)
{
    MessageDialog dialog;
    dialog.Message = "<b>Save?</b>\rReally";
    dialog.ActionButton = {"Save & Go", true};
    dialog.CancelButton = {"Stay", true};
    for (const bool byEscape : {true, false}) {
        answerWindow([byEscape] {
            press(Qt::Key_Return);
            if (byEscape)
                press(Qt::Key_Escape);
            else
                QApplication::activeModalWidget()->close();
        });
        EXPECT_EQ(dialog.ShowModal(), MessageDialog::Result::Dismissed) << (byEscape ? "Escape" : "close box");
    }
    EXPECT_EQ(messages(), (Log{"<b>Save?</b>\nReally", "<b>Save?</b>\nReally"}));
    MessageDialog question;
    question.ActionButton = {"Yes", true};
    question.AlternateActionButton = {"No", true};
    answerWindow([] { press(Qt::Key_Escape); });
    EXPECT_EQ(question.ShowModal(), MessageDialog::Result::Dismissed);
    messages();

    dialog.CancelButton.Default = true;
    answerWindow([] { press(Qt::Key_Return); });
    EXPECT_EQ(dialog.ShowModal(), MessageDialog::Result::Cancel);
    answer("Save & Go");
    EXPECT_EQ(dialog.ShowModal(), MessageDialog::Result::Action);
    answer("Retry");
    EXPECT_EQ(MessageBox("", 37), 4);
    answer("");
    EXPECT_EQ(MessageBox("", 36), kAnswerNo);
    messages();
}

namespace {

// The texts of the nodes under the window that a screen reader takes for loose labels, and those of its paragraphs.
std::pair<std::vector<std::string>, std::vector<std::string>> labelsAndParagraphsIn(const QAccessibleInterface& node)
{
    std::pair<std::vector<std::string>, std::vector<std::string>> found;
    for (int index = 0; index < node.childCount(); ++index) {
        const QAccessibleInterface* child = node.child(index);
        if (!child)
            continue;
        const std::string text = child->text(QAccessible::Name).simplified().toStdString();
        if (child->role() == QAccessible::StaticText)
            found.first.push_back(text);
        if (child->role() == QAccessible::Paragraph)
            found.second.push_back(text);
        auto [labels, paragraphs] = labelsAndParagraphsIn(*child);
        found.first.insert(found.first.end(), labels.begin(), labels.end());
        found.second.insert(found.second.end(), paragraphs.begin(), paragraphs.end());
    }
    return found;
}

} // namespace

// The desktop's assistive tools call a message by its title, or without one by its message, and where it has no message
// by its explanation; what the name leaves describes it. Qt's own would call one without a title by nothing. The texts
// read as paragraphs, which a screen reader reads on request: as loose labels it told them once more after the
// description, so that "If you don't, it is lost." was heard twice.
TEST_F(Windows, TheToolsCallAMessageByItsTitleOrElseByWhatItTells)
{
    const struct {
        const char *title, *message, *explanation, *name, *description;
    } cases[] = {
        {"", "Save the script?", "If you don't,\rit is lost.", "Save the script?", "If you don't, it is lost."},
        {"", "", "Only this", "Only this", ""},
        {"Checking For Updates", "There is no update.", "", "Checking For Updates", "There is no update."},
        {"Download Complete", "Install it?", "It is in Downloads.", "Download Complete",
         "Install it? It is in Downloads."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const MessageDialog dialog{test.title, test.message, test.explanation};
        std::string name;
        std::string description;
        std::vector<std::string> nameless;
        std::pair<std::vector<std::string>, std::vector<std::string>> texts;
        answerMessageWith([&] {
            QWidget* shown = QApplication::activeModalWidget();
            const QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(shown);
            name = reader->text(QAccessible::Name).toStdString();
            description = reader->text(QAccessible::Description).toStdString();
            nameless = namelessIn(*shown);
            texts = labelsAndParagraphsIn(*reader);
            shown->close();
        });
        dialog.ShowModal();
        EXPECT_EQ(name, test.name);
        EXPECT_EQ(description, test.description);
        EXPECT_THAT(nameless, testing::IsEmpty());
        EXPECT_THAT(texts.first, testing::IsEmpty());
        std::vector<std::string> shownTexts;
        for (const char* text : {test.message, test.explanation})
            if (*text)
                shownTexts.push_back(QString(text).replace('\r', ' ').simplified().toStdString());
        EXPECT_EQ(texts.second, shownTexts);
        messages();
    }
}

// On a low screen at double size the lines scroll, and the button stays on the screen.
TEST_F(Windows, AMessageOfManyLinesKeepsItsButtonOnTheScreen)
{
    QStringList lines;
    for (int line = 1; line <= 60; ++line)
        lines << "Line " + QString::number(line);
    QRect room;
    QRect shown;
    QRect button;
    answerMessageWith([&] {
        QWidget* dialog = QApplication::activeModalWidget();
        room = dialog->screen()->availableGeometry();
        shown = dialog->frameGeometry();
        auto* ok = dialog->findChild<QPushButton*>();
        button = QRect(ok->mapToGlobal(QPoint()), ok->size());
        ok->click();
    });
    MessageBox(lines.join('\n'));
    EXPECT_LE(shown.height(), room.height());
    EXPECT_TRUE(room.contains(button)) << button.top() << " to " << button.bottom() << " beyond " << room.bottom();
    messages();
}

// As the print dialog does when its options are shown, at the bottom of a small screen.
TEST_F(Windows, ADialogThatGrowsWhileItIsShownMovesUpToStayOnTheScreen)
{
    QDialog dialog;
    dialog.resize(200, 100);
    QRect room;
    QRect grown;
    int height = 0;
    answerWindow([&] {
        room = dialog.screen()->availableGeometry();
        dialog.move(room.left() + 10, room.bottom() - 150);
        dialog.resize(200, room.height() / 2);
        settle();
        grown = dialog.frameGeometry();
        height = dialog.height();
        dialog.reject();
    });
    widgets::runDialog(dialog);
    EXPECT_TRUE(room.contains(grown)) << grown.top() << " to " << grown.bottom() << " beyond " << room.bottom();
    EXPECT_EQ(height, room.height() / 2);
}

TEST_F(Windows, ASaveDialogAsksBeforeItsAddedExtensionReplacesAFile)
{
    const FolderItem folder = SpecialFolder::Documents();
    folder.Child("list.xls").writeText("kept");
    SaveFileDialog dialog;
    dialog.Filter = {{"Workbook", {"xls"}}};
    answerFile(folder.Child("list").NativePath());
    answer("No");
    answerFile(folder.Child("other").NativePath());
    EXPECT_EQ(dialog.ShowModal(), folder.Child("other.xls"));
    EXPECT_EQ(messages().size(), 1U);

    answerFile(folder.Child("list.xls").NativePath());
    EXPECT_EQ(OpenFileDialog().ShowModal(), folder.Child("list.xls"));
    answerFile("");
    EXPECT_FALSE(OpenFileDialog().ShowModal());
}

// The prompt stands in the dialog beside its title, or as the title where there is none.
TEST_F(Windows, AFileDialogShowsItsPrompt)
{
    struct Case {
        const char* title;
        const char* prompt;
        const char* shownTitle;
        QStringList shownPrompt;
    };
    for (const bool saving : {false, true}) {
        for (const Case& step : {
                 Case{"courses.kvadb", "Create Shortcut", "courses.kvadb", {"Create Shortcut"}},
                 Case{"", "Enter a file name", "Enter a file name", {}},
                 Case{"Import", "Import", "Import", {}},
             }) {
            SCOPED_TRACE(std::string(step.prompt) + (saving ? " of a save dialog" : " of an open dialog"));
            QString title;
            QStringList prompts;
            answerFileWith([&](QFileDialog& dialog) {
                title = dialog.windowTitle();
                for (const QLabel* label : dialog.findChildren<QLabel*>("promptLabel"))
                    if (label->isVisible())
                        prompts << label->text();
                press(Qt::Key_Escape);
            });
            FolderItemDialog design;
            design.Title = step.title;
            design.PromptText = step.prompt;
            EXPECT_FALSE(saving ? SaveFileDialog{design}.ShowModal() : OpenFileDialog{design}.ShowModal());
            EXPECT_EQ(title, step.shownTitle);
            EXPECT_EQ(prompts, step.shownPrompt);
        }
    }
}

// Wherever the focus stands in a file dialog, Escape cancels it as its Cancel button does.
TEST_F(Windows, EscapeCancelsAFileDialogFromEachOfItsControls)
{
    // The list of files shows in the detailed view.
    const char* stops[] = {"fileNameEdit",    "fileTypeCombo",  "buttonBox",        "lookInCombo", "toParentButton",
                           "newFolderButton", "listModeButton", "detailModeButton", "sidebar",     "treeView"};
    for (const bool saving : {false, true}) {
        for (const char* stop : stops) {
            SCOPED_TRACE(std::string(stop) + (saving ? " of a save dialog" : " of an open dialog"));
            bool focused = false;
            answerFileWith([&](QFileDialog& dialog) {
                auto* control = dialog.findChild<QWidget*>(stop);
                ASSERT_NE(control, nullptr);
                // The box takes no focus itself; of its buttons, the open one waits for a name.
                if (auto* box = qobject_cast<QDialogButtonBox*>(control))
                    control = box->button(QDialogButtonBox::Cancel);
                ASSERT_NE(control, nullptr);
                control->setFocus(Qt::TabFocusReason);
                settle();
                const QWidget* focus = QApplication::focusWidget();
                focused = focus && (focus == control || control->isAncestorOf(focus));
                press(Qt::Key_Escape);
            });
            const FolderItem chosen = saving ? SaveFileDialog().ShowModal() : OpenFileDialog().ShowModal();
            EXPECT_TRUE(focused);
            EXPECT_FALSE(chosen);
        }
    }
}

// An open list of the dialog takes Escape first, and closes; the next Escape cancels the dialog.
TEST_F(Windows, EscapeClosesAnOpenListOfAFileDialogBeforeTheDialog)
{
    bool listClosed = false;
    bool dialogStayed = false;
    answerFileWith([&](QFileDialog& dialog) {
        auto* folders = dialog.findChild<QComboBox*>("lookInCombo");
        ASSERT_NE(folders, nullptr);
        folders->setFocus(Qt::TabFocusReason);
        folders->showPopup();
        settle();
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        press(Qt::Key_Escape);
        listClosed = !QApplication::activePopupWidget();
        dialogStayed = dialog.isVisible();
        press(Qt::Key_Escape);
    });
    EXPECT_FALSE(OpenFileDialog().ShowModal());
    EXPECT_TRUE(listClosed);
    EXPECT_TRUE(dialogStayed);
}

TEST_F(Windows, TheColorPanelTakesInputOverAModalWindowAndReportsOnlyTheUsersChanges)
{
    ColorPanel panel;
    listen(panel.ColorChanged, "changed");
    answerWindow([&] {
        panel.Show();
        panel.SetColor(Qt::red);
        EXPECT_EQ(log(), Log{});
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QColorDialog*>(widget))
                QTest::mouseClick(widget->windowHandle(), Qt::LeftButton, {}, {widget->width() * 2 / 3, 100});
        click("OK");
    });
    makeWindow<Prompt>()->ShowModal();
    EXPECT_THAT(log(), testing::Contains("changed"));
    EXPECT_NE(panel.Color(), Qt::red);
}

TEST_F(Windows, TheDriverFailsOnAnUnexpectedDialogInsteadOfHanging)
{
    EXPECT_NONFATAL_FAILURE(makeWindow<Prompt>()->ShowModal(), "unexpected modal window");
    EXPECT_NONFATAL_FAILURE(MessageBox("Delete?", 36), "Delete?");
    EXPECT_NONFATAL_FAILURE(OpenFileDialog().ShowModal(), "unexpected file dialog");
    messages();
}

TEST_F(Windows, AWritePastTheSystemsFileSizeLimitFailsWhereItWouldEndTheProgram)
{
    const QString path = QDir::temp().filePath("kalvora-file-limit-" + QString::number(::getpid()));
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe in the child of a process with threads.
        const rlimit limit{4096, 4096};
        const int file = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        static char block[8192];
        if (file < 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        const ssize_t first = ::write(file, block, sizeof block); // stops at the limit
        const ssize_t second = ::write(file, block, sizeof block);
        ::_exit(first == 4096 && second < 0 && errno == EFBIG ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    QFile::remove(path);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// That the program itself survives such a write is not handed on: a program that it starts, as a script's or the
// signature check, is ended at the limit as it would be by itself, rather than go on with a file cut short.
TEST_F(Windows, AProgramStartedFromHereIsEndedAtTheFileSizeLimitAsOnItsOwn)
{
    const QString path = QDir::temp().filePath("kalvora-file-limit-" + QString::number(::getpid()));
    const process::Result result =
        process::run("sh", {"-c", "ulimit -f 1; head -c 8192 /dev/zero > \"$0\"; echo $?", path});
    QFile::remove(path);
    ASSERT_TRUE(result.finished) << result.error.toStdString();
    EXPECT_EQ(result.output.trimmed(), QByteArray::number(128 + SIGXFSZ)) << result.error.toStdString();
}

// Shown, and then shown modally at once, as a script's compose window is: it stays above the window that it was shown
// over, which it blocks, and the window system never sees one of its native windows shown again right after it was
// hidden: a window manager still at the first showing may take that for a window withdrawn for good and leave it
// unmapped, while it blocks every window of the program.
TEST_F(Windows, AWindowShownAndThenShownModallyStaysAboveTheFrontWindowAndIsNotShownAgainOnceHidden)
{
    const auto front = makeWindow<DesktopWindow>(DesktopWindow::Design{.title = "Manager", .size = {300, 200}});
    front->Show();
    listen(front->MouseDown, "blocked");
    const auto mail = makeWindow<DesktopWindow>(
        DesktopWindow::Design{.title = "Mail", .size = {200, 100}, .type = DesktopWindow::Types::MovableModal});
    const ShownAgain shownAgain(*mail);
    mail->Show();
    answerWindow([&] {
        EXPECT_TRUE(mail->isKeptAbove(*front));
        EXPECT_TRUE(mail->isActiveWindow());
        click(front, {5, 5});
        mail->Close();
    });
    mail->ShowModal();
    EXPECT_EQ(shownAgain.count, 0);
    EXPECT_EQ(log(), Log{});
}

// Kept above the document windows, as the progress of a filing is: it goes above the one that the user turns to, which
// keeps the keyboard, also where the window system gives it to the window shown again above it. Two document windows
// that have both asked for the keyboard get it in turn, and then the one that was last keeps it: they do not take it
// from each other for good, the kept window shown again above each in turn, and thus hardly ever on the screen.
TEST_F(Windows, AWindowKeptAboveDocumentsFollowsTheActiveOneWithoutTakingItsKeyboard)
{
    const auto first = makeWindow<DesktopWindow>(DesktopWindow::Design{.title = "First", .size = {300, 200}});
    const auto second = makeWindow<DesktopWindow>(DesktopWindow::Design{.title = "Second", .size = {300, 200}});
    first->Show();
    second->Show();
    const auto kept = makeWindow<DesktopWindow>(
        DesktopWindow::Design{.title = "Progress", .size = {200, 100}, .type = DesktopWindow::Types::MovableModal});
    kept->SetKeptAboveDocuments(true);
    kept->Show();
    for (const auto& document : {first, second}) {
        activate(*document->shell());
        EXPECT_TRUE(document->isActiveWindow()) << document->Title().toStdString();
        EXPECT_TRUE(kept->isKeptAbove(*document)) << document->Title().toStdString();
        EXPECT_TRUE(kept->Visible());
    }

    const ShownAgain shownAgain(*kept);
    first->shell()->activateWindow();
    second->shell()->activateWindow();
    waitOutTimersOf(300);
    EXPECT_TRUE(second->isActiveWindow());
    EXPECT_TRUE(kept->isKeptAbove(*second));
    EXPECT_LT(shownAgain.count, 5);
}
