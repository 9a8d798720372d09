// From the screen to a row.
#include "controls/fields/field_control.h"
#include "controls/fields/file_box.h"
#include "controls/fields/picture/picture_field.h"
#include "controls/screens/field.h"
#include "controls/screens/screen_window.h"
#include "core/db/backend.h"
#include "core/db/session/file_store.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "model/records/detail_form.h"
#include "model/records/field_values.h"
#include "model/records/record_files.h"
#include "model/records/record_statements.h"
#include "platform/sql/quoting.h"
#include "platform/sql/row_set.h"
#include "platform/sql/transaction.h"

#include <algorithm>

struct DetailForm::Changes {
    // Pair by pair.
    QStringList columns;
    QStringList literals;
    // What is to be told of the save once it has been committed.
    std::vector<Ref<imCanvas>> pictures;
    std::vector<Ref<imFilebox>> fileBoxes;
    QStringList fileProblems;

    // Of two fields for one column the later counts.
    void set(const QString& column, const QString& literal)
    {
        const QString name = records::sqlName(column);
        const auto known = std::ranges::find_if(columns, [&](const QString& other) { return text::same(other, name); });
        if (known != columns.end()) {
            literals[known - columns.begin()] = literal;
        } else {
            columns << name;
            literals << literal;
        }
    }
};

namespace {

// The record writer of a server keeps its own account of what it ran. Elsewhere an insert is logged once it has run
// and an update before it runs; a failure is logged with its statement either way.
qint64 runInsert(const QString& statement, const QString& table, const QString& logSource)
{
    imDBInterface& database = *imDB::imDatabase;
    const auto writer = imDB::imDatabase.as<IDBRecordWriter>();
    if (!writer) {
        database.ExecuteChecked(statement);
        records::logStatement(logSource, statement);
    }
    const qint64 id = writer ? writer->InsertChecked(statement, table) : database.LastInsertID(table);
    if (id < 1)
        throw DatabaseException(imStrings::imDataBoxRecordDetailInsertNoID() + "\n" + database.ErrorMessage());
    return id;
}

void runUpdate(const QString& statement, const QString& table, qint64 id, const QString& logSource)
{
    imDBInterface& database = *imDB::imDatabase;
    if (const auto writer = imDB::imDatabase.as<IDBRecordWriter>()) {
        if (!writer->UpdateRecord(statement, table, QString::number(id)))
            throw DatabaseException(database.ErrorMessage());
        return;
    }
    records::logStatement(logSource, statement);
    database.ExecuteChecked(statement);
    if (database.connection().ChangedRowCount() == 0)
        throw DatabaseException(imStrings::imDBUIRecordMissing());
}

// Nothing leaves the column of a new row to its default.
std::optional<QString> literalOfText(const RecordField& field, const QString& shown, bool isNew,
                                     const QString& codeSource)
{
    const imDBInterface& database = *imDB::imDatabase;
    const auto is = [&](const char* controlType) { return text::same(field.ControlType, controlType); };
    if (shown.contains(QChar::Null))
        throw InvalidArgumentException(imStrings::imRecordInvalidText().arg(field.DBFieldName));
    if (is("number"))
        return records::numberLiteral(field, shown);
    if (is("checkbox") || is("radiobutton"))
        return shown;
    if (is("text"))
        return records::textLiteral(field, shown);
    if (is("date") && shown.isEmpty())
        return isNew ? std::nullopt : std::optional(database.EditLiteral({}, "date", false));
    if (!field.holdsCode())
        return sql::quote(shown);
    if (const QString code = shown.trimmed(); !code.isEmpty()) {
        const qint64 id = records::codeId(field.DBTableName, code, codeSource);
        return id > 0 ? std::optional(QString::number(id)) : std::nullopt;
    }
    return isNew ? std::nullopt : std::optional<QString>("NULL");
}

} // namespace

