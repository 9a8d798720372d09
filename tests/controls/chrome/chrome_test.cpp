#include "controls/chrome/box_bar.h"
#include "controls/chrome/drawn_toolbar.h"
#include "controls/chrome/painting.h"
#include "controls/chrome/timed_tooltip.h"
#include "core/db/session/session.h"
#include "core/db/sqlite/sqlite_backend.h"
#include "core/modules.h"
#include "core/pictures/pictures.h"
#include "core/texts/texts.h"
#include "core/texts/translations.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/guard.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "support/session_fixture.h"
#include "support/ui/accessibility_events.h"
#include "windows/script/script_menus.h"

using testing::ElementsAre;

namespace {

class Chrome : public WindowTest {
protected:
    void SetUp() override { window->Show(); }

    Ref<DesktopWindow> window = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {700, 200}});
};

// A selected row keeps each module's icon in its own colour, at single and at double density, outlined in the colour of
// the selected text so that a module as blue as the selection still stands out. Filled in the text's colour, the
// events' calendar became a white block.
TEST_F(Chrome, ARowIconKeepsItsColoursOnASelectedRow)
{
    const auto near = [](const QColor& a, const QColor& b, int within) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < within;
    };
    for (const qreal scale : {1.0, 2.0})
        for (const ModuleInfo& info : modules())
            for (const bool isSelected : {false, true}) {
                QImage cell(QSize(24, 20) * scale, QImage::Format_ARGB32_Premultiplied);
                cell.setDevicePixelRatio(scale);
                const QColor ground = isSelected ? SystemColors::HighlightColor() : QColor(Qt::white);
                cell.fill(ground);
                {
                    Graphics g(cell);
                    imUI::drawRowIcon(g, pictures::moduleIcon(info.module, 16), isSelected);
                }
                int ownColour = 0;
                int outline = 0;
                for (int y = 0; y < cell.height(); ++y)
                    for (int x = 0; x < cell.width(); ++x) {
                        const QColor pixel = cell.pixelColor(x, y);
                        ownColour += near(pixel, pictures::moduleColor(info.module), 24);
                        outline += near(pixel, SystemColors::HighlightedTextColor(), 60) && pixel != ground;
                    }
                const auto what = info.word + (isSelected ? " selected at " : " at ") + QString::number(scale);
                EXPECT_GT(ownColour, 20 * scale * scale) << what.toStdString();
                if (isSelected) {
                    EXPECT_GT(outline, 10 * scale * scale) << what.toStdString();
                }
            }
}

// Elements are hit strictly inside their edges, each one under the press; a contextual click hits none.
TEST_F(Chrome, ATitleBarReportsPlainClicksOnItsElementsByName)
{
    const auto bar = window->add<imBoxBar>({"bar", {0, 0, 300, 20}});
    bar->BoxBarCaption = "ADDRESS FOLDERS";
    bar->hasDropDownTriangle = true;
    bar->BoxBarIconPic = makeRef<Picture>(16, 16);
    bar->Refresh(true);
    settle();
    ASSERT_EQ(bar->elements().size(), 3u);
    QStringList heard;
    bar->Clicked.connect([&](int, int, const QString& name, int left, int bottom) {
        heard << QString("%1 %2 %3").arg(name).arg(left).arg(bottom);
    });
    bar->MouseDown.connect([&](int, int) {
        heard << "down";
        return false;
    });
    int drags = 0;
    bar->imBoxBarDrag.connect([&](int, int) { ++drags; });
    const auto& icon = bar->elements()[2];
    EXPECT_EQ(bar->elements()[0].Name, "Caption: ADDRESS FOLDERS");
    EXPECT_EQ(bar->elements()[1].Name, "Action");
    click(bar, {int(icon.Left), int(icon.Top + 5)});
    click(bar, {5, 10});
    rightClick(bar);
    EXPECT_THAT(heard, ElementsAre("down", "down", "down"));
    heard.clear();
    click(bar, {int(icon.Left + 1), int(icon.Top + 1)});
    EXPECT_THAT(heard, ElementsAre(QString("Icon %1 %2").arg(icon.Left).arg(icon.Bottom), "down"));
    EXPECT_EQ(drags, 4) << "every release reports its drag";

    bar->BoxBarCaption = QString(45, 'A');
    bar->Refresh(true);
    settle();
    EXPECT_EQ(bar->elements()[0].Name, "Caption: " + QString(41, 'A'));
}

