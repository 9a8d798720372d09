/*
 * Moves texts between the database, the records tagged to the list's rows and the window's paired
 * text fields. Showing a row fills the fields from its record and takes a snapshot of the
 * translated ones; checkForChanges() later compares the fields with the record and the snapshot to
 * bring edits back. LastSelectedListindex and mLanguage say which record and language the fields
 * belong to, so edits have to be taken over before either one moves. Saving walks the rows and
 * writes the marked records, first to the database and then to the session's copy.
 */
#include "windows/translator/localizer.h"

#include "controls/helpers/record_scroller.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/guard.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/lists/list_box.h"
#include "windows/translator/translator_window.h"

using translator::Text;
using translator::Texts;

namespace {

// The file boxes and list boxes of the designed screens, whose default value is a text of their own.
bool hasOwnDefaultValue(const QString& screenFieldName)
{
    // A name such as "imLBCity" leaves both default-value fields open for editing in showTexts();
    // with other names they are filled but disabled.
    return text::startsWith(screenFieldName, "imFB") || text::startsWith(screenFieldName, "imLB");
}

Ref<imLocalizerRecord> recordOf(const RowSet& row)
{
    const auto record = makeRef<imLocalizerRecord>();
    // Each column read by name here, the five of kTexts included, has to be in the SELECT of
    // imListAddControlsRows().
    record->GUID = row.Column("GUID").StringValue();
    record->ScreenFieldName = row.Column("ScreenFieldName").StringValue();
    for (const Text text : translator::kTexts)
        record->texts[text] = row.Column(translator::memberName(text)).StringValue();
    record->JSON = row.Column("JSON").StringValue();
    // The stored copies start equal to the working ones, so an undo before the first save returns
    // to what was read.
    record->originalTexts = record->texts;
    record->OriginalJSON = record->JSON;
    return record;
}

// A field whose texts are all blank, or only its default value, has nothing to translate.
bool isTranslatable(const imLocalizerRecord& record)
{
    // The translation list is not looked at: a field whose four English texts are blank gets no
    // row, even if its JSON holds entries.
    for (const Text text : {Text::Caption, Text::CueText, Text::FieldNames, Text::HelpTag})
        if (!record.texts[text].trimmed().isEmpty())
            return true;
    return false;
}

// The statement has seven placeholders, filled by position: the five texts in the order of kTexts,
// then JSON, then the GUID for the WHERE clause. valuesOf() must keep the same order, or texts
// would land in the wrong columns.
QString updateOf(const QString& table)
{
    QStringList assignments;
    for (const Text text : translator::kTexts)
        assignments << translator::memberName(text) + " = ?";
    return "UPDATE " + table + " SET " + assignments.join(", ") + ", JSON = ? WHERE GUID = ?";
}

QVariantList valuesOf(const imLocalizerRecord& record)
{
    QVariantList values;
    for (const Text text : translator::kTexts)
        values << record.texts[text];
    return values << record.JSON << record.GUID;
}

void showUnreadable(const imLocalizerRecord& record, const translator::UnreadableList& problem)
{
    im::imMessageBox(imStrings::xLateUnreadableTranslations().replace("{field}", record.ScreenFieldName) + im::nl2() +
                     problem.message);
}

} // namespace

// Starts with the language that the pop-up has selected at its row 0, because changeLanguage()
// hears only of later choices.
imLocalizer::imLocalizer(WindowTranslatorClass& window) : w(window), mLanguage(WindowTranslatorClass::kLanguages[0]) {}

void imLocalizer::changeLanguage(const QString& language)
{
    // Choosing the shown language again leaves the fields alone, with whatever is typed in them.
    if (language == mLanguage)
        return;
    // Has to run while mLanguage is still the old one: one line later, German text in the fields
    // would be merged into the French entry.
    checkForChanges();
    mLanguage = language;
    imShowText();
}

Ref<imLocalizerRecord> imLocalizer::recordAt(qint64 row) const
{
    const auto& list = w.lbScreenFields;
    // Turns away -1, the value for no row, and bounds the index by the list's int row count, so
    // the cast below loses nothing.
    if (row < 0 || row >= list->RowCount())
        return {};
    return list->rowTag<imLocalizerRecord>(int(row));
}

void imLocalizer::imListAddControls()
{
    imListAddControlsRows();
}

