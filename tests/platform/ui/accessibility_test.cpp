#include "blank_window.h"
#include "platform/base/files/folder_item.h"
#include "platform/ui/accessibility/control_accessible.h"
#include "platform/ui/accessibility/event_gate.h"
#include "platform/ui/accessibility/screen_places.h"
#include "platform/ui/accessibility/text_pieces.h"
#include "platform/ui/accessibility/told_text.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/date_control.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/search_field.h"
#include "platform/ui/controls/window_splitter.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/tree_view.h"
#include "platform/ui/viewers/html_viewer.h"
#include "support/driver_lists.h"
#include "support/ui/accessibility_events.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <set>
#include <thread>

using testing::ElementsAre;

namespace {

std::vector<QObject*> related(const DesktopControl& control, QAccessible::Relation relation)
{
    std::vector<QObject*> objects;
    for (const auto& [other, kind] : readerOf(control)->relations(relation))
        objects.push_back(other->object());
    return objects;
}

// The events were heard in this order, whatever else came between.
testing::AssertionResult heardInOrder(const std::vector<HeardEvents::Heard>& heard,
                                      const std::vector<HeardEvents::Heard>& wanted)
{
    auto from = heard.begin();
    for (const auto& one : wanted) {
        from = std::find(from, heard.end(), one);
        if (from == heard.end())
            return testing::AssertionFailure()
                   << testing::PrintToString(one) << " not heard in its place among " << testing::PrintToString(heard);
    }
    return testing::AssertionSuccess();
}

// The nodes that a walk over every child reaches from the node, itself included, as a screen reader that looks for the
// focus walks a window.
int nodesReachedFrom(QAccessibleInterface* node)
{
    int nodes = 1;
    for (int index = 0; index < node->childCount(); ++index)
        if (QAccessibleInterface* child = node->child(index))
            nodes += nodesReachedFrom(child);
    return nodes;
}

// Puts the window in front, where what it tells is told, with the keys in that control.
void makeActive(const DesktopWindow& window)
{
    Driver::settle();
    window.shell()->activateWindow();
    Driver::settle();
    ASSERT_TRUE(window.shell()->isActiveWindow());
}

void giveTheKeys(const DesktopWindow& window, DesktopControl& control)
{
    ASSERT_NO_FATAL_FAILURE(makeActive(window));
    control.SetFocus();
    Driver::settle();
}

// Waits until the events passed to the tools have died down, as a reader has then read the focus told before, and a
// look of the gate's after.
void letTheEventsDieDown()
{
    for (int wait = 0; wait < 60 && !accessibility::eventsHaveSettled(); ++wait)
        QTest::qWait(50);
    QTest::qWait(200);
}

} // namespace

using Accessibility = BlankWindow;

TEST_F(Accessibility, AHelpTagDescribesAControlAndNamesOnlyAButtonWithoutACaption)
{
    const auto field = window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}});
    const auto pictured = window->add<DesktopBevelButton>({.bounds = {0, 30, 30, 30}});
    const auto captioned = window->add<DesktopButton>({.bounds = {40, 30, 80, 30}, .text = "Search"});
    const std::vector<Ref<DesktopControl>> controls{field, pictured, captioned};
    for (const auto& control : controls)
        control->SetTooltip("For example Dr or Prof.");
    EXPECT_EQ(nameOf(*field), "");
    EXPECT_EQ(nameOf(*pictured), "For example Dr or Prof.");
    EXPECT_EQ(nameOf(*captioned), "Search");
    for (const auto& control : controls)
        EXPECT_EQ(descriptionOf(*control), "For example Dr or Prof.");

    pictured->SetCaption("Find");
    EXPECT_EQ(nameOf(*pictured), "Find");
    captioned->SetAccessibleDescription("Looks through the list");
    EXPECT_EQ(descriptionOf(*captioned), "Looks through the list");
}

TEST_F(Accessibility, AFieldIsNamedByItsLabelAsTheLabelChanges)
{
    const auto label = window->add<DesktopLabel>({.bounds = {0, 0, 80, 22}, .text = "First name"});
    const auto field = window->add<DesktopTextField>({.bounds = {90, 0, 100, 22}, .text = "Anna"});
    const auto other = window->add<DesktopTextField>({.bounds = {90, 30, 100, 22}});
    field->SetTooltip("As on the passport");
    field->SetAccessibleLabel(*label);
    EXPECT_EQ(nameOf(*field), "First name");
    EXPECT_EQ(descriptionOf(*field), "As on the passport");
    EXPECT_EQ(related(*field, QAccessible::Label), std::vector<QObject*>{label->widget()});
    EXPECT_EQ(related(*label, QAccessible::Labelled), std::vector<QObject*>{field->widget()});

    label->SetText("Given\nname");
    EXPECT_EQ(nameOf(*field), "Given name");
    EXPECT_EQ(nameOf(*other), "");

    // A name of its own wins; taking it back gives the place to the label again.
    field->SetAccessibleName("Forename");
    label->SetText("First name");
    EXPECT_EQ(nameOf(*field), "Forename");
    field->SetAccessibleName("");
    EXPECT_EQ(nameOf(*field), "First name");

    // The label names the field that it was given last; the first goes back to its own name.
    other->SetAccessibleLabel(*label);
    const auto second = window->add<DesktopLabel>({.bounds = {0, 30, 80, 22}, .text = "Last name"});
    field->SetAccessibleLabel(*second);
    EXPECT_EQ(nameOf(*field), "Last name");
    EXPECT_EQ(nameOf(*other), "First name");
    EXPECT_EQ(label->accessiblyLabelled(), std::vector<DesktopControl*>{other.get()});

    // A label that goes leaves its field without its name.
    {
        const auto passing = window->add<DesktopLabel>({.bounds = {0, 60, 80, 22}, .text = "Passing"});
        other->SetAccessibleLabel(*passing);
        EXPECT_EQ(nameOf(*other), "Passing");
        passing->Close();
    }
    settle();
    EXPECT_EQ(nameOf(*other), "");
}

// A radio button reads as one, with the state that it shows, though it is not exclusive by itself: the tools' action
// turns it on as a click does, and they hear the one that comes on and the one that goes off. A label of the group
// labels each button, which keeps its caption as its name.
TEST_F(Accessibility, ARadioButtonReadsAsARadioButtonOfItsGroup)
{
    const auto label = window->add<DesktopLabel>({.bounds = {0, 0, 80, 20}, .text = "Prefers"});
    const auto mail = window->add<DesktopRadioButton>({.bounds = {90, 0, 120, 20}, .text = "E-mail message"});
    const auto phone = window->add<DesktopRadioButton>({.bounds = {90, 24, 120, 20}, .text = "Phone call"});
    makeExclusive({mail, phone});
    mail->SetValue(true);
    for (const auto& button : {mail, phone})
        button->SetAccessibleLabel(*label, DesktopControl::Labels::Group);

    QAccessibleInterface* reader = readerOf(*phone);
    EXPECT_EQ(reader->role(), QAccessible::RadioButton);
    EXPECT_TRUE(readerOf(*mail)->state().checked);
    EXPECT_FALSE(reader->state().checked);
    EXPECT_TRUE(reader->state().checkable);
    EXPECT_EQ(nameOf(*phone), "Phone call");
    EXPECT_EQ(related(*phone, QAccessible::Label), std::vector<QObject*>{label->widget()});
    EXPECT_EQ(related(*mail, QAccessible::Label), std::vector<QObject*>{label->widget()});
    label->SetText("Would rather have");
    EXPECT_EQ(nameOf(*mail), "E-mail message") << "a label of the group names no button";

    int changes = 0;
    phone->ValueChanged.connect([&] { ++changes; });
    HeardEvents events;
    reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_TRUE(phone->Value());
    EXPECT_FALSE(mail->Value());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(reader->state().checked);
    EXPECT_TRUE(events.heard(phone->widget(), QAccessible::StateChanged));
    EXPECT_TRUE(events.heard(mail->widget(), QAccessible::StateChanged));
    reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(changes, 1) << "one that is on stays on";

    phone->SetEnabled(false);
    EXPECT_TRUE(reader->state().disabled);
    EXPECT_TRUE(reader->actionInterface()->actionNames().isEmpty());
}

// A button that a canvas draws is one for the keyboard and the tools too. Tab reaches it, though a click leaves the
// focus in the field being filled; Space, Return, Enter and the tools' press each press it as a click in its middle
// does, the tools' only once they have their answer. A key that KeyDown claims, and a button that cannot be used, press
// nothing.
TEST_F(Accessibility, ADrawnButtonIsReachedByTabAndPressedByTheKeysAndTheTools)
{
    const auto field = window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}});
    const auto button = window->add<DesktopCanvasButton>({.bounds = {110, 0, 22, 22}});
    button->SetTooltip("Edit Text");
    std::vector<QPoint> presses;
    int releases = 0;
    button->MouseDown.connect([&](int x, int y) {
        presses.push_back({x, y});
        return true;
    });
    button->MouseUp.connect([&](int, int) { ++releases; });
    QAccessibleInterface* reader = readerOf(*button);
    EXPECT_EQ(reader->role(), QAccessible::Button);
    EXPECT_EQ(nameOf(*button), "Edit Text");
    EXPECT_EQ(descriptionOf(*button), "") << "the help tag that names it is not read twice";

    field->SetFocus();
    click(button);
    EXPECT_TRUE(field->HasFocus());
    EXPECT_EQ(presses.size(), 1u);
    EXPECT_EQ(releases, 1);
    const QImage unfocused = screenshot(button);
    press(Qt::Key_Tab);
    ASSERT_TRUE(button->HasFocus());
    EXPECT_TRUE(reader->state().focused);
    EXPECT_NE(screenshot(button), unfocused) << "no ring shows where the focus is";

    presses.clear();
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        press(key);
    EXPECT_EQ(presses, std::vector<QPoint>(3, QPoint(11, 11)));
    EXPECT_EQ(releases, 4);

    presses.clear();
    reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(presses.empty()) << "a window that the press opens would hold the tools' call";
    settle();
    EXPECT_EQ(presses.size(), 1u);

    presses.clear();
    button->KeyDown.connect([](const QString& key) { return key == " "; });
    press(Qt::Key_Space);
    EXPECT_TRUE(presses.empty());
    button->SetEnabled(false);
    EXPECT_TRUE(reader->state().disabled);
    EXPECT_FALSE(reader->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    press(Qt::Key_Return);
    button->pressAccessiblePart(-1);
    settle();
    EXPECT_TRUE(presses.empty());
}

// The label's text stands as it is written: an ampersand neither disappears from the screen nor from the name.
TEST_F(Accessibility, ALabelWithAnAmpersandNamesItsFieldAndStillShowsIt)
{
    const auto label = window->add<DesktopLabel>({.bounds = {0, 0, 120, 22}, .text = "Name & address"});
    const auto field = window->add<DesktopTextField>({.bounds = {130, 0, 100, 22}});
    field->SetAccessibleLabel(*label);
    EXPECT_EQ(nameOf(*field), "Name & address");
    EXPECT_EQ(nameOf(*label), "Name & address");
    settle();
    const QImage labelled = screenshot(label);
    const auto plain = window->add<DesktopLabel>({.bounds = {0, 30, 120, 22}, .text = "Name & address"});
    settle();
    EXPECT_EQ(screenshot(plain), labelled);
}

TEST_F(Accessibility, ANameThatChangesIsAnnounced)
{
    const auto label = window->add<DesktopLabel>({.bounds = {0, 0, 80, 22}, .text = "First name"});
    const auto field = window->add<DesktopTextField>({.bounds = {90, 0, 100, 22}});
    field->SetAccessibleLabel(*label);
    HeardEvents events;
    label->SetText("Given name");
    EXPECT_TRUE(events.heard(field->widget(), QAccessible::NameChanged));
}

// A screen reader asks the program about each event before it comes to the keys typed meanwhile: a control on a page
// not shown tells nothing of its changes, which nobody can read, and one that comes into sight is read as it is then.
// A reader keeps what it has met: one that was in sight before tells its name, description and states anew.
TEST_F(Accessibility, WhatCannotBeSeenTellsNothingOfItsChangesTillItComesIntoSight)
{
    const auto pages = window->add<DesktopPagePanel>({.bounds = {0, 0, 300, 100}}, 2);
    const auto never = window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}, .parent = pages, .page = 1});
    const auto before = window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}, .parent = pages, .page = 0});
    settle();
    HeardEvents events;
    accessibility::installEventGate();
    const auto change = [&](DesktopTextField& field, const QString& name) {
        field.SetAccessibleName(name);
        field.SetAccessibleDescription("Where the course takes place");
        field.SetText("Basel");
        field.SetEnabled(false);
        field.SetEnabled(true);
    };
    const auto heardOf = [](const std::vector<HeardEvents::Heard>& heard, QObject* object) {
        std::set<QAccessible::Event> types;
        for (const auto& one : heard)
            if (one.object == object)
                types.insert(one.type);
        return types;
    };
    const std::set<QAccessible::Event> toldAnew = {QAccessible::NameChanged, QAccessible::DescriptionChanged,
                                                   QAccessible::StateChanged};
    change(*before, "Town");
    EXPECT_TRUE(std::ranges::includes(heardOf(events.take(), before->widget()), toldAnew));

    change(*never, "Town");
    pages->SetSelectedPanelIndex(1);
    change(*before, "Place");
    settle();
    std::vector<HeardEvents::Heard> heard = events.take();
    EXPECT_THAT(heardOf(heard, never->widget()), ElementsAre(QAccessible::ObjectShow)) << testing::PrintToString(heard);
    EXPECT_THAT(heardOf(heard, before->widget()), ElementsAre(QAccessible::ObjectHide))
        << testing::PrintToString(heard);
    EXPECT_EQ(readerOf(*never)->text(QAccessible::Name), "Town");

    pages->SetSelectedPanelIndex(0);
    settle();
    heard = events.take();
    EXPECT_EQ(heardOf(heard, before->widget()), (std::set{QAccessible::ObjectShow, QAccessible::NameChanged,
                                                          QAccessible::DescriptionChanged, QAccessible::StateChanged}))
        << testing::PrintToString(heard);
    EXPECT_EQ(readerOf(*before)->text(QAccessible::Name), "Place");
    // Told once: shown again without a change, it tells nothing more.
    pages->SetSelectedPanelIndex(1);
    pages->SetSelectedPanelIndex(0);
    settle();
    EXPECT_THAT(heardOf(events.take(), before->widget()),
                ElementsAre(QAccessible::ObjectShow, QAccessible::ObjectHide));
}