// The tools read a title bar with a drop-down triangle as a button named by its caption, which opens what the triangle
// opens; one without is the box's title.
TEST_F(Chrome, TheToolsPressATitleBarsTriangle)
{
    const auto bar = window->add<imBoxBar>({"bar", {0, 0, 300, 20}});
    bar->BoxBarCaption = "ADDRESS TAG";
    bar->hasDropDownTriangle = true;
    bar->Refresh(true);
    settle();
    QStringList heard;
    bar->Clicked.connect([&](int, int, const QString& name, int, int) { heard << name; });
    QAccessibleInterface* reader = readerOf(*bar);
    EXPECT_EQ(reader->role(), QAccessible::Button);
    EXPECT_EQ(nameOf(*reader), "ADDRESS TAG");
    reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_THAT(heard, ElementsAre("Action"));

    const auto title = window->add<imBoxBar>({"title", {0, 30, 300, 20}});
    title->BoxBarCaption = "LINKBOX";
    EXPECT_EQ(readerOf(*title)->role(), QAccessible::StaticText);
    EXPECT_EQ(nameOf(*title), "LINKBOX");
}

// The drawn toolbar reads as a tool bar of buttons named by their tips, its view buttons telling which view is chosen,
// and its search box among them.
TEST_F(Chrome, TheToolsReadTheDrawnToolbarAsAToolBar)
{
    const auto bar = window->add<imDrawnToolbar>({"bar", {0, 0, 700, 30}});
    std::vector<imDrawnToolbar::Button> pressed;
    bar->ButtonPressed.connect([&](imDrawnToolbar::Button button) { pressed.push_back(button); });
    QAccessibleInterface* reader = readerOf(*bar);
    EXPECT_EQ(reader->role(), QAccessible::ToolBar);
    ASSERT_EQ(reader->childCount(), 13);
    EXPECT_EQ(nameOf(*reader->child(0)), imStrings::imTooltip_TbarBtnLeft().toStdString());
    EXPECT_EQ(reader->child(0)->role(), QAccessible::Button);
    const int list = int(imDrawnToolbar::Button::list);
    EXPECT_TRUE(reader->child(list)->state().checked) << "the bar starts with the list view chosen";
    EXPECT_FALSE(reader->child(list - 1)->state().checked);
    EXPECT_EQ(reader->child(12)->role(), QAccessible::EditableText) << "the search box";
    reader->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_THAT(pressed, ElementsAre(imDrawnToolbar::Button::next));
}

// Each button of the drawn toolbar tells its own state: details and list are toggle buttons, checked while they are
// pushed in, and the tools hear each that goes in or comes up, and each that the bar's enabling changes.
TEST_F(Chrome, TheToolsHearTheDrawnToolbarsButtonsChange)
{
    const auto bar = window->add<imDrawnToolbar>({"bar", {0, 0, 700, 30}});
    QAccessibleInterface* reader = readerOf(*bar);
    const int details = int(imDrawnToolbar::Button::details);
    const int list = int(imDrawnToolbar::Button::list);
    for (const int toggle : {details, list}) {
        EXPECT_EQ(reader->child(toggle)->role(), QAccessible::Button);
        EXPECT_TRUE(reader->child(toggle)->state().checkable);
    }
    EXPECT_FALSE(reader->child(0)->state().checkable);

    HeardEvents events;
    mouseDown(bar, bar->bounds(imDrawnToolbar::Button::details).center());
    EXPECT_TRUE(reader->child(details)->state().checked);
    EXPECT_THAT(events.take(),
                testing::Contains(HeardEvents::Heard{objectOf(*bar), QAccessible::StateChanged, details}));
    bar->raiseButtons();
    EXPECT_FALSE(reader->child(details)->state().checked);
    EXPECT_FALSE(reader->child(list)->state().checked);
    const auto raised = events.take();
    for (const int toggle : {details, list})
        EXPECT_THAT(raised, testing::Contains(HeardEvents::Heard{objectOf(*bar), QAccessible::StateChanged, toggle}));
    bar->raiseButtons();
    EXPECT_THAT(events.take(),
                testing::Not(testing::Contains(testing::Field(&HeardEvents::Heard::type, QAccessible::StateChanged))))
        << "a button that stays up says nothing";

    bar->SetEnabled(false);
    EXPECT_TRUE(reader->child(details)->state().disabled);
    EXPECT_TRUE(reader->child(11)->state().disabled) << "the clear button";
    const auto disabled = events.take();
    for (const int part : {0, details, 11})
        EXPECT_THAT(disabled, testing::Contains(HeardEvents::Heard{objectOf(*bar), QAccessible::StateChanged, part}));
}

