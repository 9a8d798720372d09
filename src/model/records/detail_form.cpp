// From a row to the screen.
#include "model/records/detail_form.h"

#include "controls/fields/field_scripts.h"
#include "controls/fields/file_box.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/preview_field.h"
#include "controls/screens/field.h"
#include "controls/screens/screen_window.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "model/records/field_values.h"
#include "model/records/record_files.h"
#include "platform/base/formats/encoding.h"
#include "platform/sql/row_set.h"

#include <QHash>

#include <array>
#include <string_view>

namespace {

void clearPreviews(const ScreenWindow& window, const QString& modul)
{
    for (const auto& preview : window.fieldsOf<imQuicklook>(modul))
        preview->ClearPreview();
}

// The box gets the list that copyFiles() returns, not the row's own, so the new record never
// refers to the attachments of the record it was copied from. The rows of the earlier record go
// first; if copying throws, fill() empties the field.
void showCopies(imFilebox& box, const QString& fileList, QStringList& problems)
{
    box.DeleteAllRows();
    records::CopiedFiles copies = records::copyFiles(fileList, box.imName, problems);
    box.imFiles = std::move(copies.files);
    box.imListboxContentsDuplicate(copies.fileList);
}

// The seeds of the two halves of a row's digest.
constexpr std::array<size_t, 2> kDigestSeeds{1, 2};

} // namespace

DetailForm::DetailForm(QString windowName, QString modul, QString table)
    : m_windowName(std::move(windowName)), m_modul(std::move(modul)), m_table(std::move(table))
{}

// Gives a fingerprint of fixed length that is only good for comparison. Rows to be compared must
// come from the same columns in the same order, which is why load() needs a row read by
// selectStatement(): with other columns, update() would take an untouched row for one changed by
// someone else.
QByteArray DetailForm::digestOf(const RowSet& row)
{
    // A text is taken by its bytes as read: decoding one of a hundred million characters and hashing it again as UTF-8,
    // in a cryptographic hash, kept the window from the user for a second. Type and length keep a null apart from an
    // empty text, and "ab", "c" from "a", "bc".
    std::array<size_t, 2> digest = kDigestSeeds;
    for (int column = 0; column < row.ColumnCount(); ++column) {
        // Declared outside the branch that fills it, because `bytes` only points into it and is
        // read after that branch has ended.
        QByteArray other;
        std::string_view bytes;
        int type = QMetaType::QString;
        if (const auto text = row.TextAt(column)) {
            bytes = *text;
        } else {
            const QVariant value = row.ColumnAt(column).Value();
            type = value.typeId();
            other = type == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
            bytes = {other.constData(), size_t(other.size())};
        }
        const qint64 header[] = {type, qint64(bytes.size())};
        // The hash so far seeds that of the header, which seeds that of the bytes, so the order of
        // the columns counts too. The two halves differ only in their first seeds, 1 and 2.
        for (size_t& part : digest)
            part = qHashBits(bytes.data(), bytes.size(), qHashBits(header, sizeof header, part));
    }
    // Copies the bytes out of the local array. The result is never empty, even for a row of nulls,
    // so an empty m_shownDigest can stand for no row.
    return {reinterpret_cast<const char*>(digest.data()), qsizetype(sizeof digest)};
}

QString DetailForm::fillSource() const
{
    if (m_isCopy)
        return "[imUI_ToSQL.DuplicateRecordRows]";
    return m_windowName == kLinkWindowName ? "[imUI_Link_ToSQL.FillDetailRows]" : "[imUI_ToSQL.FillDetailRows]";
}

// Looked up by name at each call, so the form holds no window. The callers use the result
// unchecked: the window must exist before anything is loaded or saved.
Ref<ScreenWindow> DetailForm::window() const
{
    return ScreenWindow::named(m_windowName);
}

QString DetailForm::selectStatement(qint64 id) const
{
    return selectStatement(records::screenFields(m_modul), id);
}

std::optional<QString> DetailForm::detailStatement(qint64 id) const
{
    const auto fields = records::retrieveFields(records::FieldList::statement, m_modul);
    return fields ? std::optional(selectStatement(*fields, id)) : std::nullopt;
}

// Each name brings its own comma, so a screen without fields still gives a valid statement.
// changeSinceShown() reads DateUpdated and LastEditedBy from the result and appends the locking
// clause, so the condition has to stay last.
QString DetailForm::selectStatement(const std::vector<RecordField>& fields, qint64 id) const
{
    QString statement = "SELECT id, ";
    for (const RecordField& field : fields) {
        if (records::holdsValue(field) && !field.isStandardColumn())
            statement += records::sqlName(field.DBFieldName) + ",";
    }
    return statement + "DateCreated, DateUpdated, LastEditedBy FROM " + imDB::prefix() + m_table +
           " WHERE id=" + QString::number(id);
}

std::optional<std::size_t> DetailForm::load(const RowSet& row)
{
    return fill(row, false);
}

std::optional<std::size_t> DetailForm::loadCopy(const RowSet& row)
{
    return fill(row, true);
}