// A control that comes back into sight tells anew only what of it changed meanwhile: a window that takes another
// arrangement names some tens of its controls again, and six events for each held a screen reader back from the keys.
TEST_F(Accessibility, AControlBackInSightTellsAnewWhatChangedMeanwhileAndNothingElse)
{
    const struct {
        const char* what;
        std::function<void(DesktopTextField&)> change;
        std::set<QAccessible::Event> told;
    } cases[] = {
        {"name", [](DesktopTextField& field) { field.SetAccessibleName("Place"); }, {QAccessible::NameChanged}},
        {"description",
         [](DesktopTextField& field) { field.SetAccessibleDescription("Where it takes place"); },
         {QAccessible::DescriptionChanged}},
        {"enabled", [](DesktopTextField& field) { field.SetEnabled(false); }, {QAccessible::StateChanged}},
        {"nothing", [](DesktopTextField&) {}, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const auto pages = window->add<DesktopPagePanel>({.bounds = {0, 0, 300, 100}}, 2);
        const auto field = window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}, .parent = pages, .page = 0});
        field->SetAccessibleName("Town");
        settle();
        HeardEvents events;
        accessibility::installEventGate();
        pages->SetSelectedPanelIndex(1);
        settle();
        each.change(*field);
        events.take();
        pages->SetSelectedPanelIndex(0);
        settle();
        std::set<QAccessible::Event> told;
        for (const auto& one : events.take())
            if (one.object == field->widget() && one.type != QAccessible::ObjectShow)
                told.insert(one.type);
        EXPECT_EQ(told, each.told);
        EXPECT_EQ(readerOf(*field)->state().disabled, !field->Enabled());
        pages->Close();
    }
}

// A window that hides to take another arrangement and shows again at once keeps the keys for the tools: a screen reader
// told that it lost them took it as newly come, and a key typed before the focus came had it look over every control
// of the window for the focus. Outside such an arrangement the loss is told as ever.
TEST_F(Accessibility, AWindowThatHidesToShowAgainAtOnceKeepsTheKeysForTheTools)
{
    // Stands for the toolkit's bridge, whose filter of the application's events was installed before.
    class Losses : public QObject {
    public:
        explicit Losses(QWidget& window) : m_window(window) { qApp->installEventFilter(this); }
        ~Losses() override { qApp->removeEventFilter(this); }
        int count = 0;

    protected:
        bool eventFilter(QObject* receiver, QEvent* event) override
        {
            if (receiver == &m_window && event->type() == QEvent::WindowDeactivate && event->spontaneous())
                ++count;
            return false;
        }

    private:
        QWidget& m_window;
    };
    QWidget& shell = *window->shell();
    const Losses losses(shell);
    activate(shell);
    {
        const accessibility::WindowComesBack comesBack(*window);
        window->Hide();
        window->Show();
        activate(shell);
    }
    settle();
    EXPECT_EQ(losses.count, 0);
    EXPECT_TRUE(shell.isActiveWindow());

    window->Hide();
    settle();
    EXPECT_EQ(losses.count, 1);
    window->Show();
    activate(shell);
}

// An aid offered to the tools only while shown, as an overlay of layout mode over each field, is none of its parent's
// children while hidden, and its hiding and showing tell nothing: a few tens that went at once each told a screen
// reader so ahead of the keys typed meanwhile, and hidden, they stayed in every walk of the window. What changed of it
// while it was hidden is told as it comes back, as a reader may have kept it from before.
TEST_F(Accessibility, AnAidOfferedOnlyWhileShownLeavesTheToolsAsItHides)
{
    const auto pages = window->add<DesktopPagePanel>({.bounds = {0, 0, 300, 200}}, 1);
    const auto field = window->add<DesktopTextField>({.bounds = {10, 10, 100, 22}, .parent = pages, .page = 0});
    field->SetAccessibleName("Town");
    std::vector<Ref<DesktopCanvas>> aids;
    for (int each = 0; each < 3; ++each) {
        aids.push_back(
            window->add<DesktopCanvas>({.bounds = {10 + 40 * each, 50, 30, 30}, .parent = pages, .page = 0}));
        aids.back()->SetOfferedToToolsOnlyWhileShown(true);
        aids.back()->SetAccessibleName(QString("Aid %1").arg(each));
    }
    settle();
    QAccessibleInterface* page = readerOf(*field)->parent();
    ASSERT_TRUE(page);
    const auto children = [&] {
        std::vector<std::string> names;
        for (int index = 0; index < page->childCount(); ++index) {
            QAccessibleInterface* child = page->child(index);
            EXPECT_EQ(page->indexOfChild(child), index);
            names.push_back(nameOf(*child));
        }
        return names;
    };
    EXPECT_THAT(children(), testing::ElementsAre("Town", "Aid 0", "Aid 1", "Aid 2"));

    HeardEvents events;
    accessibility::installEventGate();
    aids[1]->SetVisible(false);
    settle();
    EXPECT_THAT(children(), testing::ElementsAre("Town", "Aid 0", "Aid 2"));
    EXPECT_EQ(page->indexOfChild(readerOf(*aids[1])), -1);
    aids[0]->SetVisible(false);
    aids[2]->SetVisible(false);
    aids[1]->SetAccessibleName("Aid 1 renamed");
    settle();
    EXPECT_THAT(children(), testing::ElementsAre("Town"));
    EXPECT_THAT(events.take(), testing::IsEmpty());

    for (const auto& aid : aids)
        aid->SetVisible(true);
    settle();
    EXPECT_THAT(children(), testing::ElementsAre("Town", "Aid 0", "Aid 1 renamed", "Aid 2"));
    EXPECT_THAT(events.take(),
                testing::ElementsAre(HeardEvents::Heard{aids[1]->widget(), QAccessible::NameChanged, -1}));
}

// A window that hides and shows again, as the main window does as it takes another arrangement, tells it of itself and
// not of each control inside, which a screen reader would read one by one before the keys typed meanwhile; a control
// that the window no longer shows, or shows anew, tells that, and one that changed meanwhile tells what it is now.
TEST_F(Accessibility, AWindowThatHidesAndShowsAgainTellsItOfItselfAndOfWhatItShowsOtherwise)
{
    const auto stays = window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}});
    const auto goes = window->add<DesktopTextField>({.bounds = {0, 30, 100, 22}});
    const auto comes = window->add<DesktopTextField>({.bounds = {0, 60, 100, 22}});
    comes->SetVisible(false);
    settle();
    HeardEvents events;
    accessibility::installEventGate();
    const auto sightsOf = [](const std::vector<HeardEvents::Heard>& heard, const QObject* object) {
        std::vector<QAccessible::Event> sights;
        for (const auto& one : heard)
            if (one.object == object && (one.type == QAccessible::ObjectShow || one.type == QAccessible::ObjectHide))
                sights.push_back(one.type);
        return sights;
    };

    window->Hide();
    goes->SetVisible(false);
    comes->SetVisible(true);
    stays->SetAccessibleName("Town");
    window->Show();
    settle();
    const std::vector<HeardEvents::Heard> heard = events.take();
    EXPECT_THAT(sightsOf(heard, window->shell()), ElementsAre(QAccessible::ObjectHide, QAccessible::ObjectShow))
        << testing::PrintToString(heard);
    EXPECT_THAT(sightsOf(heard, objectOf(*stays)), testing::IsEmpty()) << testing::PrintToString(heard);
    EXPECT_THAT(sightsOf(heard, objectOf(*goes)), ElementsAre(QAccessible::ObjectHide));
    EXPECT_THAT(sightsOf(heard, objectOf(*comes)), ElementsAre(QAccessible::ObjectShow));
    EXPECT_TRUE(std::ranges::any_of(heard, [&](const HeardEvents::Heard& one) {
        return one.object == objectOf(*stays) && one.type == QAccessible::NameChanged;
    }));
    EXPECT_EQ(readerOf(*stays)->text(QAccessible::Name), "Town");

    // Inside a window that shows, a control tells as ever that it shows or hides.
    goes->SetVisible(true);
    stays->SetVisible(false);
    settle();
    const std::vector<HeardEvents::Heard> after = events.take();
    EXPECT_THAT(sightsOf(after, objectOf(*goes)), ElementsAre(QAccessible::ObjectShow));
    EXPECT_THAT(sightsOf(after, objectOf(*stays)), ElementsAre(QAccessible::ObjectHide));
}

// What is typed into a password field is told as the field shows it, a mark for each letter, and never the letters,
// which a screen reader would speak aloud as they come.
TEST_F(Accessibility, APasswordFieldTellsMarksWhereTheLettersAreTyped)
{
    const auto field = window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}});
    field->SetPassword(true);
    ASSERT_NO_FATAL_FAILURE(giveTheKeys(*window, *field));
    HeardEvents events;
    accessibility::installEventGate();
    type("Sesame");
    press(Qt::Key_Backspace);
    field->SetText("Sesam");
    settle();
    EXPECT_EQ(field->Text(), "Sesam");
    std::vector<std::string> changes;
    for (const auto& one : events.take())
        if (one.object == field->widget() && !one.change.empty() && one.type != QAccessible::TextCaretMoved)
            changes.push_back(one.change);
    const std::string mark = QString(QChar(field->widget()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter,
                                                                               nullptr, field->widget())))
                                 .toStdString();
    ASSERT_GE(changes.size(), 7u) << testing::PrintToString(changes);
    EXPECT_EQ(changes.front(), "0 +'" + mark + "'");
    for (const std::string& change : changes)
        for (const char letter : std::string("Sesame"))
            EXPECT_EQ(change.find(letter), std::string::npos) << change;
}

