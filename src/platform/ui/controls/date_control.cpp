/*
 * Keeps a year, month, day and tick as separate numbers and shows them as a text line with an
 * optional check box and a calendar button. Setters alter this state inside change(), which
 * redraws through showState() and raises onValueChanged() only if DateValue() came out different.
 * Typing runs the other way: takeTypedText() reads the line into the state without rewriting it,
 * and finishTyping() later puts the text into the proper form or beeps. The pattern of the format
 * serves both directions, so the order of parts shown is also the order expected from the user.
 */
#include "platform/ui/controls/date_control.h"

#include "platform/base/formats/dates.h"
#include "platform/ui/accessibility/announcement.h"
#include "platform/ui/controls/widget_support.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/toolbar/toolbar_controls.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>
#include <QWidgetAction>

#include <optional>

namespace {

constexpr int kCheckBoxWidth = 17;
constexpr int kButtonWidth = 18;
// A year of two digits lies at most so far in the future.
constexpr int kYearsAhead = 20;

QString patternOf(DesktopDateControl::DateFormats format)
{
    switch (format) {
    case DesktopDateControl::DateFormats::MonthDayYear: return "MM.dd.yyyy";
    case DesktopDateControl::DateFormats::DayMonthYear: return "dd.MM.yyyy";
    case DesktopDateControl::DateFormats::YearMonthDay: return "yyyy-MM-dd";
    default: return dates::shortDatePattern();
    }
}

// Such as "dMy".
QString orderOfParts(const QString& pattern)
{
    // A letter counts once, at its first place, so "yyyy-MM-dd" gives "yMd". The index of a letter
    // here is the index of its number in partsOf().
    QString order;
    for (const QChar letter : pattern)
        if (QStringView(u"dMy").contains(letter) && !order.contains(letter))
            order += letter;
    return order;
}

QStringList numbersIn(const QString& text)
{
    static const QRegularExpression separators("[^0-9]+");
    return text.split(separators, Qt::SkipEmptyParts);
}

struct DateParts {
    int year = 0;
    int month = 0;
    int day = 0;
};

// Takes any separators or none, and years of two or four digits. None where there are not three numbers in the order's
// places, whether or not they make a day of the calendar.
std::optional<DateParts> partsOf(const QString& text, const QString& order)
{
    QStringList numbers = numbersIn(text);
    // Digits without separators are cut up by the order: with "dMy", "310124" gives 31, 01 and 24,
    // and with "yMd", "20240131" gives 2024, 01 and 31.
    if (numbers.size() == 1 && (numbers[0].size() == 6 || numbers[0].size() == 8)) {
        QString digits = numbers.takeFirst();
        const qsizetype yearLength = digits.size() - 4;
        for (const QChar part : order) {
            numbers << digits.left(part == u'y' ? yearLength : 2);
            digits.remove(0, numbers.last().size());
        }
    }
    // Three numbers and three distinct letters ensure that each indexOf() below finds a valid
    // place.
    if (numbers.size() != 3 || order.size() != 3)
        return std::nullopt;

    const QString yearText = numbers[order.indexOf(u'y')];
    int year = yearText.toInt();
    // Picks the latest year with these two digits that is not after the limit. If the limit is
    // 2045, "45" becomes 2045 and "46" becomes 2045 - 1999 % 100 = 1946.
    if (const int latest = QDate::currentDate().year() + kYearsAhead; yearText.size() == 2)
        year = latest - (latest - year) % 100;
    else if (yearText.size() != 4)
        return std::nullopt;
    return DateParts{year, numbers[order.indexOf(u'M')].toInt(), numbers[order.indexOf(u'd')].toInt()};
}

QDate parse(const QString& text, const QString& order)
{
    const auto parts = partsOf(text, order);
    return parts ? QDate(parts->year, parts->month, parts->day) : QDate();
}

} // namespace

