#include "blank_window.h"
#include "support/ui/accessibility_events.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

class Menus : public BlankWindow {
protected:
    Menus() { window->SetMenuBar(bar); }

    void handle(DesktopControl& control, const QString& name, const QString& entry, bool result = true)
    {
        control.AddMenuHandler(name, [=, this] { return note(entry), result; });
    }

    Ref<DesktopMenuBar> bar = makeRef<DesktopMenuBar>(std::vector<MenuDesign>{
        {"EditMenu", "&Edit", "", {{"EditCopy", "&Copy", "Cmd+C"}, {"EditPaste", "Paste", "Cmd+V"}, {}}},
        {"More",
         "More",
         "",
         {{"EditCancel", "Cancel", "Cmd+Cmd+e"}, {"Sub", "Sub", "", {{"Deep", "Deep", "Option+N"}}}}},
        {"FileMenu",
         "&File",
         "",
         {{"FileClose", "Close", "Cmd+W"}, {.name = "FileQuit", .text = "Quit", .shortcut = "Cmd+Q", .quits = true}}},
    });
    Ref<DesktopTextField> field = window->add<DesktopTextField>({"", {0, 0, 100, 22}});
};

namespace {

// Names declared once, as a window declares those of its items.
enum class Named { Deep, Copy };

QString nameOf(Named item)
{
    return item == Named::Deep ? "Deep" : "EditCopy";
}

} // namespace

// A name in quotes does not build where an item is made, found or answered; an enumerator of declared names does.
static_assert(!std::is_convertible_v<const char*, MenuName>);
static_assert(std::is_convertible_v<Named, MenuName> && std::is_convertible_v<QString, MenuName>);

TEST_F(Menus, AnItemNamedByItsEnumeratorIsFoundAndCarriedOutByItsName)
{
    window->AddMenuHandler(Named::Deep, [this] { return note("deep"), true; });
    const auto deep = bar->find(Named::Deep);
    ASSERT_TRUE(deep);
    EXPECT_TRUE(deep->is(Named::Deep) && deep->is(QString("deep")) && !deep->is(Named::Copy));
    EXPECT_EQ(bar->Child(Named::Deep), nullptr) << "not among the direct items";
    choose("Deep");
    EXPECT_TRUE(window->runMenuHandler(QString("DEEP")));
    EXPECT_EQ(log(), (Log{"deep", "deep"}));

    const auto popUp = makeRef<DesktopMenuItem>();
    popUp->addItem("Copy", Named::Copy);
    EXPECT_EQ(popUp->Child(Named::Copy)->Name(), "EditCopy");
}

TEST_F(Menus, AnItemIsEnabledWhileSomethingWouldCarryItOut)
{
    EXPECT_FALSE(canChoose("Deep"));
    handle(*window, "Deep", "deep", false);
    choose("Deep");
    EXPECT_EQ(log(), Log{"deep"});

    type(field, "text");
    EXPECT_FALSE(canChoose("Copy"));
    field->SelectAll();
    EXPECT_TRUE(canChoose("Copy"));
    bar->find(QString("deep"))->SetAutoEnabled(false);
    EXPECT_FALSE(canChoose("Deep"));
}

TEST_F(Menus, ShortcutsAreEnabledFirstAndBeatTheFieldsOwnKeys)
{
    handle(*window, "EditCancel", "cancel");
    handle(*window, "Deep", "deep");
    bool allowed = true;
    window->MenuBarSelected.connect([&] { bar->find(QString("More"))->SetEnabled(allowed); });
    field->SetFocus();
    press(Qt::Key_E, Qt::ControlModifier);
    press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_N, Qt::AltModifier);
    allowed = false;
    press(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(log(), (Log{"cancel", "deep"}));
    window->Close();
}

