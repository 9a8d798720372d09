#include "controls/chrome/drawn_toolbar.h"

#include "controls/chrome/painting.h"
#include "controls/state/field_look.h"
#include "core/app/ui_constants.h"
#include "core/pictures/pictures.h"
#include "core/texts/texts.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/ui.h"

namespace {

using Button = imDrawnToolbar::Button;

struct ButtonDesign {
    Button button;
    int left;
    const char* up;
    const char* pushed;
    // What the pointer's tip says of the button, which shows a picture alone.
    QString (*tip)();
};

constexpr ButtonDesign kButtons[] = {
    {Button::previous, 5, "imBtnHistoryPreviousLeft", "imBtnHistoryPreviousPushedLeft",
     imStrings::imTooltip_TbarBtnLeft},
    {Button::next, 32, "imBtnHistoryNextRight", "imBtnHistoryNextPushedRight", imStrings::imTooltip_TbarBtnRight},
    {Button::registration, 78, "imBtnWinRegister", "imBtnRegisterPushed", imStrings::imTooltip_TbarBtnRegister},
    {Button::action, 171, "imBtnActionMenu", "imBtnActionMenuPushed", imStrings::imTooltip_TbarBtnActions},
    {Button::print, 120, "imBtnPrint", "imBtnPrintPushed", imStrings::imTooltip_TbarBtnPrint},
    {Button::details, 222, "imBtnViewDetailsUp", "imBtnViewDetailsPushed", imStrings::imTooltip_TbarBtnDetails},
    {Button::list, 251, "imBtnViewListUp", "imBtnViewListPushed", imStrings::imTooltip_TbarBtnList},
    {Button::view1, 284, "imBtnWinView1Up", "imBtnWinView1Pushed", imStrings::imTooltip_TbarBtnView1},
    {Button::view2, 313, "imBtnWinView2Up", "imBtnWinView2Pushed", imStrings::imTooltip_TbarBtnView2},
    {Button::view3, 341, "imBtnWinView3Up", "imBtnWinView3Pushed", imStrings::imTooltip_TbarBtnView3},
};
constexpr int kButtonCount = int(std::size(kButtons));
// The buttons, and the search box's menu and clear buttons, as the tools read them.
constexpr int kPartCount = kButtonCount + 2;

constexpr int kDesignWidth = 600;
// The search box, as the main window places it at the right end: its text takes what the design's 200 leave.
constexpr int kSearchBoxWidth = 209;
constexpr int kIconSize = 16;
constexpr int kIconLeft = 5;
constexpr int kSearchMenuLeft = 23;
constexpr int kSearchTextLeft = 51;
// Between the clear button and the bar's right end.
constexpr int kClearButtonGap = 3;
constexpr QSize kSearchMenuSize(27, 22);
constexpr QSize kClearButtonSize(22, 22);
constexpr int kSearchTextWidth = kSearchBoxWidth - kSearchTextLeft - kClearButtonSize.width() - kClearButtonGap - 1;

// A point on an edge lies outside.
bool isStrictlyInside(const QRect& r, int x, int y)
{
    return r.left() < x && x < r.left() + r.width() && r.top() < y && y < r.top() + r.height();
}

void draw(Graphics& g, const Ref<Picture>& picture, const QRect& area)
{
    g.DrawPicture(picture, area.x(), area.y(), area.width(), area.height());
}

} // namespace

imDrawnToolbar::imDrawnToolbar() : DesktopContainer(kDesignWidth, 30)
{
    TextField1 = add<DesktopTextField>(
        {"TextField1", {kDesignWidth - kSearchBoxWidth + kSearchTextLeft, 7, kSearchTextWidth, 18}, Lock::TR});
    TextField1->SetHasBorder(false);
    TextField1->SetBackgroundColor(Qt::white);
    TextField1->SetFontName(imUI::imFontFieldsMac);
    TextField1->SetFontSize(imUI::imFontSizeMacFields);
    nameSearchField();
    // Return and Enter go no further than the box; their release searches.
    TextField1->KeyDown.connect([this](const QString& key) {
        if (!Keys::isReturnOrEnter(key))
            return false;
        m_pressedKey = key;
        return true;
    });
    TextField1->KeyUp.connect([this](const QString& key) {
        if (m_pressedKey.isEmpty() || key != m_pressedKey)
            return;
        m_pressedKey.clear();
        SearchRequested(TextField1->Text());
    });
    // The text lies inside the frame that the search menu's picture begins, a little lower than the picture's top.
    const auto placeText = [this] {
        const QRect menu = bounds(SearchElement::SearchMenu);
        TextField1->SetTop(menu.top() + imUI::imSearchFieldCorrectionMac + 1);
        TextField1->SetHeight(menu.height() - imUI::imSearchFieldCorrectionMac - 2);
    };
    Opening.connect(placeText);
    Resized.connect(placeText);
    releaseOnClose(imBarHeightChanged, ButtonPressed, imClicked, SearchRequested, imFillMouseDown);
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
    nameSearchField();
    Refresh();
}

// As the real toolbar labels its search field: by the module searched.
void imDrawnToolbar::nameSearchField()
{
    TextField1->SetAccessibleName(arbStrings::Search() + " " + moduleInfo(m_scope).word);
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
    const int box = Width() - kSearchBoxWidth;
    switch (element) {
    case SearchElement::SearchIcon: return centred(box + kIconLeft, {kIconSize, kIconSize});
    case SearchElement::SearchMenu: return centred(box + kSearchMenuLeft, kSearchMenuSize);
    case SearchElement::ClearButton:
        return centred(Width() - kClearButtonGap - kClearButtonSize.width(), kClearButtonSize);
    }
    return {};
}