// A value of hundreds of millions of characters, which a local file can hold, went to the tools in one message larger
// than their bus takes, which then ended the program's connection: no screen reader could reach it again. What the
// tools are told of a text, asked on the bus or as it changes, is at most what a field shows of a line and an
// ellipsis; a shorter one is told whole.
TEST_F(Accessibility, WhatTheToolsAreToldOfALongTextIsItsBeginning)
{
    const QString longText = QString(DesktopTextControl::kLongestShownLine, u'x') + "yz";
    const QString told = QString(DesktopTextControl::kLongestShownLine, u'x') + u'\u2026';
    const auto list = window->add<DesktopListBox>({.bounds = {0, 0, 300, 100}});
    list->SetColumnCount(2);
    list->SetHasHeader(true);
    list->SetHeaderAt(0, "Name");
    list->SetHeaderAt(1, longText);
    list->AddRow({"Meier", longText});
    const auto tree = window->add<DesktopTreeView>({.bounds = {0, 110, 300, 80}});
    tree->AppendNode(makeRef<TreeViewNode>(longText));
    const auto field = window->add<DesktopTextField>({.bounds = {0, 200, 100, 22}});
    field->SetTooltip(longText);
    const QString line(60'000, u'n');
    const auto area = window->add<DesktopTextArea>({.bounds = {0, 230, 300, 100}, .text = line + '\n' + line});
    settle();

    const auto asked = [](QAccessibleInterface* node, const QString& interface, const QString& member,
                          const QVariantList& arguments) {
        return accessibility::askedText(*node, interface, member, arguments).value_or("no answer");
    };
    const auto property = [&](QAccessibleInterface* node, const char* name) {
        return asked(node, "org.freedesktop.DBus.Properties", "Get", {"org.a11y.atspi.Accessible", name});
    };
    QAccessibleInterface* table = readerOf(*list);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_TRUE(cells);
    EXPECT_EQ(property(cells->cellAt(0, 0), "Name"), "Meier");
    EXPECT_EQ(property(cells->cellAt(0, 1), "Name"), told) << "a cell";
    EXPECT_EQ(property(table->child(1), "Name"), told) << "a heading";
    EXPECT_EQ(asked(table, "org.a11y.atspi.Table", "GetColumnDescription", {1}), told);
    EXPECT_EQ(asked(table, "org.a11y.atspi.Table", "GetColumnDescription", {0}), "Name");
    QAccessibleInterface* folder = readerOf(*tree)->child(0);
    ASSERT_TRUE(folder);
    EXPECT_EQ(property(folder, "Name"), told) << "an item of a tree";
    EXPECT_EQ(property(readerOf(*field), "Description"), told);
    EXPECT_EQ(asked(readerOf(*area), "org.a11y.atspi.Text", "GetText", {0, -1}),
              line + '\n' + line.first(39'999) + u'\u2026');
    EXPECT_EQ(asked(readerOf(*area), "org.a11y.atspi.Text", "GetText", {0, 5}), "nnnnn");

    const auto notes = window->add<DesktopTextArea>({.bounds = {0, 340, 300, 100}});
    settle();
    HeardEvents events;
    accessibility::installEventGate();
    notes->SetText(line + '\n' + line);
    settle();
    std::vector<size_t> changes;
    for (const auto& one : events.take())
        if (one.object == notes->widget() && one.change.size() > 10)
            changes.push_back(one.change.size());
    ASSERT_FALSE(changes.empty());
    for (const size_t size : changes)
        EXPECT_LT(size, size_t(DesktopTextControl::kLongestShownLine) + 20) << "a change of the text";
}

// Down in a list reads the row that it moves to, cell by cell, as the list shows them: a column that is not shown is
// not read.
TEST_F(Accessibility, AListReadsAsATableOfItsShownCells)
{
    const auto list = window->add<DesktopListBox>({.bounds = {0, 0, 300, 200}});
    list->SetColumnCount(3);
    list->SetHasHeader(true);
    list->SetColumnWidths("0,100,100");
    for (const auto& [column, header] : {std::pair{0, "id"}, {1, "Last name"}, {2, "First name"}})
        list->SetHeaderAt(column, header);
    list->AddRow({"7", "Meier", "Anna"});
    list->AddRow({"8", "Huber", "Ben"});
    settle();

    QAccessibleInterface* table = readerOf(*list);
    ASSERT_EQ(table->role(), QAccessible::Table);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells->rowCount(), 2);
    ASSERT_EQ(cells->columnCount(), 2);
    EXPECT_EQ(table->childCount(), 6);
    EXPECT_EQ(table->child(0)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(nameOf(*table->child(0)), "Last name");
    EXPECT_EQ(cells->columnDescription(1), "First name");
    QAccessibleInterface* ben = cells->cellAt(1, 1);
    EXPECT_EQ(nameOf(*ben), "Ben");
    EXPECT_EQ(ben->role(), QAccessible::Cell);
    EXPECT_EQ(table->indexOfChild(ben), 5);
    EXPECT_EQ(table->child(5), ben);
    EXPECT_EQ(ben->tableCellInterface()->rowIndex(), 1);
    EXPECT_EQ(nameOf(*ben->tableCellInterface()->columnHeaderCells().value(0)), "First name");
    EXPECT_EQ(table->childAt(ben->rect().center().x(), ben->rect().center().y()), ben);

    list->SetSelectedRowIndex(0);
    list->SetFocus();
    settle();
    HeardEvents events;
    press(Qt::Key_Down);
    // The row is told selected before it takes the focus, and on the way back the one left as no longer selected.
    EXPECT_TRUE(heardInOrder(events.take(),
                             {{list->widget(), QAccessible::Selection, 4}, {list->widget(), QAccessible::Focus, 4}}));
    press(Qt::Key_Up);
    EXPECT_TRUE(heardInOrder(events.take(), {{list->widget(), QAccessible::Selection, 4},
                                             {list->widget(), QAccessible::Selection, 2},
                                             {list->widget(), QAccessible::Focus, 2}}));
    press(Qt::Key_Down);
    EXPECT_TRUE(cells->cellAt(1, 0)->state().selected);
    EXPECT_TRUE(cells->cellAt(1, 0)->state().focused);
    EXPECT_FALSE(cells->cellAt(0, 0)->state().selected);
    EXPECT_EQ(table->focusChild(), cells->cellAt(1, 0));
    EXPECT_EQ(cells->selectedRows(), QList<int>{1});

    list->SetCellTextAt(1, 2, "Benno");
    EXPECT_THAT(events.take(), testing::Contains(HeardEvents::Heard{list->widget(), QAccessible::NameChanged, 5}));
    EXPECT_EQ(nameOf(*cells->cellAt(1, 1)), "Benno");
    list->RemoveAllRows();
    EXPECT_EQ(table->childCount(), 2);
    EXPECT_EQ(cells->cellAt(1, 1), nullptr);
    // An empty cell reads as blank, under its heading, so that a row read out keeps its columns apart.
    list->AddRow({"9", "", "Cleo"});
    QAccessibleInterface* empty = cells->cellAt(0, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(nameOf(*empty), "blank");
    EXPECT_EQ(list->CellTextAt(0, 1), "");
    EXPECT_EQ(nameOf(*empty->tableCellInterface()->columnHeaderCells().value(0)), "Last name");
    EXPECT_EQ(nameOf(*cells->cellAt(0, 1)), "Cleo");

    const auto plain = window->add<DesktopListBox>({.bounds = {0, 210, 300, 80}});
    plain->AddRow("Spring courses");
    plain->AddRow("");
    QAccessibleInterface* items = readerOf(*plain);
    EXPECT_EQ(items->role(), QAccessible::List);
    ASSERT_EQ(items->childCount(), 2);
    EXPECT_EQ(items->child(0)->role(), QAccessible::ListItem);
    EXPECT_EQ(nameOf(*items->child(0)), "Spring courses");
    EXPECT_EQ(nameOf(*items->child(1)), "") << "without a heading, an empty item is no blank column";
}

// A list out of sight, as in a view not shown, offers the tools none of its cells: a screen reader that looks for the
// focus walks every node of the window, and a hidden list of 2,000 rows held it for seconds. As the list shows, its
// cells are there again and the tools are told so; those it kept before are let go.
TEST_F(Accessibility, AListOutOfSightOffersNoCellsTillItShows)
{
    const auto pages = window->add<DesktopPagePanel>({.bounds = {0, 0, 300, 200}}, 2);
    window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}, .parent = pages, .page = 0});
    const auto list = window->add<DesktopListBox>({.bounds = {0, 0, 300, 200}, .parent = pages, .page = 1});
    list->SetColumnCount(2);
    list->SetHasHeader(true);
    list->SetHeaderAt(0, "Last name");
    list->SetHeaderAt(1, "First name");
    for (int row = 0; row < 500; ++row)
        list->AddRow({QString("Last%1").arg(row), QString("First%1").arg(row)});
    list->SetSelectedRowIndex(3);
    settle();
    ASSERT_TRUE(window->shell()->isVisible());
    ASSERT_FALSE(list->widget()->isVisible());

    const auto reachable = [&] { return nodesReachedFrom(QAccessible::queryAccessibleInterface(window->shell())); };
    QAccessibleInterface* table = readerOf(*list);
    const int hidden = reachable();
    EXPECT_EQ(table->childCount(), 0);
    EXPECT_EQ(table->tableInterface()->rowCount(), 0);
    EXPECT_EQ(table->tableInterface()->cellAt(0, 0), nullptr);
    EXPECT_TRUE(table->tableInterface()->selectedRows().isEmpty());
    EXPECT_LT(hidden, 50);

    HeardEvents events;
    accessibility::installEventGate();
    pages->SetSelectedPanelIndex(1);
    settle();
    EXPECT_THAT(events.take(),
                testing::Contains(HeardEvents::Heard{list->widget(), QAccessible::TableModelChanged, -1}));
    EXPECT_GT(table->childCount(), 2);
    EXPECT_EQ(table->tableInterface()->rowCount(), 500);
    EXPECT_EQ(nameOf(*table->tableInterface()->cellAt(499, 1)), "First499");
    EXPECT_EQ(table->tableInterface()->selectedRows(), QList<int>{3});
    EXPECT_GT(reachable(), hidden + 20);

    // A cell kept while the list showed tells nothing of the rows while the list is out of sight again.
    QAccessibleInterface* kept = table->tableInterface()->cellAt(0, 0);
    pages->SetSelectedPanelIndex(0);
    settle();
    EXPECT_FALSE(kept->isValid());
    EXPECT_EQ(table->childCount(), 0);
}

// A list squeezed to nothing, as by the divider of its pane, offers the tools no cells; opened again, by its own size
// or its pane's, it tells them that it is in sight, as a list does that a view shows, and its cells are there again.
TEST_F(Accessibility, AListSqueezedAwayAndOpenedAgainTellsTheToolsEachTime)
{
    const auto pane = window->add<DesktopPagePanel>({.bounds = {0, 0, 300, 200}}, 1);
    const auto list = window->add<DesktopListBox>({.bounds = {0, 0, 300, 200}, .parent = pane, .page = 0});
    list->SetColumnCount(2);
    for (int row = 0; row < 50; ++row)
        list->AddRow({QString("Last%1").arg(row), QString("First%1").arg(row)});
    settle();
    QAccessibleInterface* table = readerOf(*list);
    ASSERT_GT(table->childCount(), 0);
    const struct {
        const char* what;
        DesktopControl* squeezed;
    } cases[] = {{"the list", list.get()}, {"its pane", pane.get()}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        HeardEvents events;
        accessibility::installEventGate();
        each.squeezed->SetHeight(0);
        settle();
        EXPECT_EQ(table->childCount(), 0);
        EXPECT_TRUE(table->state().invisible);
        EXPECT_THAT(events.take(), testing::Contains(HeardEvents::Heard{list->widget(), QAccessible::ObjectHide, -1}));
        each.squeezed->SetHeight(200);
        settle();
        EXPECT_THAT(events.take(), testing::Contains(HeardEvents::Heard{list->widget(), QAccessible::ObjectShow, -1}));
        EXPECT_FALSE(table->state().invisible);
        EXPECT_GT(table->childCount(), 0);
        EXPECT_EQ(nameOf(*table->tableInterface()->cellAt(49, 1)), "First49");
    }
}

// A list in sight offers the tools the cells of the rows in view and of the row with the focus, and counts every row: a
// screen reader that looks for the focus walks every child of the window at each key, and the 12,000 cells of a list
// of 2,000 addresses held it for seconds. A reader's table navigation finds every cell, each at the place among the
// children that the events of it name.
TEST_F(Accessibility, AListInSightOffersTheRowsInViewAndTheFocusedRow)
{
    const auto list = window->add<DesktopListBox>({.bounds = {0, 0, 400, 200}});
    list->SetColumnCount(6);
    list->SetHasHeader(true);
    for (int column = 0; column < 6; ++column)
        list->SetHeaderAt(column, QString("Column %1").arg(column));
    for (int row = 0; row < 2000; ++row) {
        QStringList cells;
        for (int column = 0; column < 6; ++column)
            cells << QString("R%1C%2").arg(row).arg(column);
        list->AddRow(cells);
    }
    list->SetSelectedRowIndex(1500);
    list->SetScrollPosition(0);
    giveTheKeys(*window, *list);
    ASSERT_EQ(list->ScrollPosition(), 0) << "the focused row lies out of view";

    QAccessibleInterface* table = readerOf(*list);
    QAccessibleTableInterface* cells = table->tableInterface();
    EXPECT_LT(nodesReachedFrom(QAccessible::queryAccessibleInterface(window->shell())), 500)
        << "nodes that a walk from the window reaches";
    EXPECT_EQ(cells->rowCount(), 2000);
    EXPECT_EQ(cells->columnCount(), 6);
    EXPECT_EQ(cells->selectedRows(), QList<int>{1500});

    // Each child is where its index says, the header's first; the rows from the top of the view, then the focused row.
    std::vector<int> rows;
    for (int index = 0; index < table->childCount(); ++index) {
        QAccessibleInterface* child = table->child(index);
        ASSERT_TRUE(child);
        EXPECT_EQ(table->indexOfChild(child), index);
        if (const int row = child->tableCellInterface()->rowIndex(); rows.empty() || rows.back() != row)
            rows.push_back(row);
    }
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows.front(), -1);
    EXPECT_EQ(rows[1], 0);
    EXPECT_EQ(rows.back(), 1500);
    EXPECT_EQ(table->focusChild(), cells->cellAt(1500, 0));
    EXPECT_TRUE(cells->cellAt(1500, 0)->state().focused);

    // A row out of view is there when asked for, and not among the children until it comes into view.
    QAccessibleInterface* far = cells->cellAt(1000, 5);
    ASSERT_TRUE(far);
    EXPECT_EQ(nameOf(*far), "R1000C5");
    EXPECT_EQ(table->indexOfChild(far), -1);
    list->SetScrollPosition(1000);
    settle();
    EXPECT_EQ(table->child(6 + 5), far);
    EXPECT_EQ(table->indexOfChild(far), 6 + 5);

    // What changes in a row is told of its cell, whether the row is among the children or not.
    HeardEvents events;
    list->SetCellTextAt(1001, 2, "Changed");
    list->SetCellTextAt(10, 2, "Changed too");
    EXPECT_THAT(events.take(), testing::IsSupersetOf({
                                   HeardEvents::Heard{list->widget(), QAccessible::NameChanged, 6 + 1001 * 6 + 2},
                                   HeardEvents::Heard{list->widget(), QAccessible::NameChanged, 6 + 10 * 6 + 2},
                               }));
}

// An item of a list that has a check box reads as a check box with its tick, and tells the tick as it is set and
// cleared, both ways, where a reader says nothing of a list item's tick as it changes; its place in the list and its
// name stay those of the item.
TEST_F(Accessibility, AnItemWithATickReadsAsACheckBoxThatTellsItsTickBothWays)
{
    const auto list = window->add<DesktopListBox>({.bounds = {0, 0, 200, 100}});
    list->SetColumnTypeAt(0, ListCellType::CheckBox);
    list->AddRow("Open");
    list->AddRow("Print");
    list->SetCellCheckBoxValueAt(0, 0, true);
    list->SetSelectedRowIndex(1);
    ASSERT_NO_FATAL_FAILURE(giveTheKeys(*window, *list));
    QAccessibleInterface* items = readerOf(*list);
    ASSERT_EQ(items->role(), QAccessible::List);
    QAccessibleInterface* print = items->child(1);
    ASSERT_TRUE(print);
    EXPECT_EQ(print->role(), QAccessible::CheckBox);
    EXPECT_EQ(nameOf(*print), "Print");
    EXPECT_EQ(items->focusChild(), print);
    EXPECT_FALSE(print->state().checked);
    EXPECT_TRUE(items->child(0)->state().checked);
    HeardEvents events;
    for (const bool checked : {true, false}) {
        list->SetCellCheckBoxValueAt(1, 0, checked);
        EXPECT_EQ(print->state().checked, checked);
        EXPECT_TRUE(heardInOrder(events.take(), {{list->widget(), QAccessible::StateChanged, 1}}));
        EXPECT_EQ(items->child(1), print) << "the item told stays the one that the reader is on";
    }
    list->SetCellTypeAt(1, 0, ListCellType::Normal);
    EXPECT_EQ(items->child(1)->role(), QAccessible::ListItem) << "an item without a check box reads as an item";
}

