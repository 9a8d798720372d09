// The controls of the login window and where their events go.
#include "windows/login/login_window.h"

#include "controls/containers/splitter.h"
#include "controls/containers/tab_bar.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/pictures/pictures.h"
#include "core/texts/texts.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/lists/tree_view.h"
#include "platform/ui/ui.h"
#include "windows/login/admin/database_admin.h"
#include "windows/login/connection_form.h"
#include "windows/login/credentials_form.h"
#include "windows/login/database_list.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Down to this width the window keeps its design, and the buttons at the right move with the edge: Quit keeps from
// Decrypt the gap that it keeps from Connect. Narrower, the navigation gives up to a width that still shows its longest
// entry, then the login form and the description beside the list give up the rest, and the buttons of both rows
// narrow, each down to a width that shows its caption.
constexpr int kDesignKeptWidth = 788;
constexpr int kNavigationGivesAtMost = 55;
constexpr int kContentMargin = 20;
constexpr int kNavigationWidth = 200;
constexpr int kRightMargin = 22;
constexpr int kButtonWidth = 100;
constexpr int kLeastAdminButtonWidth = 64;
constexpr int kLeastButtonWidth = 80;
// Between the three columns of the administration's buttons, between them and Quit, and between Quit and Connect.
constexpr int kAdminGaps[] = {10, 12};
constexpr int kRowsGap = 24;
constexpr int kButtonGap = 12;

} // namespace

void WindowLoginClass::arrangeForWidth()
{
    const int lacking = std::max(0, kDesignKeptWidth - Width());
    const Narrowing now{std::min(lacking, kNavigationGivesAtMost), lacking - std::min(lacking, kNavigationGivesAtMost)};
    const Narrowing before = std::exchange(m_narrowing, now);
    // The edges move by what the shares grew or shrank; the window's own resizing has moved them for its change of
    // width already, as their locks say.
    const int navigation = now.navigation - before.navigation;
    const int form = now.form - before.form;
    const auto moveEdges = [](const Ref<DesktopControl>& control, int left, int right) {
        QRect bounds = control->Bounds();
        bounds.setLeft(bounds.left() - left);
        bounds.setRight(bounds.right() - right);
        control->SetBounds(bounds);
    };
    moveEdges(loginNavigation, 0, navigation);
    // What stands on the background goes along with its left edge, as its locks say.
    moveEdges(CanvasLoginBackground, navigation, 0);
    moveEdges(imPW, 0, form);
    arrangeButtons(kNavigationWidth - now.navigation + kContentMargin);
}

void WindowLoginClass::arrangeButtons(int left)
{
    const int right = Width() - kRightMargin;
    int admin = kButtonWidth;
    int button = kButtonWidth;
    const auto adminEnd = [&] { return left + 3 * admin + kAdminGaps[0] + kAdminGaps[1]; };
    const auto quitLeft = [&] { return right - 2 * button - kButtonGap; };
    const int excess = adminEnd() + kRowsGap - quitLeft();
    if (excess > 0) {
        admin = std::max(kLeastAdminButtonWidth, kButtonWidth - (excess + 2) / 3);
        button = std::max(kLeastButtonWidth, kButtonWidth - (adminEnd() + kRowsGap - quitLeft() + 1) / 2);
    }
    const std::array<std::array<Ref<DesktopButton>, 2>, 3> columns{{{PushButtonNew, PushButtonImport},
                                                                    {PushButtonRename, PushButtonDelete},
                                                                    {PushButtonEncrypt, PushButtonDecrypt}}};
    int x = left;
    for (size_t column = 0; column < columns.size(); ++column) {
        for (const auto& each : columns[column])
            each->SetBounds({x, each->Top(), admin, each->Height()});
        if (column < std::size(kAdminGaps))
            x += admin + kAdminGaps[column];
    }
    PushButtonConnect->SetBounds({right - button, PushButtonConnect->Top(), button, PushButtonConnect->Height()});
    PushButtonCancel->SetBounds({quitLeft(), PushButtonCancel->Top(), button, PushButtonCancel->Height()});
}

void WindowLoginClass::addNavigation()
{
    const QColor selection(0x39ABFF);
    loginNavigation = add<DesktopTreeView>({"loginNavigation", {0, 0, 200, 450}, Lock::LTB});
    loginNavigation->SetHasBorder(false);
    loginNavigation->SetAllowFocusRing(false);
    loginNavigation->SetNodeHeight(45);
    loginNavigation->SetFontSize(12);
    loginNavigation->SetBackColor(Qt::transparent);
    loginNavigation->SetSelectionColor(selection);
    loginNavigation->SetInactiveSelectionColor(selection);
    loginNavigation->SetNodeTextColor(QColor(0x004080));
    loginNavigation->SetAccessibleName(arbStrings::Navigation());
    for (const QString& caption :
         {imStrings::imLoginNavBarLocal(), imStrings::imLoginNavBarServer(), imStrings::imLoginNavBarIntro()})
        loginNavigation->AppendNode(makeRef<TreeViewNode>(caption));
    loginNavigation->SelectionChanged.connect([this] { navigationChanged(); });
}

