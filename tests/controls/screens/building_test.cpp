/*
 * Builds the screens of the main and the link window from layout rows that addField and
 * addLinkField write, then checks the controls, their overlays, the stored rows, the log and the
 * messages. build() fills the main window at once and leaves the link window's screens until
 * something looks at them or buildDeferredScreens is called. The LayoutTree tests read the same
 * rows without building and check order, parents and root pages. Later tests change built fields
 * through UpdateScreenFields, which has to keep row, field and control in step. Reading messages()
 * also clears them, so each check sees just what is new.
 */
#include "controls/containers/panel_box.h"
#include "controls/fields/button_fields.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/date_field.h"
#include "controls/fields/file_box.h"
#include "controls/fields/preview_field.h"
#include "controls/fields/shape_fields.h"
#include "controls/fields/text_fields.h"
#include "controls/screens/detail_screens.h"
#include "controls/screens/field.h"
#include "controls/screens/layout_tree.h"
#include "controls/screens/overlay.h"
#include "controls/state/field_look.h"
#include "core/db/layout/layout_store.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/texts/texts.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/graphics/system_colors.h"
#include "support/screen_fixture.h"

#include <functional>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;
using testing::UnorderedElementsAre;

class Screens : public support::ScreenFixture {
protected:
    // The position of a field with a ParentName counts from that parent, so Check at 10, 25 stands
    // inside the group box at 10, 175. The first test expects exactly 22 fields, so a row added
    // here changes the number there.
    static void addEveryControlType()
    {
        addField("roundrectangle", "Shape", {10, 30, 360, 130},
                 {{"Priority", -1},
                  {"Text1", "&cF5F5DC00"},
                  {"Text2", "&c99999900"},
                  {"Value1", 2},
                  {"Value2", 16},
                  {"Value3", 16}});
        addField("caption", "Label", {20, 40, 80, 22}, {{"LeftAlign", 2}});
        addField("Text", "Text", {110, 40, 150, 22},
                 {{"CueText", "Surname"}, {"Length", 5}, {"HelpTag", "Tip"}, {"Mask", "AAAAA"}, {"TabOrder", 4}});
        addField("number", "Number", {270, 40, 90, 22},
                 {{"NumberField", true}, {"ReadOnly", true}, {"Bool3", false}, {"Format", "#,##0.00"}});
        addField("textarea", "Area", {110, 70, 250, 80}, {{"LeftAlign", 3}, {"Bool3", true}});
        addField("picture", "Picture", {380, 30, 100, 130});
        addField("quicklook", "Preview", {490, 30, 100, 130},
                 {{"Text1", "&c0080FF00"}, {"Text2", "&c66666600"}, {"Value1", 1}, {"Value2", 70}});
        addField("scriptbutton", "Button", {600, 30, 100, 22});
        addField("date", "Date", {600, 60, 130, 22}, {{"Value1", 2}, {"Bool2", false}});
        addField("combobox", "Combo", {600, 90, 130, 22}, {{"AutoComplete", true}, {"Bool1", true}});
        addField("popup", "Popup", {600, 120, 130, 22}, {{"Text1", "Mr\nMrs\n"}});
        addField("separator", "Line", {10, 166, 720, 4}, {{"Editable", false}});
        addField("groupbox", "imGB_Group", {10, 175, 200, 100});
        addField("checkbox", "Check", {10, 25, 100, 20}, {{"ParentName", "imGB_Group"}});
        addField("radiobutton", "Radio", {10, 50, 100, 20}, {{"ParentName", "imGB_Group"}, {"DefaultValue", "1"}});
        addField("listbox", "List", {220, 180, 220, 95},
                 {{"Value1", 2},
                  {"Bool2", true},
                  {"Bool3", true},
                  {"Length", 3},
                  {"Value3", 5},
                  {"DefaultValue", "Name\tTown\nAnna\tBern"}});
        addField("filebox", "Files", {450, 180, 300, 95},
                 {{"FieldNames", "GUID*Name*Size*Modified*By"},
                  {"Text1", "0,90,50,90,*"},
                  {"Bool2", true},
                  {"Bool3", true}});
        addField("tabpanel", "Tabs", {10, 290, 220, 160}, {{"FieldNames", "One*Two*Three"}});
        addField("caption", "OnTab", {130, 380, 100, 20}, {{"ParentName", "Tabs"}, {"PagePanelIdx", 0}});
        addField("panelbox", "imPanelBox1", {240, 290, 250, 160}, {{"FieldNames", "First*Second"}});
        addField("caption", "InPanel", {10, 30, 100, 20}, {{"ParentName", "imPanelBox1"}, {"PagePanelIdx", 0}});
        addField("resubmit", "Resubmit", {500, 290, 245, 155});
    }

    // The lookup goes by the name of the control, which for a field that is no container stays the
    // one it was built with, so such a field is still reached by its old name after a renaming.
    static Ref<imUI::imField> fieldOf(const QString& name) { return find(name).cast<FieldControl>()->FldProperties; }

    // The column goes into the statement as it stands, so an expression works too: X || Y || Width
    // gives the values joined as one text. The row is found by its GUID, which does not change
    // when the field is renamed, hence the name to pass is the one given to addField.
    static QString stored(const QString& name, const QString& column)
    {
        return imDB::imTempTables
            ->SelectValue("SELECT " + column + " FROM screen_fields WHERE GUID=?", {"guid-" + name})
            .StringValue();
    }
};