// A tick in a table, as a list's column of check boxes beside the names, is read with the row only where it can be
// toggled, which the tools do as a click on it does, the list's owner first: the desktop's readers tell a cell's tick
// only then. The cell ticked takes the tools' focus, as a reader tells only the tick of the cell that it is on.
TEST_F(Accessibility, ATickInATableIsToggledByTheToolsAsAClickAndTakesTheirFocus)
{
    const auto list = window->add<DesktopListBox>({.bounds = {0, 0, 300, 200}});
    list->SetColumnCount(3);
    list->SetColumnWidths("20,150,20");
    list->SetColumnTypeAt(2, ListCellType::CheckBox);
    list->SetHeaderAt(2, "Registered");
    list->AddRow({"", "Zett, Anna", ""});
    list->AddRow({"", "Huber, Ben", ""});
    list->SetSelectedRowIndex(0);
    bool takesThePress = false;
    std::vector<std::pair<int, int>> pressed, acted;
    list->CellPressed.connect([&](int row, int column, int, int) {
        pressed.emplace_back(row, column);
        return takesThePress;
    });
    list->CellAction.connect([&](int row, int column) { acted.emplace_back(row, column); });
    ASSERT_NO_FATAL_FAILURE(giveTheKeys(*window, *list));
    QAccessibleInterface* table = readerOf(*list);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_TRUE(cells);
    QAccessibleInterface* tick = cells->cellAt(0, 2);
    ASSERT_TRUE(tick && tick->actionInterface());
    EXPECT_THAT(tick->actionInterface()->actionNames(), ElementsAre("toggle"));
    EXPECT_FALSE(cells->cellAt(0, 1)->actionInterface()) << "a cell without a check box toggles nothing";
    // Where no heading row shows, the tick is told by its column's heading all the same, through a header cell that is
    // no child of the table; it has no name of its own, which a reader would say twice, as its name and as its text.
    // A cell of text tells its text, and a column without a heading has none.
    EXPECT_EQ(nameOf(*tick), "");
    const auto headings = tick->tableCellInterface()->columnHeaderCells();
    ASSERT_EQ(headings.size(), 1);
    EXPECT_EQ(nameOf(*headings[0]), "Registered");
    EXPECT_EQ(table->indexOfChild(headings[0]), -1);
    EXPECT_TRUE(headings[0]->state().invisible);
    EXPECT_EQ(table->childCount(), 6) << "two rows of three cells, and no heading row";
    EXPECT_EQ(nameOf(*cells->cellAt(0, 1)), "Zett, Anna");
    EXPECT_THAT(cells->cellAt(0, 1)->tableCellInterface()->columnHeaderCells(), testing::IsEmpty());
    EXPECT_EQ(table->focusChild(), cells->cellAt(0, 1));

    HeardEvents events;
    const HeardEvents::Heard told{list->widget(), QAccessible::StateChanged, table->indexOfChild(tick)};
    const HeardEvents::Heard focus{list->widget(), QAccessible::Focus, table->indexOfChild(tick)};
    tick->actionInterface()->doAction("toggle");
    EXPECT_FALSE(list->CellCheckBoxValueAt(0, 2)) << "what the tick does could open a window that holds the tools";
    settle();
    EXPECT_TRUE(list->CellCheckBoxValueAt(0, 2));
    EXPECT_TRUE(tick->state().checked);
    EXPECT_TRUE(heardInOrder(events.take(), {told, focus}));
    EXPECT_EQ(table->focusChild(), tick);
    tick->actionInterface()->doAction("toggle");
    settle();
    EXPECT_FALSE(tick->state().checked);
    EXPECT_TRUE(heardInOrder(events.take(), {told}));
    const std::vector<std::pair<int, int>> twice{{0, 2}, {0, 2}};
    EXPECT_EQ(pressed, twice);
    EXPECT_EQ(acted, twice);

    takesThePress = true;
    tick->actionInterface()->doAction("toggle");
    settle();
    EXPECT_FALSE(tick->state().checked) << "an owner that takes the press keeps the tick as it is";
    EXPECT_EQ(acted, twice);
    list->SetEnabled(false);
    EXPECT_THAT(tick->actionInterface()->actionNames(), testing::IsEmpty());
}

// A folder reads its own name, whether it is open and its level, and Down reads the next one. The folders stand side
// by side in the tree, as its rows: a reader that finds a folder holding others reads it by the first of them.
TEST_F(Accessibility, AFolderTreeReadsAsATreeOfOpenAndClosedFolders)
{
    const auto tree = window->add<DesktopTreeView>({.bounds = {0, 0, 200, 200}});
    const auto courses = makeRef<TreeViewNode>("Courses");
    const auto spring = makeRef<TreeViewNode>("Spring");
    spring->AppendNode(makeRef<TreeViewNode>("Week 1"));
    courses->AppendNode(spring);
    tree->AppendNode(courses);
    tree->AppendNode(makeRef<TreeViewNode>("Guests"));
    settle();

    QAccessibleInterface* folders = readerOf(*tree);
    EXPECT_EQ(folders->role(), QAccessible::Tree);
    ASSERT_EQ(folders->childCount(), 2);
    QAccessibleInterface* first = folders->child(0);
    EXPECT_EQ(first->role(), QAccessible::TreeItem);
    EXPECT_EQ(nameOf(*first), "Courses");
    EXPECT_TRUE(first->state().expandable);
    EXPECT_TRUE(first->state().collapsed);
    EXPECT_FALSE(folders->child(1)->state().expandable);

    HeardEvents events;
    courses->SetExpanded(true);
    spring->SetExpanded(true);
    ASSERT_EQ(folders->childCount(), 4);
    EXPECT_TRUE(first->state().expanded);
    QAccessibleInterface* second = folders->child(1);
    QAccessibleInterface* third = folders->child(2);
    // Each reads its own name and level where it stands, and holds nothing.
    const struct {
        QAccessibleInterface* folder;
        const char* name;
        const char* description;
        bool expandable;
    } shown[] = {{first, "Courses", "level 1", true},
                 {second, "Spring", "level 2", true},
                 {third, "Week 1", "level 3", false},
                 {folders->child(3), "Guests", "level 1", false}};
    for (int place = 0; place < 4; ++place) {
        const auto& [folder, name, description, expandable] = shown[place];
        SCOPED_TRACE(name);
        EXPECT_EQ(nameOf(*folder), name);
        EXPECT_EQ(folder->text(QAccessible::Description), description);
        EXPECT_EQ(folder->state().expandable, expandable);
        EXPECT_EQ(folder->childCount(), 0);
        EXPECT_EQ(folder->parent(), folders);
        EXPECT_EQ(folders->indexOfChild(folder), place);
    }
    EXPECT_THAT(events.take(), testing::Contains(HeardEvents::Heard{tree->widget(), QAccessible::StateChanged, 0}));

    tree->SetSelectedIndex(0);
    tree->SetFocus();
    settle();
    events.take();
    press(Qt::Key_Down);
    EXPECT_TRUE(heardInOrder(events.take(), {{tree->widget(), QAccessible::Selection, 0},
                                             {tree->widget(), QAccessible::Selection, 1},
                                             {tree->widget(), QAccessible::Focus, 1}}));
    EXPECT_TRUE(second->state().selected);
    EXPECT_TRUE(second->state().focused);
    EXPECT_EQ(folders->focusChild(), second);
    const QRect row = second->rect();
    EXPECT_EQ(folders->childAt(row.center().x(), row.center().y()), second);

    courses->SetText("Courses 2027");
    EXPECT_THAT(events.take(), testing::Contains(HeardEvents::Heard{tree->widget(), QAccessible::NameChanged, 0}));
    third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(tree->SelectedIndex(), 2);
    courses->SetExpanded(false);
    ASSERT_EQ(folders->childCount(), 2);
    EXPECT_EQ(nameOf(*folders->child(1)), "Guests");
}

// A pop-up menu reads by its name, with the chosen row's text as its value, and a row that Down chooses while the list
// is closed is told as the focus of that row of its list, which a reader reads out. An empty row reads as blank.
TEST_F(Accessibility, APopupMenuTellsTheRowChosenAsItsValue)
{
    const auto menu = window->add<DesktopPopupMenu>({.bounds = {0, 0, 150, 24}, .text = "\nPlanned\nOpen"});
    menu->SetAccessibleName("Status");
    menu->SetSelectedRowIndex(0);
    settle();
    QAccessibleInterface* box = readerOf(*menu);
    EXPECT_EQ(box->role(), QAccessible::ComboBox);
    EXPECT_EQ(nameOf(*box), "Status");
    QAccessibleTextInterface* value = box->textInterface();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->characterCount(), 0);
    ASSERT_EQ(box->childCount(), 1);
    QAccessibleInterface* list = box->child(0);
    EXPECT_EQ(list->parent(), box);
    QAccessibleTableInterface* rows = list->tableInterface();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(nameOf(*rows->cellAt(0, 0)), "blank");
    EXPECT_EQ(nameOf(*rows->cellAt(1, 0)), "Planned");
    EXPECT_EQ(menu->RowTextAt(0), "") << "the row itself stays empty";

    menu->SetFocus();
    settle();
    HeardEvents events;
    press(Qt::Key_Down);
    EXPECT_EQ(menu->SelectedRowText(), "Planned");
    EXPECT_EQ(box->text(QAccessible::Value), "Planned");
    EXPECT_EQ(value->text(0, value->characterCount()), "Planned");
    EXPECT_TRUE(events.heard(objectOf(*menu), QAccessible::Focus)) << "the row chosen is told";
    // Its text tells its pieces, as a reader asks for them.
    int start = -1;
    int end = -1;
    EXPECT_EQ(value->textAtOffset(2, QAccessible::WordBoundary, &start, &end), "Planned");
    EXPECT_EQ(value->textAtOffset(2, QAccessible::CharBoundary, &start, &end), "a");
}

// Only the row of the box that has the focus says it is focused: chosen in the open list or by Down in the closed
// one; once the user has gone on to another control, no row of the box claims the focus.
TEST_F(Accessibility, OnlyTheRowOfTheFocusedBoxSaysItIsFocused)
{
    const auto menu = window->add<DesktopPopupMenu>({.bounds = {0, 0, 150, 24}, .text = "\nPlanned\nOpen"});
    menu->SetAccessibleName("Status");
    const auto next = window->add<DesktopTextField>({.bounds = {0, 40, 150, 24}});
    menu->SetSelectedRowIndex(0);
    QAccessibleTableInterface* rows = readerOf(*menu)->child(0)->tableInterface();
    ASSERT_TRUE(rows);
    const auto focusedRows = [&] {
        std::vector<int> focused;
        for (int row = 0; row < rows->rowCount(); ++row)
            if (rows->cellAt(row, 0)->state().focused)
                focused.push_back(row);
        return focused;
    };
    menu->SetFocus();
    settle();
    const HeardEvents listening;
    press(Qt::Key_Down);
    EXPECT_EQ(focusedRows(), std::vector<int>{1}) << "the row chosen by Down in the closed list";

    press(Qt::Key_Down, Qt::AltModifier);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    settle();
    ASSERT_EQ(menu->SelectedRowText(), "Open");
    EXPECT_EQ(focusedRows(), std::vector<int>{2}) << "the row chosen in the open list, back in the box";

    next->SetFocus();
    settle();
    EXPECT_EQ(focusedRows(), std::vector<int>{}) << "after Tab to the next control";
    menu->SetSelectedRowIndex(1);
    EXPECT_EQ(focusedRows(), std::vector<int>{}) << "a row chosen from code while the box is left";
}

// Each window keeps the control that had its focus, also while another window has the keys; only the focus of the
// window in front says it is focused, a list's cell as a field, so that a reader takes nothing behind for the place
// where the user types.
TEST_F(Accessibility, OnlyTheFocusOfTheWindowInFrontSaysItIsFocused)
{
    const auto list = window->add<DesktopListBox>({.bounds = {0, 0, 150, 100}});
    list->AddRow("Zett");
    list->SetSelectedRowIndex(0);
    const auto front = makeWindow<DesktopWindow>(DesktopWindow::Design{.title = "Front", .size = {200, 100}});
    const auto field = front->add<DesktopTextField>({.bounds = {0, 0, 100, 22}});
    const auto saysFocused = [](const DesktopControl& control) { return readerOf(control)->state().focused; };
    const auto cellSaysFocused = [&] { return readerOf(*list)->tableInterface()->cellAt(0, 0)->state().focused; };
    activate(*window->shell());
    list->SetFocus();
    settle();
    ASSERT_TRUE(window->isActiveWindow());
    EXPECT_TRUE(saysFocused(*list));
    EXPECT_TRUE(cellSaysFocused());

    front->Show();
    field->SetFocus();
    activate(*front->shell());
    ASSERT_TRUE(front->isActiveWindow());
    ASSERT_TRUE(list->HasFocus()) << "the window behind keeps its focus";
    EXPECT_TRUE(saysFocused(*field));
    EXPECT_FALSE(saysFocused(*list));
    EXPECT_FALSE(cellSaysFocused());

    activate(*window->shell());
    EXPECT_TRUE(saysFocused(*list));
    EXPECT_TRUE(cellSaysFocused());
    EXPECT_FALSE(saysFocused(*field));
}

// A control that gives the keys on as it takes them, as an empty list that offers its search field, is not told after
// the control that has them: the toolkit tells a focus only once its handlers have run, and a reader then took the
// keys for the first control's. A focus that stays where it comes is told as before.
TEST_F(Accessibility, AFocusPassedOnByItsHandlerTellsOnlyTheControlThatHasTheKeys)
{
    const auto passer = window->add<DesktopListBox>({.bounds = {0, 0, 150, 100}});
    const auto field = window->add<DesktopTextField>({.bounds = {0, 110, 100, 22}});
    const auto other = window->add<DesktopTextField>({.bounds = {0, 140, 100, 22}});
    passer->FocusReceived.connect([&] { field->SetFocus(); });
    activate(*window->shell());
    other->SetFocus();
    settle();
    ASSERT_TRUE(window->isActiveWindow());
    HeardEvents events;
    accessibility::installEventGate();
    const auto focusesTold = [&] {
        std::vector<QObject*> told;
        for (const auto& one : events.take())
            if (one.type == QAccessible::Focus)
                told.push_back(one.object);
        return told;
    };
    passer->SetFocus();
    ASSERT_TRUE(field->HasFocus());
    EXPECT_THAT(focusesTold(), testing::ElementsAre(objectOf(*field)));

    other->SetFocus();
    EXPECT_THAT(focusesTold(), testing::ElementsAre(objectOf(*other)));
}