// A name that a script gave is kept; one made here follows the fields it was made of.
std::optional<QString> DetailForm::linkTextToMake(const RecordField& field,
                                                  const std::vector<RecordField>& fields) const
{
    if (!text::same(field.DBFieldName, "Linkbox") || !text::same(field.ControlType, "text"))
        return std::nullopt;
    const QString shown = records::shownValue(*window(), field).trimmed();
    const bool madeHere = !m_madeLinkText.isEmpty() && shown == m_madeLinkText;
    if (!shown.isEmpty() && !madeHere)
        return std::nullopt;
    const QString made = linkTextOfMarkedFields(fields);
    return made.isEmpty() && !madeHere ? std::nullopt : std::optional(made);
}

// Null unless the field still shows what it made of a value that it could not show as it is.
const DetailForm::KeptValue* DetailForm::keptFor(const RecordField& field, const QString& shown, bool isNew) const
{
    const auto kept = m_kept.find(field.ScreenFieldName);
    return kept != m_kept.end() && kept->second.shown == shown && (!isNew || m_isCopy) ? &kept->second : nullptr;
}

std::optional<QString> DetailForm::pictureLiteral(const RecordField& field, bool isNew, Changes& changes) const
{
    const auto picture = window()->imCV(field.ScreenFieldName);
    if (!picture->ContentsChanged) {
        const KeptValue* kept = isNew ? keptFor(field, {}, isNew) : nullptr;
        if (kept && kept->stored)
            return sql::quote(*kept->stored);
    }
    if (isNew ? !picture->Photo : !picture->ContentsChanged)
        return std::nullopt;
    changes.pictures.push_back(picture);
    return sql::quote(records::shownValue(*window(), field));
}

// The files may have been edited even if the list has not.
std::optional<QString> DetailForm::fileListLiteral(const RecordField& field, bool isNew, Changes& changes) const
{
    const QString shown = records::shownValue(*window(), field);
    const KeptValue* kept = keptFor(field, shown, isNew);
    const std::optional<QString> list = kept ? kept->stored : shown;
    if (!list)
        return std::nullopt;
    changes.fileBoxes.emplace_back(window()->imFB(field.ScreenFieldName))->deleteRemovedFiles();
    attachments::confirm(records::guidsOf(*list));
    return sql::quote(
        records::storeEditedFiles(*list, field.ScreenFieldName, logSources().fileSave, changes.fileProblems));
}

std::optional<QString> DetailForm::literal(const RecordField& field, bool isNew, Changes& changes) const
{
    if (text::same(field.ControlType, "picture"))
        return pictureLiteral(field, isNew, changes);
    if (text::same(field.ControlType, "filebox"))
        return fileListLiteral(field, isNew, changes);
    if (text::same(field.ControlType, "date"))
        records::refuseInvalidDate(*window(), field);
    const QString shown = records::shownValue(*window(), field);
    if (const KeptValue* kept = keptFor(field, shown, isNew))
        return isNew && kept->stored ? std::optional(sql::quote(*kept->stored)) : std::nullopt;
    return literalOfText(field, shown, isNew, logSources().codeId);
}

// The text that names the record in link lists where nothing else gives one, as where the scripts that make it do not
// run: what the fields marked "Show in Linkbox" show, in their tab order, those that show nothing left out.
QString DetailForm::linkTextOfMarkedFields(const std::vector<RecordField>& fields) const
{
    std::vector<std::pair<int, QString>> parts;
    for (const RecordField& field : fields) {
        const auto control = window()->find(field.ScreenFieldName);
        if (!control || !control->IsShortListText || !records::holdsValue(field) || field.isStandardColumn() ||
            text::same(field.DBFieldName, "Linkbox") || text::isOneOf(field.ControlType, {"picture", "filebox"}))
            continue;
        if (const QString shown = records::shownValue(*window(), field).simplified(); !shown.isEmpty())
            parts.emplace_back(control->FldProperties ? control->FldProperties->TabIndex : 0, shown);
    }
    std::ranges::stable_sort(parts, {}, &std::pair<int, QString>::first);
    QStringList texts;
    for (const auto& part : parts)
        texts << part.second;
    return texts.join(u' ');
}

