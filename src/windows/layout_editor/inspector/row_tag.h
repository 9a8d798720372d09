// The tag of one row of the property list: which field the row belongs to, which column of screen_fields it edits,
// how it is drawn and edited, and its current value. The property sheets make one for every row they add; the list's
// handlers and the inspector's dialogs read and update it.
#pragma once

#include "platform/base/ref.h"

#include <QString>
#include <QStringList>

class imSettingsListbox;

namespace imUI {
class imField;
}

class imSettingsRowTag {
public:
    // How a row is drawn and edited. The numbers are those of the stored layouts' scripts.
    enum class ListBoxRowType : qint64 {
        Heading = 0,     // a group title or the control type; not editable, never stays selected
        Text = 1,        // one line, edited in the cell: names, captions, colours
        LongText = 2,    // edited in the cell or, by its button, in the long value dialog
        Number = 3,      // a whole number, edited in the cell
        CheckBox = 4,    // a flag, stored on the click
        PopUp = 5,       // a choice among rPopUp, from a menu
        Locked = 6,      // shown, never edited
        SystemField = 7, // the protected system field flag: it can be set after a warning, never cleared
    };
    using enum ListBoxRowType;

    // A placeholder with nothing in it.
    imSettingsRowTag() = default;
    // Fills the tag and writes the cells of the row that was added last to the list: the caption in column 0 (with
    // its tooltip), and the value in column 1 as text, or as a check box that "1" or "true" checks. It does not attach
    // itself to the row; imSettingsListbox::addProperty does all three steps.
    imSettingsRowTag(const QString& caption, const QString& value, ListBoxRowType kind, imSettingsListbox& list,
                     const QString& column, const Ref<imUI::imField>& field, const QString& tooltip = {});

    // The control class of a field as its name shows it: "imPanelBox" and "imResubmit" for those containers, else the
    // first nine characters of the name ("imTF_adr_"). A rename keeps it and changes only what follows.
    static QString namePrefixOf(const imUI::imField& field);

    // The field whose property the row shows. The field lives as long as its control; the tag does not keep it.
    WeakRef<imUI::imField> fld;
    QString GUID;         // of the field, when the row was made
    QString imName;       // the field's ScreenFieldName, when the row was made
    QString imNamePrefix; // namePrefixOf(field)
    WeakRef<imSettingsListbox> lb;
    QString rField;     // the column of screen_fields; empty for headings and for the GUID and Prefix rows
    QString rName;      // the caption in column 0
    QStringList rPopUp; // the choices of a pop-up row, in menu order; the sheet sets them after making the row
    ListBoxRowType rType = Heading;
    // The value as the field stores it now: updated by every store from the list and by the dialogs' OK.
    QString rValue;
    // Once a value of the row was stored or handed back by a dialog; never cleared.
    bool SettingsChanged = false;
};