TEST_F(Screens, EveryControlTypeShowsItsStoredProperties)
{
    addEveryControlType();
    build();
    screenshot(mainWindow, qEnvironmentVariable("KALVORA_SCREENSHOT"));

    ASSERT_EQ(mainWindow->fields().size(), 22U);
    for (const auto& field : mainWindow->fields()) {
        EXPECT_EQ(field->GUID, "guid-" + field->imName);
        EXPECT_TRUE(field->control().isShown()) << field->imName.toStdString();
        EXPECT_EQ(mainWindow->pageOf(field->control()), kAddressPage) << field->imName.toStdString();
    }
    EXPECT_EQ(mainWindow->imST("label")->TextAlignment(), TextAlignments::Right);
    EXPECT_EQ(mainWindow->imTF("Text")->Hint(), "Surname");
    EXPECT_EQ(mainWindow->imTF("Text")->MaximumCharactersAllowed(), 5);
    EXPECT_EQ(mainWindow->imTF("Text")->Tooltip(), "Tip");
    EXPECT_FALSE(mainWindow->imTF("Number")->AllowTabStop);
    EXPECT_TRUE(mainWindow->imTA("Area")->IsJustified() && mainWindow->imTA("Area")->AllowTabs());
    EXPECT_EQ(mainWindow->imDC("Date")->Text(), "01.01.1900");
    // The line break at the end of the stored text counts as the start of one more row, so Mr and
    // Mrs make three; the first row is the one selected.
    EXPECT_EQ(mainWindow->imPO("Popup")->RowCount(), 3);
    EXPECT_EQ(mainWindow->imPO("Popup")->SelectedRowText(), "Mr");
    EXPECT_TRUE(mainWindow->imRB("Radio")->Value());
    // The first line of the default value, Name and Town, becomes the header and so is missing
    // from the contents. In the text that comes back {*FLD*} stands between the cells and {*REC*}
    // closes the row.
    EXPECT_EQ(mainWindow->imLB("List")->imListboxContentsRetrieve(), "Anna{*FLD*}Bern{*REC*}");
    EXPECT_EQ(mainWindow->imFB("Files")->HeaderAt(4), "By");
    EXPECT_EQ(mainWindow->find<imTabPanel>("Tabs")->CaptionAt(2), "Three");
    EXPECT_FALSE(mainWindow->imTF("Area"));

    EXPECT_EQ(mainWindow->imTF("Text")->ValidationMask(), "AAAAA");
    EXPECT_EQ(mainWindow->imTF("Text")->TabIndex, 4);
    EXPECT_EQ(mainWindow->imTF("Number")->Format(), "#,##0.00");
    EXPECT_TRUE(mainWindow->imTF("Number")->ReadOnly() && mainWindow->imTF("Number")->imNumbersOnly);
    EXPECT_FALSE(find("Line")->Enabled());
    const auto shape = find<imRoundRectangle>("Shape");
    // A stored colour is &c with two hex digits each for red, green and blue and a last pair, for
    // which 00 gives an opaque colour: &cF5F5DC00 becomes F5, F5, DC.
    EXPECT_EQ(shape->FillColor(), QColor(0xF5, 0xF5, 0xDC));
    EXPECT_EQ(shape->BorderColor(), QColor(0x99, 0x99, 0x99));
    EXPECT_EQ(QList({shape->BorderThickness(), shape->CornerWidth(), shape->CornerHeight()}), QList({2.0, 16.0, 16.0}));
    const auto preview = mainWindow->imQL("Preview");
    EXPECT_EQ(preview->FillColor, QColor(0, 0x80, 0xFF));
    EXPECT_EQ(preview->BorderColor, QColor(0x66, 0x66, 0x66));
    EXPECT_EQ(std::pair(preview->BorderWidth, preview->Transparency), std::pair(1, 70.0));
    EXPECT_EQ(mainWindow->imDC("Date")->DateFormat(), DesktopDateControl::DateFormats(2));
    EXPECT_FALSE(mainWindow->imDC("Date")->EmptyDates());
    EXPECT_TRUE(mainWindow->imCO("Combo")->AllowAutoComplete() && mainWindow->imCO("Combo")->IsFillComboListByScript);
    EXPECT_EQ(mainWindow->imCB("Check")->Caption(), "Check");
    EXPECT_EQ(mainWindow->imRB("Radio")->Caption(), "Radio");
    EXPECT_EQ(mainWindow->imSB("Button")->Caption(), "Button");
    const auto list = mainWindow->imLB("List");
    EXPECT_EQ(list->ColumnCount(), 2);
    EXPECT_TRUE(list->HasHeader() && list->HasBorder());
    const auto files = mainWindow->imFB("Files");
    EXPECT_EQ(files->ColumnCount(), 5);
    EXPECT_EQ(files->ColumnWidths(), "0,90,50,90,*");
    EXPECT_TRUE(files->HasHeader() && files->HasBorder());
    EXPECT_EQ(find<imPanelBox>("imPanelBox1")->TabNames(), "First*Second");
    EXPECT_EQ(find("Resubmit")->Name(), "imResubmit");
}

TEST_F(Screens, TheDefaultLayoutBuildsWithoutANotice)
{
    ASSERT_TRUE(reopen());
    build();
    // Both windows together must hold one field for each row of the stored layout. Asking the link
    // window for its fields builds its screens, so none are left out of the sum.
    EXPECT_EQ(qint64(mainWindow->fields().size() + linkWindow->fields().size()), count("im_screen_fields"));
}

TEST_F(Screens, PositionsCountFromTheParentAndATypedOneLandsWhereABuildPutsIt)
{
    const QRect box(30, 40, 300, 200);
    const QRect inner(10, 30, 50, 20);
    const auto in = [](const char* parent, int page) {
        return DatabaseRow{{"ParentName", parent}, {"PagePanelIdx", page}};
    };
    addField("text", "Root", inner);
    addField("text", "InGroup", inner, in("imGB_A", kAddressPage));
    addField("groupbox", "imGB_A", box);
    addField("panelbox", "imPanelBoxA", box);
    addField("text", "InPanel", inner, in("imPanelBoxA", 0));
    addField("panelbox", "imPanelBoxB", {5, 25, 200, 100}, in("imPanelBoxA", 0));
    addField("text", "Nested", inner, in("imPanelBoxB", 0));
    addField("tabpanel", "TabsInPanel", inner, in("imPanelBoxA", 0));
    addField("groupbox", "imGB_OnTab", box, in("TabsInPanel", 1));
    addField("text", "InGroupOnTab", inner, in("imGB_OnTab", 1));
    addField("tabpanel", "Tabs", box);
    addField("text", "OnTab", inner, in("Tabs", 1));
    addField("resubmit", "Resubmit", box);
    addLinkField("text", "LinkRoot", inner);
    addLinkField("groupbox", "imGB_L", box);
    addLinkField("text", "LinkInGroup", inner, in("imGB_L", 0));
    addLinkField("panelbox", "imPanelBoxL", box);
    addLinkField("text", "LinkInPanel", inner, in("imPanelBoxL", 0));
    addLinkField("resubmit", "LinkResubmit", box);
    build();
    // The link window's controls have to exist before the loop below looks them up by name.
    linkWindow->buildDeferredScreens();

    // Main window fields start from an origin of 100, 50: Root is stored at 10, 30 and stands at
    // 110, 80. Inside a group or panel box the corner of the box is added: imGB_A stands at 130,
    // 90, so InGroup comes to 140, 120, and Nested adds up two boxes. On a tab the stored numbers
    // are kept as they are, so OnTab stays at 10, 30. The link window starts from 200, 0, with 30
    // more downwards for the panel box and 20 more for the field in it.
    const std::pair<const char*, QPoint> expected[] = {
        {"Root", {110, 80}},        {"InGroup", {140, 120}},     {"imPanelBoxA", {130, 90}}, {"InPanel", {140, 120}},
        {"Nested", {145, 145}},     {"TabsInPanel", {140, 120}}, {"imGB_OnTab", {30, 40}},   {"InGroupOnTab", {40, 70}},
        {"OnTab", {10, 30}},        {"Resubmit", {130, 90}},     {"LinkRoot", {210, 30}},    {"LinkInGroup", {240, 70}},
        {"imPanelBoxL", {230, 70}}, {"LinkInPanel", {240, 120}}, {"LinkResubmit", {30, 40}},
    };
    for (const auto& [name, point] : expected) {
        SCOPED_TRACE(name);
        const auto field = fieldOf(name);
        EXPECT_EQ(find(name)->originInWindow(), point);
        // The overlay starts 7 units to the left of and above the control and is 14 wider, which
        // leaves 7 on the right too. After a build it is hidden.
        EXPECT_EQ(field->ov->originInWindow(), point - QPoint(7, 7));
        EXPECT_EQ(field->ov->Width(), field->Width + 14);
        EXPECT_FALSE(field->ov->Visible());

        EXPECT_TRUE(field->UpdateScreenFields("X", QString::number(field->x + 3), true));
        EXPECT_EQ(field->ov->originInWindow(), point + QPoint(3 - 7, -7));
        // Moved back before the next name: later entries lie inside boxes from earlier ones, and
        // InPanel would be measured from a box that is 3 units off.
        field->UpdateScreenFields("X", QString::number(field->x - 3), true);
    }
}