// A combo box of the toolkit's own, as in its dialogs that set up a page and print, reads as the program's do: by the
// label that names it, with the row chosen as its value and its text, where a reader heard "Page size: combo box"
// without the size.
TEST_F(Accessibility, AToolkitsOwnComboBoxReadsByItsLabelWithTheRowChosenAsItsText)
{
    QWidget dialog;
    auto* label = new QLabel("Page size:", &dialog);
    auto* sizes = new QComboBox(&dialog);
    sizes->addItems({"A4", "Letter"});
    label->setBuddy(sizes);
    sizes->setCurrentIndex(1);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(sizes);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->role(), QAccessible::ComboBox);
    EXPECT_EQ(nameOf(*reader), "Page size:");
    EXPECT_EQ(reader->text(QAccessible::Value), "Letter");
    ASSERT_TRUE(reader->textInterface());
    EXPECT_EQ(reader->textInterface()->text(0, -1), "Letter");
    sizes->setCurrentIndex(0);
    EXPECT_EQ(reader->textInterface()->text(0, -1), "A4");
}

// The tools are told each character of a field where a click finds it: one in its left half puts the caret before it,
// one in its right half after it; also in a field whose text is scrolled, or right-aligned. A screen reader's review of
// the mouse and a magnifier that follows the caret go by these places.
TEST_F(Accessibility, AFieldTellsEachCharacterWhereAClickFindsIt)
{
    const auto field = window->add<DesktopTextField>({.bounds = {10, 10, 160, 22}, .text = "WOMBAT MOW"});
    const auto scrolled = window->add<DesktopTextField>({.bounds = {10, 40, 60, 22}, .text = "WOMBAT MOW WOMBAT"});
    const auto right = window->add<DesktopTextField>({.bounds = {10, 70, 160, 22}, .text = "WOMBAT MOW"});
    right->SetTextAlignment(TextAlignments::Right);
    settle();
    for (const auto& control : {field, scrolled, right}) {
        QAccessibleInterface* reader = readerOf(*control);
        QAccessibleTextInterface* text = reader->textInterface();
        ASSERT_TRUE(text);
        int shown = 0;
        for (int offset = 0; offset < text->characterCount(); ++offset) {
            // What the field has scrolled out of sight is found by no click.
            const QRect character = text->characterRect(offset);
            if (!reader->rect().contains(character) || text->text(offset, offset + 1) == " ")
                continue;
            ++shown;
            const int middle = character.center().y();
            EXPECT_EQ(text->offsetAtPoint({character.left() + character.width() / 4, middle}), offset)
                << offset << " of " << text->text(0, -1).toStdString();
            EXPECT_EQ(text->offsetAtPoint({character.right() - character.width() / 4, middle}), offset + 1)
                << offset << " of " << text->text(0, -1).toStdString();
        }
        EXPECT_GE(shown, 3) << text->text(0, -1).toStdString();
    }
}

// A canvas beneath other controls that draws nothing and only takes the presses that pass them is kept from the tools:
// the node at a point, which the tools seek child by child in their order, is the control above it, as the field that a
// screen reader's review of the mouse reads under the pointer, not an empty filler.
TEST_F(Accessibility, ACanvasHiddenFromTheToolsLeavesAPointToWhatLiesAboveIt)
{
    const auto beneath = window->add<DesktopCanvas>({.bounds = {0, 0, 300, 200}});
    beneath->SetHiddenFromTools(true);
    const auto field = window->add<DesktopTextField>({.bounds = {20, 20, 100, 22}, .text = "Anna"});
    settle();
    const QPoint middle = readerOf(*field)->rect().center();
    QAccessibleInterface* found = QAccessible::queryAccessibleInterface(window->shell());
    for (QAccessibleInterface* inside = found; inside; inside = inside->childAt(middle.x(), middle.y()))
        found = inside;
    ASSERT_TRUE(found);
    EXPECT_EQ(found->object(), readerOf(*field)->object());
    EXPECT_TRUE(readerOf(*beneath)->state().invisible);
}

// A search field that lies on a list of tabs, as above a pane of linked records: the node at a point is what lies on
// top there, its magnifier at its middle, where the tools' search child by child in their order found the tabs beneath.
TEST_F(Accessibility, TheNodeAtAPointIsWhatLiesOnTopThere)
{
    const auto tabs = window->add<DesktopTabPanel>({.bounds = {0, 0, 300, 200}, .text = "One\rTwo"});
    const auto search = window->add<DesktopSearchField>({.bounds = {180, 0, 120, 22}});
    search->SetButtonNames("Search Menu", "Clear");
    ASSERT_NO_FATAL_FAILURE(makeActive(*window));
    QAccessibleInterface* field = readerOf(*search);
    QAccessibleInterface* magnifier = nullptr;
    for (int index = 0; index < field->childCount(); ++index)
        if (nameOf(*field->child(index)) == "Search Menu")
            magnifier = field->child(index);
    ASSERT_TRUE(magnifier);
    QAccessibleInterface* shell = QAccessible::queryAccessibleInterface(window->shell());
    ASSERT_TRUE(readerOf(*tabs)->rect().contains(magnifier->rect().center()));
    EXPECT_EQ(accessibility::nodeAt(*shell, magnifier->rect().center()), magnifier);
    const QPoint text = field->rect().center() + QPoint(10, 0);
    EXPECT_EQ(accessibility::nodeAt(*shell, text), field);
    // Beside the field the tabs are on top: their first tab.
    QAccessibleInterface* tab = accessibility::nodeAt(*shell, readerOf(*tabs)->rect().topLeft() + QPoint(8, 8));
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(nameOf(*tab), "One");
}

// A box that the user types into reads by its label too, not by what is typed: the text is its value and its field's.
TEST_F(Accessibility, AComboBoxThatTakesTypingReadsByItsLabelWithItsTextAsItsValue)
{
    const auto combo = window->add<DesktopComboBox>({"", {0, 0, 140, 22}});
    combo->AddAllRows({"Ms", "Mr"});
    combo->SetAccessibleName("Salutation");
    combo->SetSelectedRowIndex(0);
    settle();
    QAccessibleInterface* box = readerOf(*combo);
    EXPECT_EQ(box->role(), QAccessible::ComboBox);
    EXPECT_EQ(nameOf(*box), "Salutation");
    EXPECT_EQ(box->text(QAccessible::Value), "Ms");
    EXPECT_TRUE(box->state().editable);
    ASSERT_EQ(box->childCount(), 2);
    QAccessibleInterface* field = box->child(1);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(field->parent(), box);
    EXPECT_EQ(box->indexOfChild(field), 1);
    ASSERT_TRUE(field->textInterface());
    EXPECT_EQ(field->textInterface()->text(0, -1), "Ms");
    EXPECT_EQ(box->child(0)->tableInterface()->rowCount(), 2);

    combo->SetSelectedRowIndex(1);
    EXPECT_EQ(nameOf(*box), "Salutation");
    EXPECT_EQ(box->text(QAccessible::Value), "Mr");
}

// A text area that has the focus is what the tools read as focused, with its name and text: none of the parts inside
// it claims the focus too, or the tools, which read the innermost node that has it, would read an unnamed filler.
TEST_F(Accessibility, AFocusedTextAreaIsTheNodeThatHasTheFocus)
{
    const auto area = window->add<DesktopTextArea>({.bounds = {0, 0, 300, 120}, .text = "Dear Anna"});
    const auto field = window->add<DesktopTextField>({.bounds = {0, 130, 100, 22}});
    area->SetAccessibleName("Message");
    area->SetAllowTabs(true);
    area->SetFocus();
    settle();
    QAccessibleInterface* text = readerOf(*area);
    EXPECT_EQ(text->role(), QAccessible::EditableText);
    EXPECT_EQ(nameOf(*text), "Message");
    ASSERT_NE(text->textInterface(), nullptr);
    EXPECT_EQ(text->textInterface()->text(0, text->textInterface()->characterCount()), "Dear Anna");
    EXPECT_TRUE(text->state().focused);
    ASSERT_GT(text->childCount(), 0);
    for (int i = 0; i < text->childCount(); ++i)
        EXPECT_FALSE(text->child(i)->state().focused) << "part " << i << " of the text area claims the focus";

    field->SetFocus();
    settle();
    EXPECT_FALSE(text->state().focused);
    EXPECT_TRUE(readerOf(*field)->state().focused);
}

// A row that takes the focus is read from its first cell that tells something, its text or its check box: an empty
// column before the names, as of a marker, would be read as a cell without a name.
TEST_F(Accessibility, ARowTakesTheFocusOnItsFirstCellThatTellsSomething)
{
    const auto list = window->add<DesktopListBox>({.bounds = {0, 0, 300, 200}});
    list->SetColumnCount(3);
    list->SetColumnWidths("20,100,100");
    list->AddRow({"", "Meier, Anna", "Basel"});
    list->AddRow({"", "", "Bern"});
    list->AddRow({"", "", ""});
    list->AddRow({"", "Huber, Ben", ""});
    list->SetCellTypeAt(3, 0, ListCellType::CheckBox);
    list->SetSelectedRowIndex(0);
    list->SetFocus();
    settle();
    QAccessibleInterface* table = readerOf(*list);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_TRUE(cells);
    // The row, and the shown column whose cell has the focus.
    const std::vector<std::pair<int, int>> focusedCells{{0, 1}, {1, 2}, {2, 0}, {3, 0}};
    HeardEvents events;
    for (const auto& [row, column] : focusedCells) {
        if (row > 0)
            press(Qt::Key_Down);
        EXPECT_EQ(table->focusChild(), cells->cellAt(row, column)) << "row " << row;
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(cells->cellAt(row, other)->state().focused, other == column)
                << "row " << row << " cell " << other;
        const HeardEvents::Heard focus{list->widget(), QAccessible::Focus,
                                       table->indexOfChild(cells->cellAt(row, column))};
        if (row > 0) {
            EXPECT_TRUE(heardInOrder(events.take(), {focus})) << "row " << row;
        }
    }
}

// A screen reader asks for the character, word, sentence or line before, at and after the caret as it moves; every
// one is answered, at the end of the text too, where the toolkit's own finder asked for ever and froze the program.
TEST_F(Accessibility, AFieldTellsThePiecesOfItsTextUpToItsEnd)
{
    const auto field = window->add<DesktopTextField>({.bounds = {0, 0, 200, 22}, .text = "Zett, Anna"});
    QAccessibleTextInterface* text = readerOf(*field)->textInterface();
    ASSERT_TRUE(text);
    using enum QAccessible::TextBoundaryType;
    using Side = accessibility::PieceSide;
    struct Case {
        int offset;
        QAccessible::TextBoundaryType boundary;
        Side side;
        QString piece;
        int start, end;
    };
    const Case cases[] = {
        {0, CharBoundary, Side::At, "Z", 0, 1},
        {9, CharBoundary, Side::At, "a", 9, 10},
        {10, CharBoundary, Side::At, "", -1, -1},
        {10, CharBoundary, Side::Before, "a", 9, 10},
        {0, CharBoundary, Side::Before, "", -1, -1},
        {1, WordBoundary, Side::At, "Zett, ", 0, 6},
        {4, WordBoundary, Side::At, "Zett, ", 0, 6},
        {6, WordBoundary, Side::At, "Anna", 6, 10},
        {10, WordBoundary, Side::At, "Anna", 6, 10},
        {10, WordBoundary, Side::Before, "Zett, ", 0, 6},
        {10, WordBoundary, Side::After, "", -1, -1},
        {-1, WordBoundary, Side::At, "Anna", 6, 10},
        {2, WordBoundary, Side::After, "Anna", 6, 10},
        {10, SentenceBoundary, Side::At, "Zett, Anna", 0, 10},
        {10, LineBoundary, Side::At, "Zett, Anna", 0, 10},
        {3, ParagraphBoundary, Side::Before, "", -1, -1},
        {5, NoBoundary, Side::At, "Zett, Anna", 0, 10},
        {11, WordBoundary, Side::At, "", -1, -1},
    };
    for (const Case& one : cases) {
        int start = -2, end = -2;
        const QString piece = one.side == Side::At ? text->textAtOffset(one.offset, one.boundary, &start, &end)
                              : one.side == Side::Before
                                  ? text->textBeforeOffset(one.offset, one.boundary, &start, &end)
                                  : text->textAfterOffset(one.offset, one.boundary, &start, &end);
        EXPECT_EQ(std::tuple(piece, start, end), std::tuple(one.piece, one.start, one.end))
            << "offset " << one.offset << ", boundary " << one.boundary << ", side " << int(one.side);
    }

    // The tools read a text by its runs of attributes: the run at the last character holds it.
    for (const int offset : {0, 9}) {
        int start = -2, end = -2;
        text->attributes(offset, &start, &end);
        EXPECT_EQ(std::pair(start, end), std::pair(0, 10)) << "the run at " << offset;
    }

    // A password tells its length, but no piece of it.
    field->SetPassword(true);
    settle();
    text = readerOf(*field)->textInterface();
    int start = 0, end = 0;
    EXPECT_EQ(text->characterCount(), 10);
    for (const auto boundary : {CharBoundary, WordBoundary, LineBoundary, NoBoundary})
        for (int offset = 0; offset <= 10; ++offset) {
            EXPECT_EQ(text->textAtOffset(offset, boundary, &start, &end), "");
            EXPECT_EQ(text->textAfterOffset(offset, boundary, &start, &end), "");
        }
    EXPECT_EQ(text->text(0, 10), "");
}

