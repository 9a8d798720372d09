#include "blank_window.h"
#include "platform/ui/app/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/tree_view.h"
#include "platform/ui/menus/menu_item.h"
#include "support/driver_lists.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

class Keyboards : public BlankWindow {
protected:
    Ref<DesktopTextField> addField(const QString& name, int tabIndex = -1)
    {
        const auto field = window->add<DesktopTextField>(
            {.name = name, .bounds = {0, 25 * window->ControlCount(), 100, 22}, .tabIndex = tabIndex});
        listen(field->FocusReceived, '+' + name);
        listen(field->FocusLost, '-' + name);
        return field;
    }
};

TEST_F(Keyboards, KeysAreTextsAndACanvasOutsideTheWindowGetsThemAll)
{
    addField("other");
    const auto canvas = window->add<DesktopCanvas>({"", {-100, -100, 10, 10}});
    std::vector<int> codes;
    canvas->KeyDown.connect([&](const QString& key) { return codes.push_back(Keys::code(key)), true; });
    listen(window->KeyDown, "down");
    listen(window->KeyUp, "up");
    canvas->SetFocus();
    for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Enter,
                              Qt::Key_Escape, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_A})
        press(key);
    EXPECT_EQ(codes, (std::vector<int>{8, 127, 9, 13, 3, 27, 28, 29, 30, 31, 'a'}));
    EXPECT_EQ(log(), Log(11, "up"));
}

// What the focused control leaves goes on to the window, past the area that would scroll a window larger than the
// screen: a field has no use for Up and Page Down.
TEST_F(Keyboards, KeysThatAFieldLeavesReachTheWindow)
{
    addField("field")->SetFocus();
    log();
    window->KeyDown.connect([this](const QString& key) { return note(QString::number(Keys::code(key))), false; });
    press(Qt::Key_Up);
    press(Qt::Key_PageDown);
    press(Qt::Key_A);
    EXPECT_EQ(log(), (Log{"30", "12"}));
}

TEST_F(Keyboards, AFilterSwallowsCharactersButNotShortcuts)
{
    const auto field = addField("field");
    field->KeyDown.connect([](const QString& key) { return key.front().isLetter(); });
    type(field, "1a2");
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->SelectedText(), "12");
}

TEST_F(Keyboards, TabFollowsTabIndexAndSkipsWhatCannotBeUsedOrSeen)
{
    const auto last = addField("c", 9);
    const auto first = addField("a", 1);
    addField("disabled", 2)->SetEnabled(false);
    addField("hidden", 3)->SetVisible(false);
    addField("no stop", 4)->AllowTabStop = false;
    addField("b", 5);
    // A pane that its splitter has pushed shut keeps its controls, with no room to show them.
    addField("no room", 6)->SetWidth(0);
    const auto shut = window->add<DesktopGroupBox>({"", {0, 200, 0, 100}});
    window->add<DesktopTextField>({.name = "inside", .bounds = {0, 0, 100, 22}, .parent = shut, .tabIndex = 7});
    // A list squeezed to its headings shows none of its rows.
    const auto headings = window->add<DesktopListBox>({.name = "headings", .bounds = {120, 0, 200, 16}, .tabIndex = 8});
    headings->SetHasHeader(true);
    headings->AddRow("row");
    listen(headings->FocusReceived, "+headings");
    settle();
    ASSERT_LE(headings->Height(), headings->HeaderHeight() + 2);
    first->SetFocus();
    type("\t\t\t");
    press(Qt::Key_Tab, Qt::ShiftModifier);
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(log(), (Log{"+a", "-a", "+b", "-b", "+c", "-c", "+a", "-a", "+c"}));
    // Given room for a row, it is a stop again.
    headings->SetHeight(headings->HeaderHeight() + 3 * headings->RowHeight());
    settle();
    first->SetFocus();
    log();
    type("\t\t");
    EXPECT_EQ(log(), (Log{"-a", "+b", "-b", "+headings"}));
}

