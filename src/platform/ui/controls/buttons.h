// Push button, bevel button, check box and radio button. Captions are plain text. A click does not take the focus.
#pragma once

#include "platform/ui/controls/control.h"

class Picture;
class QAbstractButton;

class CaptionedButton : public DesktopControl {
public:
    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

protected:
    CaptionedButton(QAbstractButton* button, bool pressesWhenDisabled);

    void setInitialText(const QString& text) override { SetCaption(text); }
    virtual void captionChanged() {}
    QString labelText() const override { return m_caption; }
    // One that shows only a picture is named by its help tag.
    QString ownAccessibleName() const override { return m_caption.isEmpty() ? Tooltip() : m_caption; }

private:
    QString m_caption;
};

class DesktopButton : public CaptionedButton {
public:
    DesktopButton();

    // Return presses the window's default button, Escape its cancel button, unless a KeyDown swallows the key.
    bool Default() const;
    void SetDefault(bool isDefault);
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool isCancel) { m_cancel = isCancel; }
    // Raises Pressed as a click would, if the button is usable.
    void Press();

    Event<void()> Pressed;
    virtual void onPressed() { Pressed(); }

private:
    bool m_cancel = false;
};

// A square button with an icon, a caption or both. With menu items, a click opens them.
class DesktopBevelButton : public CaptionedButton {
public:
    DesktopBevelButton();

    void SetIcon(const Ref<Picture>& icon);
    // Nil takes the menu away.
    Ref<DesktopMenuItem> Menu() const { return m_menu; }
    void SetMenu(const Ref<DesktopMenuItem>& menu);

    Event<void()> Pressed;
    Event<void(DesktopMenuItem& item)> MenuSelected;
    virtual void onPressed() { Pressed(); }
    virtual void onMenuSelected(DesktopMenuItem& item) { MenuSelected(item); }

protected:
    void captionChanged() override { arrange(); }
    void sizeChanged() override { arrange(); }

private:
    void arrange();
    void activate();

    Ref<DesktopMenuItem> m_menu;
    QSize m_iconSize;
};

// Raises MouseDown also while it is disabled.
class DesktopCheckBox : public CaptionedButton {
public:
    enum class VisualStates { Unchecked, Checked, Indeterminate };

    DesktopCheckBox();

    // True also when indeterminate. A click on an indeterminate box checks it.
    bool Value() const { return VisualState() != VisualStates::Unchecked; }
    void SetValue(bool value) { SetVisualState(value ? VisualStates::Checked : VisualStates::Unchecked); }
    VisualStates VisualState() const;
    void SetVisualState(VisualStates state);

    // After a click, and after a real change from code.
    Event<void()> ValueChanged;
    virtual void onValueChanged() { ValueChanged(); }
};

// Not exclusive by itself: a click turns it on and leaves the others alone. Raises MouseDown also while disabled.
class DesktopRadioButton : public CaptionedButton {
public:
    DesktopRadioButton();

    bool Value() const;
    void SetValue(bool value);

    // Only when the user turns it on.
    Event<void()> ValueChanged;
    virtual void onValueChanged() { ValueChanged(); }

    // A radio button, on or off, that the tools' action turns on as a click does.
    AccessibleRole accessibleRole() const override { return AccessibleRole::RadioButton; }
    std::vector<AccessiblePart> accessibleParts() const override;
    void pressAccessiblePart(int) override;
};

// From now on, the user's click on one of the buttons turns the others off before its own ValueChanged is raised.
// Call it before connecting other handlers.
void makeExclusive(const std::vector<Ref<DesktopRadioButton>>& buttons);