// A plain line and not Qt's date editor, which refuses the 31st while the month is still February.
class DateWidget : public QWidget {
public:
    DateWidget()
    {
        setFocusPolicy(Qt::StrongFocus);
        // Focus given to the whole widget lands in the line, and the box and the button take none,
        // so the line keeps it when they are clicked.
        setFocusProxy(line);
        box->setFocusPolicy(Qt::NoFocus);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        button->setIconSize({16, 16});
        button->setIcon(standardIcon(StandardImage::Calendar, SystemColors::TextColor()));
        button->setAccessibleName("Calendar");
    }

    void arrange()
    {
        // isHidden() tells whether the box was hidden explicitly, so this also holds before the
        // window is first shown.
        const int left = box->isHidden() ? 0 : kCheckBoxWidth;
        // In a narrow field the date matters more than the calendar's button.
        constexpr int kMargins = 10;
        const bool roomy =
            width() - left - kButtonWidth >= line->fontMetrics().horizontalAdvance("0000-00-00") + kMargins;
        button->setVisible(roomy);
        box->setGeometry(0, 0, kCheckBoxWidth, height());
        line->setGeometry(left, 0, width() - left - (roomy ? kButtonWidth : 0), height());
        button->setGeometry(width() - kButtonWidth, 0, kButtonWidth, height());
    }

    void markInvalid(bool invalid)
    {
        widgets::setFieldColors(*line, {}, invalid ? QColor(0xe0, 0x30, 0x30) : QColor());
    }

    // Invalid if the user picks none.
    QDate pickFromCalendar(QDate start)
    {
        // exec() below runs its own event loop until the menu closes, so the lambda may capture
        // these locals by reference. The menu owns the action, which in turn owns the calendar.
        QMenu menu;
        auto* calendar = new QCalendarWidget;
        calendar->setSelectedDate(start.isValid() ? start : QDate::currentDate());
        auto* holder = new QWidgetAction(&menu);
        holder->setDefaultWidget(calendar);
        menu.addAction(holder);

        QDate picked;
        for (const auto signal : {&QCalendarWidget::clicked, &QCalendarWidget::activated})
            connect(calendar, signal, &menu, [&](QDate date) {
                picked = date;
                menu.close();
            });
        calendar->setFocus();
        menu.exec(mapToGlobal(QPoint(0, height())));
        return picked;
    }

    QCheckBox* const box = new QCheckBox(this);
    QLineEdit* const line = new QLineEdit(this);
    QToolButton* const button = new QToolButton(this);

protected:
    void resizeEvent(QResizeEvent*) override { arrange(); }
};

DesktopDateControl::DesktopDateControl()
    : DesktopControl(new DateWidget, {.usesPresses = true, .pressesWhenDisabled = true, .takesText = true})
{
    releaseOnClose(ValueChanged);
    // clicked and textEdited come only from the user's actions, not from setChecked() or
    // setText(), so showState() can update the parts without calling back into these handlers.
    onSignal(view().box, &QCheckBox::clicked, [this] { SetChecked(view().box->isChecked()); });
    onSignal(view().line, &QLineEdit::textEdited, [this] { takeTypedText(); });
    onSignal(view().line, &QLineEdit::editingFinished, [this] { finishTyping(); });
    onSignal(view().button, &QToolButton::clicked, [this] {
        if (const QDate picked = view().pickFromCalendar(date()); picked.isValid())
            SetDateValue(picked.startOfDay());
    });
    showState();
}

void DesktopDateControl::SetCalendarButtonName(const QString& name)
{
    view().button->setAccessibleName(name);
}

void DesktopDateControl::accessibleNameShown(const QString& name)
{
    view().line->setAccessibleName(name);
    view().box->setAccessibleName(name);
}

void DesktopDateControl::accessibleDescriptionShown(const QString& description)
{
    view().line->setAccessibleDescription(description.isEmpty() ? FormatHint() : description + " " + FormatHint());
}

DateWidget& DesktopDateControl::view() const
{
    return static_cast<DateWidget&>(*widget());
}

