// An organiser redesigns the info screen in layout mode, only through the property list beside it, saves, and works
// on with the program that has started again.
#include "screen_design.h"

#include "controls/state/edit_state.h"
#include "windows/layout_editor/drop_target.h"

namespace {

const QString kSubject = QStringLiteral("imTF_inf_Subject");

class InspectorJourney : public ScreenDesignJourney {
protected:
    static QStringList headers()
    {
        QStringList all;
        for (int column = 0; column < list()->ColumnCount(); ++column)
            all << list()->HeaderAt(column);
        return all;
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

    const auto label = labelOf("info", "Subject");
    ASSERT_TRUE(label);
    const QString labelName = label->ScreenFieldName;
    select(label);
    retype("Caption", "About");

    // On a bare spot of the screen.
    const auto shape = dropFromToolbox("imRoundRectangle",
                                       imScreenEditor::imLayoutViewport("WindowMain").bottomRight() - QPoint(60, 40));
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

    ASSERT_NO_FATAL_FAILURE(saveLayout());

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
    // The cancel leaves the list as entering emptied it, its columns in the order saved.
    EXPECT_EQ(list()->RowCount(), 0);
    EXPECT_THAT(headers(), ElementsAre("Subject", "Date", "Kind", "Editor"));

    // The renamed column takes what is typed.
    search("called");
    open("Called Anna");
    command(Qt::Key_M);
    type(kSubject, "Called Anna again");
    command(Qt::Key_S);
    EXPECT_THAT(rows("SELECT Topic FROM im_infos ORDER BY id"), ElementsAre("Called Anna again", "Wrote to Ben"));
}

// The event's title renamed in the property list: the events are listed, in the order of their titles, as before.
TEST_F(InspectorJourney, ATitleRenamedInThePropertyListKeepsTheEventsListed)
{
    command(Qt::Key_2);
    for (const QString title : {"Weaving", "Pottery"}) {
        command(Qt::Key_I);
        fillIn({{"imTF_evt_Title", title}, {"imTF_evt_Places", "8"}});
        command(Qt::Key_S);
    }
    choose("AdminModifyScreenLayoutEdit");
    support::settleLayoutEditor();
    // The first click chooses the group around the title, the second the title itself.
    const auto title = named("imTF_evt_Title");
    clickCover(title);
    ASSERT_NO_FATAL_FAILURE(select(title));
    retype("Fieldname", "Heading");
    ASSERT_NO_FATAL_FAILURE(saveLayout());

    EXPECT_THAT(rows("SELECT Heading FROM im_events ORDER BY id"), ElementsAre("Weaving", "Pottery"));
    command(Qt::Key_2);
    command(Qt::Key_I);
    fillIn({{"imTF_evt_Title", "Knitting"}, {"imTF_evt_Places", "6"}});
    command(Qt::Key_S);
    EXPECT_THAT(messages(), IsEmpty());
    search("%");
    ASSERT_EQ(list()->RowCount(), 3);
    for (const auto& [title, row] : {std::pair{"Knitting", 0}, {"Pottery", 1}, {"Weaving", 2}})
        EXPECT_EQ(lists::rowWith(list(), title), row) << title;
}

} // namespace
