// The questions that the layout editor asks about the tree of fields of a screen, and where a dragged field would
// land, on the address screen of the default layout: its panel box "Pages" holds group boxes, which hold the fields.
#include "controls/containers/panel_box.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "platform/ui/controls/ranges.h"
#include "support/main_window_user.h"
#include "windows/layout_editor/drop_target.h"
#include "windows/layout_editor/layout_queries.h"
#include "windows/layout_editor/selection.h"
#include "windows/link/link_window.h"

using namespace imScreenEditor;

namespace {

const QString kPages = QStringLiteral("imPanelBox_adr_Pages");
const QString kPostal = QStringLiteral("imGB_adr_Postal");
const QString kContact = QStringLiteral("imGB_adr_Contact");
const QString kCity = QStringLiteral("imTF_adr_City");

class TreeQueries : public MainWindowUser {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        execute("INSERT INTO im_addresses (id, LastName, Linkbox) VALUES (1, 'Meier', 'Meier')");
        search("Meier");
        open("Meier");
    }

    static Ref<imUI::imField> field(const QString& name) { return imLayoutFindField(name, "WindowMain", "address"); }
    static QRect inWindow(const QString& name)
    {
        const DesktopControl& control = field(name)->obj->control();
        return {control.originInWindow(), control.Bounds().size()};
    }
    static Ref<imPanelBox> pages() { return field(kPages)->obj.lock().as<imPanelBox>(); }
};

TEST_F(TreeQueries, FindFieldsByNameInTheirScreenAndWindow)
{
    EXPECT_EQ(imLayoutRoot(""), dataBox().PagePanelTop);
    EXPECT_EQ(imLayoutRoot("WindowMain"), dataBox().PagePanelTop);
    EXPECT_EQ(imLayoutRoot("windowlink"), Main::WindowLink->imPagePanelLink);

    EXPECT_TRUE(imLayoutOverlays("WindowMain", "").empty());
    EXPECT_FALSE(imLayoutOverlays("WindowLink", "").empty());
    EXPECT_EQ(field("imtf_ADR_city")->ScreenFieldName, kCity);
    // A panel box is found only on its own module's screen.
    EXPECT_TRUE(field(kPages));
    EXPECT_FALSE(imLayoutFindField(kPages, "WindowMain", "event"));
    EXPECT_FALSE(field("nobody"));
}

TEST_F(TreeQueries, MeasureDepthAndContainmentUpToTheRoot)
{
    EXPECT_EQ(imLayoutDepth(field(kPages), ""), 1);
    EXPECT_EQ(imLayoutDepth(field(kPostal), ""), 2);
    EXPECT_EQ(imLayoutDepth(field(kCity), ""), 3);
    // Excluding a moving container marks what lies inside it.
    EXPECT_EQ(imLayoutDepth(field(kCity), kPages), -1);
    EXPECT_EQ(imLayoutDepth(field(kCity), kCity), -1);

    EXPECT_TRUE(imLayoutDescendant(field(kCity), kPostal));
    EXPECT_TRUE(imLayoutDescendant(field(kCity), kPages));
    EXPECT_TRUE(imLayoutDescendant(field(kCity), "imDataBox1"));
    EXPECT_FALSE(imLayoutDescendant(field(kCity), kContact));
    EXPECT_FALSE(imLayoutDescendant(field(kPages), kPages));
}

TEST_F(TreeQueries, SeeOnlyWhatLiesOnThePagesShown)
{
    EXPECT_TRUE(imLayoutVisible(field(kCity)));
    pages()->SetPanelTab(1);
    EXPECT_FALSE(imLayoutVisible(field(kCity)));
    EXPECT_TRUE(imLayoutVisible(field(kPages)));
    pages()->SetPanelTab(0);
    field(kPostal)->Visible = false;
    EXPECT_FALSE(imLayoutVisible(field(kCity)));
}