DetailForm::Changes DetailForm::collect(bool isNew) const
{
    Changes changes;
    const std::vector<RecordField> fields = records::screenFields(m_modul);
    for (const RecordField& field : fields) {
        if (!field.Editable || !records::holdsValue(field) || field.isStandardColumn())
            continue;
        // A bad row of the layout has no control. Its column stays as it is.
        if (!window()->find(field.ScreenFieldName))
            continue;
        try {
            if (const auto made = linkTextToMake(field, fields))
                changes.set(field.DBFieldName, records::textLiteral(field, *made));
            else if (const auto value = literal(field, isNew, changes))
                changes.set(field.DBFieldName, *value);
        } catch (const InvalidArgumentException& error) {
            throw FieldRefused(error, field.ScreenFieldName);
        }
    }
    changes.set("LastEditedBy", sql::quote(imDB::imUserLogin));
    return changes;
}

void DetailForm::accept(const Changes& changes)
{
    for (const auto& picture : changes.pictures)
        picture->ContentsChanged = false;
    for (const auto& box : changes.fileBoxes)
        box->acceptChanges();
    // What is still new is in a box that was not written, so no row lists it.
    discardNewFiles();
    if (!changes.fileProblems.isEmpty())
        im::msgMain(imStrings::imRecordFilesNotStored() + im::nl2() + changes.fileProblems.join(im::nl1()));
}

void DetailForm::commitAsShown(Transaction& transaction, qint64 id, const Changes& changes)
{
    // Taken as the row shown only once it is stored: a commit that fails, as while another program reads the file,
    // leaves the row as it was, which the next save must not take for someone else's change.
    const QByteArray stored = storedDigest(id);
    transaction.commit();
    m_shownDigest = stored;
    accept(changes);
}

qint64 DetailForm::insert(const Keys& keys)
{
    Transaction transaction(imDB::connection());
    Changes changes = collect(true);
    for (const auto& [column, id] : keys)
        changes.set(column, QString::number(id));
    const QString table = imDB::prefix() + m_table;
    const QString statement =
        "INSERT INTO " + table + " (" + changes.columns.join(u',') + ") VALUES(" + changes.literals.join(u',') + ")";
    qint64 id = 0;
    try {
        id = runInsert(statement, table, logSources().insert + m_modul);
    } catch (const DatabaseException& error) {
        throw StatementFailed(error, statement);
    }
    commitAsShown(transaction, id, changes);
    return id;
}

std::unique_ptr<DetailForm::Inserts> DetailForm::insertsWith(QStringList keyColumns)
{
    return std::unique_ptr<Inserts>(new Inserts(*this, std::move(keyColumns)));
}

qint64 DetailForm::Inserts::insert(const std::vector<qint64>& keys)
{
    if (imDB::imDatabase.as<IDBRecordWriter>()) {
        Keys pairs;
        for (qsizetype key = 0; key < m_keyColumns.size(); ++key)
            pairs.emplace_back(m_keyColumns[key], keys[std::size_t(key)]);
        return m_last = m_form.insert(pairs);
    }
    return m_last = m_form.runPrepared(*this, keys);
}

void DetailForm::Inserts::finish()
{
    if (m_last < 1 || !m_changes)
        return;
    m_form.m_shownDigest = m_form.storedDigest(m_last);
    m_form.accept(*m_changes);
}