// A page panel is a parent of its own: the controls of the page shown come, in their own order, where the panel stands
// among the window's controls, whatever the numbers of the controls beside it. A group box on the page is no parent of
// the order.
TEST_F(Keyboards, ThePageShownComesWhereItsPanelStandsInTheOrder)
{
    const auto pages = window->add<DesktopPagePanel>({.name = "pages", .bounds = {200, 0, 300, 300}, .tabIndex = 2}, 2);
    const auto group = window->add<DesktopGroupBox>({.bounds = {0, 100, 300, 100}, .parent = pages, .tabIndex = 1});
    const auto onPage = [&](const QString& name, const Ref<DesktopControl>& parent, int page, int tabIndex) {
        const auto field = window->add<DesktopTextField>({.name = name,
                                                          .bounds = {0, 30 * tabIndex, 100, 22},
                                                          .parent = parent,
                                                          .page = page,
                                                          .tabIndex = tabIndex});
        listen(field->FocusReceived, '+' + name);
    };
    onPage("second", pages, 0, 5);
    onPage("first", pages, 0, 0);
    onPage("inside", group, 0, 4);
    onPage("other page", pages, 1, 0);
    const auto before = addField("before", 1);
    addField("after", 3);
    before->SetFocus();
    log();
    const auto tabs = [this](int count) {
        for (int tab = 0; tab < count; ++tab)
            press(Qt::Key_Tab);
        Log reached;
        std::ranges::copy_if(log(), std::back_inserter(reached), [](const auto& entry) { return entry[0] == '+'; });
        return reached;
    };
    EXPECT_EQ(tabs(5), (Log{"+first", "+inside", "+second", "+after", "+before"}));
    pages->SetSelectedPanelIndex(1);
    EXPECT_EQ(tabs(3), (Log{"+other page", "+after", "+before"}));
}

TEST_F(Keyboards, TheFocusIsLostAtOnceAndNeverPassedOn)
{
    const auto first = addField("a");
    const auto second = addField("b");
    window->Hide();
    first->SetFocus();
    first->SetFocus();
    second->SetFocus();
    EXPECT_EQ(log(), (Log{"+a", "-a", "+b"}));

    window->Show();
    MessageBox("not a loss of focus");
    type("x");
    EXPECT_EQ(second->Text(), "x");
    second->SetEnabled(false);
    settle();
    EXPECT_EQ(log(), Log{"-b"});
    EXPECT_FALSE(window->Focus());
    messages();
}

TEST_F(Keyboards, AFocusLostHandlerMayAskAndTakeTheFocusBack)
{
    const auto first = addField("a");
    const auto second = addField("b");
    first->FocusLost.connect([&] {
        MessageBox("invalid");
        first->SetFocus();
    });
    type(first, "1");
    click(second);
    type("2");
    EXPECT_EQ(messages(), Log{"invalid"});
    EXPECT_EQ(first->Text(), "12");
    EXPECT_EQ(window->Focus(), first);
    window->Close();
}

TEST_F(Keyboards, ReturnAndEscapeActOnlyOnMarkedButtons)
{
    const auto area = window->add<DesktopTextArea>({"", {0, 100, 100, 60}});
    const auto field = window->add<DesktopTextField>({"", {0, 0, 100, 22}});
    const auto ok = window->add<DesktopButton>({"", {0, 200, 80, 20}});
    const auto cancel = window->add<DesktopButton>({"", {100, 200, 80, 20}});
    listen(ok->Pressed, "ok");
    listen(cancel->Pressed, "cancel");
    type(field, "\n");
    press(Qt::Key_Escape);
    EXPECT_EQ(log(), Log{});

    ok->SetDefault(true);
    cancel->SetCancel(true);
    type(field, "\n");
    type(area, "a\nb");
    press(Qt::Key_Escape);
    EXPECT_EQ(log(), (Log{"ok", "cancel"}));
    EXPECT_EQ(area->Text(), "a\nb");
}

// A window opens with the focus in its first field; one of buttons alone, with its default button or else its first,
// so that Space presses a button there and not only Return or Escape.
TEST_F(Keyboards, AWindowOfButtonsAloneOpensWithTheFocusOnOneThatSpacePresses)
{
    struct Case {
        const char* name;
        bool withField;
        bool secondIsDefault;
        Log pressed;
    };
    const Case cases[] = {
        {"a cancel button alone", false, false, {"first"}},
        {"the default button first", false, true, {"second"}},
        {"a field before the buttons", true, true, {}},
    };
    for (const auto& [name, withField, secondIsDefault, pressed] : cases) {
        SCOPED_TRACE(name);
        const auto dialog =
            makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {300, 100}, .type = DesktopWindow::Types::Sheet});
        const auto field = withField ? dialog->add<DesktopTextField>({"", {0, 0, 100, 22}}) : Ref<DesktopTextField>();
        const auto disabled = dialog->add<DesktopButton>({"", {0, 30, 80, 20}});
        disabled->SetEnabled(false);
        const auto first = dialog->add<DesktopButton>({"", {100, 30, 80, 20}});
        first->SetCancel(true);
        listen(first->Pressed, "first");
        const auto second = dialog->add<DesktopButton>({"", {200, 30, 80, 20}});
        second->SetDefault(secondIsDefault);
        listen(second->Pressed, "second");
        dialog->Show();
        press(Qt::Key_Space);
        EXPECT_EQ(log(), pressed);
        if (withField) {
            EXPECT_EQ(dialog->Focus(), field);
        }
        dialog->closeWithoutAsking();
    }
}

