// The main window in layout mode as the organiser uses it: fields taken from the toolbox, chosen on the screen and
// changed in the property list beside it.
#pragma once

#include "journey.h"

#include "controls/fields/container_fields.h"
#include "controls/fields/field_control.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "platform/base/text.h"
#include "platform/ui/lists/list_box.h"
#include "support/layout_editing.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/shell/boxes/tree_box.h"

class ScreenDesignJourney : public Journey {
protected:
    static imSettingsListbox& properties() { return *window().imTreeViewBox2->imSettingsListbox1; }
    static Target propertyList() { return Target(Ref<DesktopControl>(refTo(&properties()))); }
    static int rowOf(const QString& caption) { return lists::rowWith(propertyList(), caption); }

    // The field of that screen name.
    static Ref<imUI::imField> named(const QString& name) { return window().find(name)->FldProperties; }

    // The label of that screen ("info") with that caption; nil if there is none.
    static Ref<imUI::imField> labelOf(const QString& modul, const QString& caption)
    {
        for (const auto& control : window().fields(modul))
            if (text::same(control->FldProperties->ControlType, "caption") &&
                control->FldProperties->Caption == caption)
                return control->FldProperties;
        return nullptr;
    }

    // By a click on the part of its cover in view: on a small screen a wide field reaches past the edges of the
    // designed screen's view, where the middle of its cover lies out of sight, and another lies wholly out of it
    // until the screen is scrolled to it.
    static void clickCover(const Ref<imUI::imField>& field)
    {
        const auto spot = inView(Ref<DesktopControl>(field->ov.lock()));
        click(spot.control, spot.point);
        support::settleLayoutEditor();
    }
    static void select(const Ref<imUI::imField>& field)
    {
        clickCover(field);
        ASSERT_EQ(properties().CurrentImName, field->ScreenFieldName);
    }

    // Types into the value of the property with that caption, in place of what it held.
    static void retype(const QString& caption, const QString& text)
    {
        lists::clickCell(propertyList(), rowOf(caption), 1);
        press(Qt::Key_A, Qt::ControlModifier);
        type(text + "\n");
        support::settleLayoutEditor();
    }

    // Drags the toolbox's entry of that control class to a point of the main window, and answers the field that
    // arrived there; nil if none did.
    static Ref<imUI::imField> dropFromToolbox(const QString& entry, QPoint inWindow)
    {
        DesktopListBox& toolbox = *window().imTreeViewBox1->imListboxImControls;
        int row = 0;
        while (row < toolbox.RowCount() && toolbox.RowTagAt(row).toString() != entry)
            ++row;
        const auto pages = dataBox().PagePanelTop;
        const auto before = window().fields();
        drags::dragAndDrop(lists::cell(Target(Ref<DesktopControl>(refTo(&toolbox))), row, 1),
                           Spot{pages, inWindow - pages->originInWindow()});
        support::settleLayoutEditor();
        for (const auto& each : window().fields())
            if (std::ranges::find(before, each) == before.end())
                return each->FldProperties;
        return nullptr;
    }

    // Saves the layout, which restarts the program, and waits until it has started again.
    void saveLayout()
    {
        choose("AdminModifyScreenLayoutSave");
        EXPECT_THAT(messages(), Contains(HasSubstr("will restart")));
        ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
        restart();
    }
};