TEST_F(Screens, ABadRowCostsOnlyItsOwnField)
{
    addField("text", "Good");
    addField("slider", "Unknown");
    // This JSON can be parsed but holds a number where a record would be; the field is built all
    // the same.
    addField("text", "BadJson", {20, 70, 50, 20}, {{"JSON", "[1]"}});
    addField("text", "Failing");
    // Throws while the build is placing one certain field, to show that the exception ends that
    // field alone and comes out as a line of the notice.
    mainWindow->FieldPlaced.connect([](imUI::imField& field) {
        if (field.ScreenFieldName == "Failing")
            throw NilObjectException();
    });
    addField("groupbox", "imGB_Box", {20, 100, 200, 100});
    addField("text", "WrongCase", {20, 70, 50, 20}, {{"ParentName", "imgb_box"}});
    addField("text", "UnderText", {20, 70, 50, 20}, {{"ParentName", "Good"}});
    addField("text", "NoSuchPage", {20, 70, 50, 20}, {{"ParentName", "imGB_Box"}, {"PagePanelIdx", 12}});
    addField("groupbox", "imGB_Loop", {20, 70, 50, 20}, {{"ParentName", "imGB_Loop"}});
    // The other fields with a bad parent fall back to the page of their screen's top fields. This
    // is the sole row of the event screen, so there is no such page and the field cannot be
    // created.
    addField("text", "Homeless", {20, 70, 50, 20}, {{"ParentName", "Gone"}, {"Modul", "event"}});
    // Too far out to be built; were its position taken into account, the link window's minimum
    // width would go far beyond the 2000 tested below.
    addLinkField("text", "FarAway", {1'000'000'000, 70, 50, 20});
    build();

    EXPECT_THAT(messages(),
                ElementsAre(AllOf(StartsWith("Layout issues:"), HasSubstr("/Unknown: Unknown control type: slider"),
                                  HasSubstr("WindowMain/address/Failing: NilObjectException"),
                                  HasSubstr("WrongCase: Parent control is missing or ambiguous: imgb_box. Using the"),
                                  HasSubstr("UnderText: Parent control is not a container: Good"),
                                  HasSubstr("NoSuchPage: Panel index is outside the parent panel's range. Using the"),
                                  HasSubstr("imGB_Loop: Cycle"), HasSubstr("Gone. Field creation was aborted"))));
    // The link window's rows are built, and named, when its screens are first needed.
    EXPECT_TRUE(linkWindow->fields().empty());
    EXPECT_THAT(messages(), ElementsAre(AllOf(StartsWith("Layout issues:"), HasSubstr("FarAway: Position or size"))));
    EXPECT_LT(imUI::imWindowLinkMinWidth, 2000);
    QStringList built;
    for (const auto& field : mainWindow->fields())
        if (field->control().isShown())
            built << field->imName;
    EXPECT_THAT(built, UnorderedElementsAre("Good", "BadJson", "imGB_Box", "WrongCase", "UnderText", "NoSuchPage",
                                            "imGB_Loop"));
    EXPECT_EQ(mainWindow->overlays().size(), 7U);
    // Falling back to the root page is for the control alone: the row keeps the parent name it was
    // stored with.
    EXPECT_EQ(stored("WrongCase", "ParentName"), "imgb_box");
}

// Each chain is followed once for all the fields on it; each field still gets the answer of its own walk up.
TEST_F(Screens, TheParentCheckAnswersForEachFieldOfLongChainsAndCycles)
{
    // Walking up separately for each field of this chain would take 3000 * 3001 / 2, about 4.5
    // million steps, so repeated walks would make themselves felt here.
    constexpr int kDeep = 3000;
    for (int i = 0; i < kDeep; ++i)
        addField("groupbox", QString("imGB_%1").arg(i), {10, 10, 50, 50},
                 {{"ParentName", i == 0 ? QString("imDataBox1") : QString("imGB_%1").arg(i - 1)}});
    for (const auto& [name, parent] : {std::pair{"imGB_C0", "imGB_C1"},
                                       {"imGB_C1", "imGB_C2"},
                                       {"imGB_C2", "imGB_C0"},
                                       {"IntoCycle", "imGB_Before"},
                                       {"imGB_Before", "imGB_C1"},
                                       {"imGB_Twin", "imGB_Twin"},
                                       {"Lost", "imGB_Twin"},
                                       {"OnText", "Plain"},
                                       {"Plain", "imDataBox1"},
                                       {"BelowLost", "Lost"}})
        addField(QString(name).startsWith("imGB") ? "groupbox" : "text", name, {10, 10, 50, 50},
                 {{"ParentName", parent}});
    // A second row of the same name makes that name ambiguous as a parent. It needs a GUID of its
    // own, since addField makes the GUID from the name.
    addField("groupbox", "imGB_Twin", {10, 10, 50, 50}, {{"ParentName", "imGB_Twin"}, {"GUID", "second-twin"}});
    addField("text", "Stray", {10, 10, 50, 50}, {{"ParentName", "imGB_Before"}, {"WindowName", "WindowElse"}});

    const LayoutTree tree;
    QMap<QString, QString> problems;
    for (const LayoutTree::Row& row : tree.rows())
        problems.insert(row.record.ScreenFieldName, tree.parentProblem(row.record));
    EXPECT_EQ(problems.value(QString("imGB_%1").arg(kDeep - 1)), "");
    // Without a problem are the 3000 boxes of the chain and Plain, which hangs on the root; the
    // map goes by name, so the twins count once.
    EXPECT_EQ(std::ranges::count(problems, QString()), kDeep + 1);
    // The name reported is the first one that the field's own walk meets again: from imGB_Before
    // it goes C1, C2, C0 and back to C1, so C1 is named, whereas imGB_C2 names itself. imGB_Twin
    // meets its own name at once, before the ambiguity matters, while Lost stops at the two rows
    // of that name. BelowLost is told of its direct parent, a text field, not of the trouble above
    // it. For Stray the unknown window is reported, not the cycle above its parent.
    const std::pair<const char*, const char*> expected[] = {
        {"imGB_C0", "Cycle in the parent hierarchy: imGB_C0"},
        {"imGB_C2", "Cycle in the parent hierarchy: imGB_C2"},
        {"imGB_Before", "Cycle in the parent hierarchy: imGB_C1"},
        {"IntoCycle", "Cycle in the parent hierarchy: imGB_C1"},
        {"imGB_Twin", "Cycle in the parent hierarchy: imGB_Twin"},
        {"Lost", "Parent control is missing or ambiguous: imGB_Twin"},
        {"BelowLost", "Parent control is not a container: Lost"},
        {"OnText", "Parent control is not a container: Plain"},
        {"Stray", "Unknown window: WindowElse"},
    };
    for (const auto& [name, problem] : expected)
        EXPECT_EQ(problems.value(name), problem) << name;

    // A copy of a row, as the screens are built from, gets the row's own answer.
    int differing = 0;
    for (const LayoutTree::Row& row : tree.rows())
        differing += tree.parentProblem(ScreenFieldRecord(row.record)) != tree.parentProblem(row.record);
    EXPECT_EQ(differing, 0);

    // A field as the layout editor may have changed it is answered by its own walk.
    ScreenFieldRecord moved =
        std::ranges::find(tree.rows(), "Plain", [](auto& row) { return row.record.ScreenFieldName; })->record;
    moved.ParentName = "imGB_C2";
    EXPECT_EQ(tree.parentProblem(moved), "Cycle in the parent hierarchy: imGB_C2");
}

// Where two names of a screen differ in letter case alone, each field of that screen walks up by itself, and meets
// a name again whatever its case; the other screens are not concerned.
TEST_F(Screens, TheParentCheckOfAScreenWithNamesThatDifferInCaseAlone)
{
    // Below and imGB_A also exist on the address screen, so the event rows get GUIDs with a prefix
    // to keep them apart.
    for (const auto& [name, parent] :
         {std::pair{"imGB_A", "imDataBox1"}, {"imgb_a", "imGB_A"}, {"Below", "imgb_a"}, {"Beside", "imGB_A"}})
        addField(QString(name).startsWith("imGB", Qt::CaseInsensitive) ? "groupbox" : "text", name, {10, 10, 50, 50},
                 {{"Modul", "event"}, {"ParentName", parent}, {"GUID", QString("event-") + name}});
    addField("groupbox", "imGB_A");
    addField("text", "Below", {10, 10, 50, 50}, {{"ParentName", "imgb_a"}});

    const LayoutTree tree;
    QMap<QString, QString> problems;
    for (const LayoutTree::Row& row : tree.rows()) {
        problems.insert(row.record.imModul + '/' + row.record.ScreenFieldName, tree.parentProblem(row.record));
        EXPECT_EQ(tree.parentProblem(ScreenFieldRecord(row.record)), tree.parentProblem(row.record));
    }
    // Below goes to imgb_a and on to imGB_A, which counts as the same name met again. Beside goes
    // straight from imGB_A to the root and is fine. On the address screen imGB_A stands alone, and
    // a parent is looked up in its exact case, so imgb_a is not found there.
    EXPECT_EQ(problems.value("event/Below"), "Cycle in the parent hierarchy: imGB_A");
    EXPECT_EQ(problems.value("event/imgb_a"), "Cycle in the parent hierarchy: imGB_A");
    EXPECT_EQ(problems.value("event/Beside"), "");
    EXPECT_EQ(problems.value("event/imGB_A"), "");
    EXPECT_EQ(problems.value("address/Below"), "Parent control is missing or ambiguous: imgb_a");
    EXPECT_EQ(problems.value("address/imGB_A"), "");
}

// The screens take the rows in their stored order, each container before the fields in it and those that no root
// reaches last, and each row holds the whole of its own record.
TEST_F(Screens, TheLayoutComesInTheOrderOfTheScreensWithEachRecordWhole)
{
    const struct {
        const char* type;
        const char* name;
        int priority, tabOrder;
        const char* parent;
    } fields[] = {
        {"text", "Late", 3, 0, "imDataBox1"},  {"groupbox", "imGB_Outer", 2, 5, "imDataBox1"},
        {"text", "Inner", 1, 0, "imGB_Outer"}, {"text", "First", 2, 1, "imDataBox1"},
        {"text", "Orphan", 0, 0, "Nowhere"},
    };
    // A number far above the others, as rows that were deleted in between leave.
    addField("text", "Renumbered", {10, 10, 50, 50}, {{"id", 1'000'000}, {"Priority", 2}, {"TabOrder", 3}});
    // Caption and Text2 carry the name of the field, so a record that took one of them from
    // another row gives itself away.
    for (const auto& field : fields)
        addField(field.type, field.name, {10, 10, 50, 50},
                 {{"Priority", field.priority},
                  {"TabOrder", field.tabOrder},
                  {"ParentName", field.parent},
                  {"Caption", QString("Caption of ") + field.name},
                  {"Text2", QString("Text of ") + field.name}});

    const LayoutTree tree;
    QStringList order;
    for (const LayoutTree::Row& row : tree.rows()) {
        const ScreenFieldRecord& record = row.record;
        order << record.ScreenFieldName + ':' +
                     (row.depth == LayoutTree::kOutsideTree ? QString("outside") : QString::number(row.depth));
        EXPECT_EQ(record.GUID, "guid-" + record.ScreenFieldName);
        if (record.ScreenFieldName != "Renumbered") {
            EXPECT_EQ(record.Caption, "Caption of " + record.ScreenFieldName);
            EXPECT_EQ(record.Text2, "Text of " + record.ScreenFieldName);
        }
        const auto stored =
            imDB::imTempTables->SelectSQL("SELECT id, Priority FROM screen_fields WHERE GUID = ?", {record.GUID});
        EXPECT_EQ(record.id, stored->Column("id").IntegerValue());
        EXPECT_EQ(record.Priority, stored->Column("Priority").IntegerValue());
    }
    // Sorted by depth, then Priority, then TabOrder: First, Renumbered and imGB_Outer share
    // priority 2 and follow their tab orders 1, 3 and 5, and Late has priority 3. Inner has the
    // lower priority 1 but lies one level down. Orphan comes last in spite of its 0, since its
    // parent does not exist.
    EXPECT_THAT(order, ElementsAre("First:0", "Renumbered:0", "imGB_Outer:0", "Late:0", "Inner:1", "Orphan:outside"));
}

// A field whose parent cannot hold it goes to the page of its screen's top fields, where they have one.
TEST_F(Screens, TheRootPageIsThatOfTheTopFieldsOfTheScreen)
{
    addField("text", "OnThree");
    addField("text", "AlsoOnThree");
    // Its page 7 must not count, as the field hangs on another field and not on the root.
    addField("text", "Under", {10, 10, 50, 50}, {{"ParentName", "OnThree"}, {"PagePanelIdx", 7}});
    addField("text", "OnOne", {10, 10, 50, 50}, {{"Modul", "event"}, {"PagePanelIdx", 1}});
    addField("text", "OnTwo", {10, 10, 50, 50}, {{"Modul", "event"}, {"PagePanelIdx", 2}});
    addField("text", "Before", {10, 10, 50, 50}, {{"Modul", "item"}, {"PagePanelIdx", -2}});
    addLinkField("text", "OnTheLinkRoot", {10, 10, 50, 50}, {{"Modul", "item"}, {"PagePanelIdx", 5}});

    const LayoutTree tree;
    const auto pageOf = [&](const QString& modul, const QString& window = "WindowMain") {
        ScreenFieldRecord field;
        field.imModul = modul;
        field.WindowName = window;
        return tree.rootPage(field);
    };
    EXPECT_EQ(pageOf("address"), kAddressPage);
    // The top fields of the event screen disagree, 1 against 2, so there is no page to give and -1
    // comes back. The same answer is given for a screen without rows, such as finance, and for
    // Address, because the case of the letters counts. A stored page of -2 is handed back as it
    // is, so a negative answer does not by itself mean that there is none.
    EXPECT_EQ(pageOf("event"), -1);
    EXPECT_EQ(pageOf("item"), -2);
    EXPECT_EQ(pageOf("item", "WindowLink"), 5);
    EXPECT_EQ(pageOf("Address"), -1);
    EXPECT_EQ(pageOf("finance"), -1);
}

TEST_F(Screens, AStrictBuildTakesOneWindowAndThrowsAtItsFirstProblem)
{
    addField("slider", "Unknown");
    addLinkField("text", "Fine", {10, 40, 50, 20});
    // Only the named window is built, so the unknown type in the main window's row does no harm
    // here.
    imUI::imDetailScreens().imCreateDetailScreen("WindowLink");
    EXPECT_TRUE(linkWindow->imTF("Fine"));
    EXPECT_THROW(imUI::imDetailScreens().imCreateDetailScreen("WindowMain"), RuntimeException);

    // With the table gone build() does not throw but shows one message. That it is the sole
    // message also proves that the exception above left none.
    imDB::imTempTables->ExecuteSQL("DROP TABLE screen_fields");
    build();
    EXPECT_THAT(messages(), ElementsAre("The screen layout could not be loaded."));
}

TEST_F(Screens, ABuildTakesTheLayoutReadAheadUnlessTheMemoryChangedOrIsAnotherSessions)
{
    // Taken: the build does not read again, which it could not here.
    addField("text", "Ahead");
    imUI::imDetailScreens::readLayoutAhead();
    // With the table out of the way a second read would fail, so a field that appears can only
    // come from the rows read ahead.
    imDB::imTempTables->ExecuteSQL("ALTER TABLE screen_fields RENAME TO screen_fields_aside");
    imUI::imDetailScreens().imCreateDetailScreen("WindowMain");
    EXPECT_TRUE(mainWindow->imTF("Ahead"));
    mainWindow->imTF("Ahead")->Close();
    imDB::imTempTables->ExecuteSQL("ALTER TABLE screen_fields_aside RENAME TO screen_fields");

    // A row written after it.
    imUI::imDetailScreens::readLayoutAhead();
    // Written after the read ahead, so the rows held no longer match the table and the build has
    // to read again to find Later.
    addField("text", "Later", {20, 80, 150, 22});
    imUI::imDetailScreens().imCreateDetailScreen("WindowMain");
    EXPECT_TRUE(mainWindow->imTF("Later"));
    for (const QString name : {"Ahead", "Later"})
        mainWindow->imTF(name)->Close();

    // Left by a login that failed, it is not what the next session builds.
    imUI::imDetailScreens::readLayoutAhead();
    const auto earlier = std::exchange(imDB::imTempTables, makeRef<SQLiteDatabase>());
    // Puts the first database back also when an exception leaves the test early, since the
    // variable outlives the test.
    const ScopeExit restore([&] { imDB::imTempTables = earlier; });
    imDB::imTempTables->Connect();
    imDB::imTempTables->ExecuteSQL("CREATE TABLE " + imDB::GetScreenFieldsDefinition());
    addField("text", "OfTheNextSession", {20, 120, 150, 22});
    imUI::imDetailScreens().imCreateDetailScreen("WindowMain");
    EXPECT_TRUE(mainWindow->imTF("OfTheNextSession"));
    EXPECT_FALSE(mainWindow->imTF("Ahead"));
}

TEST_F(Screens, TextsAreTranslatedExceptThoseOfGroupsTabsAndPopups)
{
    const DatabaseRow texts{{"FieldNames", "Stored"},
                            {"JSON", QString(R"([{"Record":"Translation","Language":"%1",)"
                                             R"("Caption":"Translated","FieldNames":"Translated"}])")
                                         .arg(imStrings::xLateCurrentLanguage())}};
    // The fields share the same stored and translated texts, so what each one shows tells which it
    // took: the group box keeps its own caption and the tab panel its stored tab name, while the
    // others take the translation.
    for (const char* type : {"caption", "checkbox", "groupbox", "tabpanel", "filebox"})
        addField(type, type, {20, 40, 100, 60}, texts);
    build();
    EXPECT_EQ(find<imLabel>("caption")->Text(), "Translated");
    EXPECT_EQ(find<imCheckBox>("checkbox")->Caption(), "Translated");
    EXPECT_EQ(find<imFilebox>("filebox")->HeaderAt(0), "Translated");
    EXPECT_EQ(find<imGroupBox>("groupbox")->Caption(), "groupbox");
    const auto tabs = find<imTabPanel>("tabpanel");
    EXPECT_EQ(tabs->CaptionAt(0), "Stored");

    // Fewer names rename only the first tabs; no names leave the tabs alone.
    EXPECT_EQ(tabs->CaptionAt(1), "Tab 1");
    EXPECT_TRUE(fieldOf("tabpanel")->UpdateScreenFields("FieldNames", "", true));
    EXPECT_EQ(std::pair(tabs->PanelCount(), tabs->CaptionAt(0)), std::pair(2, QString("Stored")));
}

TEST_F(Screens, TheWindowsMakeRoomForVisibleFields)
{
    addField("text", "Far", {900, 700, 100, 20});
    addField("text", "Hidden", {2000, 2000, 100, 20}, {{"Visible", false}});
    addLinkField("text", "Link", {900, 900, 100, 20});
    build();
    // Far ends at 900 + 100 and the root is 10 wider than that. The hidden field at 2000 has no
    // part in it.
    EXPECT_EQ(mainWindow->screenRoot()->Bounds().size(), QSize(1010, 710));
    linkWindow->buildDeferredScreens();
    // Link ends at 1000 across and 920 down; the minimum size leaves 430 more in width and 70 more
    // in height.
    EXPECT_EQ(QSize(imUI::imWindowLinkMinWidth, imUI::imWindowLinkMinHeight), QSize(1430, 990));
}

// The login leaves the link window's screens until something needs them, and whatever looks at its fields first finds
// them all, once.
TEST_F(Screens, TheLinkWindowsScreensAreBuiltWholeByWhateverLooksAtThemFirst)
{
    addField("text", "OnMain");
    addLinkField("groupbox", "imGB_lnk_Box", {10, 40, 300, 200});
    addLinkField("text", "Fee", {10, 30, 100, 20}, {{"ParentName", "imGB_lnk_Box"}});
    addLinkField("textarea", "Notes", {10, 60, 200, 80}, {{"ParentName", "imGB_lnk_Box"}});
    addLinkField("panelbox", "imPanelBoxL", {320, 40, 200, 100}, {{"FieldNames", "One*Two"}});
    addLinkField("text", "Other", {10, 40, 100, 20}, {{"Modul", "link_adr_inf"}});
    // Each entry is one way of asking the link window for something while its screens are still
    // deferred, and each must set off the whole build by itself. The five fields give four plain
    // overlays and one container overlay, that of the panel box; the group box has a plain one.
    const std::pair<const char*, std::function<bool()>> looks[] = {
        {"a script's lookup", [this] { return linkWindow->imTF("fee") != nullptr; }},
        {"the fields of a screen", [this] { return linkWindow->fields("link_adr_inf").size() == 1; }},
        {"the layout's own lookup",
         [this] { return linkWindow->imLayoutResolveField("Notes", "link_adr_adr") != nullptr; }},
        {"the overlays", [this] { return linkWindow->overlays().size() == 4; }},
        {"the containers' overlays", [this] { return linkWindow->containerOverlays().size() == 1; }},
    };
    for (const auto& [look, finds] : looks) {
        SCOPED_TRACE(look);
        // Set low again for each round, so that the check below shows that this round's build
        // widened the window.
        imUI::imWindowLinkMinWidth = imUI::imWindowLinkMinHeight = 100;
        build();
        ASSERT_TRUE(mainWindow->imTF("OnMain"));
        ASSERT_TRUE(linkWindow->screensAreDeferred());
        EXPECT_TRUE(finds());
        EXPECT_FALSE(linkWindow->screensAreDeferred());
        QStringList built;
        for (const auto& field : linkWindow->fields())
            built << field->imName;
        EXPECT_THAT(built, UnorderedElementsAre("imGB_lnk_Box", "Fee", "Notes", "imPanelBoxL", "Other"));
        EXPECT_EQ(linkWindow->find("Notes")->control().Parent(), linkWindow->find("imGB_lnk_Box")->childHost());
        EXPECT_GT(imUI::imWindowLinkMinWidth, 300);
        EXPECT_THAT(messages(), IsEmpty());
        // Both windows are emptied, since the next round builds the same rows again on the same
        // windows and counts fields and overlays.
        for (const auto& window : {mainWindow, linkWindow}) {
            for (const auto& field : window->fields())
                field->control().Close();
            for (const auto& overlay : window->controlsOf<LayoutOverlay>())
                overlay->Close();
        }
    }
}

// The rows that the login read serve the link window too, unless the layout changed in the meantime.
TEST_F(Screens, TheLinkWindowsScreensTakeTheLayoutOfTheLoginWhileNothingChangedIt)
{
    addLinkField("text", "Fee", {10, 40, 100, 20});
    build();
    // The rows cannot be read from the table now, so the lookup that builds the link window
    // succeeds only with those kept since build().
    imDB::imTempTables->ExecuteSQL("ALTER TABLE screen_fields RENAME TO screen_fields_aside");
    EXPECT_TRUE(linkWindow->imTF("Fee"));
    EXPECT_THAT(messages(), IsEmpty());
    imDB::imTempTables->ExecuteSQL("ALTER TABLE screen_fields_aside RENAME TO screen_fields");
    linkWindow->imTF("Fee")->Close();

    build();
    // Written after build() and before the link window is first asked, so the rows kept are out of
    // date and have to be read again.
    addLinkField("text", "Later", {10, 70, 100, 20});
    EXPECT_TRUE(linkWindow->imTF("Fee"));
    EXPECT_TRUE(linkWindow->imTF("Later"));

    // A layout that cannot be read then is said to be so, as at the login.
    for (const auto& field : linkWindow->fields())
        field->control().Close();
    build();
    // This row makes the rows kept since build() out of date; that forces a read, and the table is
    // gone by then.
    addLinkField("text", "Changed", {10, 100, 100, 20});
    imDB::imTempTables->ExecuteSQL("DROP TABLE screen_fields");
    EXPECT_FALSE(linkWindow->imTF("Fee"));
    EXPECT_THAT(messages(), ElementsAre("The screen layout could not be loaded."));
}

TEST_F(Screens, ANewFieldFindsItsParentOnTheWindowAndGoesWithItsOverlay)
{
    addField("groupbox", "imGB_Box", {20, 100, 200, 100});
    build();
    // A copy of the box's properties serves as the start. Name, parent and control must be set
    // before imSetObjectProperties, which goes by them to find the parent on the window and to
    // give the field its overlay.
    const auto field = makeRef<imUI::imField>(*fieldOf("imGB_Box").get());
    field->ScreenFieldName = "New";
    field->ParentName = "imGB_Box";
    field->obj = mainWindow->createField("text");
    imUI::imDetailScreens().imSetObjectProperties(field, true);

    EXPECT_EQ(field->imLayoutParentGroupBox(), mainWindow->imGB("imGB_Box"));
    EXPECT_TRUE(field->ov->Visible() && field->ov->Selected());
    // A handle is a number that leads back to the control; it has to lead nowhere once the field
    // has gone.
    const qint64 handle = mainWindow->imTFh("new");
    EXPECT_EQ(mainWindow->textFieldByHandle(handle), mainWindow->imTF("New"));

    field->ov->Close();
    EXPECT_FALSE(mainWindow->imTF("New"));
    EXPECT_FALSE(mainWindow->textFieldByHandle(handle));
}

TEST_F(Screens, AnOverlayFindsTheHandleUnderAPoint)
{
    addField("text", "Text", {20, 40, 87, 22});
    build();
    using Handle = LayoutOverlay::Handle;
    const auto overlay = fieldOf("Text")->ov.lock();
    // The overlay is 87 + 14 = 101 wide and 22 + 14 = 36 high, and a handle spans 7 units, both
    // ends included. So the top left one takes 7 but not 8, the top one sits in the middle from
    // (101 - 7) / 2 = 47, and the right one starts at 101 - 7 = 94.
    const std::pair<QPoint, Handle> cases[] = {
        {{7, 7}, Handle::topLeft}, {{8, 7}, Handle::none},  {{47, 0}, Handle::top},           {{46, 0}, Handle::none},
        {{94, 15}, Handle::right}, {{0, 22}, Handle::left}, {{101, 36}, Handle::bottomRight},
    };
    for (const auto& [point, handle] : cases) {
        overlay->CheckDragHandle(point.x(), point.y());
        EXPECT_EQ(overlay->DraggingHandle, handle) << point.x() << "," << point.y();
    }
}

TEST_F(Screens, AChangedPropertyReachesRowFieldAndControl)
{
    addField("caption", "Label");
    addField("listbox", "List", {20, 80, 200, 100});
    build();
    // No timer writes the log out in a test: the lines of the earlier tests' sessions would fill its queue, which then
    // takes no more lines of the information level.
    imLog::Flush();
    EXPECT_TRUE(fieldOf("Label")->UpdateScreenFields("caption", "O'Neil", true));
    EXPECT_EQ(find<imLabel>("Label")->Text(), "O'Neil");
    EXPECT_EQ(stored("Label", "Caption"), "O'Neil");
    // The log masks the values of literals, and tells a change that was made as no error.
    const QString line = sessionLog().split('\n').filter("SET caption=").value(0);
    EXPECT_THAT(line.toStdString(),
                AllOf(HasSubstr("[imUI.imField.UpdateScreenFields] SQL : UPDATE screen_fields SET caption='[Value]' "
                                "WHERE GUID='[Value]'"),
                      HasSubstr("\"level\":\"Info\"")));

    const auto list = fieldOf("List");
    list->UpdateScreenFields("Value1", "3; DROP", true);
    list->UpdateScreenFields("NumberField", "TRUE", false);
    list->UpdateScreenFields("Editable", "yes", false);
    list->UpdateScreenFields("Width", "120", false);
    // The four values read as one text: 3 from "3; DROP", of which the leading number is kept, 1
    // for TRUE, 0 for yes, which does not count as true, and 120.
    EXPECT_EQ(stored("List", "Value1 || NumberField || Editable || Width"), "310120");
    EXPECT_EQ(find<imListbox>("List")->ColumnCount(), 3);
    EXPECT_TRUE(find<imListbox>("List")->AllowRowReordering);
    // Width was changed with false as the last argument: the row has 120 while the control keeps
    // its 200.
    EXPECT_EQ(find("List")->Width(), 200);

    // The control keeps the name that it was made with; a container's follows, since its fields find it by name.
    list->UpdateScreenFields("ScreenFieldName", "Renamed", true);
    EXPECT_EQ(stored("List", "ScreenFieldName"), "Renamed");
    EXPECT_EQ(list->ScreenFieldName, "Renamed");
    EXPECT_TRUE(mainWindow->imLB("List") && !mainWindow->imLB("Renamed"));
    EXPECT_EQ(list->ov->imName, "imOV_Renamed");
}

TEST_F(Screens, ARenamedFieldRenamesTheControlOfAContainerOnly)
{
    struct Case {
        const char* type;
        bool followsTheName;
    };
    const Case cases[] = {
        {"groupbox", true}, {"panelbox", true}, {"tabpanel", true},
        {"text", false},    {"listbox", false}, {"date", false},
    };
    for (const Case& test : cases)
        addField(test.type, QString("Old_") + test.type, {20, 20, 200, 100});
    build();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.type);
        const QString old = QString("Old_") + test.type;
        const auto field = fieldOf(old);
        // Held from before the renaming, since a container can no longer be looked up by its old
        // name afterwards.
        const auto control = find(old).cast<FieldControl>();
        ASSERT_TRUE(field && control);
        field->imLayoutSetNameMetadata(QString("New_") + test.type);
        EXPECT_EQ(field->ScreenFieldName, QString("New_") + test.type);
        EXPECT_EQ(control->imName, test.followsTheName ? QString("New_") + test.type : old);
    }
}

