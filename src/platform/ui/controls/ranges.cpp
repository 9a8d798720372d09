/*
 * Wraps Qt's sliders, tool buttons and progress bar, and a wheel painted here, as desktop
 * controls. In the range controls the Qt slider holds the value while the control keeps the limits
 * as they were asked for. Changes from code pass through one function that silences the slider and
 * raises the event itself; the user's changes arrive by the slider's signal. The arrows only
 * report presses and leave the number to their handlers. The progress bar scales its 64-bit
 * numbers to a fixed count of steps.
 */
#include "platform/ui/controls/ranges.h"

#include "platform/ui/controls/widget_support.h"
#include "platform/ui/graphics/shapes.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"

#include <QtWidgets>

namespace {

// Two arrows in a column, which Tab reaches as one control where the window lets it. The frame that shows the focus
// lies in a margin that the arrows give up while the focus is here, so that they do not cover it.
class ArrowsWidget : public QWidget {
    static constexpr int kRing = shapes::kFocusFrameWidth;

public:
    ArrowsWidget() { setFocusPolicy(Qt::TabFocus); }

private:
    void focusInEvent(QFocusEvent* event) override
    {
        showRing(true);
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        showRing(false);
        QWidget::focusOutEvent(event);
    }
    void showRing(bool shown)
    {
        // The layout is set only after this widget is made, so there may be none yet. Adding an
        // int to QMargins widens all four sides alike.
        if (layout())
            layout()->setContentsMargins(QMargins() + (shown ? kRing : 0));
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        shapes::drawFocusFrame(painter, rect());
    }
};

class WheelWidget : public QWidget {
    static constexpr int kSpokes = 12;
    // Twelve spokes of 80 ms make a full turn in 960 ms.
    static constexpr int kStepMs = 80;

    // The timer runs only between show and hide, so a hidden wheel asks for no repaints.
    void showEvent(QShowEvent*) override { m_timer.start(kStepMs, this); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void timerEvent(QTimerEvent*) override { update(); }

    // By the clock, so that it also turns in a loop that only repaints.
    void paintEvent(QPaintEvent*) override
    {
        const double radius = std::min(width(), height()) / 2.0;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(QRectF(rect()).center());
        // Whole steps only: when the clock's count of steps leaves 3 after division by 12, the
        // wheel stands at 90 degrees.
        painter.rotate(360.0 / kSpokes * double(QDateTime::currentMSecsSinceEpoch() / kStepMs % kSpokes));
        QColor color = SystemColors::TextColor();
        // The alpha grows from about 0.07 to 0.8 in the direction of the turn, so the strongest
        // spoke leads and the others fade out behind it.
        for (int spoke = 1; spoke <= kSpokes; ++spoke) {
            color.setAlphaF(0.8F * float(spoke) / kSpokes);
            // The round cap adds half the pen's width, radius / 11, to each end: the outer end
            // reaches about 0.97 of the radius and is not cut off.
            painter.setPen(QPen(color, radius / 5.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, radius * 0.5), QPointF(0, radius * 0.88));
            painter.rotate(360.0 / kSpokes);
        }
    }

    QBasicTimer m_timer;
};

} // namespace

RangeControl::RangeControl(QAbstractSlider* slider) : DesktopControl(slider, {.usesPresses = true})
{
    // The range is set before the signal is connected, so this first change raises no event.
    slider->setRange(m_minimum, m_maximum);
    onSignal(slider, &QAbstractSlider::valueChanged, [this] { onValueChanged(); });
    releaseOnClose(ValueChanged);
}

QAbstractSlider* RangeControl::slider() const
{
    return static_cast<QAbstractSlider*>(widget());
}

// The event is raised here, not through the signal, so that an exception in a handler reaches the caller.
void RangeControl::changeSlider(const std::function<void()>& change)
{
    // The slider is silent during the change, so the event cannot come twice. The blocker ends
    // before the event is raised, so that signals work again while handlers run. A change that
    // leaves the value as it was, or a control closed meanwhile, raises nothing.
    const int before = Value();
    {
        const QSignalBlocker blocker(slider());
        change();
    }
    if (Value() != before && !isClosed())
        onValueChanged();
}

int RangeControl::Value() const
{
    return slider()->value();
}

void RangeControl::SetValue(int value)
{
    // The slider cuts the value: with limits 0 and 100, 150 becomes 100, and setting 150 again
    // raises no event.
    changeSlider([&] { slider()->setValue(value); });
}

void RangeControl::SetMinimumValue(int value)
{
    m_minimum = value;
    // Passes both limits on in one change, so that a value moved by them is reported once.
    SetMaximumValue(m_maximum);
}

void RangeControl::SetMaximumValue(int value)
{
    m_maximum = value;
    // The limit is kept as given and only the slider gets the raised one. With minimum 50 and
    // maximum 20 the slider has 50 to 50; when the minimum then falls to 10, it has 10 to 20.
    changeSlider([this] { slider()->setRange(m_minimum, std::max(m_minimum, m_maximum)); });
}

int RangeControl::LineStep() const
{
    return slider()->singleStep();
}

void RangeControl::SetLineStep(int step)
{
    slider()->setSingleStep(step);
}

int RangeControl::PageStep() const
{
    return slider()->pageStep();
}

void RangeControl::SetPageStep(int step)
{
    slider()->setPageStep(step);
}

void RangeControl::SetAllowLiveScrolling(bool live)
{
    // Without tracking, Value() stays at the old number until the drag ends.
    slider()->setTracking(live);
}

void RangeControl::sizeChanged()
{
    // A square control counts as vertical.
    slider()->setOrientation(Width() > Height() ? Qt::Horizontal : Qt::Vertical);
}

DesktopScrollbar::DesktopScrollbar() : RangeControl(new QScrollBar) {}

DesktopSlider::DesktopSlider() : RangeControl(new QSlider)
{
    SetAllowLiveScrolling(false);
}

DesktopUpDownArrows::DesktopUpDownArrows() : DesktopControl(new ArrowsWidget, {.usesPresses = true})
{
    auto* column = new QVBoxLayout(widget());
    column->setContentsMargins({});
    column->setSpacing(0);
    // Otherwise the layout would impose a minimum size on the widget, and the control could not be
    // made smaller than that.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    for (const Qt::ArrowType arrow : {Qt::UpArrow, Qt::DownArrow}) {
        auto* button = new QToolButton;
        button->setArrowType(arrow);
        // A button held down repeats its click, and with it the event.
        button->setAutoRepeat(true);
        // The focus must stay on the widget around the buttons, which draws the ring and is the
        // one Tab stop.
        button->setFocusPolicy(Qt::NoFocus);
        // The buttons' own size hints do not count, so the two share whatever height there is: 24
        // pixels give 12 each.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        column->addWidget(button);
        onSignal(button, &QToolButton::clicked, [this, arrow] { arrow == Qt::UpArrow ? UpPressed() : DownPressed(); });
    }
    releaseOnClose(UpPressed, DownPressed);
}