// A window without a menu bar has the application's: Ctrl+Q asks the program to quit, and Ctrl+W closes a document
// window, asking it first as its close button does.
TEST_F(Keyboards, TheApplicationsKeysWorkInAWindowWithoutAMenuBar)
{
    DesktopApplication application;
    application.start();
    listen(application.CancelClosing, "quit?", true);
    press(Qt::Key_Q, Qt::ControlModifier);
    settle();
    EXPECT_EQ(log(), Log{"quit?"});
    EXPECT_FALSE(application.hasEnded());

    const auto field = window->add<DesktopTextField>({"", {0, 0, 100, 22}});
    field->SetFocus();
    bool keepOpen = true;
    window->CancelClosing.connect([&](bool) { return note("asked"), keepOpen; });
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(log(), Log{"asked"});
    EXPECT_FALSE(window->isClosed());
    EXPECT_EQ(field->Text(), "");

    const auto dialog = makeWindow<DesktopWindow>(DesktopWindow::Design{.type = DesktopWindow::Types::MovableModal});
    const auto withBar = makeWindow<DesktopWindow>(DesktopWindow::Design{});
    withBar->SetMenuBar(makeRef<DesktopMenuBar>());
    withBar->add<DesktopTextField>({"", {0, 0, 100, 22}})->SetFocus();
    for (const auto& other : {dialog, withBar}) {
        other->Show();
        press(Qt::Key_W, Qt::ControlModifier);
        EXPECT_FALSE(other->isClosed());
        // A bar of the window's own that offers no Quit leaves the application's, whatever has the focus.
        press(Qt::Key_Q, Qt::ControlModifier);
        settle();
        EXPECT_EQ(log(), Log{"quit?"});
        other->closeWithoutAsking();
    }

    keepOpen = false;
    window->Show();
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(log(), Log{"asked"});
    EXPECT_TRUE(window->isClosed());
}

// Ctrl+Q in a message ends it as its close button would, with the most cautious answer, and the application is asked to
// quit once the caller has had that answer, as from any window.
TEST_F(Keyboards, CtrlQEndsAMessageAsItsCloseButtonWouldAndThenAsksToQuit)
{
    DesktopApplication application;
    application.start();
    listen(application.CancelClosing, "quit?", true);
    answerMessageWith([] { press(Qt::Key_Q, Qt::ControlModifier); });
    EXPECT_EQ(MessageBox("Sure?", 36), kAnswerNo);
    EXPECT_EQ(log(), Log{});
    settle();
    EXPECT_EQ(log(), Log{"quit?"});
    EXPECT_FALSE(application.hasEnded());
    EXPECT_EQ(messages(), std::vector<std::string>{"Sure?"});
}

TEST_F(Keyboards, AWindowGetsNoReleaseOfTheKeyThatClosedADialog)
{
    listen(window->KeyUp, "up");
    answerWindow([] { keyDown(Qt::Key_Escape); });
    EXPECT_EQ(MessageBox("Sure?", 36), kAnswerNo);
    keyUp(Qt::Key_Escape);
    EXPECT_EQ(log(), Log{});
    press(Qt::Key_Escape);
    EXPECT_EQ(log(), Log{"up"});
    messages();
}

namespace {

// Closes the window after that many turns of the events, as a quit that waits for a job to stop does.
void closeAfterTurns(DesktopWindow* window, int turns)
{
    if (turns == 0)
        return window->Close();
    QMetaObject::invokeMethod(
        qApp, [window, turns] { closeAfterTurns(window, turns - 1); }, Qt::QueuedConnection);
}

} // namespace

// The release of a key whose press has the last window closed a little later goes nowhere, whenever the window closes
// while the key is sent.
TEST_F(Keyboards, AKeyWhosePressClosesTheLastWindowSoonAfterIsReleasedIntoNothing)
{
    window->Close();
    std::vector<Ref<DesktopWindow>> closing;
    for (int turns = 0; turns <= 12; ++turns) {
        SCOPED_TRACE(turns);
        closing.push_back(makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {400, 300}}));
        DesktopWindow* const last = closing.back().get();
        last->KeyDown.connect([last, turns](const QString&) {
            closeAfterTurns(last, turns);
            return false;
        });
        last->Show();
        EXPECT_NO_THROW(press(Qt::Key_Q));
        EXPECT_TRUE(waitUntil([last] { return last->isClosed(); }, 5000));
    }
}

// A key held on after it has answered a message box goes on repeating in the window behind, which would act on it as
// on a press of its own: open the selected record on Return, or cancel on Escape.
TEST_F(Keyboards, AWindowGetsNoRepeatOfTheKeyThatClosedADialog)
{
    listen(window->KeyDown, "down");
    listen(window->KeyUp, "up");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        answerWindow([key] { keyDown(key); });
        EXPECT_NE(MessageBox("Sure?", 36), 0);
        repeat(key, 2);
        keyUp(key);
        EXPECT_EQ(log(), Log{}) << int(key);
    }
    // A key pressed in the window itself repeats there, where its repeats move.
    hold(Qt::Key_Down, 1);
    EXPECT_EQ(log(), (Log{"down", "down", "up"}));
    messages();
}