TEST_F(Screens, ARefusedChangeLeavesRowFieldAndControlAsTheyWere)
{
    addField("groupbox", "imGB_Box", {20, 100, 200, 30});
    addField("text", "Text", {10, 7, 100, 22}, {{"ParentName", "imGB_Box"}});
    build();
    const auto field = fieldOf("Text");
    const QRect before = find("Text")->Bounds();
    // Lets the other columns be written and refuses Height, so that one case fails in the database
    // after it has passed the checks.
    imDB::imTempTables->ExecuteSQL(
        "CREATE TRIGGER refuse BEFORE UPDATE OF Height ON screen_fields BEGIN SELECT RAISE(ABORT, 'full'); END");

    // The field has to keep 7 units away from the edges of its box. Across, that gives 7 to 200 -
    // 100 - 7 = 93, so 94 is refused. Down, 30 - 22 - 7 = 1 is less than 7, so no place is left
    // and even the present Y of 7 is refused.
    const std::array<const char*, 3> cases[] = {
        {"X", "94", "7 to 93 logical units."},
        {"X", "5.5", "Enter a whole number."},
        {"Y", "7", "too large"},
        {"Width", "99999", "Position or size is beyond"},
        {"Height", "50", "Cannot save new settings value for field : Height"},
    };
    for (const auto& [column, value, message] : cases) {
        EXPECT_FALSE(field->UpdateScreenFields(column, value, true));
        EXPECT_THAT(messages(), ElementsAre(HasSubstr(message)));
    }
    EXPECT_THAT(sessionLog().toStdString(),
                AllOf(HasSubstr("[imUI.imField.UpdateScreenFields] imTempTables.ErrorMessage: full"),
                      HasSubstr("[imUI.imField.UpdateScreenFields] SQL : UPDATE screen_fields SET Height=50 WHERE")));
    EXPECT_FALSE(field->UpdateScreenFields("Width", "", true));
    EXPECT_EQ(find("Text")->Bounds(), before);
    EXPECT_EQ(QRect(field->x, field->y, field->Width, field->Height), QRect(10, 7, 100, 22));
    EXPECT_EQ(stored("Text", "X || Y || Width || Height"), "10710022");

    // Without an overlay a change still has to go through. The text +093 is read as the number 93,
    // the last one allowed, and stored without sign and zero.
    field->ov.reset();
    EXPECT_TRUE(field->UpdateScreenFields("X", "+093", true));
    EXPECT_EQ(stored("Text", "X"), "93");
}

