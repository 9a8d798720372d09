#include "windows/state/arrangement.h"

#include "core/app/ui_constants.h"
#include "core/log/log.h"
#include "core/settings/support.h"
#include "main_window_fixture.h"
#include "platform/ui/input/mouse.h"
#include "support/personal_commit.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/data/detail_scroller.h"

namespace {

TEST(ArrangementText, KeepsTheStoredOrderOfItsFields)
{
    QString text;
    for (int field = 0; field < 48; ++field)
        text += (field == 44 ? "True" : QString::number(field)) + ',';
    Arrangement arrangement;
    arrangement.read(text + "99,");

    EXPECT_EQ(arrangement.text(), text);
    const auto numbers = [](const Arrangement::Place& place) {
        return std::array{place.left, place.top, place.width, place.height};
    };
    EXPECT_EQ(numbers(arrangement.window), (std::array{0, 1, 2, 3}));
    EXPECT_EQ(numbers(arrangement.splitHorizontLeft), (std::array{11, 10, 12, 13}));
    EXPECT_EQ(numbers(arrangement.splitVerticalLeft), (std::array{18, 19, 21, 20}));
    EXPECT_EQ(numbers(arrangement.splitVerticalTopRight), (std::array{27, 26, 28, 29}));
    EXPECT_EQ(numbers(arrangement.splitHorizontRight), (std::array{35, 34, 36, 37}));
    EXPECT_EQ(arrangement.dataTab, 43);
    EXPECT_EQ(arrangement.colorScheme, 45);
    EXPECT_EQ(arrangement.linkedDataTab, 47);
}

TEST(ArrangementText, ReadsWhatItCanAndKeepsTheRest)
{
    Arrangement arrangement{.window = {1, 1, 1, 1}};
    arrangement.read("12.9,-3,abc,500");
    EXPECT_THAT(arrangement.text().toStdString(), testing::StartsWith("12,-3,0,1,0,"));
}

TEST(ArrangementText, ListsEachFieldThatHasItsCommaUnderItsLabel)
{
    EXPECT_EQ(Arrangement::labelled("10,20,30"), "00 WindowMain.Left  = 10\n01 WindowMain.Top   = 20\n");
    EXPECT_EQ(Arrangement::labelled(" \t "), "");
    QString text;
    for (int field = 0; field < 50; ++field)
        text += QString::number(field) + ',';
    const QStringList lines = Arrangement::labelled(text).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 48);
    EXPECT_EQ(lines[18], "18 WindowMain.SplitVerticalLeft.Left= 18");
    EXPECT_EQ(lines[21], "21 WindowMain.SplitVerticalLeft.Width= 21");
    EXPECT_EQ(lines[34], "34 WindowMain.SplitHorizontRight.Top= 34");
    EXPECT_EQ(lines[44], "44 WindowMain.imDataBox1.imIsListView=44");
    EXPECT_EQ(lines[47], "47 WindowMain.imLinkedDataBox1.imTabBar1.imTabsActiveIndex = 47");
}

class Arrangements : public MainWindowFixture {
protected:
    // Which of the tags, linked tags, linked data and link box are docked away.
    static std::string docked()
    {
        std::string marks;
        for (const auto& splitter : {window().SplitVerticalLeft, window().SplitVerticalTopRight,
                                     window().SplitHorizontRight, window().SplitHorizontLeft})
            marks += splitter->IsDocked() ? 'x' : '-';
        return marks;
    }

    // All but the place on the screen.
    static QString withoutPlace(const QString& text) { return text.section(',', 2); }

    static void expectBoxesToFillTheWindow()
    {
        QRegion covered;
        qint64 area = 0;
        for (const char* name :
             {"imTreeViewBox1", "imLinkBox1", "imDataBox1", "imTreeViewBox2", "imLinkedDataBox1", "SplitHorizontLeft",
              "SplitHorizontRight", "SplitVerticalLeft", "SplitVerticalTopRight"}) {
            const QRect bounds = window().ControlByName(name)->Bounds();
            EXPECT_TRUE(bounds.width() >= 0 && bounds.height() >= 0) << name;
            covered += bounds;
            area += bounds.width() * bounds.height();
        }
        const int top = imUI::imToolbarHeight();
        const QRect room(0, top, window().Width(), window().Height() - top - imUI::imStatusBarHeight);
        EXPECT_EQ(covered, QRegion(room));
        EXPECT_EQ(area, room.width() * room.height());
    }