qint64 DetailForm::runPrepared(Inserts& inserts, const std::vector<qint64>& keys)
{
    if (!inserts.m_prepared) {
        auto changes = std::make_shared<Changes>(collect(true));
        for (const QString& column : inserts.m_keyColumns)
            changes->set(column, "?");
        for (const QString& column : changes->columns) {
            const auto key = std::ranges::find_if(
                inserts.m_keyColumns, [&](const QString& name) { return text::same(records::sqlName(name), column); });
            if (key != inserts.m_keyColumns.end())
                inserts.m_placeholderKeys.push_back(std::size_t(key - inserts.m_keyColumns.begin()));
        }
        const QString table = imDB::prefix() + m_table;
        inserts.m_statement = "INSERT INTO " + table + " (" + changes->columns.join(u',') + ") VALUES(" +
                              changes->literals.join(u',') + ")";
        inserts.m_changes = std::move(changes);
        try {
            inserts.m_prepared = imDB::connection().Prepare(inserts.m_statement);
        } catch (const DatabaseException& error) {
            throw StatementFailed(error, inserts.m_statement);
        }
        records::logStatement(logSources().insert + m_modul, inserts.m_statement);
    }
    QVariantList values;
    for (const std::size_t key : inserts.m_placeholderKeys)
        values << keys[key];
    try {
        inserts.m_prepared->ExecuteSQL(values);
    } catch (const DatabaseException& error) {
        throw StatementFailed(error, inserts.m_statement);
    }
    const qint64 id = imDB::imDatabase->LastInsertID(m_table);
    if (id < 1)
        throw DatabaseException(imStrings::imDataBoxRecordDetailInsertNoID() + "\n" + imDB::imDatabase->ErrorMessage());
    return id;
}

QString DetailForm::StoredChange::warning() const
{
    return arbStrings::WARNING_Your_record_ha() + im::nl2() + arbStrings::In_the_meantime_this_rec() + im::nl1() +
           arbStrings::by_user() + " : " + editor + im::nl1() + arbStrings::at_time() + " : " + time + im::nl2() +
           arbStrings::Please_try_again();
}

// Inside the save's transaction, so that what is remembered is what was stored.
QByteArray DetailForm::storedDigest(qint64 id) const
{
    const auto stored = imDB::imDatabase->SelectChecked(selectStatement(id));
    return stored->RowCount() > 0 ? digestOf(*stored) : QByteArray();
}

std::optional<DetailForm::StoredChange> DetailForm::changeSinceShown(qint64 id) const
{
    const QString statement = selectStatement(id) + imDB::imDatabase->LockForUpdate();
    Ref<RowSet> stored;
    try {
        stored = imDB::imDatabase->SelectChecked(statement);
    } catch (const DatabaseException& error) {
        throw ComparisonFailed(error, statement);
    }
    if (stored->RowCount() == 0 || digestOf(*stored) == m_shownDigest)
        return std::nullopt;
    return StoredChange{stored->Column("LastEditedBy").StringValue(), stored->Column("DateUpdated").StringValue()};
}

std::optional<DetailForm::StoredChange> DetailForm::update(qint64 id, const BeforeWriting& beforeWriting)
{
    // The transaction holds off every other writer from here to the commit, so the row compared is the row that
    // beforeWriting and then the update start from. Input that cannot be stored is reported before a change by someone
    // else. What collecting and beforeWriting wrote is undone with the transaction.
    Transaction transaction(imDB::connection());
    if (auto change = changeSinceShown(id)) {
        collect(false);
        return change;
    }
    if (beforeWriting && !beforeWriting())
        return std::nullopt;
    const Changes changes = collect(false);
    QStringList assignments;
    for (qsizetype index = 0; index < changes.columns.size(); ++index)
        assignments << changes.columns[index] + "=" + changes.literals[index];
    const QString statement =
        "UPDATE " + imDB::prefix() + m_table + " SET " + assignments.join(u',') + " WHERE id=" + QString::number(id);
    try {
        runUpdate(statement, m_table, id, logSources().update + m_modul);
    } catch (const DatabaseException& error) {
        throw StatementFailed(error, statement);
    }
    commitAsShown(transaction, id, changes);
    return std::nullopt;
}