// Alt with a character is an access key: it opens the menu whose title it marks, and types nothing into the focused
// field, also where no title has it. AltGr, which arrives as the group switch, types as before.
TEST_F(Menus, AltWithALetterOpensItsMenuAndTypesNothingWhileAltGrTypes)
{
    type(field, "x");
    press(Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(openMenu(), "FileMenu");
    press(Qt::Key_Escape);
    EXPECT_EQ(openMenu(), "");
    EXPECT_EQ(field->Text(), "x");

    type(field, "x");
    // "More" has no access key, and nothing has the others.
    for (const Qt::Key key : {Qt::Key_M, Qt::Key_Q, Qt::Key_1, Qt::Key_N})
        press(key, Qt::AltModifier);
    press(Qt::Key_Z, Qt::AltModifier | Qt::ShiftModifier);
    // Qt names no key for the euro sign: the key is its character.
    constexpr auto kEuro = Qt::Key(u'€');
    for (const Qt::Key key : {Qt::Key_At, kEuro, Qt::Key_BraceLeft, Qt::Key_BracketLeft})
        press(key, Qt::GroupSwitchModifier);
    EXPECT_EQ(field->Text(), "x@€{[");
    EXPECT_EQ(openMenu(), "");
}

// Return in a menu opened by its key carries out its first entry, and nothing where that entry cannot be chosen: Qt
// highlighted the entry below a disabled one, and "Cancel Layout" threw the layout work away.
TEST_F(Menus, AMenuOpenedByItsKeyHighlightsItsFirstEntryWhateverItsState)
{
    window->SetMenuBar(makeRef<DesktopMenuBar>(std::vector<MenuDesign>{
        {"AdminMenu", "&Admin", "", {{"Modify", "Modify Layout"}, {"Cancel", "Cancel Layout"}}}}));
    handle(*window, "Cancel", "cancel");
    for (const bool modifies : {false, true}) {
        if (modifies)
            handle(*window, "Modify", "modify");
        press(Qt::Key_A, Qt::AltModifier);
        ASSERT_EQ(openMenu(), "AdminMenu");
        settle();
        press(Qt::Key_Return);
        settle();
        EXPECT_EQ(log(), modifies ? Log{"modify"} : Log{}) << modifies;
        press(Qt::Key_Escape);
    }
}

// After that first highlight the keys and the mouse pass over what cannot be chosen, as in the desktop's other
// programs; Left and Right in the bar open the next menu on its first entry again.
TEST_F(Menus, TheKeysAndTheMouseThenMoveOverTheEntriesThatCanBeChosenOnly)
{
    window->SetMenuBar(makeRef<DesktopMenuBar>(
        std::vector<MenuDesign>{{"AdminMenu",
                                 "&Admin",
                                 "",
                                 {{"Modify", "Modify Layout"},
                                  {"Cancel", "Cancel Layout"},
                                  {},
                                  {"Save", "Save Layout"},
                                  {"Reset", "Reset"},
                                  {"Export", "Export"}}},
                                {"ViewMenu", "&View", "", {{"Zoom", "Zoom"}, {"Plain", "Plain"}}}}));
    for (const char* name : {"Reset", "Export", "Plain"})
        handle(*window, name, name);
    const auto highlighted = [] {
        const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->activeAction() ? menu->activeAction()->objectName().toStdString() : "none";
    };
    const auto walk = [&](std::initializer_list<Qt::Key> keys) {
        Log seen;
        for (const Qt::Key key : keys) {
            press(key);
            seen.push_back(highlighted());
        }
        return seen;
    };

    press(Qt::Key_A, Qt::AltModifier);
    settle();
    EXPECT_EQ(highlighted(), "Modify");
    EXPECT_EQ(walk({Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down}),
              (Log{"Reset", "Export", "Reset", "Export", "Reset"}));
    EXPECT_EQ(walk({Qt::Key_Right, Qt::Key_Down, Qt::Key_Left}), (Log{"Zoom", "Plain", "Modify"}));

    // The mouse: over an entry that can be chosen, then over one that cannot.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    const auto entry = [&](const char* name) { return menu->findChild<QAction*>(name); };
    for (const auto& [name, expected] :
         {std::pair<const char*, std::string>{"Export", "Export"}, {"Cancel", "none"}, {"Save", "none"}}) {
        QTest::mouseMove(menu, menu->actionGeometry(entry(name)).center());
        settle();
        EXPECT_EQ(highlighted(), expected) << name;
    }
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    EXPECT_EQ(log(), Log{});
}

// An entry that cannot be chosen is drawn paler than one that can, also once its menu has been drawn before.
TEST_F(Menus, AnEntryThatCannotBeChosenIsDrawnPale)
{
    QMenu menu;
    QAction* enabled = menu.addAction("Redo");
    QAction* disabled = menu.addAction("Redo");
    disabled->setEnabled(false);
    menu.popup({0, 0});
    const auto darkestIn = [&](QAction* action) {
        const QImage shot = menu.grab().toImage();
        const QRect area = menu.actionGeometry(action);
        int darkest = 255;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                darkest = std::min(darkest, shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio()).lightness());
        return darkest;
    };
    for (int drawing = 0; drawing < 2; ++drawing)
        EXPECT_GT(darkestIn(disabled), darkestIn(enabled) + 40) << drawing;
    menu.close();
}