    // Loads the first arrangement as wider than the screen, so that the window shrinks to it; gives what it stored.
    static QString loadWiderThanTheScreen()
    {
        const QString tooWide = QString("0,0,%1,700,").arg(DesktopDisplay::DisplayAt(0).Available.width() + 500) +
                                aspects().settings(1).section(',', 4);
        aspects().setSettings(2, tooWide);
        aspects().Load(2);
        settle();
        return tooWide;
    }

    // A resize of the window, narrower and back, keeps the pane at that width.
    static void expectResizesToKeepTheWidth(const DesktopControl& pane, int width)
    {
        const QRect wide = window().Bounds();
        for (const QRect& bounds : {wide.adjusted(0, 0, -40, 0), wide}) {
            window().SetBounds(bounds);
            settle();
            EXPECT_EQ(window().Width(), bounds.width());
            EXPECT_EQ(pane.Width(), width) << window().Width();
            expectBoxesToFillTheWindow();
        }
    }

    static void dragSplitter(const Ref<imWindowSplitter>& splitter, QPoint by)
    {
        const QPoint grip(splitter->Width() / 2, splitter->Height() / 2);
        drag(splitter, grip, grip + by);
    }
};

TEST_F(Arrangements, TheThreeDefaultsComeOutAsTheyAreStored)
{
    for (const auto& [slot, docks] : {std::pair{3, "xx-x"}, {2, "-xxx"}, {1, "----"}}) {
        SCOPED_TRACE(slot);
        toolbars::clickSegment("view", slot - 1);
        EXPECT_EQ(withoutPlace(Arrangement::current().text()), withoutPlace(aspects().settings(slot)));
        EXPECT_EQ(docked(), docks);
    }
}

TEST_F(Arrangements, ASavedOneOutlastsTheProgramUntilItIsReset)
{
    const QString byDefault = withoutPlace(Arrangement::current().text());
    window().SetBounds({200, 200, 1500, 900});
    dragSplitter(window().SplitVerticalLeft, {-60, 0});
    toolbars::clickSegment("display", 1);
    dataBox().imSetActiveModul(imModul::finance);
    imUI::imColorSchemeIdx = 6;
    choose("MainViewSettingsSave1");
    const QString saved = Arrangement::current().text();

    imUI::imColorSchemeIdx = 0;
    restart();
    EXPECT_EQ(Arrangement::current().text(), saved);
    EXPECT_EQ(docked(), "-x--");
    EXPECT_EQ(imUI::imSplitterColor, QColor(154, 199, 20));

    {
        // Its commit waits for the disk, beside the window's events.
        const WhileThePersonalSettingsAreCommitted commit([] {});
        choose("ViewSettingsReset");
        commit.awaitWrites();
        EXPECT_EQ(commit.commits, 1);
        EXPECT_EQ(commit.commitsOnTheWindowsThread, 0);
        EXPECT_TRUE(commit.answeredInTime);
    }
    EXPECT_EQ(withoutPlace(Arrangement::current().text()), byDefault);
    restart();
    EXPECT_EQ(withoutPlace(Arrangement::current().text()), byDefault);
}

TEST_F(Arrangements, WhateverIsStoredTheWindowIsOnTheScreenAndUsable)
{
    const QString allPanes = aspects().settings(1).section(',', 4);
    for (const QString& text : {"5000,-900,1440,775," + allPanes, "0,0,3840,2160," + allPanes, "0,0,0,0," + allPanes,
                                QString("40,200,1000,700,"), QString("x,").repeated(48), QString("nonsense")}) {
        SCOPED_TRACE(text.toStdString());
        aspects().setSettings(2, text);
        aspects().Load(2);
        settle();
        EXPECT_TRUE(DesktopDisplay::DisplayAt(0).Available.contains(window().Bounds()));
        EXPECT_TRUE(dataBox().Width() > 0 && dataBox().Height() > 0);
        expectBoxesToFillTheWindow();
    }
}