void imLocalizer::imListAddControlsRows()
{
    const QString query = "SELECT GUID,ScreenFieldName,Caption,FieldNames,DefaultValue,HelpTag,CueText,JSON FROM " +
                          imDB::prefix() + "screen_fields ORDER BY ScreenFieldName";
    Ref<RowSet> rows;
    try {
        rows = imDB::imDatabase->SelectChecked(query);
    } catch (const DatabaseException& error) {
        im::logError("[imLocalizer.imListAddControlsRows] ERROR : " + error.Message + ", SQL : " + query);
        im::imMessageBox(imStrings::xLateListboxError() + " " + im::nl2() + error.Message);
        return;
    }
    const auto& list = w.lbScreenFields;
    for (const RowSet& row : *rows) {
        const auto record = recordOf(row);
        if (!isTranslatable(*record))
            continue;
        list->AddRow(record->ScreenFieldName);
        // The row tag is where the record is kept; showing, saving, undo and the row colours all
        // reach it through recordAt().
        list->SetRowTagAt(list->LastAddedRowIndex(), record);
    }
    rows->Close();
    // Shows the row before it returns.
    if (list->RowCount() > 0)
        list->SetSelectedRowIndex(0);
}

void imLocalizer::imShowText()
{
    const auto record = recordAt(LastSelectedListindex);
    if (!record)
        return;
    showTexts(*record);
    const auto blank = [&](Text text) { return record->texts[text].trimmed().isEmpty(); };
    // The first English text that is not blank decides where typing starts: with a blank Caption
    // and the CueText "Search", the translated CueText field gets the focus.
    const auto first = std::find_if_not(translator::kTexts.begin(), translator::kTexts.end(), blank);
    // A row chosen in the list leaves the focus there, where the letters typed next find rows: in a caption they
    // replaced its text.
    if (first == translator::kTexts.end() || w.lbScreenFields->HasFocus())
        w.lbScreenFields->SetFocus();
    else
        w.translatedField(*first)->SetFocus();
    // The browser is given a position counted from 1: row 0 of 40 is passed as 1 and 40.
    w.imStringBrowser->Set(LastSelectedListindex + 1, w.lbScreenFields->RowCount());
}

// The snapshot stays as it was. With LastSelectedListindex at -1, checkForChanges() finds no
// record and stops before it would compare the emptied fields with anything.
void imLocalizer::showNothing()
{
    const ScopedValue showing(m_showing, true);
    for (const Text text : translator::kTexts) {
        for (const auto& field : {w.defaultField(text), w.translatedField(text)}) {
            field->SetText({});
            field->SetEnabled(false);
        }
    }
}

void imLocalizer::showTexts(const imLocalizerRecord& record)
{
    // As long as this is set, textField_TextChanged() returns early, so filling the fields does
    // not enable Save and Undo.
    const ScopedValue showing(m_showing, true);
    for (const Text text : translator::kTexts) {
        w.defaultField(text)->SetText(record.texts[text]);
        // Emptied first, because jsonToFields() sets nothing when the language has no entry or the
        // list is unreadable; the previous row's translation would otherwise stay and pass for
        // this one's.
        w.translatedField(text)->SetText({});
    }
    const bool readable = jsonToFields(record);
    // Must follow the filling, since it reads the fields back: taken earlier, it would hold empty
    // texts, and the stored translation would count as an edit.
    takeSnapshot(record);
    // What cannot be read cannot take edits either, which would be lost.
    const bool ownDefault = hasOwnDefaultValue(record.ScreenFieldName);
    for (const Text text : translator::kTexts) {
        const bool editable = text != Text::DefaultValue || ownDefault;
        w.defaultField(text)->SetEnabled(editable);
        // An unreadable list closes only the translated fields; the English texts have columns of
        // their own and can still be edited.
        w.translatedField(text)->SetEnabled(editable && readable);
    }
}

bool imLocalizer::jsonToFields(const imLocalizerRecord& record)
{
    try {
        // A language without an entry is no failure: the fields stay empty and open for a first
        // translation.
        if (const auto entry = translator::entryOf(record.JSON, mLanguage))
            for (const Text text : translator::kTexts)
                w.translatedField(text)->SetText((*entry)[text]);
        return true;
    } catch (const translator::UnreadableList& problem) {
        showUnreadable(record, problem);
        return false;
    }
}

Texts imLocalizer::translatedFields() const
{
    Texts texts;
    for (const Text text : translator::kTexts)
        texts[text] = w.translatedField(text)->Text();
    return texts;
}

void imLocalizer::takeSnapshot(const imLocalizerRecord& record)
{
    mSnapshotGUID = record.GUID;
    CurrentTranslationOriginal = translatedFields();
}

bool imLocalizer::translationChanged(imLocalizerRecord& record)
{
    // Without a snapshot of this very record there is nothing to compare the fields with, so they
    // count as unchanged rather than being merged into the wrong record.
    if (!CurrentTranslationOriginal || mSnapshotGUID != record.GUID)
        return false;
    const Texts shown = translatedFields();
    if (shown == *CurrentTranslationOriginal)
        return false;
    try {
        // If merged() throws, the assignment does not happen and the record keeps its list as it
        // was.
        record.JSON = translator::merged(record.JSON, mLanguage, shown);
    } catch (const translator::UnreadableList& problem) {
        showUnreadable(record, problem);
        return false;
    }
    // So that the same edit is not taken over, and the record marked, once more after a save.
    CurrentTranslationOriginal = shown;
    return true;
}