std::optional<std::size_t> DetailForm::fill(const RowSet& row, bool asCopy)
{
    const auto fields = records::retrieveFields(records::FieldList::screen, m_modul);
    if (!fields)
        return std::nullopt;
    // Only after the layout has been read: if that fails, the form still matches the screen.
    // Values kept from the earlier row must not be matched with the fields of this one.
    forgetRow();
    m_isCopy = asCopy;
    QStringList problems;
    {
        const LoadingFields loading;
        clearPreviews(*window(), m_modul);
        for (const RecordField& field : *fields) {
            if (!records::holdsValue(field))
                continue;
            // Such a field is not missed if the screen lacks it.
            if (!records::showsColumn(field) && !window()->find(field.ScreenFieldName))
                continue;
            // Caught field by field, so that one bad value does not keep the rest of the row from
            // the screen.
            try {
                if (asCopy && text::same(field.ControlType, "filebox"))
                    showCopies(*window()->imFB(field.ScreenFieldName), row.Column(field.DBFieldName).StringValue(),
                               problems);
                else
                    fillField(field, row);
            } catch (const RuntimeException& error) {
                logFieldFailure(field, row, error);
                emptyField(field);
            }
        }
    }
    // Read from the controls, so only once they are filled. On saving, linkTextToMake() renews a
    // Linkbox text equal to this one and leaves another as it is.
    m_madeLinkText = linkTextOfMarkedFields(*fields);
    // A copy has no stored row to be compared with; its digest stays empty until insert() has
    // stored it.
    if (!asCopy)
        m_shownDigest = digestOf(row);
    if (!problems.isEmpty())
        im::msgMain(imStrings::imRecordFilesNotCopied() + im::nl2() + problems.join(im::nl1()));
    return fields->size();
}

void DetailForm::logFieldFailure(const RecordField& field, const RowSet& row, const RuntimeException& error) const
{
    // A stored date that cannot be read is named by its text; any other failure at a field is told alike.
    if (text::same(field.ControlType, "date") && dynamic_cast<const UnsupportedFormatException*>(&error))
        im::logError(fillSource() +
                     " ERROR : UnsupportedFormatException : " + row.Column(field.DBFieldName).StringValue());
    else
        im::logError(fillSource() + " ERROR: Value not assigned to Screenfield");
}

// Shows the value, then keeps what the screen could not give back. If a pop-up shows nothing for a
// stored "Rome", {"", "Rome"} is kept: while the field still shows "", update() leaves the column
// alone and the insert of a copy writes "Rome".
void DetailForm::fillField(const RecordField& field, const RowSet& row)
{
    const DatabaseColumn value = row.Column(field.DBFieldName);
    records::showValue(*window(), field, value);
    if (text::isOneOf(field.ControlType, {"checkbox", "radiobutton"}))
        return;
    // Kept under an empty shown text, which is what pictureLiteral() looks for. An update needs
    // nothing kept, as it writes a picture only if its contents have changed.
    if (text::same(field.ControlType, "picture")) {
        // The field would give only the part that fits its frame.
        if (const QByteArray bytes = m_isCopy ? encoding::fromBase64(value.BlobValue()) : QByteArray();
            !bytes.isEmpty())
            m_kept[field.ScreenFieldName] = {{}, QString::fromLatin1(encoding::toBase64(bytes))};
        return;
    }
    // A number column may hold what is no number, which must not stand in the way of saving the other fields.
    const QString stored = value.StringValue();
    const QString shown = records::shownValue(*window(), field);
    // A list that shows all of its stored form, whichever that is, is stored again in the form that it gives.
    if (const auto list = window()->find<ListField>(field.ScreenFieldName); list && list->holdsAllOf(stored.trimmed()))
        return;
    // A number is kept even if shown exactly as stored: an unchanged "12a" would otherwise go
    // through numberLiteral() on every save. A column without text is not kept, so its field is
    // saved as it shows.
    if (!stored.isEmpty() && (shown != stored || text::same(field.ControlType, "number"))) {
        // Bytes have no text that could be quoted back into the column, so a copy leaves such a
        // column out.
        const bool isBinary =
            value.Value().typeId() == QMetaType::QByteArray && !text::same(field.ControlType, "filebox");
        m_kept[field.ScreenFieldName] = {shown, isBinary ? std::nullopt : std::optional(stored)};
    }
}

void DetailForm::emptyField(const RecordField& field)
{
    if (!window()->find(field.ScreenFieldName))
        return;
    records::showValue(*window(), field, DatabaseColumn(field.DBFieldName, {}));
    // Read back after emptying, as keptFor() compares with what the control itself gives. Without
    // a stored text, an update leaves the column alone and a copy omits it, until the user changes
    // the field.
    m_kept[field.ScreenFieldName] = {records::shownValue(*window(), field), std::nullopt};
}

// The digest stays empty, so if the row can be read after all, update() reports a change instead
// of writing the emptied fields over it.
void DetailForm::loadNothing()
{
    const LoadingFields loading;
    forgetRow();
    m_isCopy = false;
    clearPreviews(*window(), m_modul);
    for (const RecordField& field : records::screenFields(m_modul)) {
        if (records::holdsValue(field))
            emptyField(field);
    }
}

const DetailForm::LogSources& DetailForm::logSources() const
{
    static const LogSources records{"[imSQL.Insert]", "[imSQL.Update] ", "[imSQL.DoFileboxFileSaveRows]",
                                    "[imSQL.Delete_NewlyAddedFiles_WhenCancelingRows]",
                                    "[imSQL.RetrieveIDfromCodeTable]"};
    static const LogSources links{
        "[imLinkSQL.Insert]", "[imLinkSQL.Update] Modul=", "[imLinkSQL.DoFileboxFileSaveRows]",
        "[imLinkSQL.Delete_NewlyAddedFiles_WhenCancelingRows]", "[imLinkSQL.RetrieveIDfromCodeTable]"};
    return text::same(m_windowName, kLinkWindowName) ? links : records;
}

// Takes in every box of the module, so accept() calls it only after acceptChanges() on the boxes
// that were written; the other way round, files that the saved row lists would be deleted.
void DetailForm::discardNewFiles() const
{
    for (const auto& box : window()->fieldsOf<imFilebox>(m_modul))
        box->discardChanges(logSources().discard);
}