TEST_F(Arrangements, PanesCloseAndOpenAgainAsTheyWere)
{
    const int left = window().SplitVerticalLeft->Left();
    const int right = window().SplitVerticalTopRight->Left();
    const std::tuple<int, const char*> steps[] = {{0, "x---"}, {1, "xx--"}, {2, "xxxx"},
                                                  {0, "-xxx"}, {1, "--xx"}, {2, "----"}};
    for (const auto& [pane, docks] : steps) {
        toolbars::clickSegment("display", pane);
        EXPECT_EQ(docked(), docks);
        expectBoxesToFillTheWindow();
    }
    EXPECT_EQ(window().SplitVerticalLeft->Left(), left);
    EXPECT_EQ(window().SplitVerticalTopRight->Left(), right);
    EXPECT_EQ(window().SplitHorizontRight->Top(), window().Height() - 240);
    EXPECT_EQ(window().SplitHorizontLeft->Top(), window().Height() - 240);
}

// Each time, also after the user has made them wider than they first open.
TEST_F(Arrangements, PanesComeBackAsWideAsTheyWere)
{
    const auto left = window().SplitVerticalLeft;
    const auto right = window().SplitVerticalTopRight;
    drag(Target(left), {2, 100}, {52, 100});
    drag(Target(right), {2, 100}, {-28, 100});
    const int leftWidth = left->Left();
    const int rightWidth = window().Width() - right->Left();
    ASSERT_GT(leftWidth, imUI::imTreeView1Width);
    ASSERT_GT(rightWidth, imUI::imTreeView2Width);
    for (int round = 0; round < 2; ++round) {
        for (const int pane : {0, 0, 1, 1})
            toolbars::clickSegment("display", pane);
        EXPECT_EQ(docked(), "----");
        EXPECT_EQ(left->Left(), leftWidth);
        EXPECT_EQ(window().Width() - right->Left(), rightWidth);
        expectBoxesToFillTheWindow();
    }
}

TEST_F(Arrangements, APaneThatEnlargesTheWindowKeepsItOnTheScreen)
{
    toolbars::clickSegment("display", 0);
    toolbars::clickSegment("display", 2);
    ASSERT_EQ(docked(), "x-xx");
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    window().SetBounds({screen.right() - 900, screen.bottom() - 600, 900, 600});
    for (const int pane : {0, 2})
        toolbars::clickSegment("display", pane);
    EXPECT_EQ(docked(), "----");
    EXPECT_EQ(window().Width(), imUI::imDataBoxMinWidth + imUI::imTreeView1Width);
    EXPECT_EQ(window().Height(), imUI::imDataBoxMinHeight + imUI::imLinkedDataBoxHeight);
    EXPECT_TRUE(screen.contains(window().outerBounds()));
    expectBoxesToFillTheWindow();
}

// As on a small screen at double size, where the data box's minimum height alone fills it.
TEST_F(Arrangements, OnAScreenTooLowForTheDataBoxTheLinkedDataOpensAllTheSame)
{
    toolbars::clickSegment("display", 2);
    ASSERT_EQ(docked(), "--xx");
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    const int minimum = std::exchange(imUI::imDataBoxMinHeight, screen.height());
    const auto restore = qScopeGuard([minimum] { imUI::imDataBoxMinHeight = minimum; });
    toolbars::clickSegment("display", 2);
    EXPECT_EQ(docked(), "----");
    EXPECT_EQ(window().SplitHorizontRight->Top(), window().Height() - imUI::imLinkedDataBoxHeight);
    EXPECT_TRUE(screen.contains(window().outerBounds()));
    expectBoxesToFillTheWindow();
    // A later resize of the window keeps the linked data open, where the data box's minimum closed them again.
    const QRect bounds = window().Bounds();
    for (const QRect& resized : {bounds.adjusted(0, 0, -40, -20), bounds}) {
        window().SetBounds(resized);
        settle();
        EXPECT_EQ(window().Height(), resized.height());
        EXPECT_EQ(docked(), "----");
        EXPECT_EQ(window().SplitHorizontRight->Top(), window().Height() - imUI::imLinkedDataBoxHeight);
        expectBoxesToFillTheWindow();
    }
    dragSplitter(window().SplitHorizontRight, {0, 60});
    EXPECT_EQ(window().SplitHorizontRight->Top(), window().Height() - imUI::imLinkedDataBoxHeight + 60);
    dragSplitter(window().SplitHorizontRight, {0, -200});
    EXPECT_EQ(window().SplitHorizontRight->Top(), window().Height() - imUI::imLinkedDataBoxHeight)
        << "no higher than their usual height";
}