// A damaged layout is answered, never followed for ever.
TEST_F(TreeQueries, AnswerForMissingAndLoopingParents)
{
    const auto city = field(kCity);
    const auto postal = field(kPostal);
    city->ParentName = "nobody";
    EXPECT_EQ(imLayoutDepth(city, ""), -1);
    EXPECT_FALSE(imLayoutVisible(city));
    EXPECT_TRUE(imLayoutDescendant(city, "nobody"));
    EXPECT_FALSE(imLayoutDescendant(city, kPages));

    city->ParentName = kPostal;
    postal->ParentName = kCity;
    EXPECT_EQ(imLayoutDepth(city, ""), -1);
    EXPECT_FALSE(imLayoutVisible(postal));
    EXPECT_FALSE(imLayoutDescendant(city, "imDataBox1"));
    EXPECT_FALSE(imLayoutDescendant(postal, "third"));
}

TEST_F(TreeQueries, ChooseTheDeepestContainerUnderThePointerWithRoomToSpare)
{
    const LayoutScreen screen("WindowMain", "address");
    const auto city = field(kCity);
    const QRect contact = inWindow(kContact);

    const QPoint inside = contact.topLeft() + QPoint(kDropMargin, kDropMargin);
    DropTarget target = imLayoutChooseTarget(screen, city, inside, inside + QPoint(5, 5));
    EXPECT_EQ(target.name, kContact);
    EXPECT_TRUE(target.valid);
    EXPECT_EQ(target.hint.toStdString(), "Move to: " + kContact.toStdString());
    EXPECT_EQ(target.geometry.origin, contact.topLeft());

    target = imLayoutChooseTarget(screen, city, inside - QPoint(1, 0), inside + QPoint(5, 5));
    EXPECT_EQ(target.name, kContact);
    EXPECT_FALSE(target.valid);
    EXPECT_EQ(target.hint, "Invalid target - Esc cancels");

    const QRect box = inWindow(kPages);
    // On the tab strip of the panel box there is no target at all.
    target = imLayoutChooseTarget(screen, city, inside, box.topLeft() + QPoint(30, 5));
    EXPECT_TRUE(target.name.isEmpty());
    EXPECT_FALSE(target.valid);
}

TEST_F(TreeQueries, NeverDropAContainerIntoItself)
{
    const LayoutScreen screen("WindowMain", "address");
    const QRect postal = inWindow(kPostal);
    const QPoint pointer = postal.center();
    const DropTarget target = imLayoutChooseTarget(screen, field(kPostal), postal.topLeft(), pointer);
    EXPECT_NE(target.name, kPostal);
}

// Fields count their place from the corner of the screen, which moves with the scroll bars.
TEST_F(TreeQueries, CountFromTheScrolledCornerOfTheScreen)
{
    // A screen taller than the box.
    field(kPages)->Height = 2000;
    dataBox().imHandleScrollBars();
    const auto bar = find<DesktopScrollbar>("ScrollBarV");
    ASSERT_TRUE(bar->Visible());
    bar->SetValue(40);
    const LayoutScreen screen("WindowMain", "address");
    const auto root = imLayoutParentGeometry(screen, nullptr, *field(kPages));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->origin, dataBox().originInWindow() - QPoint(0, bar->Value()));
    EXPECT_EQ(root->content, imLayoutViewport("WindowMain"));
    // The panel box stands where its stored place says, counted from there.
    EXPECT_EQ(inWindow(kPages).topLeft(), root->origin + QPoint(field(kPages)->x, field(kPages)->y));
}

// A panel box counts its place from the data box that holds it; the band is in window coordinates.
TEST_F(TreeQueries, TheRubberBandHoldsWhatLiesWhollyInsideIt)
{
    const DesktopControl& box = *pages();
    const QRect frame = inWindow(kPages);
    EXPECT_NE(box.Bounds().topLeft(), frame.topLeft());
    EXPECT_TRUE(ControlInSelection(box, frame.adjusted(0, 0, 1, 1)));
    // The right and bottom edges must lie strictly inside.
    EXPECT_FALSE(ControlInSelection(box, frame));
    EXPECT_FALSE(ControlInSelection(box, frame.adjusted(1, 0, 1, 1)));
}

TEST_F(TreeQueries, OutsideTheVisibleScreenIsNoTarget)
{
    const LayoutScreen screen("WindowMain", "address");
    const QRect viewport = imLayoutViewport("WindowMain");
    const DropTarget target =
        imLayoutChooseTarget(screen, field(kCity), viewport.topLeft(), viewport.topLeft() - QPoint(0, 5));
    EXPECT_TRUE(target.name.isEmpty());
    EXPECT_EQ(target.hint, "Invalid target - Esc cancels");
}

} // namespace