// A menu opened by its key may highlight an entry that cannot be chosen, so that one must show that it is highlighted.
TEST_F(Menus, AHighlightedEntryThatCannotBeChosenIsSeen)
{
    QMenu menu;
    QAction* disabled = menu.addAction("Modify Layout");
    disabled->setEnabled(false);
    QAction* other = menu.addAction("Save Layout");
    other->setEnabled(false);
    menu.popup({0, 0});
    const auto groundAt = [&](QAction* action) {
        const QImage shot = menu.grab().toImage();
        const QPoint point = menu.actionGeometry(action).topLeft() + QPoint(4, 2);
        return shot.pixelColor(point * shot.devicePixelRatio()).name();
    };
    const QString plain = groundAt(disabled);
    menu.setActiveAction(disabled);
    EXPECT_EQ(menu.activeAction(), disabled);
    EXPECT_NE(groundAt(disabled), plain);
    EXPECT_EQ(groundAt(other), plain);
    menu.close();
}

TEST_F(Menus, QuitKeepsItsShortcutWhileItsMenuIsHidden)
{
    handle(*window, "FileClose", "close");
    handle(*window, "FileQuit", "quit");
    window->MenuBarSelected.connect([&] {
        bar->find(QString("FileMenu"))->SetVisible(false);
        bar->find(QString("FileMenu"))->SetEnabled(false);
    });
    field->SetFocus();
    press(Qt::Key_W, Qt::ControlModifier);
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(log(), Log{"quit"});
    window->Close();
}

TEST_F(Menus, TheFocusedFieldComesBeforeAWindowThatSwallowsPaste)
{
    handle(*window, "EditPaste", "swallowed");
    type(field, "ab");
    field->SelectAll();
    choose("Copy");
    press(Qt::Key_End);
    press(Qt::Key_V, Qt::ControlModifier);
    choose("Paste");
    EXPECT_EQ(field->Text(), "ababab");
    window->SetFocus();
    choose("Paste");
    EXPECT_EQ(log(), Log{"swallowed"});
}

TEST_F(Menus, ASharedBarServesTheFrontWindowAndMayBeRebuiltAsItOpens)
{
    handle(*window, "Deep", "first");
    const auto second = makeWindow<DesktopWindow>(DesktopWindow::Design{});
    second->SetMenuBar(bar);
    second->MenuBarSelected.connect([&] {
        bar->RemoveMenuAt(0);
        bar->AddMenuAt(0, makeRef<DesktopMenuItem>("Scripts"));
        bar->find(QString("Sub"))->removeAll();
        listen(bar->find(QString("Sub"))->addItem("R&D")->MenuItemSelected, "own");
    });
    choose("Deep");
    second->Show();
    choose("R&D");
    EXPECT_EQ(log(), (Log{"first", "own"}));
    EXPECT_EQ(second->Height(), 400);
}

TEST_F(Menus, HandlersThatDeclineRunOnceEachForEveryChoice)
{
    handle(*field, "Deep", "field", false);
    handle(*window, "Deep", "window", false);
    field->SetFocus();
    press(Qt::Key_N, Qt::AltModifier);
    choose("Deep");
    EXPECT_EQ(log(), (Log{"field", "window", "field", "window"}));
}

