// The toolbox of layout mode: its rows, what a drag of one carries, and how it paints.
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/lists/list_box.h"
#include "support/driver.h"
#include "windows/layout_editor/toolbox.h"

#include <QImage>

using testing::ElementsAreArray;

namespace {

// Opens a window of its own for each test and lets imLayoutControls::attach fill and steer the
// list box in it. The tests then reach the toolbox from two sides: through the list, for rows and
// selection, and by calling its ListDragRow and ListBackgroundPaint directly.
class Toolbox : public WindowTest {
protected:
    Toolbox()
    {
        window = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {300, 600}});
        list = window->add<DesktopListBox>({"toolbox", {0, 0, 180, 560}});
        list->SetColumnCount(2);
        // The first column takes 25 points for the icon and the second the rest of the 180, which
        // is why the paint test draws on an image 25 wide.
        list->SetColumnWidths("25,*");
        toolbox = imLayoutControls::attach(*list);
        window->Show();
        settle();
    }

    Ref<DesktopWindow> window;
    Ref<DesktopListBox> list;
    Ref<imLayoutControls> toolbox;
};

TEST_F(Toolbox, ListsTheControlTypesUnderTheirHeadings)
{
    std::vector<std::string> rows;
    // Joining caption and tag lets one comparison cover texts, tags and order. A spacer has no
    // caption and the tag "empty", so it reads "=empty".
    for (int row = 0; row < list->RowCount(); ++row)
        rows.push_back((list->CellTextAt(row, 1) + "=" + list->RowTagAt(row).toString()).toStdString());
    EXPECT_THAT(rows, ElementsAreArray({"CONTAINER=title",
                                        "PanelBox=imPanelBox",
                                        "GroupBox=imGroupBox",
                                        "=empty",
                                        "BACKGROUND=title",
                                        "RoundRectangle=imRoundRectangle",
                                        "=empty",
                                        "CONTROLS=title",
                                        "Label=imLabel",
                                        "TextField=imTextField",
                                        "TextArea=imTextArea",
                                        "Combobox=imComboBox",
                                        "PopupMenu=imPopupMenu",
                                        "CheckBox=imCheckBox",
                                        "RadioButton=imRadioButton",
                                        "DateControl=imDateControl",
                                        "Picture=imCanvas",
                                        "ListBox=imListbox",
                                        "FileBox=imFilebox",
                                        "Quicklook=imQuicklook",
                                        "=empty",
                                        "AUTOMATION=title",
                                        "ScriptButton=imScriptButton",
                                        "=empty",
                                        "DECORATION=title",
                                        "Separator=imSeparator"}));
    // The rows fit the icons, which are 16 points square.
    EXPECT_EQ(list->DefaultRowHeight(), 18);
}

TEST_F(Toolbox, DragsOnlyControlTypesWithTheirClassName)
{
    // Row numbers count headings and spacers too: CONTAINER is 0, the spacer after GroupBox is 3
    // and Picture is 16. In these rows the caption differs from the tag, so "imCanvas" for Picture
    // shows that the drag carries the tag.
    const std::vector<std::pair<int, std::string>> cases = {
        {16, "imCanvas"}, {11, "imComboBox"}, {17, "imListbox"}, {18, "imFilebox"}, {19, "imQuicklook"}};
    for (const auto& [row, word] : cases) {
        DragItem drag;
        EXPECT_TRUE(toolbox->ListDragRow(drag, row)) << row;
        EXPECT_EQ(drag.Text().toStdString(), word);
    }
    // Row 0 is a heading and row 3 a spacer; both must refuse the drag.
    for (const int row : {0, 3}) {
        DragItem drag;
        EXPECT_FALSE(toolbox->ListDragRow(drag, row)) << row;
    }
}

TEST_F(Toolbox, PaintsHeadingsAsABandAndControlTypesWithTheirIcon)
{
    QImage image(25, 18, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The block ends the Graphics before the pixels are read.
        Graphics g(image);
        EXPECT_TRUE(toolbox->ListBackgroundPaint(g, 0, 1));
    }
    EXPECT_EQ(image.pixelColor(10, 9), QColor(0x00, 0x66, 0xCC));

    image.fill(Qt::transparent);
    {
        Graphics g(image);
        EXPECT_TRUE(toolbox->ListBackgroundPaint(g, 9, 0));
    }
    // The icon lies in the square of 16 at (4, 1): nothing outside it.
    EXPECT_EQ(image.pixelColor(2, 9).alpha(), 0);
    EXPECT_EQ(image.pixelColor(23, 9).alpha(), 0);
    bool inked = false;
    // One pixel with ink anywhere in columns 4 to 19 and rows 1 to 16 is enough, so another
    // drawing of the icon does not break the test.
    for (int x = 4; x < 20; ++x)
        for (int y = 1; y < 17; ++y)
            inked |= image.pixelColor(x, y).alpha() > 0;
    EXPECT_TRUE(inked);

    image.fill(Qt::transparent);
    {
        Graphics g(image);
        // Neither call may leave ink: the caption column of a control type, and a row number one
        // past the last row. The image is not cleared between them, so the one pixel read
        // afterwards covers both.
        EXPECT_TRUE(toolbox->ListBackgroundPaint(g, 9, 1));
        EXPECT_TRUE(toolbox->ListBackgroundPaint(g, list->RowCount(), 0));
    }
    EXPECT_EQ(image.pixelColor(10, 9).alpha(), 0);
}

TEST_F(Toolbox, HeadingsDoNotStaySelected)
{
    // Selecting a heading from code is undone at once, leaving -1, while row 9, TextField, stays
    // selected.
    list->SetSelectedRowIndex(0);
    EXPECT_EQ(list->SelectedRowIndex(), -1);
    list->SetSelectedRowIndex(9);
    EXPECT_EQ(list->SelectedRowIndex(), 9);
}

} // namespace