// The lines of a text end after their breaks, of any kind; a text of several tells each on its own.
TEST_F(Accessibility, TheLinesOfATextEndAfterTheirBreaks)
{
    const QString text = "Dear Anna,\r\nthank you.\nSee you\u2029soon";
    using accessibility::PieceSide;
    struct Case {
        int offset;
        PieceSide side;
        QString piece;
    };
    const Case cases[] = {
        {0, PieceSide::At, "Dear Anna,\r\n"},     {11, PieceSide::At, "Dear Anna,\r\n"},
        {12, PieceSide::At, "thank you.\n"},      {12, PieceSide::Before, "Dear Anna,\r\n"},
        {12, PieceSide::After, "See you\u2029"},  {int(text.size()), PieceSide::At, "soon"},
        {int(text.size()), PieceSide::After, ""},
    };
    for (const Case& one : cases) {
        int start = 0, end = 0;
        const QString piece =
            accessibility::pieceOfText(text, one.offset, QAccessible::LineBoundary, one.side, &start, &end);
        EXPECT_EQ(piece, one.piece) << "offset " << one.offset << ", side " << int(one.side);
        if (!piece.isEmpty()) {
            EXPECT_EQ(text.mid(start, end - start), piece);
        }
    }
    int start = 0, end = 0;
    EXPECT_EQ(accessibility::pieceOfText("", 0, QAccessible::WordBoundary, PieceSide::At, &start, &end), "");
    EXPECT_EQ(std::pair(start, end), std::pair(-1, -1));
}

// What a window tells the tools of what happened is a notification shown to them after the focus that went with it,
// named by its text, hidden and out of the focus's way; each telling is heard anew, the same text too.
TEST_F(Accessibility, AWindowTellsWhatHappenedAfterTheFocusByANotification)
{
    const auto field = window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}});
    settle();
    HeardEvents events;
    field->SetFocus();
    window->Announce("The record was saved.");
    window->Announce("The record was saved.");
    settle();
    std::vector<std::string> told;
    bool focusHeard = false;
    for (const auto& one : events.take()) {
        focusHeard = focusHeard || (one.object == field->widget() && one.type == QAccessible::Focus);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(one.object);
        if (one.type == QAccessible::ObjectShow && reader && reader->role() == QAccessible::Notification) {
            told.push_back(nameOf(*reader));
            EXPECT_TRUE(focusHeard) << "told before the focus";
            EXPECT_TRUE(reader->state().invisible);
            EXPECT_FALSE(reader->state().focusable);
            // A reader tells a dialog's name and loose labels before each notification that the dialog holds.
            ASSERT_NE(reader->parent(), nullptr);
            EXPECT_EQ(reader->parent()->role(), QAccessible::Application);
        }
    }
    EXPECT_EQ(told, (std::vector<std::string>{"The record was saved.", "The record was saved."}));
}

// What is told once read waits while the events come thick, as a window's new page tells its controls, and is told
// once they have died down; of two that wait, only the later.
TEST_F(Accessibility, WhatIsToldOnceReadWaitsUntilTheEventsHaveDiedDown)
{
    const auto field = window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}});
    settle();
    window->shell()->activateWindow();
    settle();
    ASSERT_TRUE(window->shell()->isActiveWindow());
    HeardEvents events;
    accessibility::installEventGate();
    const auto told = [&] {
        std::vector<std::string> names;
        for (const auto& one : events.take()) {
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(one.object);
            if (one.type == QAccessible::ObjectShow && reader && reader->role() == QAccessible::Notification)
                names.push_back(nameOf(*reader));
        }
        return names;
    };
    // The flood's events, and the moments at which the gate may have looked since the announcements: each time
    // before an event and each look at what was told. On a busy machine a step of the flood can last longer than
    // planned, and the events then no longer come thick: the gate holds what waits only while more than 5 events
    // came within the 750 ms before, less a margin for the moments measured here.
    constexpr qint64 kQuietMs = 750 - 100;
    constexpr std::ptrdiff_t kThick = 6;
    QElapsedTimer flood;
    flood.start();
    std::vector<qint64> sent;
    std::vector<qint64> moments;
    const auto step = [&] {
        moments.push_back(flood.elapsed());
        QAccessibleEvent named(field->widget(), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
        sent.push_back(flood.elapsed());
        QTest::qWait(10);
    };
    // The flood is under way when the announcements come.
    while (std::ssize(sent) < kThick)
        step();
    moments.clear();
    window->AnnounceOnceRead("ADMIN page");
    window->AnnounceOnceRead("DISPLAY page");
    std::vector<std::string> heard;
    while (flood.elapsed() < 1000) {
        step();
        moments.push_back(flood.elapsed());
        std::ranges::copy(told(), std::back_inserter(heard));
    }
    const bool thick = std::ranges::all_of(moments, [&](qint64 moment) {
        return std::ranges::count_if(sent, [&](qint64 t) { return t < moment && t > moment - kQuietMs; }) >= kThick;
    });
    if (thick) {
        EXPECT_THAT(heard, testing::IsEmpty()) << "told during the flood";
    } else {
        std::cout << "The flood thinned out on this busy machine; what it told meanwhile is not checked.\n";
    }
    for (int wait = 0; wait < 100 && heard.empty(); ++wait) {
        QTest::qWait(50);
        std::ranges::copy(told(), std::back_inserter(heard));
    }
    EXPECT_THAT(heard, testing::ElementsAre("DISPLAY page"));
}

// What is told once read for a window that comes in front meanwhile, as the main window that a login opens, waits from
// that moment on as long as the events must be quiet to count as died down, however quiet they were before: a screen
// reader starts to read the window as it comes, and a notification told in that moment came before it had begun.
TEST_F(Accessibility, WhatIsToldOnceReadWaitsForAReaderToBeginOnTheWindowThatComes)
{
    window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}});
    const auto front = makeWindow<DesktopWindow>(DesktopWindow::Design{.title = "Front", .size = {200, 100}});
    front->Show();
    activate(*front->shell());
    ASSERT_FALSE(window->shell()->isActiveWindow());
    HeardEvents events;
    accessibility::installEventGate();
    window->AnnounceOnceRead("Logged in.");
    letTheEventsDieDown();
    const auto told = [&] {
        return std::ranges::any_of(events.take(), [](const HeardEvents::Heard& one) {
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(one.object);
            return one.type == QAccessible::ObjectShow && reader && reader->role() == QAccessible::Notification;
        });
    };
    ASSERT_FALSE(told()) << "told while its window is behind";
    // Started before the window is asked to come: the program's own clock of it starts later.
    QElapsedTimer coming;
    coming.start();
    activate(*window->shell());
    ASSERT_TRUE(window->shell()->isActiveWindow());
    bool heard = false;
    while (!heard && coming.elapsed() < 5000) {
        heard = told();
        if (!heard)
            QTest::qWait(10);
    }
    ASSERT_TRUE(heard);
    EXPECT_GE(coming.elapsed(), 750) << "told as the window came in front";
}

// A program held for a while, as its main thread while a window loads what it shows, takes the questions that the tools
// asked meanwhile only once it goes on: the time it was held is no quiet, and what is told once read waits as long
// again after it. A screen reader whose question waited for the program is behind by the whole flood of the window.
TEST_F(Accessibility, WhatIsToldOnceReadWaitsAgainOnceTheProgramWasHeld)
{
    window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}});
    ASSERT_NO_FATAL_FAILURE(makeActive(*window));
    HeardEvents events;
    accessibility::installEventGate();
    letTheEventsDieDown();
    events.take();
    window->AnnounceOnceRead("Logged in.");
    // Longer than the events must be quiet to count as died down, before the event loop turns again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    QElapsedTimer back;
    back.start();
    const auto told = [&] {
        return std::ranges::any_of(events.take(), [](const HeardEvents::Heard& one) {
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(one.object);
            return one.type == QAccessible::ObjectShow && reader && reader->role() == QAccessible::Notification;
        });
    };
    bool heard = false;
    while (!heard && back.elapsed() < 5000) {
        QTest::qWait(10);
        heard = told();
    }
    ASSERT_TRUE(heard);
    EXPECT_GE(back.elapsed(), 750) << "told as the program went on, before the questions asked meanwhile";
}

// A field filled while another has the keys, as a record's fields or a page that is built, tells nothing of its
// caret: a screen reader that reads that event late, once the field has the keys, takes it for the focus and then
// says nothing of the field when its focus comes. Once its focus was told, its caret is told as it moves.
TEST_F(Accessibility, AFieldTellsItsCaretOnlyOnceItsFocusWasTold)
{
    const auto before = window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}});
    const auto field = window->add<DesktopTextField>({.bounds = {0, 30, 100, 22}});
    ASSERT_NO_FATAL_FAILURE(giveTheKeys(*window, *before));
    HeardEvents events;
    accessibility::installEventGate();
    field->SetText("Anna");
    field->SetSelectionStart(2);
    settle();
    EXPECT_FALSE(events.heard(field->widget(), QAccessible::TextCaretMoved)) << "its caret told without the focus";
    // The window itself holds the keys a moment, while a page that goes takes the focused field with it.
    window->shell()->setFocus();
    field->SetSelectionStart(1);
    settle();
    EXPECT_FALSE(events.heard(field->widget(), QAccessible::TextCaretMoved))
        << "its caret told while the window has the keys";
    field->SetFocus();
    field->SetSelectionStart(4);
    settle();
    bool focusHeard = false;
    bool caretHeard = false;
    for (const auto& one : events.take()) {
        focusHeard = focusHeard || (one.object == field->widget() && one.type == QAccessible::Focus);
        if (one.object == field->widget() && one.type == QAccessible::TextCaretMoved) {
            EXPECT_TRUE(focusHeard) << "its caret told before its focus";
            caretHeard = true;
        }
    }
    EXPECT_TRUE(focusHeard);
    EXPECT_TRUE(caretHeard) << "its caret not told once it has the focus";

    // A combo box that the user types into holds the keys for its field.
    const auto combo = window->add<DesktopComboBox>({"", {0, 60, 140, 22}});
    combo->AddAllRows({"Ms", "Mr"});
    settle();
    combo->SetFocus();
    settle();
    events.take();
    QLineEdit* typed = qobject_cast<QComboBox*>(combo->widget())->lineEdit();
    ASSERT_TRUE(typed);
    combo->SetText("Mrs");
    typed->setCursorPosition(1);
    settle();
    EXPECT_TRUE(events.heard(typed, QAccessible::TextCaretMoved)) << "the caret of a combo box's field not told";

    // A menu that opens over the field is told as the focus while the keys stay in the field, and when it closes the
    // toolkit tells no focus: the keys are back in the field, and so is what its caret tells.
    field->SetFocus();
    settle();
    QMenu menu;
    QAccessibleEvent menuTold(&menu, QAccessible::Focus);
    QAccessible::updateAccessibility(&menuTold);
    events.take();
    field->SetSelectionStart(1);
    settle();
    EXPECT_TRUE(events.heard(field->widget(), QAccessible::TextCaretMoved)) << "its caret after a menu over it";
}

// A field that Tab comes to selects its text, and lets the selection go as Tab leaves it: neither is told, as the
// caret is not, while the field has not the keys or its focus is not told yet. A reader that heard them would say
// "Text unselected" of the field left before the next one's name, or read the text as selected before the field's
// name. What the user selects once the field's focus was told is told.
TEST_F(Accessibility, AFieldTellsItsSelectionOnlyWhileItsFocusIsTold)
{
    const auto first = window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}, .text = "Zett"});
    const auto second = window->add<DesktopTextField>({.bounds = {0, 30, 100, 22}, .text = "Anna"});
    ASSERT_NO_FATAL_FAILURE(giveTheKeys(*window, *second));
    HeardEvents events;
    accessibility::installEventGate();
    // The selections told of the field, and how many of them came before its focus.
    struct Told {
        int selections = 0;
        int beforeTheFocus = 0;
    };
    const auto told = [&](const DesktopTextField& field) {
        Told of;
        bool focused = false;
        for (const auto& one : events.take()) {
            if (one.object != field.widget())
                continue;
            focused = focused || one.type == QAccessible::Focus;
            if (one.type == QAccessible::TextSelectionChanged) {
                ++of.selections;
                of.beforeTheFocus += !focused;
            }
        }
        return of;
    };
    press(Qt::Key_Tab);
    ASSERT_TRUE(first->HasFocus());
    ASSERT_EQ(first->SelectedText(), "Zett");
    EXPECT_EQ(told(*first).beforeTheFocus, 0) << "the text that Tab selected told before the field's focus";
    press(Qt::Key_Tab);
    ASSERT_TRUE(second->HasFocus());
    EXPECT_EQ(told(*first).selections, 0) << "the field left told that its text was let go";
    press(Qt::Key_Tab, Qt::ShiftModifier);
    events.take();
    press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(told(*first).selections, 1) << "the user's selection not told";
}

// A screen reader does not say that the control it is on took another name, as a help page after a link was followed
// or the record shown after a switch of modules: the new name is told. Not where the focus comes with it, which tells
// it, nor where the window tells the change itself once read, nor of a control without the keys.
TEST_F(Accessibility, AControlWithTheKeysThatTakesAnotherNameTellsIt)
{
    const auto label = window->add<DesktopLabel>({.bounds = {0, 0, 80, 22}, .text = "Functions"});
    const auto field = window->add<DesktopTextField>({.bounds = {90, 0, 100, 22}});
    const auto other = window->add<DesktopTextField>({.bounds = {90, 30, 100, 22}});
    field->SetAccessibleLabel(*label);
    HeardEvents events;
    accessibility::installEventGate();
    ASSERT_NO_FATAL_FAILURE(giveTheKeys(*window, *field));
    const auto notified = [&] {
        settle();
        std::vector<std::string> texts;
        for (const auto& one : events.take())
            if (one.type == QAccessible::ObjectShow && !one.change.empty())
                texts.push_back(one.change);
        return texts;
    };
    letTheEventsDieDown();
    notified();
    label->SetText("Lists and tables");
    EXPECT_THAT(notified(), testing::ElementsAre("Lists and tables"));
    other->SetAccessibleName("Before");
    EXPECT_THAT(notified(), testing::IsEmpty()) << "a control without the keys";
    other->SetFocus();
    other->SetAccessibleName("After");
    EXPECT_THAT(notified(), testing::IsEmpty()) << "the focus that comes with the name tells it";
    field->SetFocus();
    settle();
    window->AnnounceOnceRead("Dates page");
    label->SetText("Dates");
    std::vector<std::string> told;
    for (int wait = 0; wait < 60 && told.empty(); ++wait) {
        QTest::qWait(50);
        told = notified();
    }
    EXPECT_THAT(told, testing::ElementsAre("Dates page")) << "the window tells it itself";
}

