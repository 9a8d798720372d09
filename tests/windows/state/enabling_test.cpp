/*
 * Builds small screens from field rows and checks which controls become enabled for a module or a
 * kind of link. For modules, imCtrlsEnabled remembers what has already been enabled, so a test
 * that wants a fresh pass clears it first. For links, the end of editing plays that part:
 * switching a kind off disables its fields and lets the next start enable them again.
 */
#include "windows/state/control_enabling.h"

#include "controls/fields/choice_fields.h"
#include "controls/fields/text_fields.h"
#include "controls/state/field_look.h"
#include "support/screen_fixture.h"

namespace {

class Enabling : public support::ScreenFixture {
protected:
    // Gives the columns that put a field on one page of the named parent.
    static DatabaseRow in(const QString& parent, int page) { return {{"ParentName", parent}, {"PagePanelIdx", page}}; }

    // Keeps the order of the given names, so expected lists must follow the order in which a test
    // lists its fields.
    static QStringList enabledOf(const QStringList& names)
    {
        QStringList enabled;
        for (const QString& name : names)
            if (find(name)->Enabled())
                enabled << name;
        return enabled;
    }

    const QRect box{20, 20, 300, 200};
    const QRect line{10, 30, 100, 22};
};

TEST_F(Enabling, AModulesEditableFieldsAreEnabledOnceBetweenClearings)
{
    addField("text", "Name", line);
    addField("picture", "Photo", box);
    addField("text", "Number", line, {{"Editable", false}});
    addField("text", "Title", line, {{"Modul", "event"}, {"PagePanelIdx", 4}});
    build();
    const QStringList all{"Name", "Photo", "Number", "Title"};
    // Everything starts disabled and the flags are cleared, so whatever is enabled afterwards
    // comes from the call under test.
    for (const QString& name : all)
        find(name)->SetEnabled(false);
    imUI::imCtrlsEnabled = {};

    imUI::imSetEditingColor(imModul::address, true);
    // Number drops out because it is not editable, Title because it lies on the event screen.
    EXPECT_EQ(enabledOf(all), QStringList({"Name", "Photo"}));
    EXPECT_EQ(find<imTextField>("Name")->BackgroundColor(), imUI::imTextFieldEditingColor);

    // As a script would.
    find("Name")->SetEnabled(false);
    // The address module is already marked as enabled, so this call must not undo what the script
    // did to Name. Ending the editing leaves Name disabled too, yet still gives it back its normal
    // colour.
    imUI::imSetControlsEnabled(imModul::address);
    imUI::imSetEditingColor(imModul::address, false);
    EXPECT_EQ(enabledOf(all), QStringList({"Photo"}));
    EXPECT_EQ(find<imTextField>("Name")->BackgroundColor(), imUI::imTextFieldEnabledColor);
}

// A name as the layout editor gives it tells the class and the module; one that tells no module leaves the field to
// its screen.
TEST_F(Enabling, AFieldsNameTellsTheModuleThatEnablesIt)
{
    const DatabaseRow onEventScreen{{"Modul", "event"}, {"PagePanelIdx", 4}};
    addField("text", "imTF_adr_Name", line);
    addField("text", "IMTF_ADR_Capitals", line);
    // The prefix is that of a text area but the field is a text field, so neither module enables
    // it.
    addField("text", "imTA_adr_OfAnotherClass", line);
    addField("text", "imTF_evt_OfAnotherModule", line);
    addField("text", "Plain", line);
    // Here name and screen disagree: "adr" in the name wins over the event screen, so the address
    // module enables the field.
    addField("textarea", "imTA_adr_OnTheEventScreen", box, onEventScreen);
    addField("text", "imTF_evt_Title", line, onEventScreen);
    addField("text", "PlainOfEvent", line, onEventScreen);
    build();
    const QStringList all{
        "imTF_adr_Name", "IMTF_ADR_Capitals",         "imTA_adr_OfAnotherClass", "imTF_evt_OfAnotherModule",
        "Plain",         "imTA_adr_OnTheEventScreen", "imTF_evt_Title",          "PlainOfEvent"};
    // Resets both the controls and the flags before each call; otherwise the second module would
    // be checked against fields left on by the first.
    const auto enabledWith = [&](imModul module) {
        for (const QString& name : all)
            find(name)->SetEnabled(false);
        imUI::imCtrlsEnabled = {};
        imUI::imSetControlsEnabled(module);
        return enabledOf(all);
    };

    // Upper case in the prefix makes no difference, and Plain, whose name tells no module, follows
    // the address screen it lies on.
    EXPECT_EQ(enabledWith(imModul::address),
              QStringList({"imTF_adr_Name", "IMTF_ADR_Capitals", "Plain", "imTA_adr_OnTheEventScreen"}));
    EXPECT_EQ(enabledWith(imModul::event), QStringList({"imTF_evt_OfAnotherModule", "imTF_evt_Title", "PlainOfEvent"}));
}

// As for a save that waited and ends after its session.
TEST_F(Enabling, WithoutAMainWindowNothingIsEnabledAndNothingFails)
{
    // Closing the window leaves ScreenWindow::main() null, and the calls below have to cope with
    // that.
    mainWindow->Close();
    ASSERT_FALSE(ScreenWindow::main());
    imUI::imCtrlsEnabled = {};
    EXPECT_NO_THROW(imUI::imSetEditingColor(imModul::address, true));
    EXPECT_NO_THROW(imUI::imDisableOtherBoxesWhileEditOrInsert(imUI::imBox::dataBox, true));
    EXPECT_TRUE(imUI::imHoldEnabledFields(imModul::address).empty());
    // Had the flag been set without a window, a later one would find the module marked as done and
    // its fields would stay disabled.
    EXPECT_FALSE(imUI::imCtrlsEnabled[imModul::address]) << "the next main window's fields are enabled";
}

TEST_F(Enabling, ALinkFieldBelongsToItsScreenWhateverTabItLiesOn)
{
    // Takes the row by value, so the caller's columns stay as they are.
    const auto onSecondScreen = [](DatabaseRow columns) {
        columns.Set("Modul", "link_adr_evt");
        return columns;
    };
    // Nested sits two panels deep: page 0 of the inner panel, which is on page 2 of the outer one,
    // which is on page 1 of WindowLink. A field's own page index therefore names a tab and not its
    // screen.
    DatabaseRow outer = in("WindowLink", 1);
    outer.Set("FieldNames", "A*B*C");
    DatabaseRow inner = in("imPanelBoxOuter", 2);
    inner.Set("FieldNames", "A*B");
    addLinkField("panelbox", "imPanelBoxOuter", box, onSecondScreen(outer));
    addLinkField("text", "OnFirstTab", line, onSecondScreen(in("imPanelBoxOuter", 0)));
    addLinkField("panelbox", "imPanelBoxInner", {5, 25, 200, 100}, onSecondScreen(inner));
    addLinkField("text", "Nested", line, onSecondScreen(in("imPanelBoxInner", 0)));
    addLinkField("listbox", "OnFirstScreen", box);
    addLinkField("picture", "Picture", box);
    build();
    const QStringList all{"OnFirstTab", "Nested", "OnFirstScreen", "Picture"};
    const auto enabledWhileEditing = [&](const LinkKind& kind) {
        imUI::imSetEditingLinkColor(kind, true);
        const QStringList enabled = enabledOf(all);
        imUI::imSetEditingLinkColor(kind, false);
        return enabled;
    };

    // Switching off a kind that was not being edited sets the starting point: the fields are
    // disabled, and only the picture stays enabled, as it does throughout.
    imUI::imSetEditingLinkColor(linkKinds()[0], false);
    EXPECT_EQ(enabledOf(all), QStringList({"Picture"}));
    EXPECT_EQ(enabledWhileEditing(linkKinds()[0]), QStringList({"OnFirstScreen", "Picture"}));
    EXPECT_EQ(enabledWhileEditing(linkKinds()[1]), QStringList({"OnFirstTab", "Nested", "Picture"}));
    // Going back to the first kind shows that editing the second left nothing enabled behind.
    EXPECT_EQ(enabledWhileEditing(linkKinds()[0]), QStringList({"OnFirstScreen", "Picture"}));
}

TEST_F(Enabling, ALinkKindsFieldsAreEnabledOnceUntilEditingEndsAndEveryComboBoxRefillsItsChoices)
{
    execute("CREATE TABLE im_towns (Name TEXT)");
    execute("INSERT INTO im_towns VALUES ('Zug')");
    const DatabaseRow towns{{"DBTableName", "towns"}, {"DBFieldName", "Name"}, {"DBFieldType", "text"}};
    DatabaseRow onSecondScreen = towns;
    onSecondScreen.Set("Modul", "link_adr_evt");
    onSecondScreen.Set("PagePanelIdx", 1);
    addLinkField("combobox", "TownOfEvent", line, onSecondScreen);
    onSecondScreen.Set("DBFieldName", "Remark");
    addLinkField("text", "Remark", line, onSecondScreen);
    addLinkField("combobox", "TownOfAddress", line, towns);
    build();
    // Joins a combo box's rows with commas, so both the choices and their order are compared.
    const auto offered = [](const QString& name) {
        const auto combo = find<imComboBox>(name);
        QStringList rows;
        for (int row = 0; row < combo->RowCount(); ++row)
            rows << combo->RowTextAt(row);
        return rows.join(',').toStdString();
    };
    const LinkKind& kind = linkKinds()[1];
    imUI::imSetEditingLinkColor(kind, false);
    // Link mode is set on the shared state and has to be taken back at the end of the test.
    imUI::imState->SetLinkMode(true);

    imUI::imSetEditingLinkColor(kind, true);
    EXPECT_TRUE(find("Remark")->Enabled());
    EXPECT_FALSE(find("TownOfAddress")->Enabled()) << "on another kind's screen";
    // The combo box on the other screen stays disabled but gets its choices all the same.
    EXPECT_EQ(offered("TownOfAddress"), "Zug");

    // As a script would, while the link is being edited.
    execute("INSERT INTO im_towns VALUES ('Bern')");
    find("Remark")->SetEnabled(false);
    // A repeated start within the same editing must change nothing: Remark stays as the script
    // left it, and the choices still lack Bern although the table now holds it.
    imUI::imSetEditingLinkColor(kind, true);
    EXPECT_FALSE(find("Remark")->Enabled());
    EXPECT_EQ(offered("TownOfEvent"), "Zug");

    // Ending the editing is what makes the next start count as a new one, which enables Remark
    // again and reads the table afresh.
    imUI::imSetEditingLinkColor(kind, false);
    EXPECT_FALSE(find("TownOfEvent")->Enabled());
    imUI::imSetEditingLinkColor(kind, true);
    EXPECT_TRUE(find("Remark")->Enabled());
    // Zug was inserted first, so "Bern,Zug" also shows that the choices come sorted and not in
    // order of insertion.
    EXPECT_EQ(offered("TownOfEvent"), "Bern,Zug");
    EXPECT_EQ(offered("TownOfAddress"), "Bern,Zug");
    imUI::imState->SetLinkMode(false);
}

} // namespace