// A screen reader hears each key first; the bridge to it sends the key on with its scan code and no time. A key let go
// where no window of ours had the keys, as in a menu, and pressed again is a new press, not a repeat of the first.
TEST_F(Keyboards, AKeySentOnWithoutATimeIsNeverARepeat)
{
    listen(window->KeyDown, "down");
    constexpr quint32 kScanCodeOfDown = 116;
    QWindow nowhere;
    const auto send = [](QWindow* to, QEvent::Type type) {
        QKeyEvent key(type, Qt::Key_Down, Qt::NoModifier, kScanCodeOfDown, 0, 0);
        QCoreApplication::sendEvent(to, &key);
    };
    Driver::activate(*window->shell());
    send(window->shell()->windowHandle(), QEvent::KeyPress);
    send(&nowhere, QEvent::KeyRelease);
    send(window->shell()->windowHandle(), QEvent::KeyPress);
    send(window->shell()->windowHandle(), QEvent::KeyRelease);
    EXPECT_EQ(log(), (Log{"down", "down"}));
}

// Stands in for the bridge to the assistive tools while a screen reader listens: its filter of the application's events
// holds each key from the keyboard, and the reader's answers come in turn as events for the bridge, in each of which it
// sends on a copy of the first key held, without the window system's time, or drops the key where the reader takes it
// for itself. Its filter goes ahead of every other each time a tool starts or stops listening.
class KeysHeldByAReader : public QObject {
public:
    KeysHeldByAReader() { qApp->installEventFilter(this); }
    ~KeysHeldByAReader() override { qApp->removeEventFilter(this); }

    // The reader's answers for as many of the keys held, each taken by the reader where `taken` says so.
    void answer(const std::vector<bool>& taken)
    {
        for (const bool takes : taken)
            QMetaObject::invokeMethod(
                this,
                [this, takes] {
                    auto [receiver, key] = std::move(m_held.front());
                    m_held.erase(m_held.begin());
                    if (!takes && receiver)
                        QCoreApplication::postEvent(receiver, key.release());
                },
                Qt::QueuedConnection);
    }
    // Each key held is sent on.
    void sendOn() { answer(std::vector<bool>(m_held.size(), false)); }
    void aToolStartsListening()
    {
        qApp->removeEventFilter(this);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!event->spontaneous() || !receiver->isWindowType() ||
            (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const quint32 scanCode = quint32(key->key() % 200 + 8);
        m_held.emplace_back(receiver, std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), scanCode,
                                                                  0, 0, key->text(), key->isAutoRepeat()));
        return true;
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QKeyEvent>>> m_held;
};

// The bridge holds no click: one right after typing acted before the last letters came, as Encrypt with half the key
// in its field, or moved the focus to another field, which the letters still held then reached. A click waits for the
// keys typed before it, and those typed after it come after it, each in the field that had the keys.
TEST_F(Keyboards, AClickWaitsForTheKeysThatAReaderStillHoldsFromBeforeIt)
{
    const auto field = addField("key");
    const auto other = addField("other");
    const auto button = window->add<DesktopButton>({"", {200, 0, 80, 22}});
    std::vector<std::string> pressedWith;
    button->Pressed.connect([&] { pressedWith.push_back(field->Text().toStdString()); });
    field->SetFocus();
    KeysHeldByAReader reader;
    press(Qt::Key_X);
    reader.sendOn();
    settle();
    ASSERT_EQ(field->Text(), "x") << "a key sent on arrives";
    field->SetText("");

    for (const Qt::Key key : {Qt::Key_S, Qt::Key_E, Qt::Key_S})
        press(key);
    // The reader answers while the click waits.
    QTimer::singleShot(50, [&] { reader.sendOn(); });
    click(button);
    click(other);
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_M})
        press(key);
    reader.sendOn();
    settle();
    EXPECT_THAT(pressedWith, testing::ElementsAre("ses")) << "the click waited for the keys before it";
    EXPECT_EQ(field->Text(), "ses");
    EXPECT_EQ(other->Text(), "am") << "typed after the click into the field it gave the keys";
    EXPECT_TRUE(other->HasFocus());
}