// The 31st stays the 31st while the month is set to February and on to March.
QDate DesktopDateControl::date() const
{
    // The first of the month tests year and month by themselves. Then day 31 in February 2023
    // gives min(31, 28) - 1 = 27 days after the first, the 28th. A day of zero or less gives no
    // date.
    const QDate first(m_state.year, m_state.month, 1);
    return m_state.day > 0 && first.isValid() ? first.addDays(std::min(m_state.day, first.daysInMonth()) - 1) : QDate();
}

void DesktopDateControl::setDate(QDate date)
{
    date.getDate(&m_state.year, &m_state.month, &m_state.day);
}

QDateTime DesktopDateControl::DateValue() const
{
    // The tick matters only where empty dates are allowed; otherwise the date counts whatever the
    // tick says.
    return m_state.checked || !m_emptyDates ? date().startOfDay() : QDateTime();
}

QString DesktopDateControl::Text() const
{
    return view().line->text();
}

// Compares the resulting value and not the raw state: setting day 31 while 28 February 2023 is
// shown stores the 31 but raises no event. The line is redrawn before handlers run, so they find
// the new text.
void DesktopDateControl::change(const std::function<void()>& apply)
{
    const QDateTime before = DateValue();
    apply();
    showState();
    if (DateValue() != before)
        onValueChanged();
}

void DesktopDateControl::SetDateValue(const QDateTime& value)
{
    change([&] {
        m_state.checked = value.isValid();
        // Behind an unticked box the old date stays, to come back with the tick.
        if (value.isValid() || !m_emptyDates)
            setDate(value.date());
    });
}

void DesktopDateControl::SetChecked(bool checked)
{
    change([&] {
        m_state.checked = checked;
        // Ticking an empty field proposes a date, while one kept from before the tick was removed
        // comes back unchanged.
        if (checked && !date().isValid())
            setDate(QDate::currentDate().addDays(proposedDaysAhead));
    });
}

// The number is stored unchecked, so parts can be set one after another: from 28 February, day 31
// and then month 3 arrive at 31 March.
void DesktopDateControl::SetDay(int day)
{
    change([&] { m_state.day = day; });
}
void DesktopDateControl::SetMonth(int month)
{
    change([&] { m_state.month = month; });
}
void DesktopDateControl::SetYear(int year)
{
    change([&] { m_state.year = year; });
}
void DesktopDateControl::SetEmptyDates(bool allowed)
{
    // Can change the value with the date untouched: an unticked field that holds a date gains a
    // value once empty dates are disallowed.
    change([&] { m_emptyDates = allowed; });
}
void DesktopDateControl::SetDateFormat(DateFormats format)
{
    change([&] { m_format = format; });
}

void DesktopDateControl::showState()
{
    // Every redraw sets the point to which takeTypedText() returns while the text cannot be read.
    m_stateBeforeTyping = m_state;
    auto& parts = view();
    parts.box->setHidden(!m_emptyDates);
    parts.box->setChecked(m_state.checked);
    // An equal text is not set again, because setText() would move the cursor. Without a value the
    // text is empty.
    if (const QString text = DateValue().date().toString(patternOf(m_format)); text != Text())
        parts.line->setText(text);
    markInvalid(false);
    parts.arrange();
    accessibleDescriptionShown(accessibleDescription());
}

// The value follows every key, because a record can be saved without leaving the field.
void DesktopDateControl::takeTypedText()
{
    const QDateTime before = DateValue();
    const QDate typed = parse(Text(), orderOfParts(patternOf(m_format)));
    const bool emptied = m_emptyDates && Text().trimmed().isEmpty();
    // Each key starts again from the state before typing. On the way to "1.2.2024", "1.2.20" reads
    // as 2020, "1.2.202" reads as nothing and must bring back the old date and not the one of
    // 2020.
    m_state = m_stateBeforeTyping;
    if (typed.isValid())
        setDate(typed);
    if (typed.isValid() || emptied)
        m_state.checked = typed.isValid();
    // Only the box and the mark are updated here. showState() would rewrite the line under the
    // user's cursor and replace the state to return to.
    view().box->setChecked(m_state.checked);
    markInvalid(!typed.isValid());
    if (DateValue() != before)
        onValueChanged();
}

