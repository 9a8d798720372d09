#include "controls/fields/date_field.h"

#include "controls/fields/field_menu.h"
#include "controls/screens/field.h"
#include "controls/state/field_look.h"
#include "core/texts/texts.h"
#include "core/util/date_helpers.h"
#include "platform/base/formats/dates.h"

QDateTime imDateControl::imLegacyDateFromSQL(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QDateTime date = im::imControlDateFromSQL(text, true);
    if (!date.isValid())
        throw UnsupportedFormatException("Invalid date value: " + text);
    return date;
}

void imDateControl::applyLook(const imUI::imField& field)
{
    SetDateFormat(DateFormats(field.Value1));
    SetEmptyDates(field.Bool2);
    SetFontSize(imUI::imFontSizeMacFields);
    SetFontName(imUI::imFontFieldsMac);
    SetCalendarButtonName(arbStrings::Calendar());
}

void imDateControl::applyInitialValue(const imUI::imField& field)
{
    SetChecked(field.Bool1);
    if (EmptyDates())
        return;
    constexpr int kYearOfNoDate = 1900;
    SetDay(1);
    SetMonth(1);
    SetYear(kYearOfNoDate);
}

QString imDateControl::invalidTextTooltip() const
{
    if (const QDate month = monthWithoutTypedDay(); month.isValid())
        return imStrings::imDateFieldNoSuchDayTip().arg(dates::monthAndYear(month),
                                                        QString::number(month.daysInMonth()));
    return imStrings::imDateFieldInvalidTip().arg(FormatHint());
}

void imDateControl::buildMenu(FieldMenu& menu)
{
    const QDateTime date = DateValue();
    menu.addDataFieldItems(date.isValid() ? QString(" LIKE '" + dates::sqlDate(date) + "'") : QString(" IS NULL"));
}