// The user must still see where a group of items ends while the item above the separator is highlighted.
TEST_F(Menus, ASeparatorKeepsItsLineUnderTheHighlightedItem)
{
    QMenu menu;
    QAction* above = menu.addAction("Open Database");
    QAction* separator = menu.addSeparator();
    QAction* below = menu.addAction("Create Alias");
    menu.popup({0, 0});
    menu.setActiveAction(above);
    const QImage shot = menu.grab().toImage();
    const double scale = shot.devicePixelRatio();
    const int x = qRound(menu.actionGeometry(below).center().x() * scale);
    const auto colourAt = [&](int y) { return shot.pixelColor(x, y).name(); };
    const QString ground = colourAt(qRound(menu.actionGeometry(below).top() * scale));
    const QRect area = menu.actionGeometry(separator);
    const int first = qRound(area.top() * scale);
    const int last = qRound((area.bottom() + 1) * scale) - 1;
    ASSERT_NE(colourAt(first - 1), ground) << "the item above is not highlighted";
    EXPECT_EQ(colourAt(first), ground) << "the line lies against the highlight";
    EXPECT_EQ(colourAt(last), ground) << "the line touches the item below";
    bool drawn = false;
    for (int y = first; y <= last; ++y)
        drawn = drawn || colourAt(y) != ground;
    EXPECT_TRUE(drawn) << "the separator has no line";
    menu.close();
}

namespace {

// Each item of the menus below the node, as the assistive tools read it: its name, the key that they tell with it, and
// the key that the menu shows after a tab.
void readItems(QAccessibleInterface& node, std::vector<std::array<std::string, 3>>& read)
{
    for (int index = 0; index < node.childCount(); ++index) {
        QAccessibleInterface* child = node.child(index);
        if (child->role() == QAccessible::PopupMenu) {
            // Each menu is filled as it opens.
            emit static_cast<QMenu*>(child->object())->aboutToShow();
        } else if (child->role() == QAccessible::MenuItem) {
            const QStringList keys =
                child->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction());
            read.push_back({child->text(QAccessible::Name).toStdString(), keys.join(';').toStdString(),
                            static_cast<QAction*>(child->object())->text().section('\t', 1).toStdString()});
        }
        readItems(*child, read);
    }
}

} // namespace

// The menus show an item's key after a tab in its text; the tools read the caption alone as its name, with the key as
// the key that runs it, third of the keys that they take: the access key, the path of access keys, the key. They read
// both as a tab and the key in the name, and a screen reader speaks no key that comes first.
TEST_F(Menus, AnItemReadsToTheAssistiveToolsByItsCaptionWithItsKeyApart)
{
    bar->find(QString("EditMenu"))->addItem("Salt & Pepper", QString("Salt"))->SetShortcut("Cmd+Shift+K");
    bar->find(QString("EditMenu"))->addItem("Fish && Chips\tand more", QString("Fish"));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(window->shell()->findChild<QMenuBar*>());
    ASSERT_TRUE(reader);
    std::vector<std::array<std::string, 3>> read;
    readItems(*reader, read);
    const std::vector<std::array<std::string, 3>> wanted = {
        {"Edit", "Alt+E;;", ""},
        {"Copy", "Alt+C;;Ctrl+C", "Ctrl+C"},
        {"Paste", ";;Ctrl+V", "Ctrl+V"},
        {"Salt & Pepper", ";;Ctrl+Shift+K", "Ctrl+Shift+K"},
        {"Fish && Chips and more", "", ""},
        {"More", "", ""},
        {"Cancel", ";;Ctrl+E", "Ctrl+E"},
        {"Sub", "", ""},
        {"Deep", ";;Alt+N", "Alt+N"},
        {"File", "Alt+F;;", ""},
        {"Close", ";;Ctrl+W", "Ctrl+W"},
        {"Quit", ";;Ctrl+Q", "Ctrl+Q"},
    };
    EXPECT_EQ(read, wanted);
    // Without a key, the tools tell the access key.
    EXPECT_EQ(reader->child(0)->text(QAccessible::Accelerator), "Alt+E");

    // An item of Qt's own that has its key as its shortcut reads the same.
    QMenu own;
    QAction* undo = own.addAction("&Undo");
    undo->setShortcut(QKeySequence::Undo);
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(&own)->child(0);
    EXPECT_EQ(item->text(QAccessible::Name), "Undo");
    EXPECT_EQ(item->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
              (QStringList{"Alt+U", "", "Ctrl+Z"}));
}