// However late the reader's answer comes, and though the bridge's filter has gone ahead of every other as a tool began
// to listen, a click waits for the keys typed before it: an Escape that was to end an edit came after a click on a
// page's tab, in the field that the tab gave the keys. A key that the reader takes for itself holds the click only
// until the reader has answered.
TEST_F(Keyboards, AClickWaitsForTheKeysBeforeItHoweverTheReaderAnswers)
{
    const auto field = addField("key");
    const auto other = addField("other");
    const auto button = window->add<DesktopButton>({"", {200, 0, 80, 22}});
    std::vector<std::string> pressedWith;
    button->Pressed.connect([&] { pressedWith.push_back(field->Text().toStdString()); });
    KeysHeldByAReader reader;
    struct Case {
        const char* what;
        bool aToolStartsListening;
        int answersAfterMilliseconds;
    };
    for (const Case& each : {Case{"the reader answers late", false, 1500}, Case{"a tool starts listening", true, 20}}) {
        SCOPED_TRACE(each.what);
        field->SetFocus();
        press(Qt::Key_X);
        reader.sendOn();
        settle();
        field->SetText("");
        pressedWith.clear();
        if (each.aToolStartsListening)
            reader.aToolStartsListening();
        press(Qt::Key_S);
        QTimer::singleShot(each.answersAfterMilliseconds, [&] { reader.sendOn(); });
        click(button);
        EXPECT_THAT(pressedWith, testing::ElementsAre("s"));
    }

    press(Qt::Key_Q);
    QTimer::singleShot(20, [&] { reader.answer({true, true}); });
    click(other);
    press(Qt::Key_A);
    reader.sendOn();
    settle();
    EXPECT_EQ(field->Text(), "s") << "the key that the reader took";
    EXPECT_EQ(other->Text(), "a");
    EXPECT_TRUE(other->HasFocus());
}

// A screen reader hears each key first and the bridge to it sends the key on later, by when Ctrl may have been let go:
// a handler sees the modifiers that the key was pressed with, not those the toolkit last heard of.
TEST_F(Keyboards, AKeySentOnLaterCarriesItsOwnModifiers)
{
    std::vector<std::pair<bool, bool>> seen;
    window->KeyDown.connect(
        [&](const QString&) { return seen.emplace_back(Keyboard::ControlKey(), Keyboard::ShiftKey()), true; });
    Driver::activate(*window->shell());
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier, Qt::KeyboardModifiers()})
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_PageDown})
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, modifiers, 0, 0, 0);
                QCoreApplication::sendEvent(window->shell()->windowHandle(), &event);
            }
    ASSERT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
    using Seen = std::pair<bool, bool>;
    EXPECT_EQ(seen, (std::vector<Seen>{
                        {true, false}, {true, false}, {true, true}, {true, true}, {false, false}, {false, false}}));
}

// The key's own modifiers answer only while its handler asks what the key came with: "is it down now" is asked of the
// keyboard, and a menu that the key opens, chosen from with the mouse, is carried out with what was held at the click.
TEST_F(Keyboards, AMenuOpenedByAKeyIsCarriedOutWithTheModifiersOfItsChoice)
{
    const auto held = [](const char* when) {
        return QString(when) + (Keyboard::ControlKey() ? " ctrl" : "") + (Keyboard::ShiftKey() ? " shift" : "") +
               (Keyboard::AsyncControlKey() ? " down" : "");
    };
    const auto menu = makeRef<DesktopMenuItem>("Menu");
    menu->addItem("First", QString("First"));
    window->AddMenuHandler(QString("First"), [&] { return note(held("chosen")), true; });
    window->KeyDown.connect([&](const QString&) {
        note(held("key"));
        QTimer::singleShot(0, [] {
            auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(shown);
            const QPoint at = shown->actionGeometry(shown->actions().front()).center();
            QTest::mouseClick(shown->windowHandle(), Qt::LeftButton, Qt::ShiftModifier, at);
        });
        menu->PopUp(10, 10);
        note(held("after"));
        return true;
    });
    Driver::activate(*window->shell());
    QKeyEvent event(QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier, 0, 0, 0);
    QCoreApplication::sendEvent(window->shell()->windowHandle(), &event);
    EXPECT_EQ(log(), (Log{"key ctrl", "chosen shift", "after shift"}));
}

TEST_F(Keyboards, AHeldKeyRepeatsKeyDownButIsReleasedOnce)
{
    const auto field = addField("field");
    listen(field->KeyDown, "down");
    listen(field->KeyUp, "up");
    listen(window->KeyUp, "window up");
    field->SetFocus();
    log();
    hold(Qt::Key_A, 3);
    EXPECT_EQ(field->Text(), "aaaa");
    EXPECT_EQ(log(), (Log{"down", "down", "down", "down", "up", "window up"}));
}

