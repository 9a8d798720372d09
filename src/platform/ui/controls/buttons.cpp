/*
 * Wraps Qt's push button, tool button, check box and radio button as controls of this layer. The
 * constructors make the widget, which then holds the checked or default state that the getters
 * read back, and connect its clicked signal to handlers such as onPressed and onValueChanged. Qt
 * sends clicked for a click but not for setChecked or setCheckState, so a change made by code is
 * reported by the check box's setter itself, and not at all by the radio button's.
 */
#include "platform/ui/controls/buttons.h"

#include "platform/ui/controls/widget_support.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/menus/menu_item.h"
#include "platform/ui/menus/menu_view.h"

#include <QtWidgets>

namespace {

template <class Widget>
Widget* as(const DesktopControl& control)
{
    // Unchecked: Widget must be the class that the control's constructor made, or a base of it.
    return static_cast<Widget*>(control.widget());
}

// Setting the partial state makes a QCheckBox cycle through all three by default; here a click on
// a partial box checks it.
class CheckBoxWidget : public QCheckBox {
    // The third state is for code only.
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

class RadioWidget : public QRadioButton {
    // The control turns it on, and so knows whether the click has changed anything.
    void nextCheckState() override {}
};

class BevelWidget : public QToolButton {
public:
    bool hasMenu = false;

private:
    void initStyleOption(QStyleOptionToolButton* option) const override
    {
        QToolButton::initStyleOption(option);
        // Set after the base call, which fills the features from the widget's own QMenu; none is
        // given to it here.
        option->features.setFlag(QStyleOptionToolButton::HasMenu, hasMenu);
    }
};

} // namespace

CaptionedButton::CaptionedButton(QAbstractButton* button, bool pressesWhenDisabled)
    : DesktopControl(button, {.usesPresses = true, .pressesWhenDisabled = pressesWhenDisabled})
{
    button->setFocusPolicy(Qt::TabFocus);
}

void CaptionedButton::SetCaption(const QString& caption)
{
    m_caption = caption;
    as<QAbstractButton>(*this)->setText(widgets::plainCaption(caption));
    accessibleTextChanged();
    captionChanged();
}

DesktopButton::DesktopButton() : CaptionedButton(new QPushButton, false)
{
    onSignal(as<QPushButton>(*this), &QPushButton::clicked, [this] { onPressed(); });
    releaseOnClose(Pressed);
}

bool DesktopButton::Default() const
{
    return as<QPushButton>(*this)->isDefault();
}

void DesktopButton::SetDefault(bool isDefault)
{
    as<QPushButton>(*this)->setDefault(isDefault);
}

void DesktopButton::Press()
{
    const auto alive = withAncestors();
    if (isUsable())
        onPressed();
}

DesktopBevelButton::DesktopBevelButton() : CaptionedButton(new BevelWidget, false)
{
    onSignal(as<QToolButton>(*this), &QToolButton::clicked, [this] { activate(); });
    releaseOnClose(Pressed, MenuSelected);
}

void DesktopBevelButton::SetIcon(const Ref<Picture>& icon)
{
    // Without an icon the size is invalid, which arrange() takes as text only.
    m_iconSize = icon ? QSize(icon->Width(), icon->Height()) : QSize();
    as<QToolButton>(*this)->setIcon(icon ? QIcon(QPixmap::fromImage(icon->image())) : QIcon());
    arrange();
}

void DesktopBevelButton::SetMenu(const Ref<DesktopMenuItem>& menu)
{
    m_menu = menu;
    as<BevelWidget>(*this)->hasMenu = bool(menu);
    Refresh();
}

void DesktopBevelButton::arrange()
{
    constexpr QSize kBevel(8, 8);
    auto* button = as<QToolButton>(*this);
    const auto withIcon = Caption().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon;
    button->setToolButtonStyle(m_iconSize.isValid() ? withIcon : Qt::ToolButtonTextOnly);
    // In bounds of 30 by 24 a 32 by 32 icon is limited to 22 by 16; bounds under 8 pixels still
    // give at least 1 by 1.
    if (m_iconSize.isValid())
        button->setIconSize(m_iconSize.boundedTo(Bounds().size() - kBevel).expandedTo({1, 1}));
}

void DesktopBevelButton::activate()
{
    // An empty menu counts as none: the click is a press.
    if (!m_menu || m_menu->Count() == 0)
        onPressed();
    else if (const auto item = menus::askForItem(*m_menu, originOnScreen() + QPoint(0, Height()), this))
        onMenuSelected(*item);
}

DesktopCheckBox::DesktopCheckBox() : CaptionedButton(new CheckBoxWidget, true)
{
    onSignal(as<QCheckBox>(*this), &QCheckBox::clicked, [this] { onValueChanged(); });
    releaseOnClose(ValueChanged);
}

DesktopCheckBox::VisualStates DesktopCheckBox::VisualState() const
{
    switch (as<QCheckBox>(*this)->checkState()) {
    case Qt::Checked: return VisualStates::Checked;
    case Qt::PartiallyChecked: return VisualStates::Indeterminate;
    default: return VisualStates::Unchecked;
    }
}

void DesktopCheckBox::SetVisualState(VisualStates state)
{
    constexpr Qt::CheckState kStates[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
    if (state == VisualState())
        return;
    // Indexed by the state's number, so the table must keep the order of VisualStates.
    as<QCheckBox>(*this)->setCheckState(at(kStates, int(state)));
    if (!isClosed())
        onValueChanged();
}

DesktopRadioButton::DesktopRadioButton() : CaptionedButton(new RadioWidget, true)
{
    // Left on, Qt would refuse to uncheck the chosen button, and makeExclusive's SetValue(false)
    // would do nothing.
    as<QRadioButton>(*this)->setAutoExclusive(false);
    onSignal(as<QRadioButton>(*this), &QRadioButton::clicked, [this] {
        // The widget leaves its state alone on a click, so this is still the value before it.
        if (Value())
            return;
        SetValue(true);
        onValueChanged();
    });
    releaseOnClose(ValueChanged);
}

bool DesktopRadioButton::Value() const
{
    return as<QRadioButton>(*this)->isChecked();
}

void DesktopRadioButton::SetValue(bool value)
{
    as<QRadioButton>(*this)->setChecked(value);
}

std::vector<AccessiblePart> DesktopRadioButton::accessibleParts() const
{
    return {{.role = AccessibleRole::RadioButton,
             .name = accessibleName(),
             .bounds = {{}, Bounds().size()},
             .enabled = isUsable(),
             .checked = Value()}};
}

void DesktopRadioButton::pressAccessiblePart(int)
{
    as<QRadioButton>(*this)->click();
}

void makeExclusive(const std::vector<Ref<DesktopRadioButton>>& buttons)
{
    // Weak, because each button's own ValueChanged stores the group: strong references would keep
    // the buttons alive in a circle.
    const std::vector<WeakRef<DesktopRadioButton>> group(buttons.begin(), buttons.end());
    for (const auto& button : buttons)
        button->ValueChanged.connect([group, chosen = button.get()] {
            // SetValue raises no ValueChanged, so clearing the others starts no further round.
            for (const auto& member : group)
                if (const auto other = member.lock(); other && other.get() != chosen)
                    other->SetValue(false);
        });
}