std::optional<Button> imDrawnToolbar::buttonAt(int x, int y) const
{
    for (const ButtonDesign& design : kButtons)
        if (isStrictlyInside(bounds(design.button), x, y))
            return design.button;
    return std::nullopt;
}

QString imDrawnToolbar::tip(Button button)
{
    return kButtons[int(button)].tip();
}

namespace {

// Details and list are the choice of a view, which stays pushed in.
bool isToggle(Button button)
{
    return button == Button::details || button == Button::list;
}

} // namespace

void imDrawnToolbar::setUp(Button button, bool up)
{
    if (std::exchange(m_up[size_t(button)], up) != up)
        announceAccessibly(AccessibleChange::State, int(button));
}

void imDrawnToolbar::raiseButtons()
{
    for (int index = 0; index < kButtonCount; ++index)
        setUp(Button(index), true);
}

std::vector<AccessiblePart> imDrawnToolbar::accessibleParts() const
{
    std::vector<AccessiblePart> parts;
    // The bar is enabled or not as a whole: its buttons have no state of their own beside that.
    for (int index = 0; index < kButtonCount; ++index) {
        const auto button = Button(index);
        parts.push_back({.role = isToggle(button) ? AccessibleRole::ToggleButton : AccessibleRole::PushButton,
                         .name = tip(button),
                         .bounds = bounds(button),
                         .enabled = isUsable(),
                         .checked = isToggle(button) ? std::optional(!ButtonIsUp(button)) : std::nullopt});
    }
    for (const auto& [element, name] : {std::pair{SearchElement::SearchMenu, arbStrings::Search_Menu()},
                                        {SearchElement::ClearButton, arbStrings::Clear()}})
        parts.push_back({.name = name, .bounds = bounds(element), .enabled = isUsable()});
    return parts;
}

void imDrawnToolbar::pressAccessiblePart(int index)
{
    if (index >= 0 && index < kButtonCount)
        ButtonPressed(Button(index));
    else if (index == kButtonCount)
        imClicked(SearchElement::SearchMenu);
    else if (index == kButtonCount + 1)
        imClicked(SearchElement::ClearButton);
}

bool imDrawnToolbar::inSearchBox(int x) const
{
    return x >= Width() - kSearchBoxWidth;
}

void imDrawnToolbar::onPaint(Graphics& g)
{
    g.SetDrawingColor(Qt::white);
    g.FillRectangle(0, 0, Width(), Height());
    draw(g, Pattern, {0, 0, Width(), Height()});
    for (const ButtonDesign& design : kButtons)
        draw(g, pictures::named(ButtonIsUp(design.button) ? design.up : design.pushed), bounds(design.button));
    paintSearchBox(g);
    if (!Enabled())
        paintDisabled(g);
}

// Dimmed, a plain bar shows where it ends. The dimming lasts as long as the bar is disabled, and the text field gives
// way to it.
void imDrawnToolbar::paintDisabled(Graphics& g) const
{
    if (!Pattern) {
        g.SetDrawingColor(Qt::black);
        g.SetPenSize(1);
        g.DrawLine(0, Height() - 1, Width(), Height() - 1);
    }
    imUI::dim(g);
}

void imDrawnToolbar::showUsable(bool usable)
{
    DesktopContainer::showUsable(usable);
    TextField1->SetVisible(Enabled() || Width() <= 0 || Height() <= 0);
    for (int index = 0; index < kPartCount; ++index)
        announceAccessibly(AccessibleChange::State, index);
}

void imDrawnToolbar::paintSearchBox(Graphics& g) const
{
    const QRect glass = bounds(SearchElement::SearchMenu);
    const QRect clear = bounds(SearchElement::ClearButton);
    const QRect text = TextField1->Bounds();
    draw(g, pictures::moduleIcon(m_scope, kIconSize), bounds(SearchElement::SearchIcon));
    // One pixel beyond the text on either side, as high as the clear button.
    draw(g, pictures::named("imTBarSearchFieldBorder"),
         {text.left() - 1, glass.top(), text.width() + 2, clear.height()});
    draw(g, pictures::named("imTBarSearchFieldMagnifyingGlass"), glass);
    draw(g, pictures::named("imTBarSearchFieldClearButton"), clear);
}

// A press turns a button over, so that one still pushed in from an earlier press comes up again. The search box takes
// its presses for their release; the bar between claims none.
bool imDrawnToolbar::onMouseDown(int x, int y)
{
    if (IsContextualClick())
        return false;
    if (const auto button = buttonAt(x, y)) {
        setUp(*button, !ButtonIsUp(*button));
        Refresh();
        m_mouseClicked = true;
        return true;
    }
    if (inSearchBox(x))
        return true;
    imFillMouseDown(x, y);
    return false;
}

// The button under the pointer runs; released beside every button, the pushed one stays pushed until the pointer
// leaves the bar.
void imDrawnToolbar::onMouseUp(int x, int y)
{
    if (const auto button = buttonAt(x, y)) {
        setUp(*button, true);
        ButtonPressed(*button);
        Refresh();
        m_mouseClicked = true;
        return;
    }
    for (const auto element : {SearchElement::SearchIcon, SearchElement::SearchMenu, SearchElement::ClearButton})
        if (isStrictlyInside(bounds(element), x, y)) {
            imClicked(element);
            Refresh();
            TextField1->Refresh();
            return;
        }
}

void imDrawnToolbar::onMouseEnter()
{
    m_mouseClicked = false;
    m_overSearchBox = false;
    DesktopContainer::onMouseEnter();
}

// Coming over the search box puts the keyboard into its text, ready to type.
void imDrawnToolbar::onMouseMove(int x, int y)
{
    const bool over = inSearchBox(x);
    if (over && !m_overSearchBox)
        TextField1->SetFocus();
    m_overSearchBox = over;
    DesktopContainer::onMouseMove(x, y);
}