TEST_F(Screens, NothingOutlivesItsWindow)
{
    addEveryControlType();
    build();
    std::vector<WeakRef<imUI::imField>> fields;
    // Weak references do not keep the fields alive, so each turns empty once the last owner has
    // let go. Field and control refer to each other; if both held on strongly, the fields would
    // outlive the window.
    for (const auto& field : mainWindow->fields())
        fields.push_back(field->FldProperties);
    mainWindow->Close();
    settle();
    EXPECT_FALSE(ScreenWindow::main());
    EXPECT_TRUE(std::ranges::none_of(fields, [](const auto& field) { return bool(field); }));
}

TEST_F(Screens, AnOverlayShowsItsFrameOnlyWhileSelectedAndItsColourAfterTheFirstRelease)
{
    addField("text", "Text", {20, 40, 87, 22});
    addField("panelbox", "imPanelBox1", {20, 100, 200, 100});
    build();
    // Shows the overlay, as a build leaves it hidden, and takes the colour from a point on the
    // upper edge a quarter of the way along. That lies between the handles: with a width of 101 it
    // is 25, while the handles cover 0 to 7 and 47 to 54.
    const auto frameAt = [](const Ref<LayoutOverlay>& overlay) {
        overlay->SetVisible(true);
        return QColor(screenshot(overlay).pixel(overlay->Width() / 4, 4));
    };
    const auto field = fieldOf("Text")->ov.lock();
    const auto container = fieldOf("imPanelBox1")->ov.lock();
    ASSERT_TRUE(container.as<imContainerOverlay>());
    const QColor unselected = frameAt(field);
    EXPECT_NE(unselected, QColor(0x66, 0xCC, 0xFF));

    const std::tuple<Ref<LayoutOverlay>, QColor, QColor> cases[] = {
        {field, QColor(0x66, 0xCC, 0xFF), SystemColors::HighlightColor()},
        {container, QColor(0x80, 0xFF, 0x00), QColor(0x33, 0x99, 0x00)},
    };
    for (const auto& [overlay, first, released] : cases) {
        overlay->SetSelected(true);
        EXPECT_EQ(frameAt(overlay), first);
        overlay->SetIsSecondClick(true);
        EXPECT_EQ(frameAt(overlay), released);
        overlay->SetSelected(false);
    }
    // The second click is still set here, but without the selection the frame is gone: the colour
    // is the one from before.
    EXPECT_EQ(frameAt(field), unselected);
}

