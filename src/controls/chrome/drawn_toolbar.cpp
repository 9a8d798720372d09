#include "controls/chrome/drawn_toolbar.h"

#include "controls/chrome/painting.h"
#include "controls/state/field_look.h"
#include "core/app/ui_constants.h"
#include "core/pictures/pictures.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/ui.h"

namespace {

using Button = imDrawnToolbar::Button;

struct ButtonDesign {
    Button button;
    int left;
    const char* up;
    const char* pushed;
};

constexpr ButtonDesign kButtons[] = {
    {Button::previous, 5, "imBtnHistoryPreviousLeft", "imBtnHistoryPreviousPushedLeft"},
    {Button::next, 32, "imBtnHistoryNextRight", "imBtnHistoryNextPushedRight"},
    {Button::registration, 78, "imBtnWinRegister", "imBtnRegisterPushed"},
    {Button::action, 171, "imBtnActionMenu", "imBtnActionMenuPushed"},
    {Button::print, 120, "imBtnPrint", "imBtnPrintPushed"},
    {Button::details, 222, "imBtnViewDetailsUp", "imBtnViewDetailsPushed"},
    {Button::list, 251, "imBtnViewListUp", "imBtnViewListPushed"},
    {Button::view1, 284, "imBtnWinView1Up", "imBtnWinView1Pushed"},
    {Button::view2, 313, "imBtnWinView2Up", "imBtnWinView2Pushed"},
    {Button::view3, 341, "imBtnWinView3Up", "imBtnWinView3Pushed"},
};

constexpr int kDesignWidth = 600;
constexpr int kSearchBoxWidth = 200;
constexpr int kIconSize = 16;

void draw(Graphics& g, const Ref<Picture>& picture, const QRect& area)
{
    g.DrawPicture(picture, area.x(), area.y(), area.width(), area.height());
}

} // namespace

imDrawnToolbar::imDrawnToolbar() : DesktopContainer(kDesignWidth, 30)
{
    TextField1 = add<DesktopTextField>({"TextField1", {kDesignWidth - kSearchBoxWidth + 51, 6, 123, 18}, Lock::TR});
    TextField1->SetHasBorder(false);
    TextField1->SetBackgroundColor(Qt::white);
    TextField1->SetFontName(imUI::imFontFieldsMac);
    TextField1->SetFontSize(imUI::imFontSizeMacFields);
    TextField1->KeyDown.connect([this](const QString& key) {
        if (Keys::isReturnOrEnter(key))
            SearchRequested(TextField1->Text());
        return Keys::isReturnOrEnter(key);
    });
    const auto centreField = [this] { TextField1->SetTop((Height() - TextField1->Height()) / 2); };
    Opening.connect(centreField);
    Resized.connect(centreField);
    releaseOnClose(imBarHeightChanged, ButtonPressed, imClicked, SearchRequested);
}

void imDrawnToolbar::SetBarHeight(int height)
{
    if (height == Height())
        return;
    SetHeight(height);
    imBarHeightChanged(height);
}

void imDrawnToolbar::SetimSearchScope(imModul module)
{
    m_scope = module;
    Refresh();
}

QRect imDrawnToolbar::centred(int left, QSize size) const
{
    return {{left, (Height() - size.height()) / 2}, size};
}

QRect imDrawnToolbar::bounds(Button button) const
{
    const ButtonDesign& design = kButtons[int(button)];
    const auto picture = pictures::named(design.up);
    return centred(design.left, {picture->Width(), picture->Height()});
}

QRect imDrawnToolbar::bounds(SearchElement element) const
{
    constexpr std::pair<int, QSize> kPlaces[] = {{5, {kIconSize, kIconSize}}, {23, {27, 22}}, {175, {22, 22}}};
    const auto [left, size] = kPlaces[int(element)];
    return centred(Width() - kSearchBoxWidth + left, size);
}

void imDrawnToolbar::onPaint(Graphics& g)
{
    g.SetDrawingColor(Qt::white);
    g.FillRectangle(0, 0, Width(), Height());
    draw(g, Pattern, {0, 0, Width(), Height()});
    for (const ButtonDesign& design : kButtons)
        draw(g, pictures::named(m_held == design.button ? design.pushed : design.up), bounds(design.button));
    paintSearchBox(g);
    if (!Enabled())
        imUI::dim(g);
}

void imDrawnToolbar::paintSearchBox(Graphics& g) const
{
    const QRect glass = bounds(SearchElement::SearchMenu);
    const QRect clear = bounds(SearchElement::ClearButton);
    draw(g, pictures::moduleIcon(m_scope, kIconSize), bounds(SearchElement::SearchIcon));
    draw(g, pictures::named("imTBarSearchFieldBorder"), {glass.topRight(), clear.bottomLeft()});
    draw(g, pictures::named("imTBarSearchFieldMagnifyingGlass"), glass);
    draw(g, pictures::named("imTBarSearchFieldClearButton"), clear);
}

std::optional<imDrawnToolbar::Button> imDrawnToolbar::buttonAt(int x, int y) const
{
    for (const ButtonDesign& design : kButtons) {
        const QRect area = bounds(design.button);
        if (area.left() < x && x < area.left() + area.width() && area.top() < y && y < area.top() + area.height())
            return design.button;
    }
    return std::nullopt;
}

bool imDrawnToolbar::onMouseDown(int x, int y)
{
    if (IsContextualClick())
        return false;
    if (const auto hit = buttonAt(x, y))
        m_held = hit;
    Refresh();
    return true;
}

void imDrawnToolbar::onMouseUp(int x, int y)
{
    Refresh();
    if (const auto held = std::exchange(m_held, std::nullopt)) {
        if (buttonAt(x, y) == held)
            ButtonPressed(*held);
        return;
    }
    for (const auto element : {SearchElement::SearchIcon, SearchElement::SearchMenu, SearchElement::ClearButton})
        if (bounds(element).contains(x, y))
            imClicked(element);
}
