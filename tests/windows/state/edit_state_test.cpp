/*
 * Walks a full main window through its modes and checks which toolbar actions and controls the
 * shared imState leaves open. The permissions are read as one string of words, while the later
 * tests click through the real lists, fields and tabs. Because the state is shared, a mode that a
 * test sets directly is switched off again before the next check.
 */
#include "windows/state/control_enabling.h"

#include "controls/containers/panel_box.h"
#include "controls/containers/tab_bar.h"
#include "controls/fields/text_fields.h"
#include "controls/helpers/record_scroller.h"
#include "main_window_fixture.h"
#include "platform/ui/toolbar/toolbar_controls.h"
#include "windows/records/edit_mode.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/toolbar/main_toolbar.h"

namespace {

using imUI::imBox;
using imUI::imState;

class EditState : public MainWindowFixture {
protected:
    // Joins the names of the permitted actions in table order, so one comparison shows what is
    // allowed and what is not. Expected strings must keep that order ("delete" before "modify"),
    // and nothing allowed gives "".
    static std::string allowed()
    {
        const std::pair<const char*, bool> actions[] = {
            {"command", imState->MainActionOK()},
            {"link", imState->LinkingOK()},
            {"insert", imUI::imDataToolbarActionEnabled(0)},
            {"delete", imUI::imDataToolbarActionEnabled(1)},
            {"modify", imUI::imDataToolbarActionEnabled(2)},
            {"save", imUI::imDataToolbarActionEnabled(3)},
        };
        QStringList names;
        for (const auto& [name, isAllowed] : actions)
            if (isAllowed)
                names << name;
        return names.join(' ').toStdString();
    }
};

TEST_F(EditState, EachModeAllowsItsOwnActions)
{
    EXPECT_EQ(allowed(), "command link insert");
    lists::clickCell(listAddresses(), 0);
    // Deleting and modifying need a chosen row, so they join only after the click.
    EXPECT_EQ(allowed(), "command link insert delete modify");

    // Each entry takes on or off, so the loop can undo the mode it set. The second check in the
    // loop also guarantees that the next entry starts from the same five actions.
    const std::pair<std::function<void(bool)>, const char*> modes[] = {
        {[](bool on) { imState->SetEditMode(imBox::dataBox, on); }, "modify save"},
        {[](bool on) { imState->SetInsertMode(imBox::dataBox, on); }, "modify save"},
        {[](bool on) { imState->SetEditMode(imBox::linkedDataBox, on); }, ""},
        {[](bool on) { imState->SetIsLayoutMode(on); }, "modify save"},
        {[](bool on) { imState->SetLinkMode(on); }, ""},
        {[](bool on) { window().imWindowLinkIsVisible = on; }, "link"},
    };
    for (const auto& [set, expected] : modes) {
        set(true);
        EXPECT_EQ(allowed(), expected);
        set(false);
        EXPECT_EQ(allowed(), "command link insert delete modify");
    }
}

// The layout editor brings the toolbar in line itself once it has left the mode.
TEST_F(EditState, LayoutModeRefreshesTheToolbarOnlyAsItStarts)
{
    const SegmentedControl& editor = *window().OSXMainToolbar->BtEditor;
    imState->SetIsLayoutMode(true);
    EXPECT_TRUE(editor.isEnabledForSegment(3));
    EXPECT_FALSE(dataBox().imRecordBrowser->Visible());
    imState->SetIsLayoutMode(false);
    EXPECT_TRUE(editor.isEnabledForSegment(3));
    // Leaving the mode has not touched the segment; this explicit refresh turns it off, so the
    // check above has to come first.
    imUI::imSetOSXToolbar();
    EXPECT_FALSE(editor.isEnabledForSegment(3));
}

TEST_F(EditState, EditingShutsOffEverythingButTheRecord)
{
    imUI::imSwitchDataBoxToEditmode(imModul::address);
    EXPECT_TRUE(imUI::isBrowsing()) << "there is no record to edit";

    lists::doubleClickCell(listAddresses(), 1);
    // Row index 1 is the second of three records, hence "2/3".
    EXPECT_EQ(dataBox().imRecordBrowser->displayText(), "2/3");
    click("imTF_adr_LastName");
    ASSERT_TRUE(imState->IsEditMode());
    EXPECT_FALSE(dataBox().imRecordBrowser->Visible());
    for (const char* name : {"imTreeViewBox1", "imTreeViewBox2", "imLinkBox1", "imLinkedDataBox1"})
        EXPECT_FALSE(find(name)->Enabled()) << name;
    // The tab bar must ignore this click on its second tab, so the address module stays active.
    click(dataBox().imTabBar1, dataBox().imTabBar1->tabBounds(1).center());
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::address);

    // This segment ends the editing, after which the controls checked above come back.
    toolbars::clickSegment("editor", 2);
    ASSERT_TRUE(imUI::isBrowsing());
    EXPECT_TRUE(dataBox().imRecordBrowser->Visible());
    EXPECT_TRUE(dataBox().imTabBar1->Enabled());
    EXPECT_TRUE(window().imTreeViewBox1->Enabled());
}

TEST_F(EditState, TabInATextAreaGoesOnToTheNextField)
{
    toolbars::clickSegment("editor", 0);
    ScreenWindow::main()->fieldsOf<imPanelBox>("address").at(0)->SetPanelTab(1);
    // The typed text ends in a tab character, which must move the focus and not end up in the
    // notes.
    type("imTA_adr_Notes", "Call back	");
    EXPECT_EQ(find<imTextArea>("imTA_adr_Notes")->Text(), "Call back");
    EXPECT_TRUE(find("imTA_adr_Label")->HasFocus());
}

} // namespace
