/*
 * Empties a screen's fields class by class, each class in its own way, and disables them in the
 * same pass. The fields come from ScreenWindow::fieldsOf(), so screens that were deferred are
 * built first and closed fields are left out.
 */
#include "controls/screens/screen_clearing.h"

#include "controls/fields/button_fields.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/date_field.h"
#include "controls/fields/field_scripts.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/picture/picture_field.h"
#include "controls/fields/preview_field.h"
#include "controls/fields/text_fields.h"
#include "controls/screens/screen_window.h"

namespace {

void clearDate(imDateControl& field, DayOfAnEmptyDate emptyDay)
{
    // A field that cannot be empty gets a fixed day instead, 1 January 1900, and `emptyDay` plays
    // no part.
    if (!field.EmptyDates()) {
        field.SetDateValue(QDate(1900, 1, 1).startOfDay());
        return;
    }
    // No date; the day stays behind the box.
    if (emptyDay == DayOfAnEmptyDate::today)
        field.SetDateValue(QDate::currentDate().startOfDay());
    // Unticked last, so that the box ends empty whatever setting the date did to it.
    field.SetChecked(false);
}

// `clear` is called on a field while it still has its old enabled state. An empty `modul` takes in
// the fields of all screens.
template <class Control, class Function>
void clearAndDisable(const ScreenWindow& window, const QString& modul, Function clear)
{
    for (const auto& field : window.fieldsOf<Control>(modul)) {
        clear(*field);
        field->SetEnabled(false);
    }
}

} // namespace

void clearScreen(const ScreenWindow& window, const QString& modul, DayOfAnEmptyDate emptyDay)
{
    // A named local, so that it lasts until the function returns and spans all the changes below.
    const LoadingFields loading;
    const auto emptyText = [](auto& field) { field.SetText({}); };
    const auto switchOff = [](auto& field) { field.SetValue(false); };

    clearAndDisable<imTextField>(window, modul, emptyText);
    clearAndDisable<imTextArea>(window, modul, emptyText);
    clearAndDisable<imComboBox>(window, modul, [](imComboBox& field) {
        field.RemoveAllRows();
        field.Clear();
    });
    // Only the choice is dropped; the rows stay.
    clearAndDisable<imPopupMenu>(window, modul, [](imPopupMenu& field) { field.SetSelectedRowIndex(-1); });
    clearAndDisable<imDateControl>(window, modul, [emptyDay](imDateControl& field) { clearDate(field, emptyDay); });
    clearAndDisable<imCheckBox>(window, modul, switchOff);
    clearAndDisable<imRadioButton>(window, modul, switchOff);
    // A button has no content to empty, so the function does nothing and the button is just
    // disabled.
    clearAndDisable<imScriptButton>(window, modul, [](imScriptButton&) {});
    clearAndDisable<imCanvas>(window, modul, [](imCanvas& field) { field.LoadPicture({}); });
    clearAndDisable<imQuicklook>(window, modul, [](imQuicklook& field) { field.ClearPreview(); });
    // Lists and file boxes stay enabled, for scrolling and for opening files.
    for (const auto& list : window.fieldsOf<ListField>(modul))
        list->DeleteAllRows();
}
