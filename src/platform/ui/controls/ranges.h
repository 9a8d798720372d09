// Controls that show or change a number: scroll bar, slider, stepper arrows, progress bar and busy wheel.
#pragma once

#include "platform/ui/controls/control.h"

class QAbstractSlider;

// Horizontal when it is wider than high.
class RangeControl : public DesktopControl {
public:
    // Cut to the limits. A maximum below the minimum leaves the minimum as it is, and as the only value.
    int Value() const;
    void SetValue(int value);
    int MinimumValue() const { return m_minimum; }
    void SetMinimumValue(int value);
    int MaximumValue() const { return m_maximum; }
    void SetMaximumValue(int value);
    int LineStep() const;
    void SetLineStep(int step);
    int PageStep() const;
    void SetPageStep(int step);
    // Whether the value follows a drag, or changes on release.
    void SetAllowLiveScrolling(bool live);

    // After any real change, also from code or by a new limit.
    Event<void()> ValueChanged;
    virtual void onValueChanged() { ValueChanged(); }

protected:
    explicit RangeControl(QAbstractSlider* slider);
    void sizeChanged() override;

private:
    QAbstractSlider* slider() const;
    void changeSlider(const std::function<void()>& change);

    int m_minimum = 0;
    int m_maximum = 100;
};

// Live by default.
class DesktopScrollbar : public RangeControl {
public:
    DesktopScrollbar();
};

// Reports on release by default.
class DesktopSlider : public RangeControl {
public:
    DesktopSlider();
};

class DesktopUpDownArrows : public DesktopControl {
public:
    DesktopUpDownArrows();

    // What the desktop's assistive tools read for each of the two arrows, which show no text.
    void SetArrowNames(const QString& up, const QString& down);
    // The number that the arrows step, as shown beside them, for the tools: where the arrows are a stop of their own,
    // they read as a spin button named by what they set, with this value, which they tell anew as it changes.
    void SetAccessibleValue(double value);
    std::optional<double> AccessibleValue() const { return m_value; }

    Event<void()> UpPressed;
    Event<void()> DownPressed;

    // Where they are a stop of their own: a spin button where they have a value for the tools, else a group of their
    // two arrows, named by what they set.
    AccessibleRole accessibleRole() const override;

protected:
    bool onKeyDown(const QString& key) override;

private:
    std::optional<double> m_value;
};

class DesktopProgressBar : public DesktopControl {
public:
    DesktopProgressBar();

    qint64 Value() const { return m_value; }
    void SetValue(qint64 value);
    // 0 shows a busy bar.
    qint64 MaximumValue() const { return m_maximum; }
    void SetMaximumValue(qint64 value);

private:
    void showProgress();

    qint64 m_value = 0;
    qint64 m_maximum = 100;
};

// Turns for as long as it is shown.
class DesktopProgressWheel : public DesktopControl {
public:
    DesktopProgressWheel();
};