// A button "Cancel" with the keys to come, a field beside it, the window active, and what the tools hear from then on.
class AccessibilityOfARename : public Accessibility {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(makeActive(*window));
        events.emplace();
        accessibility::installEventGate();
    }
    // The new names told since the last call.
    std::vector<std::string> notified()
    {
        std::vector<std::string> texts;
        for (const auto& one : events->take())
            if (one.type == QAccessible::ObjectShow && !one.change.empty())
                texts.push_back(one.change);
        return texts;
    }

    const Ref<DesktopButton> button = window->add<DesktopButton>({.bounds = {0, 0, 80, 30}, .text = "Cancel"});
    const Ref<DesktopTextField> other = window->add<DesktopTextField>({.bounds = {0, 40, 100, 22}});
    std::optional<HeardEvents> events;
};

// A button with the keys that is renamed while the events of its window still come thick, as the progress window's
// Cancel that becomes Done as a short job ends, tells nothing more: a reader behind the events reads its focus with
// the new name. Renamed once they have died down, it tells the new name, once.
TEST_F(AccessibilityOfARename, AControlRenamedBeforeAReaderCameToItsFocusTellsNothingMore)
{
    // The window's flood, with the focus in it and the rename a moment after.
    QElapsedTimer flood;
    flood.start();
    const auto step = [&] {
        QAccessibleEvent named(other->widget(), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
        QTest::qWait(10);
    };
    for (int sent = 0; sent < 8; ++sent)
        step();
    button->SetFocus();
    for (int sent = 0; sent < 4; ++sent)
        step();
    button->SetCaption("Done");
    const bool thick = flood.elapsed() < 400;
    std::vector<std::string> heard;
    for (int wait = 0; wait < 30; ++wait) {
        QTest::qWait(50);
        std::ranges::copy(notified(), std::back_inserter(heard));
    }
    if (thick) {
        EXPECT_THAT(heard, testing::IsEmpty()) << "told again what the focus tells";
    } else {
        std::cout << "The flood thinned out on this busy machine; the rename in it is not checked.\n";
    }
    letTheEventsDieDown();
    notified();
    button->SetCaption("Close");
    settle();
    EXPECT_THAT(notified(), testing::ElementsAre("Close"));

    // A long job: its progress goes on telling, with no end of the events before its button is renamed, long after
    // a reader came to the button's focus.
    other->SetFocus();
    button->SetFocus();
    button->SetCaption("Cancel");
    QElapsedTimer job;
    job.start();
    while (!job.hasExpired(2600))
        step();
    notified();
    button->SetCaption("Done");
    settle();
    EXPECT_THAT(notified(), testing::ElementsAre("Done")) << "the end of a long job";
}

// A program held just after a focus was told, as its main thread while a window loads what it shows, takes the
// questions that a reader asked of that focus only once it goes on: the time held is neither quiet nor time in which
// the reader caught up, and a rename a moment after tells nothing more. Held briefly, the quiet after the hold counts;
// held past the longest time that a reader is behind, with the events coming thick after it, that time counts only
// from the end of the hold.
TEST_F(AccessibilityOfARename, AControlRenamedJustAfterTheProgramWasHeldTellsNothingMore)
{
    struct Hold {
        int milliseconds;
        bool eventsAfter;
        const char* caption;
    };
    for (const Hold hold : {Hold{1000, false, "Done"}, Hold{2500, true, "Closed"}}) {
        SCOPED_TRACE(hold.milliseconds);
        other->SetFocus();
        letTheEventsDieDown();
        button->SetFocus();
        std::this_thread::sleep_for(std::chrono::milliseconds(hold.milliseconds));
        QElapsedTimer after;
        after.start();
        while (!after.hasExpired(300)) {
            if (hold.eventsAfter) {
                QAccessibleEvent named(other->widget(), QAccessible::NameChanged);
                QAccessible::updateAccessibility(&named);
            }
            QTest::qWait(10);
        }
        notified();
        button->SetCaption(hold.caption);
        settle();
        QTest::qWait(200);
        EXPECT_THAT(notified(), testing::IsEmpty()) << "told again what the focus tells";
    }
    letTheEventsDieDown();
    button->SetCaption("Close");
    settle();
    EXPECT_THAT(notified(), testing::ElementsAre("Close"));
}

// A pop-up menu of the field's own that closes without a choice, as by Escape, gives the keys back to the field, of
// which the toolkit tells nothing: the field is told again, so that a reader follows its caret on; after a choice,
// what the choice does tells where the keys are.
TEST_F(Accessibility, APopUpMenuClosedWithoutAChoiceTellsTheFieldThatHasTheKeysAgain)
{
    const auto field = window->add<DesktopTextField>({.bounds = {0, 0, 100, 22}});
    ASSERT_NO_FATAL_FAILURE(giveTheKeys(*window, *field));
    HeardEvents events;
    accessibility::installEventGate();
    QMenu menu(window->shell());
    QAction* copy = menu.addAction("Copy");
    const auto fieldToldAfterClosing = [&](bool chosen) {
        QAccessibleEvent opened(&menu, QAccessible::PopupMenuStart);
        QAccessible::updateAccessibility(&opened);
        settle();
        events.take();
        QAccessibleEvent closed(&menu, QAccessible::PopupMenuEnd);
        QAccessible::updateAccessibility(&closed);
        if (chosen)
            emit menu.triggered(copy);
        settle();
        return events.heard(field->widget(), QAccessible::Focus);
    };
    EXPECT_TRUE(fieldToldAfterClosing(false)) << "closed without a choice";
    EXPECT_FALSE(fieldToldAfterClosing(true)) << "closed by a choice";
}

// A date field tells the form in which a date is typed after its description, before a wrong entry shows it.
TEST_F(Accessibility, ADateFieldTellsItsFormBeforeAWrongEntry)
{
    const auto date = window->add<DesktopDateControl>({.bounds = {0, 0, 130, 22}});
    date->SetDateFormat(DesktopDateControl::DateFormats::YearMonthDay);
    const auto line = [&] { return QAccessible::queryAccessibleInterface(date->widget()->focusProxy()); };
    ASSERT_NE(line(), nullptr);
    EXPECT_EQ(line()->text(QAccessible::Description), "YYYY-MM-DD");
    date->SetTooltip("The first day of the course.");
    date->SetDateFormat(DesktopDateControl::DateFormats::DayMonthYear);
    EXPECT_EQ(line()->text(QAccessible::Description).toStdString(),
              "The first day of the course. " + date->FormatHint().toStdString());
}

// A date field that has the keys is told focused where the user types, in its line, and nowhere else: the box around
// the line, its check box and its calendar button are not, where a reader heard the box as focused beside its line.
TEST_F(Accessibility, ADateFieldIsFocusedInItsLineAlone)
{
    const auto date = window->add<DesktopDateControl>({.bounds = {0, 0, 150, 22}});
    date->SetEmptyDates(true);
    ASSERT_NO_FATAL_FAILURE(giveTheKeys(*window, *date));
    QAccessibleInterface* box = readerOf(*date);
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(date->widget()->focusProxy());
    ASSERT_TRUE(line);
    std::vector<QAccessibleInterface*> focused;
    std::vector<QAccessibleInterface*> inside{box};
    while (!inside.empty()) {
        QAccessibleInterface* node = inside.back();
        inside.pop_back();
        if (node->state().focused)
            focused.push_back(node);
        for (int index = 0; index < node->childCount(); ++index)
            inside.push_back(node->child(index));
    }
    EXPECT_THAT(focused, ElementsAre(line));
    EXPECT_EQ(line->role(), QAccessible::EditableText);
    EXPECT_EQ(box->focusChild(), line);
    EXPECT_TRUE(box->state().focusable) << "the box still takes the keys, for its line";
}

// Up and Down step the part of the date where the cursor stands, with the cursor kept where it is, so that a reader
// that follows the cursor hears nothing: each date stepped to is told, where after the first step the date went on
// changing without a word.
TEST_F(Accessibility, ADateFieldTellsEachDateThatUpAndDownStepTo)
{
    const auto date = window->add<DesktopDateControl>({.bounds = {0, 0, 130, 22}});
    date->SetDateFormat(DesktopDateControl::DateFormats::YearMonthDay);
    date->SetEmptyDates(true);
    date->SetDateValue({});
    ASSERT_NO_FATAL_FAILURE(giveTheKeys(*window, *date));
    // The first step ticks the empty field, which then shows today, the cursor moving with the text.
    press(Qt::Key_Up);
    const std::string today = date->Text().toStdString();
    const std::string tomorrow = date->DateValue().date().addDays(1).toString("yyyy-MM-dd").toStdString();
    press(Qt::Key_End);
    HeardEvents events;
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    EXPECT_EQ(events.told(), (std::vector<std::string>{tomorrow, today}));
}

// Alt+Down on a list of choices that has none opens nothing, which a screen reader heard as nothing at all: it is told
// that the list is empty, of a combo box and of a pop-up menu; a list with rows opens as before.
TEST_F(Accessibility, AnEmptyListOfChoicesSaysSoWhenAskedToOpen)
{
    const auto combo = window->add<DesktopComboBox>({.bounds = {0, 0, 130, 22}});
    const auto popup = window->add<DesktopPopupMenu>({.bounds = {0, 30, 130, 22}});
    for (const Ref<DesktopPopupMenu>& box : {Ref<DesktopPopupMenu>(combo), popup}) {
        ASSERT_NO_FATAL_FAILURE(giveTheKeys(*window, *box));
        HeardEvents events;
        press(Qt::Key_Down, Qt::AltModifier);
        EXPECT_EQ(events.told(), (std::vector<std::string>{"The list is empty."}));
    }
    combo->AddRow("Ms.");
    ASSERT_NO_FATAL_FAILURE(giveTheKeys(*window, *combo));
    HeardEvents events;
    press(Qt::Key_Down, Qt::AltModifier);
    settle();
    for (const auto& heard : events.take())
        EXPECT_EQ(heard.change, "") << "told: " << heard.change;
    EXPECT_TRUE(qobject_cast<QComboBox*>(combo->widget())->view()->isVisible());
    press(Qt::Key_Escape);
}

// A text area tells its lines as it shows them, wrapped, and its paragraphs apart; the pieces before and after an
// offset follow each other as they do in a field.
TEST_F(Accessibility, ATextAreaTellsItsLinesAsItShowsThem)
{
    const QString notes = "Met at the fair and wants the list of courses\nCalls back";
    const auto area = window->add<DesktopTextArea>({.bounds = {0, 0, 120, 200}, .text = notes});
    area->SetHasHorizontalScrollbar(false);
    settle();
    QAccessibleTextInterface* text = readerOf(*area)->textInterface();
    ASSERT_TRUE(text);
    ASSERT_EQ(text->characterCount(), notes.size());
    EXPECT_EQ(text->text(0, text->characterCount()), notes);
    int start = 0, end = 0;
    const QString first = text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_LT(end, notes.indexOf('\n')) << "the first line '" << first.toStdString() << "' is not wrapped";
    EXPECT_TRUE(notes.startsWith(first));
    int nextStart = 0, nextEnd = 0;
    text->textAfterOffset(0, QAccessible::LineBoundary, &nextStart, &nextEnd);
    EXPECT_EQ(nextStart, end);
    const int calls = int(notes.indexOf("Calls"));
    EXPECT_EQ(text->textAtOffset(calls + 2, QAccessible::LineBoundary, &start, &end), "Calls back");
    EXPECT_EQ(text->textBeforeOffset(0, QAccessible::CharBoundary, &start, &end), "");
    EXPECT_EQ(text->textAtOffset(1, QAccessible::WordBoundary, &start, &end), "Met ");
    EXPECT_EQ(text->textAfterOffset(1, QAccessible::WordBoundary, &start, &end), "at ");
    text->attributes(calls + 9, &start, &end);
    EXPECT_EQ(end, notes.size());
}

// The first hit of a search, selected as it comes while the keys have made no row current, has the focus that the
// tools read; Down and Home, which find it already selected, tell it again, where the tools heard nothing of it.
TEST_F(Accessibility, AKeyOnTheRowAlreadySelectedTellsIt)
{
    const auto list = window->add<DesktopListBox>({.bounds = {0, 0, 300, 200}});
    list->SetColumnCount(2);
    list->SetHasHeader(true);
    list->SetHeaderAt(0, "Title");
    list->SetHeaderAt(1, "Places");
    list->AddRow({"Pottery", "12"});
    list->SetFocus();
    list->SetRowSelectedAt(0, true);
    settle();
    QAccessibleInterface* table = readerOf(*list);
    QAccessibleInterface* hit = table->tableInterface()->cellAt(0, 0);
    EXPECT_EQ(table->focusChild(), hit);
    EXPECT_TRUE(hit->state().focused);
    HeardEvents events;
    for (const auto key : {Qt::Key_Down, Qt::Key_Home}) {
        press(key);
        EXPECT_TRUE(heardInOrder(events.take(), {{list->widget(), QAccessible::Focus, table->indexOfChild(hit)}}))
            << "key " << int(key);
        EXPECT_EQ(list->SelectedRowIndex(), 0);
    }
}

// A list whose only selected row is let go, as by a Ctrl+click, has the focus itself, as when it takes it without a
// row: the key that selects the row again moves the focus to it, which a reader then tells, where it heard the focus
// told again on the row it took for the focus and said nothing, though the row came selected.
TEST_F(Accessibility, ARowSelectedAgainAfterTheListHadNoneTakesTheFocusAgain)
{
    const auto list = window->add<DesktopListBox>({.bounds = {0, 0, 300, 200}});
    list->SetColumnCount(2);
    list->AddRow({"Zett", "Anna"});
    list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    list->SetSelectedRowIndex(0);
    ASSERT_NO_FATAL_FAILURE(giveTheKeys(*window, *list));
    QAccessibleInterface* table = readerOf(*list);
    const int cell = table->indexOfChild(table->tableInterface()->cellAt(0, 0));
    ASSERT_EQ(table->focusChild(), table->tableInterface()->cellAt(0, 0));
    HeardEvents events;
    lists::clickCell(list, 0, -1, Qt::ControlModifier);
    EXPECT_EQ(list->SelectedRowIndex(), -1);
    EXPECT_TRUE(heardInOrder(events.take(), {{list->widget(), QAccessible::Focus, -1}})) << "the list without a row";
    EXPECT_FALSE(table->tableInterface()->cellAt(0, 0)->state().focused);
    press(Qt::Key_Down);
    EXPECT_EQ(list->SelectedRowIndex(), 0);
    EXPECT_TRUE(heardInOrder(events.take(), {{list->widget(), QAccessible::Focus, cell}})) << "the row selected again";
}

// The row that letters typed while the rows come hold selected ahead of the rows before it is none of the rows that the
// tools read until it has come; then it is told selected, and takes the focus.
TEST_F(Accessibility, ARowHeldAheadIsToldOnceItHasCome)
{
    const auto list = window->add<DesktopListBox>({.bounds = {0, 0, 300, 200}});
    int next = 0;
    list->AddRowsInPages([&](bool all) {
        for (; next < 500 && (all || next < 20); ++next)
            list->AddRow(QString::number(next));
        return next < 500;
    });
    list->findRowsAheadBy([](const QString& typed, int, bool) {
        return DesktopListBox::RowAhead{DesktopListBox::RowAhead::Answer::found, 399, {typed}};
    });
    list->SetFocus();
    settle();
    QAccessibleInterface* table = readerOf(*list);
    HeardEvents events;
    type("399");
    ASSERT_EQ(list->SelectedRowIndex(), 399);
    ASSERT_TRUE(list->isFilling());
    EXPECT_EQ(table->tableInterface()->rowCount(), 20);
    EXPECT_EQ(table->tableInterface()->selectedRowCount(), 0);
    EXPECT_TRUE(table->tableInterface()->selectedCells().isEmpty());
    events.take();
    list->RowCount();
    QAccessibleInterface* held = table->tableInterface()->cellAt(399, 0);
    ASSERT_TRUE(held);
    const int cell = dynamic_cast<ControlAccessible&>(*table).partIndexOf(held);
    EXPECT_TRUE(heardInOrder(
        events.take(), {{list->widget(), QAccessible::Selection, cell}, {list->widget(), QAccessible::Focus, cell}}));
    EXPECT_GE(table->indexOfChild(held), 0) << "the focused row is among the children";
    EXPECT_EQ(table->tableInterface()->selectedRows(), QList<int>{399});
}

// A screen reader reads a row whole, without the columns' headings, where the focus moves to another row; Left and
// Right move the focus along the row's cells, which it then tells each with its heading. The column stays from row to
// row, and what is selected stays as it was.
TEST_F(Accessibility, LeftAndRightMoveTheFocusAlongTheCellsOfARow)
{
    const auto list = window->add<DesktopListBox>({.bounds = {0, 0, 300, 200}});
    list->SetColumnCount(3);
    list->SetHasHeader(true);
    for (int column = 0; const char* heading : {"Last name", "Fee due", "Amount paid"})
        list->SetHeaderAt(column++, heading);
    list->AddRow({"Zett", "240.00", "0.00"});
    list->AddRow({"Adler", "", "50.00"});
    list->SetFocus();
    list->SetSelectedRowIndex(0);
    settle();
    QAccessibleInterface* table = readerOf(*list);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_TRUE(cells);
    HeardEvents events;
    const std::vector<std::tuple<Qt::Key, int, int>> steps{
        {Qt::Key_Right, 0, 1}, {Qt::Key_Right, 0, 2}, {Qt::Key_Right, 0, 2}, {Qt::Key_Down, 1, 2},
        {Qt::Key_Left, 1, 1},  {Qt::Key_Left, 1, 0},  {Qt::Key_Left, 1, 0}};
    for (const auto& [key, row, column] : steps) {
        press(key);
        EXPECT_EQ(table->focusChild(), cells->cellAt(row, column)) << "row " << row << " column " << column;
        EXPECT_TRUE(cells->cellAt(row, column)->state().focused) << "row " << row << " column " << column;
        EXPECT_EQ(list->SelectedRowIndex(), row);
    }
    const auto focusOn = [&](int row, int column) {
        return HeardEvents::Heard{list->widget(), QAccessible::Focus, table->indexOfChild(cells->cellAt(row, column))};
    };
    EXPECT_TRUE(
        heardInOrder(events.take(), {focusOn(0, 1), focusOn(0, 2), focusOn(1, 2), focusOn(1, 1), focusOn(1, 0)}));
}

// A divider between two panes reads as a split pane, with its place between its owner's edges, which it tells anew as
// the keys move it.
TEST_F(Accessibility, ADividerTellsItsPlaceAsItMoves)
{
    const auto left = window->add<DesktopCanvas>({.bounds = {0, 0, 100, 200}});
    const auto divider = window->add<DesktopWindowSplitter>({.bounds = {100, 0, 6, 200}});
    divider->AddControl(left, true);
    divider->SetAccessibleName("Divider between tags and records");
    divider->SetFocus();
    settle();
    QAccessibleInterface* reader = readerOf(*divider);
    ASSERT_EQ(reader->role(), QAccessible::Splitter);
    QAccessibleValueInterface* place = reader->valueInterface();
    ASSERT_TRUE(place);
    const int width = window->Width();
    EXPECT_EQ(place->currentValue().toInt(), qRound(100.0 * 100 / width));
    HeardEvents events;
    press(Qt::Key_Left);
    EXPECT_EQ(divider->Position(), 90);
    EXPECT_EQ(place->currentValue().toInt(), qRound(90 * 100.0 / width));
    EXPECT_TRUE(heardInOrder(events.take(), {{divider->widget(), QAccessible::ValueChanged, -1}}));
}

// Arrows that are a stop of their own and step a number shown beside them read as a spin button of that number, told
// anew as the keys step it, so that a screen reader says the size on arriving and after each step.
TEST_F(Accessibility, ArrowsThatStepANumberReadAsASpinButtonOfItsValue)
{
    const auto field = window->add<DesktopTextField>({"", {0, 0, 60, 22}});
    const auto arrows = window->add<DesktopUpDownArrows>({"", {70, 0, 13, 23}});
    const auto passedBy = window->add<DesktopUpDownArrows>({"", {90, 0, 13, 23}});
    passedBy->AllowTabStop = false;
    passedBy->SetAccessibleValue(3);
    arrows->SetAccessibleName("Set Font Size");
    double size = 10;
    arrows->SetAccessibleValue(size);
    arrows->UpPressed.connect([&] { arrows->SetAccessibleValue(++size); });
    arrows->DownPressed.connect([&] { arrows->SetAccessibleValue(--size); });
    ASSERT_NO_FATAL_FAILURE(giveTheKeys(*window, *field));
    press(Qt::Key_Tab);
    ASSERT_EQ(window->Focus().get(), arrows.get());
    QAccessibleInterface* reader = readerOf(*arrows);
    EXPECT_EQ(reader->role(), QAccessible::SpinBox);
    EXPECT_EQ(nameOf(*reader), "Set Font Size");
    ASSERT_TRUE(reader->valueInterface());
    EXPECT_EQ(reader->valueInterface()->currentValue().toDouble(), 10);
    HeardEvents events;
    press(Qt::Key_Up);
    EXPECT_EQ(reader->valueInterface()->currentValue().toDouble(), 11);
    EXPECT_TRUE(heardInOrder(events.take(), {{arrows->widget(), QAccessible::ValueChanged, -1}}));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(reader->valueInterface()->currentValue().toDouble(), 9);
    EXPECT_TRUE(heardInOrder(events.take(), {{arrows->widget(), QAccessible::ValueChanged, -1},
                                             {arrows->widget(), QAccessible::ValueChanged, -1}}));
    // Arrows beside a field that steps by itself are no stop, and the field tells the number.
    EXPECT_NE(readerOf(*passedBy)->role(), QAccessible::SpinBox);
    EXPECT_FALSE(readerOf(*passedBy)->valueInterface());
}

// Tab puts the keys on a page's links one by one: each is a part of the page that the tools read as a link by its
// whole text, told as the focus as the keys come to it, and once a link followed shows another page the page itself
// has the focus again, under its new title. The tools follow a link as Return does.
TEST_F(Accessibility, ThePageOfAViewerTellsTheLinkThatTabComesToByItsText)
{
    QTemporaryDir folder;
    const auto page = [&](const QString& name, const QByteArray& html) {
        const FolderItem file(folder.filePath(name));
        file.writeAll(html);
        return file;
    };
    page("language.htm", "<title>The script language</title><p>Types</p>");
    page("functions.htm", "<title>Functions</title><p>Left(text, count)</p>");
    const auto viewer = window->add<DesktopHTMLViewer>({.bounds = {0, 0, 300, 150}});
    const auto close = window->add<DesktopButton>({.bounds = {0, 160, 80, 22}, .text = "Close"});
    viewer->LoadPage(page("index.htm", "<title>Script help</title><p>Contents | <a href='language.htm'>The "
                                       "<b>language</b></a> | <a href='functions.htm'>Functions</a></p>"));
    ASSERT_NO_FATAL_FAILURE(giveTheKeys(*window, *viewer));
    QAccessibleInterface* reader = readerOf(*viewer);
    ASSERT_GE(reader->childCount(), 2);
    QAccessibleInterface* language = reader->child(0);
    QAccessibleInterface* functions = reader->child(1);
    EXPECT_EQ(language->role(), QAccessible::Link);
    EXPECT_EQ(nameOf(*language), "The language") << "a link that changes its look part of the way is one link";
    EXPECT_EQ(nameOf(*functions), "Functions");
    EXPECT_EQ(reader->focusChild(), reader) << "before Tab the keys are on the page";

    HeardEvents events;
    press(Qt::Key_Tab);
    EXPECT_TRUE(heardInOrder(events.take(), {{viewer->widget(), QAccessible::Focus, 0}}));
    EXPECT_EQ(reader->focusChild(), language);
    EXPECT_TRUE(language->state().focused);
    press(Qt::Key_Tab);
    EXPECT_TRUE(heardInOrder(events.take(), {{viewer->widget(), QAccessible::Focus, 1}}));
    EXPECT_FALSE(language->state().focused);
    EXPECT_TRUE(functions->state().focused);
    // The keys that leave the page and come back are on the page, and Shift+Tab takes them to its last link.
    close->SetFocus();
    settle();
    viewer->SetFocus();
    settle();
    EXPECT_EQ(reader->focusChild(), reader);
    events.take();
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(heardInOrder(events.take(), {{viewer->widget(), QAccessible::Focus, 1}}));

    press(Qt::Key_Return);
    EXPECT_EQ(nameOf(*viewer), "Functions");
    EXPECT_TRUE(heardInOrder(events.take(), {{viewer->widget(), QAccessible::Focus, -1}}));
    EXPECT_EQ(reader->focusChild(), reader);
    for (int child = 0; child < reader->childCount(); ++child)
        EXPECT_NE(reader->child(child)->role(), QAccessible::Link) << "the page shown has no links";

    viewer->GoBack();
    settle();
    ASSERT_EQ(nameOf(*viewer), "Script help");
    EXPECT_EQ(reader->focusChild(), reader) << "the page back again has the keys, whatever link it selects";
    QAccessibleInterface* link = reader->child(0);
    ASSERT_TRUE(link && link->actionInterface());
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(nameOf(*viewer), "The script language");
}

// An amount reads to the tools as it shows: with its decimals while it has no focus, as it is typed while it has it;
// and what the tools are told as the focus comes and goes makes the text that it shows then.
TEST_F(Accessibility, AnAmountReadsAsItShowsWithAndWithoutTheFocus)
{
    const auto fee = window->add<DesktopTextField>({.bounds = {0, 0, 200, 22}, .text = "240"});
    const auto other = window->add<DesktopTextField>({.bounds = {0, 30, 200, 22}});
    fee->SetFormat("#,##0.00");
    settle();
    QAccessibleInterface* reader = readerOf(*fee);
    QAccessibleTextInterface* text = reader->textInterface();
    const auto reads = [&] { return text->text(0, text->characterCount()).toStdString(); };
    EXPECT_EQ(reads(), "240.00");
    EXPECT_EQ(reader->text(QAccessible::Value), "240.00");
    int start = -1;
    int end = -1;
    EXPECT_EQ(text->textAtOffset(5, QAccessible::WordBoundary, &start, &end), "240.00");

    // The changes told, applied to the text as the tools had it.
    HeardEvents events;
    std::string told = reads();
    const auto follow = [&] {
        for (const HeardEvents::Heard& heard : events.take()) {
            const bool removed = heard.type == QAccessible::TextRemoved;
            if (heard.object != objectOf(*fee) || (!removed && heard.type != QAccessible::TextInserted))
                continue;
            const std::size_t space = heard.change.find(' ');
            const std::size_t at = std::stoul(heard.change.substr(0, space));
            const std::string piece = heard.change.substr(space + 3, heard.change.size() - space - 4);
            if (removed)
                told.erase(at, piece.size());
            else
                told.insert(at, piece);
        }
        return told;
    };
    fee->SetFocus();
    settle();
    EXPECT_EQ(reads(), "240");
    EXPECT_EQ(follow(), "240");
    press(Qt::Key_End);
    type("5");
    settle();
    EXPECT_EQ(reads(), "2405");
    EXPECT_EQ(follow(), "2405");
    other->SetFocus();
    settle();
    EXPECT_EQ(reads(), "2,405.00");
    EXPECT_EQ(follow(), "2,405.00");
    EXPECT_EQ(text->cursorPosition(), 4);

    // A text that is no number reads as it is.
    fee->SetText("n/a");
    settle();
    EXPECT_EQ(reads(), "n/a");
}
