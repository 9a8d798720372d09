// A field for a date, with a calendar to pick from. With EmptyDates it has a check box and may hold no date.
// While what is typed is no date it shows in red, also after the field is left, and the value is the one from before
// the typing; whoever stores the value refuses such a field, naming FormatHint(). While red, its tool tip is
// invalidTextTooltip() in place of Tooltip().
#pragma once

#include "platform/ui/controls/control.h"

#include <QDateTime>

class DateWidget;

class DesktopDateControl : public DesktopControl {
public:
    // Any other number is taken as Automatic, the locale's form.
    enum class DateFormats { Automatic = 0, MonthDayYear = 1, DayMonthYear = 2, YearMonthDay = 3 };

    DesktopDateControl();

    // The start of the day; invalid when the field is empty. Setting a date ticks Checked, an invalid one clears it.
    QDateTime DateValue() const;
    void SetDateValue(const QDateTime& value);

    // The date behind the check box, ticked or not; 0 before any was set. The parts may be set in any order, and
    // setting them leaves Checked alone.
    int Day() const { return m_state.day; }
    int Month() const { return m_state.month; }
    int Year() const { return m_state.year; }
    void SetDay(int day);
    void SetMonth(int month);
    void SetYear(int year);

    bool EmptyDates() const { return m_emptyDates; }
    void SetEmptyDates(bool allowed);
    // Without EmptyDates there is no box, and the field shows its date whatever Checked says.
    bool Checked() const { return m_state.checked; }
    void SetChecked(bool checked);
    // Ticking a field that has never held a date gives it the day that lies so far from today.
    int proposedDaysAhead = 0;
    DateFormats DateFormat() const { return m_format; }
    void SetDateFormat(DateFormats format);
    // As shown.
    QString Text() const;
    // Whether the user has typed something that is no date, and that DateValue therefore does not hold.
    bool hasInvalidText() const;
    // Where what is typed has the field's form but names a day past its month's end, as the 31st of April: the first
    // of that month. Invalid otherwise.
    QDate monthWithoutTypedDay() const;
    // The form in which a date is typed here, such as "DD.MM.YYYY".
    QString FormatHint() const;
    // Says why the field is red; FormatHint() unless a subclass words it.
    virtual QString invalidTextTooltip() const { return FormatHint(); }
    // What the pointer shows over the field: Tooltip(), or invalidTextTooltip() while the field is red.
    QString shownTooltip() const;

    // DateValue has changed, by the user or from code.
    Event<void()> ValueChanged;
    virtual void onValueChanged() { ValueChanged(); }

    // What the tools call the button that opens the calendar.
    void SetCalendarButtonName(const QString& name);

    // The up and down keys step day, month or year.
    bool onKeyDown(const QString& key) override;
    bool canEdit(EditCommand command) const override;
    void edit(EditCommand command) override;

protected:
    // The line and the check box bear the field's name; the line tells the form in which a date is typed after the
    // description, before a wrong entry makes the field red.
    void accessibleNameShown(const QString& name) override;
    void accessibleDescriptionShown(const QString& description) override;

private:
    struct State {
        int day = 0;
        int month = 0;
        int year = 0;
        bool checked = false;
    };

    DateWidget& view() const;
    QDate date() const;
    void setDate(QDate date);
    void change(const std::function<void()>& apply);
    void showState();
    void takeTypedText();
    void finishTyping();
    void step(int count);
    void markInvalid(bool invalid);

    State m_state;
    State m_stateBeforeTyping;
    DateFormats m_format = DateFormats::Automatic;
    bool m_emptyDates = false;
    bool m_markedInvalid = false;
};