// A key held down repeats where a repeat moves or types; elsewhere it acts once for each press. Space held on a list's
// tick or a toggle, Return on a button, "-" or Delete that take out a row, a function key or a menu's key would act
// again at every repeat: tick and clear, open and close, take out the rows that follow.
TEST_F(Keyboards, AHeldKeyRepeatsOnlyWhereARepeatMovesOrTypes)
{
    window->SetMenuBar(makeRef<DesktopMenuBar>(
        std::vector<MenuDesign>{{"ViewMenu", "&View", "", {{"Panes", "Panes", "F9"}, {"Insert", "Insert", "Cmd+I"}}}}));
    window->AddMenuHandler(QString("Panes"), [this] { return note("panes"), true; });
    window->AddMenuHandler(QString("Insert"), [this] { return note("insert"), true; });
    const auto field = addField("field");
    const auto canvas = window->add<DesktopCanvas>({"", {200, 0, 50, 50}});
    canvas->SetAllowFocus(true);
    canvas->KeyDown.connect([this](const QString& key) { return note(QString::number(Keys::code(key))), true; });
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Log acted;
    };
    const std::vector<Case> onTheCanvas = {
        {Qt::Key_Space, {}, {"32"}},
        {Qt::Key_Return, {}, {"13"}},
        {Qt::Key_Minus, {}, {"45"}},
        {Qt::Key_Delete, {}, {"127"}},
        {Qt::Key_A, {}, {"97"}},
        {Qt::Key_F9, {}, {"panes"}},
        {Qt::Key_I, Qt::ControlModifier, {"insert"}},
        {Qt::Key_Down, {}, {"31", "31", "31"}},
        {Qt::Key_PageDown, {}, {"12", "12", "12"}},
    };
    canvas->SetFocus();
    log();
    for (const auto& [key, modifiers, acted] : onTheCanvas) {
        hold(key, 2, modifiers);
        EXPECT_EQ(log(), acted) << QKeySequence(key | modifiers).toString().toStdString();
    }
    // The window system repeats a held key as a release and a press of the same time, which Qt marks as a repeat only
    // when both have come in at once.
    constexpr quint32 kScanCodeOfSpace = 65;
    const auto sendAt = [this](QEvent::Type type, quint64 time) {
        QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, kScanCodeOfSpace, 0, 0, " ");
        key.setTimestamp(time);
        QCoreApplication::sendEvent(window->shell()->windowHandle(), &key);
    };
    for (const quint64 time : {100, 140, 180})
        sendAt(QEvent::KeyPress, time), sendAt(QEvent::KeyRelease, time + 40);
    EXPECT_EQ(log(), Log{"32"});

    // A field types what is held, spaces too, and rubs out, but runs Escape and a menu's key once.
    field->KeyDown.connect([this](const QString& key) { return key == Keys::Escape && (note("escape"), true); });
    field->SetFocus();
    log();
    hold(Qt::Key_Space, 2);
    hold(Qt::Key_B, 2);
    hold(Qt::Key_Backspace, 1);
    hold(Qt::Key_I, 2, Qt::ControlModifier);
    hold(Qt::Key_F9, 2);
    hold(Qt::Key_Escape, 2);
    EXPECT_EQ(field->Text(), "   b");
    EXPECT_EQ(log(), (Log{"insert", "panes", "escape"}));
}

// While a screen reader listens, a held key comes through the bridge as presses and releases without the window
// system's time, which told its repeats: Space held on a tick ticked and cleared it over and over. Each key the bridge
// sends on gets back the time of the key from the keyboard, and a held Space acts once; pressed again, once more.
TEST_F(Keyboards, AKeyHeldWhileAReaderListensActsOnceWhereItsRepeatsDoNotMove)
{
    const auto canvas = window->add<DesktopCanvas>({"", {200, 0, 50, 50}});
    canvas->SetAllowFocus(true);
    canvas->KeyDown.connect([this](const QString& key) { return note(QString::number(Keys::code(key))), true; });
    canvas->SetFocus();
    KeysHeldByAReader reader;
    press(Qt::Key_A);
    reader.sendOn();
    settle();
    log();
    constexpr quint32 kScanCodeOfSpace = 65;
    const auto fromTheKeyboard = [this](QEvent::Type type, quint64 time) {
        QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, kScanCodeOfSpace, 0, 0, " ");
        key.setTimestamp(time);
        // As the window system delivers it: sendEvent() would make it the program's own.
        QSpontaneKeyEvent::setSpontaneous(&key);
        qApp->notify(window->shell()->windowHandle(), &key);
    };
    const auto holdSpace = [&](quint64 from, int repeats) {
        fromTheKeyboard(QEvent::KeyPress, from);
        for (int repeat = 1; repeat <= repeats; ++repeat) {
            fromTheKeyboard(QEvent::KeyRelease, from + 40 * repeat);
            fromTheKeyboard(QEvent::KeyPress, from + 40 * repeat);
        }
        fromTheKeyboard(QEvent::KeyRelease, from + 40 * repeats + 20);
        reader.sendOn();
        settle();
    };
    Driver::activate(*window->shell());
    holdSpace(1000, 3);
    EXPECT_EQ(log(), Log{"32"});
    holdSpace(2000, 0);
    EXPECT_EQ(log(), Log{"32"});
}