// As on a small screen at double size, where the data box's minimum width leaves the linked tags a few points: the pane
// is closed, as a splitter dragged that near the edge closes it, rather than left as a sliver with a cut-off title.
TEST_F(Arrangements, APaneThatTheDataBoxSqueezesOutIsClosedRatherThanLeftAsASliver)
{
    const QString tooWide = loadWiderThanTheScreen();
    const int minimum = std::exchange(imUI::imDataBoxMinWidth, window().Width() - 2 * imUI::imSplitterWidth - 4);
    const auto restore = qScopeGuard([minimum] { imUI::imDataBoxMinWidth = minimum; });
    aspects().setSettings(2, "1" + tooWide.mid(1));
    aspects().Load(2);
    settle();
    EXPECT_EQ(docked().substr(0, 2), "xx");
    EXPECT_EQ(window().imTreeViewBox2->Width(), 0);
    expectBoxesToFillTheWindow();
}

// As on a first start on a small screen, where the data box's minimum beside the linked tags leaves the folder tree a
// strip: the tree is closed rather than left as a sliver with a cut-off title, and a window with room for its title
// keeps it open.
TEST_F(Arrangements, AFolderTreeThatTheDataBoxSqueezesIsClosedRatherThanLeftAsASliver)
{
    ASSERT_EQ(docked(), "----");
    const QRect wide = window().Bounds();
    const int linkedTags = window().Width() - window().SplitVerticalTopRight->Left();
    const std::tuple<int, const char*> rooms[] = {{imUI::imTreeView1Width / 2 + 20, "----"}, {44, "x---"}};
    for (const auto& [room, docks] : rooms) {
        SCOPED_TRACE(room);
        window().SetBounds(wide.adjusted(0, 0, imUI::imDataBoxMinWidth + linkedTags + room - wide.width(), 0));
        settle();
        EXPECT_EQ(docked(), docks);
        EXPECT_EQ(window().Width() - window().SplitVerticalTopRight->Left(), linkedTags);
        if (docks[0] == '-') {
            EXPECT_NEAR(window().imTreeViewBox1->Width(), room, imUI::imSplitterWidth);
            EXPECT_NEAR(dataBox().Width(), imUI::imDataBoxMinWidth, imUI::imSplitterWidth);
        } else {
            EXPECT_EQ(window().imTreeViewBox1->Width(), 0);
            EXPECT_NEAR(dataBox().Width(), imUI::imDataBoxMinWidth + room, imUI::imSplitterWidth);
        }
        expectBoxesToFillTheWindow();
    }
    toolbars::clickSegment("display", 0);
    EXPECT_EQ(window().imTreeViewBox1->Width(), imUI::imTreeView1Width) << "the button opens it again";
    expectBoxesToFillTheWindow();
}

// A window smaller than the stored one narrows the folder tree in proportion, as on a first start on a small screen at
// double size: a tree that this leaves too narrow for its title is closed, where one that the user stored narrow stays.
TEST_F(Arrangements, AFolderTreeThatASmallerWindowSqueezesIsClosedWhenLoaded)
{
    const int screenWidth = DesktopDisplay::DisplayAt(0).Available.width();
    const std::tuple<int, int, const char*> cases[] = {{2 * screenWidth, 170, "x"}, {1200, 100, "-"}};
    for (const auto& [width, tree, docks] : cases) {
        SCOPED_TRACE(width);
        QStringList fields = aspects().settings(1).split(',');
        fields[2] = QString::number(width);
        fields[18] = QString::number(tree);
        // The linked tags as narrow as they open, so that the data box has room.
        fields[27] = QString::number(width - imUI::imTreeView2Width);
        aspects().setSettings(2, fields.join(','));
        aspects().Load(2);
        settle();
        EXPECT_EQ(docked().substr(0, 1), docks);
        EXPECT_EQ(window().imTreeViewBox1->Width(), *docks == 'x' ? 0 : tree);
        expectBoxesToFillTheWindow();
    }
}