// The drawn toolbar's names are those of the user's language: the tips of its buttons, which the pointer shows too, and
// the search box's buttons and field, which is named by the module it searches, as the real toolbar labels its own.
TEST_F(Chrome, TheToolsReadTheDrawnToolbarInTheUsersLanguage)
{
    const ScopeExit backToEnglish([] { translations::load({}, {}); });
    FolderItem(support::inHome("texts")).CreateFolder();
    FolderItem(support::inHome("texts/de.json"))
        .writeText(R"({"imStrings.imTooltip_TbarBtnPrint": "Drucken", "arbStrings.Search_Menu": "Suchmenü",
                       "arbStrings.Clear": "Leeren", "arbStrings.Search": "Suche"})");
    translations::load(support::inHome("texts"), {"de"});
    const auto bar = window->add<imDrawnToolbar>({.name = "bar", .bounds = {0, 0, 700, 30}, .visible = false});
    QAccessibleInterface* reader = readerOf(*bar);
    ASSERT_EQ(reader->childCount(), 13);
    const int print = int(imDrawnToolbar::Button::print);
    EXPECT_EQ(imDrawnToolbar::tip(imDrawnToolbar::Button::print), "Drucken");
    EXPECT_EQ(nameOf(*reader->child(print)), "Drucken");
    EXPECT_EQ(nameOf(*reader->child(10)), "Suchmenü");
    EXPECT_EQ(nameOf(*reader->child(11)), "Leeren");
    EXPECT_EQ(nameOf(*bar->TextField1), "Suche address");
    bar->SetimSearchScope(imModul::event);
    EXPECT_EQ(nameOf(*bar->TextField1), "Suche event") << "the name follows the module searched";
}

TEST_F(Chrome, TheDrawnToolbarRelaysItsHeightAndItsInput)
{
    const auto bar = window->add<imDrawnToolbar>({.name = "bar", .bounds = {0, 0, 700, 30}, .visible = false});
    QStringList heard;
    bar->imBarHeightChanged.connect([&](int height) { heard << QString("height %1").arg(height); });
    bar->ButtonPressed.connect([&](imDrawnToolbar::Button button) { heard << QString("button %1").arg(int(button)); });
    bar->imClicked.connect(
        [&](imDrawnToolbar::SearchElement element) { heard << QString("element %1").arg(int(element)); });
    bar->SearchRequested.connect([&](const QString& text) { heard << text; });

    bar->SetBarHeight(38);
    bar->SetBarHeight(38);
    bar->SetVisible(true);
    click(bar, bar->bounds(imDrawnToolbar::Button::print).topLeft());
    click(bar, bar->bounds(imDrawnToolbar::Button::print).center());
    click(bar, bar->bounds(imDrawnToolbar::SearchElement::ClearButton).topLeft() + QPoint(0, 5));
    click(bar, bar->bounds(imDrawnToolbar::SearchElement::ClearButton).center());
    type(bar->TextField1, "Meier\n");
    EXPECT_THAT(heard, ElementsAre("height 38", "button 4", "element 2", "Meier"));
}

// A button is hit strictly inside its edges; a press turns it over, the release runs the button under the pointer and
// raises it, and a release beside every button runs nothing and leaves the pushed one pushed.
TEST_F(Chrome, TheDrawnToolbarsButtonsGoDownAndUpByPressAndRelease)
{
    using Button = imDrawnToolbar::Button;
    const auto bar = window->add<imDrawnToolbar>({.name = "bar", .bounds = {0, 0, 700, 30}});
    QStringList heard;
    bar->ButtonPressed.connect([&](Button button) { heard << QString("button %1").arg(int(button)); });
    bar->imFillMouseDown.connect([&](int x, int) { heard << QString("fill %1").arg(x); });
    settle();
    const QRect details = bar->bounds(Button::details), list = bar->bounds(Button::list);
    EXPECT_FALSE(bar->buttonAt(details.left(), details.center().y()));
    EXPECT_FALSE(bar->buttonAt(details.center().x(), details.top()));
    EXPECT_EQ(bar->buttonAt(details.left() + 1, details.top() + 1), Button::details);
    EXPECT_FALSE(bar->buttonAt(details.left() + details.width(), details.center().y()));

    bar->onMouseEnter();
    EXPECT_FALSE(bar->imMouseClicked());
    mouseDown(bar, details.center());
    EXPECT_FALSE(bar->ButtonIsUp(Button::details));
    EXPECT_TRUE(bar->imMouseClicked());
    mouseUp(bar, list.center());
    EXPECT_FALSE(bar->ButtonIsUp(Button::details)) << "pushed until the pointer leaves";
    mouseDown(bar, {450, 15});
    mouseUp(bar, {450, 15});
    EXPECT_THAT(heard, ElementsAre("button 6", "fill 450"));
    mouseDown(bar, details.center());
    EXPECT_TRUE(bar->ButtonIsUp(Button::details)) << "a second press brings it up";
    bar->raiseButtons();
    EXPECT_TRUE(bar->ButtonIsUp(Button::list));
}