// A window that hides while it has the keyboard, as a dialog that gives back the window it covers, hands the keyboard
// to that window before it leaves the screen: left to the window manager, the keys typed meanwhile went to the
// desktop. A key that the window system gave it before, as one typed right after the command that hid it and come
// only once it was hidden, goes there too, into the field that has the focus.
TEST_F(Keyboards, AWindowThatHidesHandsTheKeyboardAndTheKeysComeMeanwhileToTheWindowBeneath)
{
    struct Covering : DesktopWindow {
        using DesktopWindow::DesktopWindow;
        Ref<DesktopWindow> keyboardHeir() const override { return beneath; }
        Ref<DesktopWindow> beneath;
    };
    const auto field = addField("beneath");
    field->SetFocus();
    const auto covering = makeWindow<Covering>(DesktopWindow::Design{.size = {200, 100}});
    covering->beneath = window;
    const auto canvas = covering->add<DesktopCanvas>({"", {0, 0, 50, 50}});
    canvas->SetAllowFocus(true);
    canvas->KeyDown.connect([this](const QString& key) { return note("covering " + key), true; });
    covering->Show(window);
    Driver::activate(*covering->shell());
    settle();
    canvas->SetFocus();
    ASSERT_TRUE(covering->isActiveWindow());
    log();

    covering->Hide();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_X, Qt::NoModifier, "x");
        QSpontaneKeyEvent::setSpontaneous(&key);
        qApp->notify(covering->shell()->windowHandle(), &key);
    }
    settle();
    EXPECT_TRUE(window->isActiveWindow());
    EXPECT_EQ(field->Text(), "x");
    EXPECT_EQ(log(), Log{});

    // Shown again, it takes its keys itself.
    covering->Show(window);
    Driver::activate(*covering->shell());
    settle();
    canvas->SetFocus();
    log();
    press(Qt::Key_Y);
    EXPECT_EQ(field->Text(), "x");
    EXPECT_EQ(log(), Log{"covering y"});
}

// A menu holds the keyboard until it closes as its item is chosen: a key typed right after, that the window system gave
// the menu and that comes only once the menu has closed, goes to the field that has the focus, where it went nowhere.
// The Return that chooses a row of a list stays with the list, and presses no default button behind it.
TEST_F(Keyboards, AKeyThatComesToAMenuClosedMeanwhileGoesToTheFieldWithTheFocus)
{
    const auto field = addField("field");
    const auto popup = window->add<DesktopPopupMenu>({"", {0, 50, 100, 20}});
    popup->AddAllRows({"a", "b"});
    const auto ok = window->add<DesktopButton>({"", {0, 200, 80, 20}});
    ok->SetDefault(true);
    listen(ok->Pressed, "ok");
    field->SetFocus();
    Driver::activate(*window->shell());
    settle();
    log();

    QMenu menu(window->shell());
    bool chosen = false;
    QObject::connect(menu.addAction("Item"), &QAction::triggered, [&chosen] { chosen = true; });
    answerMenu("Item");
    menu.popup(window->shell()->mapToGlobal(QPoint(10, 10)));
    settle();
    ASSERT_TRUE(chosen);
    QWindow* closed = menu.windowHandle();
    ASSERT_TRUE(closed && !closed->isVisible());
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_X, Qt::NoModifier, "x");
        QSpontaneKeyEvent::setSpontaneous(&key);
        qApp->notify(closed, &key);
    }
    settle();
    EXPECT_EQ(field->Text(), "x");

    pick(popup, "b");
    EXPECT_EQ(popup->SelectedRowText(), "b");
    EXPECT_EQ(log(), Log{});
}

TEST_F(Keyboards, AFieldAboveTheWindowTypesAndAnAreaTakesTabOnlyWhenAllowed)
{
    const auto above = window->add<DesktopTextField>({"above", {0, -54, 100, 22}});
    const auto area = window->add<DesktopTextArea>({"area", {0, 30, 100, 60}});
    const auto next = addField("next");
    type(above, "ab");
    EXPECT_EQ(above->Text(), "ab");

    area->SetAllowTabs(true);
    type(area, "a\tb");
    EXPECT_EQ(area->Text(), "a\tb");
    area->SetAllowTabs(false);
    press(Qt::Key_Tab);
    EXPECT_TRUE(next->HasFocus());
    EXPECT_EQ(area->Text(), "a\tb");
}