// A menu reads as a menu named by the item that opens it and held by that item, or, popped up on its own, by the
// window over which it opens, where the tools look for it; an item that opens a submenu reads as closed until it
// shows.
TEST_F(Menus, AMenuReadsByItsNameHeldByWhatOpensIt)
{
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(window->shell()->findChild<QMenuBar*>());
    ASSERT_TRUE(reader);
    QAccessibleInterface* title = reader->child(1);
    QAccessibleInterface* menu = title->child(0);
    ASSERT_TRUE(menu);
    emit static_cast<QMenu*>(menu->object())->aboutToShow();
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(nameOf(*menu), "More");
    EXPECT_EQ(menu->parent(), title);
    EXPECT_EQ(title->indexOfChild(menu), 0);
    EXPECT_FALSE(title->state().expandable) << "a title of the bar would be read as expanded before each item";
    QAccessibleInterface* sub = menu->child(1);
    ASSERT_EQ(nameOf(*sub), "Sub");
    EXPECT_TRUE(sub->state().expandable && sub->state().collapsed && sub->state().hasPopup);
    EXPECT_EQ(nameOf(*sub->child(0)), "Sub");
    EXPECT_EQ(sub->child(0)->parent(), sub);

    const auto popUp = makeRef<DesktopMenuItem>("Folder");
    popUp->addItem("New …", QString("New"));
    popUp->addItem("Rename …", QString("Rename"));
    std::string held;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(shown);
        QAccessibleInterface* open = QAccessible::queryAccessibleInterface(shown);
        QAccessibleInterface* holder = open->parent();
        const int at = holder->indexOfChild(open);
        held = nameOf(*open) + (holder->object() == window->shell() ? " in the window" : " elsewhere") +
               (at >= 0 && holder->child(at) == open ? " that holds it, " : " that does not hold it, ") +
               nameOf(*open->child(1));
        shown->close();
    });
    popUp->PopUp(10, 10);
    EXPECT_EQ(held, "Folder in the window that holds it, Rename …");
}

// An item that the assistive tools press is chosen as by the keys: the menus that it stands in close, the pop-up's
// from a submenu too, and the choice is carried out, where the menus stayed open over it and the choice waited.
TEST_F(Menus, AnItemThatTheToolsPressIsChosenAndItsMenusClose)
{
    const auto popUp = makeRef<DesktopMenuItem>("More Items");
    popUp->addItem("Layout Editor");
    popUp->addItem("Data Editor")->addItem("Insert New");
    for (const QString& wanted : QStringList{"Layout Editor", "Insert New"}) {
        std::vector<bool> shownAfterThePress;
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(shown);
            QMenu* holder = shown;
            if (wanted == "Insert New") {
                holder = shown->actions().at(1)->menu();
                shown->setActiveAction(shown->actions().at(1));
                holder->popup(shown->geometry().topRight());
            }
            QAccessibleInterface* items = QAccessible::queryAccessibleInterface(holder);
            QAccessibleInterface* item = nullptr;
            for (int index = 0; index < items->childCount(); ++index)
                if (nameOf(*items->child(index)) == wanted.toStdString())
                    item = items->child(index);
            ASSERT_TRUE(item);
            item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            shownAfterThePress = {shown->isVisible(), holder->isVisible()};
            shown->close();
        });
        const auto chosen = popUp->PopUp(10, 10);
        ASSERT_TRUE(chosen) << wanted.toStdString();
        EXPECT_EQ(chosen->Text(), wanted);
        EXPECT_THAT(shownAfterThePress, testing::ElementsAre(false, false)) << wanted.toStdString();
    }
}
