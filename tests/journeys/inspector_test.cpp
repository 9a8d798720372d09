// An organiser redesigns the info screen in layout mode, only through the property list beside it, saves, and works
// on with the program that has started again.
#include "journey.h"

#include "controls/fields/container_fields.h"
#include "controls/fields/field_control.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/state/edit_state.h"
#include "platform/base/text.h"
#include "platform/ui/lists/list_box.h"
#include "support/layout_editing.h"
#include "windows/layout_editor/drop_target.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/layout_editor/selection.h"
#include "windows/main/boxes/tree_box.h"

namespace {

const QString kSubject = QStringLiteral("imTF_inf_Subject");

class InspectorJourney : public Journey {
protected:
    static imSettingsListbox& properties() { return *window().imTreeViewBox2->imSettingsListbox1; }
    static Target propertyList() { return Target(Ref<DesktopControl>(refTo(&properties()))); }

    static void select(const Ref<imUI::imField>& field)
    {
        const auto cover = field->ov.lock();
        click(cover, {cover->Width() / 2, cover->Height() / 2});
        support::settleLayoutEditor();
        ASSERT_EQ(properties().CurrentImName, field->ScreenFieldName);
    }
    static Ref<imUI::imField> named(const QString& name) { return window().find(name)->FldProperties; }
    static Ref<imUI::imField> labelOf(const QString& caption)
    {
        for (const auto& control : window().fields("info"))
            if (text::same(control->FldProperties->ControlType, "caption") &&
                control->FldProperties->Caption == caption)
                return control->FldProperties;
        return nullptr;
    }
    static QStringList headers()
    {
        QStringList all;
        for (int column = 0; column < list()->ColumnCount(); ++column)
            all << list()->HeaderAt(column);
        return all;
    }
    static int rowOf(const QString& caption) { return lists::rowWith(propertyList(), caption); }

    static void retype(const QString& caption, const QString& text)
    {
        lists::clickCell(propertyList(), rowOf(caption), 1);
        press(Qt::Key_A, Qt::ControlModifier);
        type(text + "\n");
        support::settleLayoutEditor();
    }

    // A round rectangle dropped from the toolbox on a bare spot of the screen.
    static Ref<imUI::imField> dropRoundRectangle()
    {
        DesktopListBox& toolbox = *window().imTreeViewBox1->imListboxImControls;
        int entry = 0;
        while (entry < toolbox.RowCount() && toolbox.RowTagAt(entry).toString() != "imRoundRectangle")
            ++entry;
        const auto pages = dataBox().PagePanelTop;
        const QRect viewport = imScreenEditor::imLayoutViewport("WindowMain");
        const QPoint spot = viewport.bottomRight() - QPoint(60, 40);
        const auto before = window().fields();
        drags::dragAndDrop(lists::cell(Target(Ref<DesktopControl>(refTo(&toolbox))), entry, 1),
                           Spot{pages, spot - pages->originInWindow()});
        support::settleLayoutEditor();
        for (const auto& each : window().fields())
            if (std::ranges::find(before, each) == before.end())
                return each->FldProperties;
        return nullptr;
    }
};

TEST_F(InspectorJourney, ARenamedColumnAReorderedListAndNewLooksOutlastASaveAndARestart)
{
    clickTab(dataBox(), imModul::info);
    for (const QString subject : {"Called Anna", "Wrote to Ben"}) {
        command(Qt::Key_I);
        type(kSubject, subject);
        command(Qt::Key_S);
    }
    choose("AdminModifyScreenLayoutEdit");
    support::settleLayoutEditor();
    ASSERT_TRUE(imUI::isLayouting());

    select(named(kSubject));
    retype("Fieldname", "Topic");
    EXPECT_EQ(named(kSubject)->DBFieldName, "Topic");

    const auto label = labelOf("Subject");
    ASSERT_TRUE(label);
    const QString labelName = label->ScreenFieldName;
    select(label);
    retype("Caption", "About");

    const auto shape = dropRoundRectangle();
    ASSERT_TRUE(shape);
    const QString shapeName = shape->ScreenFieldName;
    select(shape);
    answerWindow([] {
        type("tfColorString", "&c3366CC00");
        click("Save");
    });
    lists::clickCell(propertyList(), rowOf("FillColor"), 2);
    support::settleLayoutEditor();

    select(named(kSubject));
    answerWindow([] {
        const Target order("imListbox1");
        lists::reorderRow(order, lists::rowWith(order, "Subject"), 0);
        click("OK");
    });
    lists::clickCell(propertyList(), rowOf("List column index"), 1);
    support::settleLayoutEditor();

    choose("AdminModifyScreenLayoutSave");
    EXPECT_THAT(messages(), Contains(HasSubstr("will restart")));
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    restart();

    EXPECT_THAT(rows("SELECT Topic FROM im_infos ORDER BY id"), ElementsAre("Called Anna", "Wrote to Ben"));
    EXPECT_THAT(rows("SELECT Caption FROM im_screen_fields WHERE ScreenFieldName = '" + labelName + "'"),
                ElementsAre("About"));
    EXPECT_THAT(rows("SELECT Text1 FROM im_screen_fields WHERE ScreenFieldName = '" + shapeName + "'"),
                ElementsAre("&c3366CC00"));
    // The list fields carry their new positions; the module's list follows them where no list columns of its own
    // were chosen, and the property list shows them.
    EXPECT_THAT(rows("SELECT ScreenFieldName FROM im_screen_fields WHERE IsListField = 1 AND Modul = 'info' "
                     "ORDER BY ListColumnIdx")
                    .front(),
                kSubject);
    clickTab(dataBox(), imModul::info);
    EXPECT_THAT(headers(), ElementsAre("Subject", "Date", "Kind", "Editor"));
    search("e");
    const auto shown = lists::column(list(), headers().indexOf("Subject"));
    EXPECT_THAT(shown, UnorderedElementsAre("Called Anna", "Wrote to Ben"));
    choose("AdminModifyScreenLayoutEdit");
    support::settleLayoutEditor();
    select(named(kSubject));
    EXPECT_EQ(properties().CellTextAt(rowOf("List column index"), 1), "0");
    EXPECT_EQ(properties().CellTextAt(rowOf("Fieldname"), 1), "Topic");
    choose("AdminModifyScreenLayoutCancel");
    support::settleLayoutEditor();
    EXPECT_EQ(lists::column(list(), headers().indexOf("Subject")), shown) << "the list is as it was before";

    // The renamed column takes what is typed.
    search("called");
    open("Called Anna");
    command(Qt::Key_M);
    type(kSubject, "Called Anna again");
    command(Qt::Key_S);
    EXPECT_THAT(rows("SELECT Topic FROM im_infos ORDER BY id"), ElementsAre("Called Anna again", "Wrote to Ben"));
}

} // namespace
