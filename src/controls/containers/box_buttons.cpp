/*
 * Lays five picture buttons side by side and dresses each according to a status: its picture, help
 * tag, accessible name and whether it can be pressed. A press on any of them comes out as one
 * ButtonClick that carries the position, not the status, so an owner that puts save in the edit
 * position still hears Edit.
 */
#include "controls/containers/box_buttons.h"

#include "controls/chrome/picture_button.h"
#include "core/app/ui_constants.h"
#include "core/pictures/pictures.h"
#include "core/texts/texts.h"
#include "platform/ui/graphics/graphics.h"

using imUI::imBoxButton;
using imUI::imBtnStatus;

namespace {

// A disabled look must come right after its enabled one, as show() steps back one entry to name
// the button: MinusDisabled, 3, takes its name from MinusEnabled, 2.
struct Look {
    const char* pictures;
    // Null for a disabled button.
    QString (*helpTag)();
};

// In the order of imBtnStatus.
constexpr Look kLooks[] = {
    {"Plus", imStrings::imBoxButtonHelpTagAdd},        {"Plus", nullptr},
    {"Minus", imStrings::imBoxButtonHelpTagDelete},    {"Minus", nullptr},
    {"Action", imStrings::imBoxButtonHelpTagSettings}, {"Action", nullptr},
    {"Edit", imStrings::imBoxButtonHelpTagEdit},       {"Edit", nullptr},
    {"Save", imStrings::imBoxButtonHelpTagSave},       {"Escape", imStrings::imBoxButtonHelpTagEscape},
    {"Help", imStrings::imBoxButtonHelpTagHelp},       {"Help", nullptr},
};

} // namespace

imBoxButtons::imBoxButtons() : DesktopContainer(339, imUI::imBoxButtonHeight)
{
    constexpr std::pair<const char*, int> kButtons[] = {
        {"btnPlus", 31}, {"btnMinus", 31}, {"btnAction", 31}, {"btnEdit", 32}, {"btnHelp", 31}};
    int left = 0;
    for (const auto& [name, width] : kButtons) {
        // The count before the button is added is its position, so kButtons must keep the order of
        // imBoxButton.
        const auto position = imBoxButton(m_buttons.size());
        m_buttons.push_back(add<imButton>({name, {left, 0, width, imUI::imBoxButtonHeight}}));
        m_buttons.back()->Pressed.connect([this, position] { ButtonClick(position); });
        left += width;
    }
    using enum imBtnStatus;
    imSetButton(MinusEnabled, PlusEnabled, ActionEnabled, EditEnabled, HelpEnabled);
    releaseOnClose(ButtonClick);
}

// Minus comes before plus here, unlike on the bar. The parameters share one type, so the compiler
// accepts a swapped pair.
void imBoxButtons::imSetButton(imBtnStatus minus, imBtnStatus plus, imBtnStatus action, imBtnStatus edit,
                               imBtnStatus help)
{
    show(imBoxButton::Minus, minus);
    show(imBoxButton::Plus, plus);
    show(imBoxButton::Action, action);
    show(imBoxButton::Edit, edit);
    show(imBoxButton::Help, help);
}

void imBoxButtons::show(imBoxButton position, imBtnStatus status)
{
    const auto shown = button(position);
    shown->SetVisible(status != imBtnStatus::NoButton);
    // NoButton has no entry in kLooks: its value, 12, is one past the last index.
    if (status == imBtnStatus::NoButton)
        return;
    const Look& look = kLooks[int(status)];
    // Help has its own position, 31 wide; in the edit position, 32 wide, it needs the picture with
    // that suffix. NoButton, which is also above HelpEnabled, has already returned.
    const bool isWideHelp = position == imBoxButton::Edit && status >= imBtnStatus::HelpEnabled;
    // The borders are set before setPictures, whose Refresh then paints them too.
    shown->imHasBorderTop = imButtonBoxHasLineTop;
    shown->imHasBorderBottom = false;
    shown->setPictures(QString("imBoxBar") + look.pictures, isWideHelp ? "32" : "");
    shown->SetEnabled(look.helpTag != nullptr);
    shown->SetTooltip(look.helpTag ? look.helpTag() : QString());
    // A button that cannot be pressed has no help tag, and is named by the one that it has when it can.
    const Look& named = look.helpTag ? look : kLooks[int(status) - 1];
    const QString name = named.helpTag ? named.helpTag() : QString();
    // The add button has no help tag to be named by.
    shown->SetAccessibleName(name.isEmpty() && position == imBoxButton::Plus ? imStrings::imBoxButtonNameAdd() : name);
}

void imBoxButtons::onPaint(Graphics& g)
{
    g.DrawPicture(pictures::named("imBoxBarPattern"), 0, 0, Width(), imUI::imBoxButtonHeight);
    paintButtonBorders(g, imButtonBoxHasLineTop, false);
}