// The search box's parts keep their places from the bar's right end, centred on the bar's height; its text lies in the
// frame, below the frame's top. The bar starts with the list view chosen.
TEST_F(Chrome, TheDrawnToolbarPlacesItsButtonsAndSearchBoxForTheBarsHeight)
{
    using Button = imDrawnToolbar::Button;
    using Element = imDrawnToolbar::SearchElement;
    const auto bar = window->add<imDrawnToolbar>({.name = "bar", .bounds = {0, 0, 700, 30}});
    EXPECT_FALSE(bar->ButtonIsUp(Button::list));
    EXPECT_TRUE(bar->ButtonIsUp(Button::details));

    struct Case {
        int height;
        QRect icon, menu, clear, text, print;
    };
    const Case cases[] = {
        {30, {496, 7, 16, 16}, {514, 4, 27, 22}, {675, 4, 22, 22}, {542, 7, 132, 18}, {120, 4, 46, 22}},
        {38, {496, 11, 16, 16}, {514, 8, 27, 22}, {675, 8, 22, 22}, {542, 11, 132, 18}, {120, 8, 46, 22}},
        {21, {496, 2, 16, 16}, {514, 0, 27, 22}, {675, 0, 22, 22}, {542, 3, 132, 18}, {120, 0, 46, 22}},
    };
    for (const Case& each : cases) {
        bar->SetBarHeight(each.height);
        settle();
        EXPECT_EQ(bar->bounds(Element::SearchIcon), each.icon) << each.height;
        EXPECT_EQ(bar->bounds(Element::SearchMenu), each.menu) << each.height;
        EXPECT_EQ(bar->bounds(Element::ClearButton), each.clear) << each.height;
        EXPECT_EQ(bar->TextField1->Bounds(), each.text) << each.height;
        EXPECT_EQ(bar->bounds(Button::print), each.print) << each.height;
    }
}

// Disabled, the bar is dimmed for as long as it stays so, the plain look shows its bottom edge, and the text field
// gives way to the dimmed picture.
TEST_F(Chrome, ADisabledDrawnToolbarIsDimmedWithItsEdgeAndWithoutItsTextField)
{
    const auto bar = window->add<imDrawnToolbar>({.name = "bar", .bounds = {0, 0, 700, 30}});
    const auto colourAt = [&bar](QPoint at) {
        const QImage shot = screenshot(bar);
        return shot.pixelColor(at * shot.devicePixelRatio());
    };
    const QPoint bottomOfFill(450, 29);
    EXPECT_EQ(colourAt(bottomOfFill), QColor(Qt::white));

    bar->SetEnabled(false);
    EXPECT_FALSE(bar->TextField1->Visible());
    EXPECT_EQ(colourAt(bottomOfFill), QColor(Qt::black));
    EXPECT_EQ(colourAt({450, 10}), QColor(128, 128, 128)) << "and still at the next painting";

    bar->SetEnabled(true);
    EXPECT_TRUE(bar->TextField1->Visible());
    EXPECT_EQ(colourAt(bottomOfFill), QColor(Qt::white));
}

// The pointer coming over the search box puts the keyboard there. Return goes no further than the box, and its
// release searches.
TEST_F(Chrome, TheDrawnSearchBoxSearchesWhenReturnIsReleased)
{
    const auto bar = window->add<imDrawnToolbar>({.name = "bar", .bounds = {0, 0, 700, 30}});
    QStringList heard;
    bar->SearchRequested.connect([&](const QString& text) { heard << text; });
    settle();
    mouseMove(bar, {300, 15});
    EXPECT_FALSE(bar->TextField1->HasFocus());
    mouseMove(bar, {520, 15});
    EXPECT_TRUE(bar->TextField1->HasFocus());
    bar->TextField1->SetText("Mei");
    EXPECT_TRUE(bar->TextField1->KeyDown(QString(Keys::Return)));
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_FALSE(bar->TextField1->KeyDown("a"));
    bar->TextField1->KeyUp("a");
    bar->TextField1->KeyUp(QString(Keys::Return));
    EXPECT_THAT(heard, ElementsAre("Mei"));
}