void WindowLoginClass::addPages()
{
    CanvasLoginBackground = add<DesktopCanvas>({"CanvasLoginBackground", {200, 0, 600, 450}, Lock::All});
    CanvasLoginBackground->Paint.connect([](Graphics& g) {
        g.SetDrawingColor(SystemColors::FieldColor());
        g.FillRectangle(0, 0, g.Width(), g.Height());
        g.SetTransparency(95);
        constexpr int kLogoSize = 400;
        g.DrawPicture(pictures::named("kalvora1024NoShade", kLogoSize), (g.Width() - kLogoSize) / 2,
                      (g.Height() - kLogoSize) / 2);
    });
    PagePanelLogin =
        add<DesktopPagePanel>({"PagePanelLogin", {200, 0, 600, 450}, Lock::All, {}, CanvasLoginBackground}, 2);
    imPW = add<imPassword>({"imPW", {220, 16, 450, 103}, Lock::LT, {}, PagePanelLogin});
    PagePanelConnections =
        add<DesktopPagePanel>({"PagePanelConnections", {200, 155, 578, 206}, Lock::All, {}, PagePanelLogin}, 2);
    imCONN = add<imConnections>({"imCONN", {220, 155, 558, 206}, Lock::All, {}, PagePanelConnections, 1});

    imPW->TextChange.connect([this] { updateConnectButton(); });
    imCONN->TextChange.connect([this] { updateConnectButton(); });
    imCONN->imDBTypeChanged.connect([this] { kindChanged(); });
}

void WindowLoginClass::addDatabaseList()
{
    const auto onListPage = [this](const QString& name, int left, int width, Lock locks) {
        return ControlDesign{name, {left, 155, width, 206}, locks, {}, PagePanelConnections};
    };
    imListboxExistingDB = add<imListboxConnections>(onListPage("imListboxExistingDB", 220, 310, Lock::LTB));
    imTADescription = add<DesktopTextArea>(onListPage("imTADescription", 540, 238, Lock::All));
    imSplitterV = add<imSplitter>(onListPage("imSplitterV", 530, 10, Lock::LTB));
    UDProgressBar = add<DesktopProgressBar>({"UDProgressBar", {221, 338, 307, 23}, Lock::LB, {}, PagePanelConnections});
    UDProgressBar->SetVisible(false);

    imListboxExistingDB->SelectionChanged.connect([this] { listSelectionChanged(); });
    imListboxExistingDB->DoublePressed.connect([this] {
        if (imListboxExistingDB->selectedDatabase() && PushButtonConnect->Enabled())
            imDoDBConnect();
    });

    imTADescription->SetReadOnly(true);
    imTADescription->SetAccessibleName(arbStrings::Description());
    imTADescription->SetAllowFocusRing(false);
    imTADescription->SetFontName("Andale Mono");
    imTADescription->SetFontSize(10);

    imSplitterV->MinBeforeArea = 300;
    imSplitterV->MinAfterArea = 100;
    imSplitterV->AddControl(imListboxExistingDB, true);
    imSplitterV->AddControl(UDProgressBar, true);
    imSplitterV->AddControl(imTADescription, false);
    imSplitterV->Paint.connect([](Graphics& g) {
        g.SetDrawingColor(imUI::imTabBarBackColor);
        for (const int y : {0, g.Height() - 1})
            g.DrawLine(0, y, g.Width(), y);
    });
}

void WindowLoginClass::addTabBar()
{
    imTabBar1 = add<imTabBar>({"imTabBar1", {220, 135, 558, 20}, Lock::LTR, {}, PagePanelLogin});
    imTabBar1->imTabs = {imStrings::imLoginTabBarRecent(), imStrings::imLoginTabBarExisting(),
                         imStrings::imLoginTabBarDetails()};
    imTabBar1->fitTabWidth();

    imTabBar1->Clicked.connect([this](auto&&...) { imSetPagePanelFromActiveTab(); });
    imTabBar1->Paint.connect([](Graphics& g) {
        g.SetDrawingColor(imUI::imTabBarBackColor);
        g.DrawLine(0, 0, g.Width(), 0);
        g.DrawLine(0, 0, 0, g.Height());
    });
}

void WindowLoginClass::addButtons()
{
    PushButtonConnect = add<DesktopButton>(
        {"PushButtonConnect", {678, 408, 100, 22}, Lock::RB, imStringsLogin::btnConnectCaption(), PagePanelLogin});
    PushButtonCancel = add<DesktopButton>(
        {"PushButtonCancel", {566, 408, 100, 22}, Lock::RB, imStringsLogin::btnQuitCaption(), PagePanelLogin});
    PushButtonConnect->Pressed.connect([this] { imDoDBConnect(); });
    PushButtonCancel->Pressed.connect([] { App().imQuit(); });

    const auto button = [this](const QString& name, QPoint place, const QString& caption, const QString& tooltip,
                               void (IDBAdmin::*operation)(WindowLoginClass&)) {
        const auto added =
            add<DesktopButton>({name, {place, QSize(100, 20)}, Lock::LB, caption, PagePanelLogin, 0, tooltip});
        added->SetFontName("SmallSystem");
        added->Pressed.connect([=, this] { operation ? administer(operation) : newDatabase(); });
        return added;
    };
    using namespace arbStrings;
    PushButtonNew = button("PushButtonNew", {220, 382}, New_(), Create_new_database(), nullptr);
    PushButtonRename =
        button("PushButtonRename", {330, 382}, Rename(), Rename_a_database(), &IDBAdmin::imDatabaseRename);
    PushButtonImport =
        button("PushButtonImport", {220, 410}, Import(), Import_a_database(), &IDBAdmin::imDatabaseImport);
    PushButtonDelete =
        button("PushButtonDelete", {330, 410}, Delete(), Delete_selected_database(), &IDBAdmin::imDatabaseDelete);
    PushButtonEncrypt =
        button("PushButtonEncrypt", {442, 382}, Encrypt(), Encrypt_a_database(), &IDBAdmin::imDatabaseEncrypt);
    PushButtonDecrypt =
        button("PushButtonDecrypt", {442, 410}, Decrypt(), "Decrypt a database", &IDBAdmin::imDatabaseDecrypt);
    for (const auto& needsSelection : {PushButtonRename, PushButtonDelete, PushButtonEncrypt, PushButtonDecrypt})
        needsSelection->SetEnabled(false);
}
