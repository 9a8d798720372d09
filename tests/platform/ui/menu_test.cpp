#include "blank_window.h"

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
    });
    Ref<DesktopTextField> field = window->add<DesktopTextField>({"", {0, 0, 100, 22}});
};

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
    bar->find("deep")->SetAutoEnabled(false);
    EXPECT_FALSE(canChoose("Deep"));
}

TEST_F(Menus, ShortcutsAreEnabledFirstAndBeatTheFieldsOwnKeys)
{
    handle(*window, "EditCancel", "cancel");
    handle(*window, "Deep", "deep");
    bool allowed = true;
    window->MenuBarSelected.connect([&] { bar->find("More")->SetEnabled(allowed); });
    field->SetFocus();
    press(Qt::Key_E, Qt::ControlModifier);
    press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_N, Qt::AltModifier);
    allowed = false;
    press(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(log(), (Log{"cancel", "deep"}));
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
        bar->find("Sub")->removeAll();
        listen(bar->find("Sub")->addItem("R&D")->MenuItemSelected, "own");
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
