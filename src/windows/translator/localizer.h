// The translator window's controller. It lists the screen fields that have a text to translate, one record each, shows
// the texts of one of them in the window's ten fields, takes the user's edits back into that record, and writes the
// changed records to `screen_fields`.
//
// Edits live in the fields until they are taken over (checkForChanges): when another row is shown, the row on display
// is pressed or shown again, the language changes, and before Save and the closing question, so that nothing typed is
// lost. A taken-over edit marks its record; only marked records are written.
#pragma once

#include "platform/base/ref.h"
#include "windows/translator/translation_list.h"

#include <QString>

#include <optional>

class WindowTranslatorClass;

// One screen field as the translator holds it: the row tag of its row in the window's list.
class imLocalizerRecord : public Object {
public:
    QString GUID;
    QString ScreenFieldName;
    // The English texts, as edited, and the translation list with the edits merged in.
    translator::Texts texts;
    QString JSON;
    // As stored: as read, and after each save of the record. Undo goes back to them.
    translator::Texts originalTexts;
    QString OriginalJSON;
    // Holds edits that are not saved yet.
    bool HasChanges = false;
};

class imLocalizer {
public:
    // The window owns the localizer, and outlives it.
    explicit imLocalizer(WindowTranslatorClass& window);

    // The language whose texts the translated fields show, and under which their edits are taken over. It follows the
    // language pop-up only through changeLanguage(), so that edits made under one language are never stored under
    // another.
    const QString& Language() const { return mLanguage; }
    // Takes the edits over under the language shown so far, then shows the row again in the new one.
    void changeLanguage(const QString& language);

    // The row whose texts the fields show; -1 for none.
    qint64 LastSelectedListindex = -1;

    // Fills the list, once, and selects its first row, which shows it. A failure is shown, and leaves the list empty.
    void imListAddControls();
    // Shows the texts of row LastSelectedListindex; does nothing without one.
    void imShowText();
    // Empties the ten fields and takes them out of use, while no row is shown.
    void showNothing();
    // Takes the edits of the fields into the record of the row shown, and marks it if anything differs. Does nothing
    // without a row shown.
    void checkForChanges();
    // Up and Down in a text field move the list's selection and are consumed; any key first selects row 0 if none is.
    bool imHandleKeyDown(const QString& key);
    // Whether any record is marked. Call checkForChanges() first to count what is still in the fields.
    bool imListHasChanges() const;
    // Puts the selected row's record back to its stored texts and shows them.
    void imUndo();
    // Writes every marked record, one statement and commit each, and stops at the first failure, which is shown. The
    // records written lose their mark and take their texts as the stored ones; the others keep theirs. Save is disabled
    // and the window's changed mark cleared only when all were written. False after a failure.
    bool imSaveChangesToDatabase();

    // While the fields are filled from a record, so that what they raise is no edit of the user's.
    bool showing() const { return m_showing; }

    // The record of a row; nil for -1 or a row without one.
    Ref<imLocalizerRecord> recordAt(qint64 row) const;

private:
    void imListAddControlsRows();
    bool imSaveChangesToDatabaseRows();
    // Fills the translated fields from the record's entry of Language(). False for a list that cannot be read, which
    // is shown.
    bool jsonToFields(const imLocalizerRecord& record);
    // The translated fields, and the snapshot of what they showed after the record was shown.
    translator::Texts translatedFields() const;
    void takeSnapshot(const imLocalizerRecord& record);
    // Merges the translated fields into the record's list, if they differ from the snapshot. True when the record
    // changed; an unreadable list is shown, and keeps the record as it is.
    bool translationChanged(imLocalizerRecord& record);
    void showTexts(const imLocalizerRecord& record);
    void markChanged();

    WindowTranslatorClass& w;
    QString mLanguage;
    // The GUID of the record that the snapshot belongs to, and the translated texts that were shown.
    QString mSnapshotGUID;
    std::optional<translator::Texts> CurrentTranslationOriginal;
    bool m_showing = false;
};
