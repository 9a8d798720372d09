#include "controls/state/edit_state.h"
#include "main_window_fixture.h"
#include "windows/main/main_window.h"

#include <functional>

namespace {

using ModuleListEditing = MainWindowTest;

// A row shows a stored record. A press of any kind on it, in any mode, opens no editor over the list, and what is
// typed afterwards changes neither its cells nor the window.
TEST_F(ModuleListEditing, NoPressOpensAnEditorOverTheAddressList)
{
    search("%");
    ASSERT_TRUE(dataBox().imIsListView());
    const int rows = list()->RowCount();
    const std::vector<std::string> before = lists::column(list(), 0);
    const struct {
        const char* mode;
        std::function<void(bool)> set;
    } modes[] = {
        {"browsing", [](bool) {}},
        {"editing", [](bool on) { imUI::imState->SetEditMode(imUI::imBox::dataBox, on); }},
        {"inserting", [](bool on) { imUI::imState->SetInsertMode(imUI::imBox::dataBox, on); }},
        {"editing a link", [](bool on) { imUI::imState->SetLinkMode(on); }},
    };
    for (const auto& [mode, set] : modes) {
        set(true);
        for (int row = 0; row < rows; ++row) {
            answerMenu("");
            lists::rightClickCell(list(), row, 0);
            settle();
            EXPECT_FALSE(list()->isEditing()) << "after a right-click, " << mode;
        }
        set(false);
        // A press on the row that is selected, and one more, open no editor either.
        lists::clickCell(list(), 1, 0);
        lists::clickCell(list(), 1, 0);
        settle();
        EXPECT_FALSE(list()->isEditing()) << "after a click on the selected row, " << mode;
        type("zz");
        settle();
        EXPECT_EQ(lists::column(list(), 0), before) << mode;
        EXPECT_FALSE(Main::WindowMain->Changed()) << mode;
        EXPECT_EQ(list()->RowCount(), rows) << mode;
    }
    EXPECT_THAT(messages(), testing::IsEmpty());
}

} // namespace