// The tip shows at the first tick and hides itself once its time is up. A second Start while it shows puts the new
// text in its place.
TEST_F(Chrome, ATimedTooltipShowsAtTheFirstTickAndHidesItselfWhenItsTimeIsUp)
{
    imTimedTooltip tip;
    tip.Stop();
    EXPECT_FALSE(tip.isRunning());
    tip.ToolTipText = "Previous record";
    tip.x = 100;
    tip.y = 115;
    tip.DisplaySeconds = 0;
    tip.Start();
    EXPECT_TRUE(Tooltips::shown().isEmpty()) << "not before the first tick";
    ASSERT_TRUE(waitUntil([] { return Tooltips::shown() == "Previous record"; }));

    tip.ToolTipText = "Next record";
    tip.Start();
    ASSERT_TRUE(waitUntil([] { return Tooltips::shown() == "Next record"; }));
    ASSERT_TRUE(waitUntil([&] { return !tip.isVisible(); }));
    EXPECT_TRUE(Tooltips::shown().isEmpty());
    EXPECT_FALSE(tip.isRunning());
    waitOutTimersOf(400);
    EXPECT_TRUE(Tooltips::shown().isEmpty()) << "it shows once";
}

class ScriptMenus : public support::SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        imDB::imTempTables->ExecuteScript(R"(
            DELETE FROM scriptmenu;
            INSERT INTO scriptmenu (id, parentId, IsMenuFolder, MenuIndex, MenuName, BoxName, Modul, IsGlobalMenu, PermissionLevel)
            VALUES (1, 0, 0, 2, 'Everywhere', 'MenuBarMain', 'event',   1, 3),
                   (2, 0, 0, 1, 'Admins',     'MenuBarMain', 'address', 0, 0),
                   (3, 0, 1, 9, 'Folder',     'MenuBarMain', 'address', 0, 2),
                   (4, 3, 0, 1, 'Inside',     'MenuBarMain', 'address', 0, 2),
                   (5, 0, 0, 1, 'Events',     'MenuBarMain', 'event',   0, 2),
                   (6, 0, 0, 1, 'Other box',  'LinkBox',     'address', 1, 2),
                   (7, 3, 1, 0, 'Sub',        'MenuBarMain', 'address', 0, 2))");
    }

    static QStringList menuFor(imPermissions::level level)
    {
        struct Backend : imDB_SQLITE {
            imPermissions::level imPermissionLevel() override { return level; }
            imPermissions::level level;
        };
        const auto backend = makeRef<Backend>();
        backend->level = level;
        imDB::imDatabase = backend;
        imDB::imPermit = makeRef<imPermissions>();

        DesktopMenuItem menu;
        imPopUp::imContextMenuScripts(menu, {imUI::imBox::menuBarMain, imModul::address}, false);
        QStringList texts;
        for (const auto& item : menu.items()) {
            QStringList children;
            for (const auto& child : item->items())
                children << child->Text() + (child->Count() ? "/..." : "");
            texts << item->Text() + (children.isEmpty() ? "" : "/" + children.join("+"));
        }
        return texts;
    }
};

// A folder inside a folder is listed at the top level with its own entries and as a plain item in its parent.
TEST_F(ScriptMenus, FoldersComeFirstAndEachLevelSeesItsOwn)
{
    using enum imPermissions::level;
    EXPECT_THAT(menuFor(admin),
                ElementsAre("Context Menu Editor", "-", "Sub", "Folder/Inside+Sub", "Admins", "Everywhere"));
    EXPECT_THAT(menuFor(dbadmin), ElementsAre("Context Menu Editor", "-", "Sub", "Folder/Inside+Sub", "Everywhere"));
    EXPECT_THAT(menuFor(user), ElementsAre("-", "Sub", "Folder/Inside+Sub", "Everywhere"));
    EXPECT_THAT(menuFor(guest), ElementsAre("-", "Everywhere"));
}

} // namespace