void imLocalizer::checkForChanges()
{
    const auto record = recordAt(LastSelectedListindex);
    if (!record)
        return;
    bool changed = false;
    // English texts are compared with the record directly. The translated ones need the snapshot,
    // as the record holds them only inside its JSON.
    for (const Text text : translator::kTexts) {
        const QString& shown = w.defaultField(text)->Text();
        if (record->texts[text] != shown) {
            record->texts[text] = shown;
            changed = true;
        }
    }
    // Called even when an English text already differs, because the call also does the merge.
    if (translationChanged(*record))
        changed = true;
    if (!changed)
        return;
    // Nothing here takes the mark away again: "City" changed to "Town", taken over and then typed
    // back to "City" is still written by the next save.
    record->HasChanges = true;
    markChanged();
}

void imLocalizer::markChanged()
{
    w.pbSave->SetEnabled(true);
    w.SetChanged(true);
    // Repaints the rows, whose colour depends on HasChanges.
    w.lbScreenFields->Refresh();
}

bool imLocalizer::imHandleKeyDown(const QString& key)
{
    const auto& list = w.lbScreenFields;
    const int rows = list->RowCount();
    if (rows == 0)
        return false;
    // Read before a row is selected below. With none shown it is -1, so Down then asks for row 0
    // and does not skip to row 1.
    const qint64 shown = LastSelectedListindex;
    if (list->SelectedRowIndex() < 0)
        list->SetSelectedRowIndex(0);
    if (key == Keys::Up) {
        // At either end of the list the selection stays put, but the key still counts as handled.
        if (shown > 0)
            list->SetSelectedRowIndex(int(shown - 1));
        return true;
    }
    if (key == Keys::Down) {
        if (shown < rows - 1)
            list->SetSelectedRowIndex(int(shown + 1));
        return true;
    }
    return false;
}

bool imLocalizer::imListHasChanges() const
{
    const auto& list = w.lbScreenFields;
    for (int row = 0; row < list->RowCount(); ++row)
        if (const auto record = recordAt(row); record && record->HasChanges)
            return true;
    return false;
}

void imLocalizer::imUndo()
{
    // The fields are not taken over first: what is typed in them is to be dropped, and showTexts()
    // overwrites it.
    LastSelectedListindex = w.lbScreenFields->SelectedRowIndex();
    const auto record = recordAt(LastSelectedListindex);
    if (!record)
        return;
    record->texts = record->originalTexts;
    // The list holds all languages, so an undo while German is shown also drops unsaved French
    // edits of this record.
    record->JSON = record->OriginalJSON;
    record->HasChanges = false;
    showTexts(*record);
    w.lbScreenFields->Refresh();
    // Other rows may still hold unsaved edits, so Save and the window's mark go only with the last
    // marked record.
    if (!imListHasChanges()) {
        w.pbSave->SetEnabled(false);
        w.SetChanged(false);
    }
}

bool imLocalizer::imSaveChangesToDatabase()
{
    checkForChanges();
    // After a failure Save stays enabled, and pressing it again writes only the records still
    // marked.
    if (!imSaveChangesToDatabaseRows())
        return false;
    w.pbSave->SetEnabled(false);
    w.SetChanged(false);
    return true;
}

bool imLocalizer::imSaveChangesToDatabaseRows()
{
    const QString statement = updateOf(imDB::prefix() + "screen_fields");
    const auto& list = w.lbScreenFields;
    for (int row = 0; row < list->RowCount(); ++row) {
        const auto record = recordAt(row);
        if (!record || !record->HasChanges)
            continue;
        try {
            // Each record has its own transaction: if the third of five fails, the first two are
            // committed and unmarked, and the last three stay marked.
            Transaction transaction(imDB::connection());
            imDB::imDatabase->ExecuteChecked(statement, valuesOf(*record));
            transaction.commit();
        } catch (const DatabaseException& error) {
            im::logError("[imLocalizer.imSaveChangesToDatabaseRows] ERROR : " + error.Message + ", SQL : " + statement);
            im::imMessageBox(imStrings::xLateSaveError() + im::nl2() + error.Message);
            return false;
        }
        // The session's copy of the layout is what the screens are built from, and what a layout save writes back.
        try {
            imDB::imTempTables->ExecuteSQL(updateOf("screen_fields"), valuesOf(*record));
        } catch (const DatabaseException& error) {
            // Only logged, because the database already has the record: it counts as saved and the
            // loop goes on.
            im::logError("[imLocalizer.imSaveChangesToDatabaseRows] " + error.Message);
        }
        record->originalTexts = record->texts;
        record->OriginalJSON = record->JSON;
        record->HasChanges = false;
        // Inside the loop, so that rows already written change colour even if a later one fails.
        list->Refresh();
    }
    return true;
}