// As on a small screen at double size, where the data box's minimum alone fills the window: a drag of the folder
// tree's splitter opens the tree up to its usual width, as the toolbar's button does, where the data box's minimum
// pushed it back to a strip too thin to take hold of.
TEST_F(Arrangements, OnAScreenThatTheDataBoxFillsADragOpensTheFolderTree)
{
    loadWiderThanTheScreen();
    const int minimum = std::exchange(imUI::imDataBoxMinWidth, window().Width() - 2 * imUI::imSplitterWidth);
    const auto restore = qScopeGuard([minimum] { imUI::imDataBoxMinWidth = minimum; });
    if (!window().SplitVerticalLeft->IsDocked())
        toolbars::clickSegment("display", 0);
    ASSERT_TRUE(window().SplitVerticalLeft->IsDocked());
    dragSplitter(window().SplitVerticalLeft, {150, 0});
    EXPECT_FALSE(window().SplitVerticalLeft->IsDocked());
    EXPECT_NEAR(window().imTreeViewBox1->Width(), 150, 2 * imUI::imSplitterWidth);
    expectBoxesToFillTheWindow();
    dragSplitter(window().SplitVerticalLeft, {400, 0});
    EXPECT_EQ(window().imTreeViewBox1->Width(), imUI::imTreeView1Width) << "no further than its usual width";
    expectBoxesToFillTheWindow();
    // A later resize of the window keeps the tree open, where the data box's minimum closed it again.
    expectResizesToKeepTheWidth(*window().imTreeViewBox1, imUI::imTreeView1Width);
}

// The same for the linked tags on the right, whose drag first closes an open tree where the screen holds the data box
// beside one pane only, where the data box's minimum pushed both shut.
TEST_F(Arrangements, OnAScreenThatTheDataBoxFillsADragOpensTheLinkedTags)
{
    loadWiderThanTheScreen();
    const int minimum = std::exchange(imUI::imDataBoxMinWidth, window().Width() - 2 * imUI::imSplitterWidth);
    const auto restore = qScopeGuard([minimum] { imUI::imDataBoxMinWidth = minimum; });
    if (window().SplitVerticalLeft->IsDocked())
        toolbars::clickSegment("display", 0);
    if (!window().SplitVerticalTopRight->IsDocked())
        toolbars::clickSegment("display", 1);
    ASSERT_EQ(docked().substr(0, 2), "-x");
    const auto& linkedTags = window().imTreeViewBox2;
    dragSplitter(window().SplitVerticalTopRight, {-150, 0});
    EXPECT_EQ(docked().substr(0, 2), "x-") << "the tree gives way to the linked tags";
    EXPECT_NEAR(linkedTags->Width(), 150, 2 * imUI::imSplitterWidth);
    expectBoxesToFillTheWindow();
    dragSplitter(window().SplitVerticalTopRight, {-400, 0});
    EXPECT_EQ(linkedTags->Width(), imUI::imTreeView2Width) << "no further than their usual width";
    expectBoxesToFillTheWindow();
    expectResizesToKeepTheWidth(*linkedTags, imUI::imTreeView2Width);
}

TEST_F(Arrangements, TheDataBoxKeepsItsMinimumWhenSplittersSqueezeIt)
{
    const auto expectMinimumWidth = [] {
        EXPECT_NEAR(dataBox().Width(), imUI::imDataBoxMinWidth, imUI::imSplitterWidth);
        expectBoxesToFillTheWindow();
    };
    dragSplitter(window().SplitVerticalLeft, {600, 0});
    expectMinimumWidth();
    EXPECT_EQ(docked(), "-x--");
    dragSplitter(window().SplitVerticalTopRight, {-900, 0});
    expectMinimumWidth();
    EXPECT_EQ(docked(), "x---");

    dragSplitter(window().SplitHorizontRight, {0, -540});
    EXPECT_EQ(dataBox().Height(), imUI::imDataBoxMinHeight);
    EXPECT_FALSE(window().SplitHorizontRight->IsDocked());
    imDB::SUPRT->LockHorizontalSplitter = false;
    dragSplitter(window().SplitHorizontRight, {0, -200});
    EXPECT_EQ(dataBox().Height(), imUI::imDataBoxMinHeight - 200);
}