TEST_F(Screens, TheAssistiveToolsReadEachFieldByItsLabel)
{
    // Made for the first name, the label names it wherever it stands; the others name the field beside them, or the
    // one below. The city, behind the postcode, has no label of its own and is read by its caption.
    addField("caption", "imST_adr_FirstName", {20, 300, 80, 20}, {{"Caption", "First name"}});
    addField("text", "imTF_adr_FirstName", {300, 40, 150, 22}, {{"DBFieldName", "FirstName"}, {"Caption", "First"}});
    addField("caption", "imST_adr_Note", {20, 70, 80, 20}, {{"Caption", "Title"}});
    addField("combobox", "imCO_adr_Title", {110, 69, 150, 22}, {{"DBFieldName", "Title"}});
    addField("caption", "imST_adr_Postcode", {20, 100, 80, 20}, {{"Caption", "Postcode, city"}});
    addField("text", "imTF_adr_Postcode", {110, 99, 60, 22}, {{"DBFieldName", "Postcode"}});
    addField("text", "imTF_adr_City", {180, 99, 100, 22}, {{"DBFieldName", "City"}, {"Caption", "City"}});
    addField("caption", "imST_adr_Notes", {20, 130, 100, 20}, {{"Caption", "Notes"}});
    addField("textarea", "imTA_adr_Notes", {20, 152, 250, 60}, {{"DBFieldName", "Notes"}, {"HelpTag", "Tip"}});
    // On the row of the label Notes but 180 units behind its end at 120; the label goes to the
    // text area 2 units below it, so this field is read by its own caption.
    addField("date", "imDC_adr_Birthday", {300, 130, 130, 22}, {{"DBFieldName", "Birthday"}, {"Caption", "Birthday"}});
    // A label names the field beside it, not also the one below it.
    addField("caption", "imST_adr_Gate", {20, 230, 80, 20}, {{"Caption", "Port"}});
    addField("text", "imTF_adr_Port", {110, 229, 60, 22}, {{"DBFieldName", "Port"}});
    addField("popup", "imPM_adr_Security", {20, 258, 200, 22}, {{"DBFieldName", "Security"}, {"Caption", "Security"}});
    // A list is read by the label above it as a field is.
    addField("caption", "imST_adr_Courses", {600, 260, 100, 20}, {{"Caption", "Courses"}});
    addField("listbox", "imLB_adr_Courses", {600, 284, 200, 80}, {{"DBFieldName", "Courses"}});
    // A label on another page of the screen names nothing here.
    addField("tabpanel", "Tabs", {500, 40, 300, 200}, {{"FieldNames", "One*Two"}});
    addField("caption", "OnTwo", {10, 30, 80, 20}, {{"ParentName", "Tabs"}, {"PagePanelIdx", 1}, {"Caption", "Two"}});
    addField("text", "OnOne", {100, 30, 150, 22}, {{"ParentName", "Tabs"}, {"PagePanelIdx", 0}, {"Caption", ""}});
    // A label beside the first of a group of radio buttons labels each of them, which keep their captions as names.
    addField("caption", "imST_adr_PrefersEmail", {20, 331, 80, 20}, {{"Caption", "Prefers"}});
    addField("radiobutton", "imRB_adr_PrefersEmail", {110, 330, 150, 20},
             {{"DBFieldName", "PrefersEmail"}, {"Caption", "E-mail message"}});
    addField("radiobutton", "imRB_adr_PrefersPost", {110, 354, 150, 20},
             {{"DBFieldName", "PrefersPost"}, {"Caption", "Letter"}});
    addField("radiobutton", "Alone", {100, 60, 120, 20},
             {{"ParentName", "Tabs"}, {"PagePanelIdx", 0}, {"Caption", "Alone"}});
    build();

    // A null label means that none may be found; the name is then the field's own caption. Where
    // there is a label its text is the name, except for the radio buttons, which report the label
    // of their group and keep their captions.
    const struct {
        const char* field;
        const char* label;
        const char* name;
    } cases[] = {
        {"imTF_adr_FirstName", "imST_adr_FirstName", "First name"},
        {"imCO_adr_Title", "imST_adr_Note", "Title"},
        {"imTF_adr_Postcode", "imST_adr_Postcode", "Postcode, city"},
        {"imTF_adr_City", nullptr, "City"},
        {"imTA_adr_Notes", "imST_adr_Notes", "Notes"},
        {"imDC_adr_Birthday", nullptr, "Birthday"},
        {"imTF_adr_Port", "imST_adr_Gate", "Port"},
        {"imPM_adr_Security", nullptr, "Security"},
        {"imLB_adr_Courses", "imST_adr_Courses", "Courses"},
        {"OnOne", nullptr, ""},
        {"imRB_adr_PrefersEmail", "imST_adr_PrefersEmail", "E-mail message"},
        {"imRB_adr_PrefersPost", "imST_adr_PrefersEmail", "Letter"},
        {"Alone", nullptr, "Alone"},
    };
    for (const auto& [field, label, name] : cases) {
        SCOPED_TRACE(field);
        const auto control = find(field);
        EXPECT_EQ(control->accessibleLabel(), label ? find(label).get() : nullptr);
        EXPECT_EQ(control->accessibleName(), name);
    }
    // The help tag is read as the description, not as the name.
    EXPECT_EQ(find("imTA_adr_Notes")->accessibleDescription(), "Tip");
    // The label's new text renames its field.
    find<imLabel>("imST_adr_Notes")->SetText("Remarks");
    EXPECT_EQ(find("imTA_adr_Notes")->accessibleName(), "Remarks");
}