// Menu and Shift+F10 open the contextual menu of the focused control in the middle of what its parents let be seen of
// it, built as for a plain contextual click; without a focused control, that of what lies under the pointer.
TEST_F(Keyboards, TheMenuKeysOpenTheMenuOfTheFocusedControlWhereItShows)
{
    const auto frame = window->add<DesktopGroupBox>({"", {20, 20, 200, 100}});
    const auto canvas = window->add<DesktopCanvas>({.bounds = {120, 70, 300, 300}, .parent = frame});
    canvas->SetAllowFocus(true);
    canvas->ConstructContextualMenu.connect(
        [](DesktopMenuItem& base, int, int) { return base.addItem(Keyboard::ShiftKey() ? "shifted" : "plain"), true; });
    const auto spot = window->add<DesktopCanvas>({"", {300, 200, 50, 50}});
    spot->ConstructContextualMenu.connect([](DesktopMenuItem& base, int, int) { return base.addItem("spot"), true; });
    const QRect seen(frame->originOnScreen() + QPoint(100, 50), QSize(100, 50));

    canvas->SetFocus();
    const std::pair<Qt::KeyboardModifiers, std::string> presses[] = {{Qt::NoModifier, "plain"},
                                                                     {Qt::ShiftModifier, "shifted"}};
    for (const auto& [modifiers, built] : presses) {
        answerMenu("");
        press(Qt::Key_Menu, modifiers);
        EXPECT_EQ(lastMenu(), Log{built});
        EXPECT_TRUE(seen.contains(lastMenuAt()));
    }
    answerMenu("");
    press(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(lastMenu(), Log{"plain"});
    EXPECT_TRUE(seen.contains(lastMenuAt()));

    window->SetFocus();
    mouseMove(spot, {10, 20});
    answerMenu("");
    press(Qt::Key_Menu);
    EXPECT_EQ(lastMenu(), Log{"spot"});
    EXPECT_EQ(lastMenuAt(), spot->originOnScreen() + QPoint(10, 20));
}

// A menu that the keys open highlights its first item that can be chosen as it shows, so that Return straight after
// chooses it, as a screen reader tells it; one that the mouse opens highlights nothing until the pointer moves.
TEST_F(Keyboards, AMenuThatTheKeysOpenHighlightsItsFirstItemThatCanBeChosen)
{
    const auto canvas = window->add<DesktopCanvas>({.bounds = {20, 20, 200, 100}});
    canvas->SetAllowFocus(true);
    canvas->ConstructContextualMenu.connect([](DesktopMenuItem& base, int, int) {
        base.addItem("Paste")->SetEnabled(false);
        base.addSeparator();
        base.addItem("New …");
        base.addItem("Rename …");
        return true;
    });
    canvas->SetFocus();
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        answerMenu("");
        press(key, modifiers);
        EXPECT_EQ(lastMenu(), (Log{"[Paste]", "-", "New …", "Rename …"}));
        EXPECT_EQ(lastMenuHighlighted(), "New …") << "key " << int(key);
    }
    answerMenu("");
    rightClick(canvas, {10, 10});
    EXPECT_EQ(lastMenu(), (Log{"[Paste]", "-", "New …", "Rename …"}));
    EXPECT_EQ(lastMenuHighlighted(), "") << "opened by the mouse";
}

// A list's menu comes at its current row, a tree's at its selected node, while that can be seen; else in the middle.
TEST_F(Keyboards, TheMenuKeysOpenAListsMenuAtItsCurrentRow)
{
    const auto list = window->add<DesktopListBox>({"list", {10, 10, 200, 120}});
    list->SetHasHeader(true);
    list->SetColumnCount(2);
    list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    const auto tree = window->add<DesktopTreeView>({"tree", {220, 10, 150, 120}});
    for (int row = 0; row < 50; ++row) {
        list->AddRow({QString::number(row), "cell"});
        tree->AppendNode(makeRef<TreeViewNode>("node " + QString::number(row)));
    }
    for (DesktopControl* control : std::initializer_list<DesktopControl*>{list.get(), tree.get()})
        control->ConstructContextualMenu.connect(
            [](DesktopMenuItem& base, int, int) { return base.addItem("menu"), true; });
    const auto menuAt = [this] {
        answerMenu("");
        press(Qt::Key_Menu);
        EXPECT_EQ(lastMenu(), Log{"menu"});
        return lastMenuAt();
    };
    const auto onScreen = [](const DesktopControl& control, const QRect& area) {
        return area.translated(control.originOnScreen());
    };
    const QPoint middleOfList = onScreen(*list, {{}, list->Bounds().size()}).center();

    lists::clickCell(list, 3);
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(list->selectedRows(), (std::vector<int>{3, 4}));
    EXPECT_EQ(menuAt().y(), onScreen(*list, list->cellBounds(4, 0)).center().y());
    list->SetScrollPosition(20);
    EXPECT_EQ(menuAt(), middleOfList);
    list->selectRows({});
    EXPECT_EQ(menuAt(), middleOfList);

    trees::clickNode(tree, "node 2");
    EXPECT_EQ(menuAt(), onScreen(*tree, tree->rowBounds(2)).center());
}