TEST_F(Arrangements, TheLinkWindowGetsItsArrangementBack)
{
    const auto link = ScreenWindow::link();
    const auto canvas = link->ControlByName("CanvasBorder");
    link->SetBounds({100, 80, 1200, 700});
    const QRect frame = link->Bounds();
    const QRect canvasBounds = canvas->Bounds();

    aspects().LoadWindowLink();
    EXPECT_EQ(link->Bounds(), frame);

    aspects().SaveWindowLink();
    const QString saved = aspects().settings_WindowLink;
    EXPECT_THAT(saved.toStdString(), testing::StartsWith(QString("%1,%2,%3,%4,")
                                                             .arg(frame.left())
                                                             .arg(frame.top())
                                                             .arg(frame.width())
                                                             .arg(frame.height())
                                                             .toStdString()));
    EXPECT_EQ(saved.count(','), 36);
    EXPECT_TRUE(saved.endsWith(','));
    // The canvas keeps its own order: left, top, height, width.
    EXPECT_EQ(saved.section(',', 16, 19), QString("%1,%2,%3,%4")
                                              .arg(canvasBounds.left())
                                              .arg(canvasBounds.top())
                                              .arg(canvasBounds.height())
                                              .arg(canvasBounds.width()));

    link->SetBounds({10, 100, 1300, 900});
    canvas->SetLeft(5);
    aspects().LoadWindowLink();
    EXPECT_EQ(link->Bounds(), frame);
    EXPECT_EQ(canvas->Bounds(), canvasBounds);
    EXPECT_EQ(aspects().settings_WindowLink, saved);

    // Only fields with their comma count, and a number is read from its start.
    aspects().settings_WindowLink = "150.9,-3";
    aspects().LoadWindowLink();
    EXPECT_EQ(link->Left(), 150);
    EXPECT_EQ(link->Top(), frame.top());
}

// The login leaves the window as the first arrangement places it on a shown window. Loading the arrangement that is in
// place changes nothing, loading it after anything moved puts that back, and another text in the slot is placed anew.
TEST_F(Arrangements, LoadingTheOneInPlaceAgainPutsBackWhatMovedSince)
{
    const QString atLogin = Arrangement::current().text();
    aspects().setSettings(2, aspects().settings(1));
    aspects().Load(2);
    settle();
    EXPECT_EQ(Arrangement::current().text(), atLogin);

    aspects().Load(1);
    settle();
    const QString placed = Arrangement::current().text();
    EXPECT_EQ(placed, atLogin);
    aspects().Load(1);
    settle();
    EXPECT_EQ(Arrangement::current().text(), placed);

    const std::function<void()> changes[] = {
        [] {
            dragSplitter(window().SplitVerticalLeft, {-60, 0});
        },
        [] {
            window().SetBounds({100, 120, 1200, 700});
        },
        [] { toolbars::clickSegment("display", 1); },
        [] { dataBox().imSetActiveModul(imModul::finance); },
        [] { imUI::imColorSchemeIdx = 6; },
    };
    for (size_t change = 0; change < std::size(changes); ++change) {
        SCOPED_TRACE(change);
        changes[change]();
        settle();
        ASSERT_NE(Arrangement::current().text(), placed);
        aspects().Load(1);
        settle();
        EXPECT_EQ(Arrangement::current().text(), placed);
    }

    aspects().setSettings(1, aspects().settings(3));
    aspects().Load(1);
    EXPECT_EQ(withoutPlace(Arrangement::current().text()), withoutPlace(aspects().settings(3)));
}

TEST_F(Arrangements, LoadingRemembersTheSlotAndLogsTheUsersOnes)
{
    window().imDataBox1->scroller().setScrollPosition({0, 40});
    const QString before = Arrangement::current().text();
    for (const int slot : {4, 0, 5}) {
        aspects().Load(slot);
        EXPECT_EQ(aspects().imViewIndex(), slot);
        EXPECT_EQ(Arrangement::current().text(), before);
        EXPECT_TRUE(window().Visible());
    }
    EXPECT_EQ(window().imDataBox1->scroller().scrollPosition(), QPoint());

    aspects().Load(3);
    EXPECT_EQ(aspects().imViewIndex(), 3);
    imLog::Flush();
    EXPECT_TRUE(imLog::Files().back().readText().contains("[imUI.imAspectSettings.Load] AspectSettings 3 : " +
                                                          aspects().settings(3)));

    aspects().Save(imUI::imAspectSettings::kTemporarySlot);
    const QString temporary = Arrangement::current().text();
    aspects().Load(1);
    aspects().Load(imUI::imAspectSettings::kTemporarySlot);
    EXPECT_EQ(Arrangement::current().text(), temporary);
    EXPECT_TRUE(window().Visible());
}

} // namespace