// Up and Down press the arrows, as the keys step a number in a field.
bool DesktopUpDownArrows::onKeyDown(const QString& key)
{
    // The base goes first, and a key that it takes does not press an arrow as well.
    if (DesktopControl::onKeyDown(key))
        return true;
    if (key == Keys::Up)
        UpPressed();
    else if (key == Keys::Down)
        DownPressed();
    else
        return false;
    return true;
}

void DesktopUpDownArrows::SetAccessibleValue(double value)
{
    if (m_value == value)
        return;
    // The first value only sets the starting point and is not announced: of 5, 5 and 6 in a row,
    // only the 6 is.
    const bool told = m_value.has_value();
    m_value = value;
    if (told)
        announceAccessibly(AccessibleChange::Value);
}

AccessibleRole DesktopUpDownArrows::accessibleRole() const
{
    if (!AllowTabStop)
        return AccessibleRole::Default;
    // Asks whether there is a value, not whether it differs from 0, so a value of 0 still makes a
    // spin button.
    return m_value ? AccessibleRole::SpinButton : AccessibleRole::Grouping;
}

void DesktopUpDownArrows::SetArrowNames(const QString& up, const QString& down)
{
    const auto arrows = widget()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    for (QToolButton* arrow : arrows)
        arrow->setAccessibleName(arrow->arrowType() == Qt::UpArrow ? up : down);
}

DesktopProgressBar::DesktopProgressBar() : DesktopControl(new QProgressBar, {})
{
    static_cast<QProgressBar*>(widget())->setTextVisible(false);
    showProgress();
}

void DesktopProgressBar::SetValue(qint64 value)
{
    m_value = value;
    showProgress();
}

void DesktopProgressBar::SetMaximumValue(qint64 value)
{
    m_maximum = value;
    showProgress();
}

// The widget counts in int, and the maximum may be the size of a large file.
void DesktopProgressBar::showProgress()
{
    constexpr int kSteps = 1000;
    auto* bar = static_cast<QProgressBar*>(widget());
    // A range of 0 to 0 puts QProgressBar into its busy state. The value is kept in m_value
    // meanwhile and shows once a maximum is set.
    bar->setRange(0, m_maximum > 0 ? kSteps : 0);
    // 1500 of 6000 gives step 250. The share is cut to 0 to 1, so a value beyond the maximum shows
    // a full bar, and it is rounded down, so 9999 of 10000 still shows 999.
    if (m_maximum > 0)
        bar->setValue(int(std::clamp(double(m_value) / double(m_maximum), 0.0, 1.0) * kSteps));
}

DesktopProgressWheel::DesktopProgressWheel() : DesktopControl(new WheelWidget, {}) {}