void DesktopDateControl::markInvalid(bool invalid)
{
    m_markedInvalid = invalid;
    view().markInvalid(invalid);
    view().setToolTip(widgets::plainTooltip(shownTooltip()));
}

QString DesktopDateControl::shownTooltip() const
{
    return m_markedInvalid ? invalidTextTooltip() : Tooltip();
}

bool DesktopDateControl::hasInvalidText() const
{
    const QString pattern = patternOf(m_format);
    // Some locales write dates in a form that cannot be typed.
    const bool isTyped = Text() != DateValue().date().toString(pattern);
    return isTyped && !Text().trimmed().isEmpty() && !parse(Text(), orderOfParts(pattern)).isValid();
}

// Serves text such as "31.02.2024", which has three numbers but makes no day. Readable text, and
// text without three numbers, gives an invalid date.
QDate DesktopDateControl::monthWithoutTypedDay() const
{
    if (!hasInvalidText())
        return {};
    const auto parts = partsOf(Text(), orderOfParts(patternOf(m_format)));
    return parts ? dates::monthWithoutDay(parts->year, parts->month, parts->day) : QDate();
}

// What cannot be read stays, so that the user sees what is wrong and saving refuses it.
void DesktopDateControl::finishTyping()
{
    // An empty line does not count as invalid, so it is redrawn: the old date returns unless the
    // field has no value.
    if (hasInvalidText())
        System::Beep();
    else
        showState();
}

QString DesktopDateControl::FormatHint() const
{
    QString hint;
    const QString pattern = patternOf(m_format);
    for (qsizetype index = 0; index < pattern.size(); ++index) {
        const QChar letter = pattern[index];
        if (!QStringView(u"dMy").contains(letter)) {
            hint += letter;
            continue;
        }
        // A run of one letter counts once whatever its length, so "d.M.yy" and "dd.MM.yyyy" both
        // give "DD.MM.YYYY".
        while (index + 1 < pattern.size() && pattern[index + 1] == letter)
            ++index;
        hint += letter == u'y' ? QString("YYYY") : QString(2, letter.toUpper());
    }
    return hint;
}

// Steps the part in which the cursor stands. The cursor stays where it was, so a screen reader, which reads the line
// as the cursor moves, hears nothing of the new date: it is told. The date that the first step shows in an empty field
// moves the cursor, and is read so.
void DesktopDateControl::step(int count)
{
    if (!DateValue().isValid()) {
        SetChecked(true);
        return;
    }
    const int cursor = view().line->cursorPosition();
    const QString order = orderOfParts(patternOf(m_format));
    // The added zero makes the number at the cursor count even before its first digit. In
    // "01.02.2024" with the cursor at 3, "01." becomes "01.0", two numbers, hence the month; at 2
    // it is "010", one number, hence the day.
    const QChar part = order[std::min(numbersIn(Text().left(cursor) + u'0').size(), order.size()) - 1];
    // addMonths() shortens the day where needed, and the result is stored whole: 31 January 2023
    // steps to 28 February and then to 28 March, unlike with SetMonth().
    const QDate stepped = part == u'd' ? date().addDays(count) : date().addMonths(part == u'M' ? count : 12 * count);
    SetDateValue(stepped.startOfDay());
    view().line->setCursorPosition(cursor);
    accessibility::announce(widget()->window(), Text());
}

bool DesktopDateControl::onKeyDown(const QString& key)
{
    // The base class sees the key first, and what it handles does not step the date.
    if (DesktopControl::onKeyDown(key))
        return true;
    if (key != Keys::Up && key != Keys::Down)
        return false;
    step(key == Keys::Up ? 1 : -1);
    return true;
}

bool DesktopDateControl::canEdit(EditCommand command) const
{
    return widgets::canEdit(*view().line, command);
}

void DesktopDateControl::edit(EditCommand command)
{
    widgets::edit(*view().line, command);
}
