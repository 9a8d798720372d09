// Carries values between one designed screen and a row of its table, for records and links alike. A controller keeps
// one for the session.
//
// A control cannot show everything that a column may hold (a pop-up value that is no longer offered, a malformed
// date). Such a column is left alone on saving unless the user has changed its field.
//
// Nothing is stored over a change that the user has not seen: the form remembers the row as it showed it, and an update
// compares that with the row as it is stored, once nobody else can write. Any writer counts, this program on another
// computer too, and a change within the same second as well, which the time stamp of the row cannot tell.
#pragma once

#include "model/records/record_fields.h"
#include "platform/base/exception.h"
#include "platform/base/ref.h"
#include "platform/base/text.h"
#include "platform/sql/database.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class RowSet;
class ScreenWindow;
class Transaction;

class DetailForm {
public:
    // Further columns of a new row, such as the two records of a link.
    using Keys = std::vector<std::pair<QString, qint64>>;
    // Thrown by update() when the stored row cannot be read for the comparison; the message is the database's.
    class ComparisonFailed : public DatabaseException {
    public:
        ComparisonFailed(const DatabaseException& error, QString statement)
            : DatabaseException(error.Message, error.ErrorNumber), Statement(std::move(statement))
        {}
        // The query that failed, for the log.
        QString Statement;
    };
    // Thrown by insert() and update() when the database refuses the statement; the message is the database's.
    class StatementFailed : public DatabaseException {
    public:
        StatementFailed(const DatabaseException& error, QString statement)
            : DatabaseException(error.Message, error.ErrorNumber), Statement(std::move(statement))
        {}
        // The INSERT or UPDATE, for the log.
        QString Statement;
    };
    // Thrown by insert() and update() for what a field holds that cannot be stored; the message names the field, which
    // the user goes on to mend.
    class FieldRefused : public InvalidArgumentException {
    public:
        FieldRefused(const InvalidArgumentException& error, QString screenField)
            : InvalidArgumentException(error.Message), ScreenField(std::move(screenField))
        {}
        // The screen name of the field's control.
        QString ScreenField;
    };
    // Who stored the row last, and when, as the row says.
    struct StoredChange {
        QString editor;
        QString time;

        // What the user is told of it.
        QString warning() const;
    };

    // kMainWindowName, "address", "addresses"; or kLinkWindowName, "link_adr_evt", "link_adr_evt".
    DetailForm(QString windowName, QString modul, QString table);

    // The statement for all that load() reads. Throws DatabaseException.
    QString selectStatement(qint64 id) const;
    // The same, or nullopt if the layout cannot be read, which is logged and shown.
    std::optional<QString> detailStatement(qint64 id) const;

    // Shows the current row, and sets off no script. A field that cannot be set is logged and emptied. Gives the number
    // of the screen's fields, or nullopt if the layout cannot be read, which is logged and shown.
    std::optional<std::size_t> load(const RowSet& row);
    // As load(), for a new record: the attachments are stored again under new GUIDs, and the user is told of those that
    // could not be.
    std::optional<std::size_t> loadCopy(const RowSet& row);
    // In place of a row that could not be read: empties the fields, in any mode.
    void loadNothing();
    // For a screen that has been emptied for a new row.
    void forgetRow()
    {
        m_kept.clear();
        m_shownDigest.clear();
        m_madeLinkText.clear();
    }

    // Each writes the editable fields, new codes and changed attachments in one transaction. After a failure nothing is
    // written and the screen is as it was. They throw DatabaseException, also for a row that no longer exists, and
    // InvalidArgumentException for input that cannot be stored; the message is for the user.
    qint64 insert(const Keys& keys = {});
    // Many new rows that differ only in the values of `keyColumns`, each as insert() writes it, while the screen stays
    // as it is: the screen is read once, and the rows go by one prepared statement inside the caller's transaction,
    // which must be open for as long as this lives. A server's record writer, which keeps an account of each insert,
    // takes them one at a time.
    class Inserts;
    std::unique_ptr<Inserts> insertsWith(QStringList keyColumns);
    // Run by update() once the row has been compared and before the screen is read, inside the save's transaction: what
    // it writes, to this row too, is part of the save and no change by someone else. False stops the save, and what it
    // wrote is undone.
    using BeforeWriting = std::function<bool()>;
    // Writes nothing, and gives the change, if the row is no longer as this form last showed or stored it; then
    // beforeWriting does not run. A row that no longer exists is no such change.
    std::optional<StoredChange> update(qint64 id, const BeforeWriting& beforeWriting = {});
    // On cancelling: deletes the files that were attached during the edit.
    void discardNewFiles() const;

private:
    QString selectStatement(const std::vector<RecordField>& fields, qint64 id) const;
    struct KeptValue {
        QString shown;
        // What a copy gets; nothing if the column was not read.
        std::optional<QString> stored;
    };
    struct Changes;

    static QByteArray digestOf(const RowSet& row);
    Ref<ScreenWindow> window() const;
    // The beginnings of the form's log entries, which name the statement builder of its window.
    struct LogSources {
        // Followed directly by the module's word or the link table.
        QString insert;
        QString update;
        QString fileSave;
        QString discard;
        // Of a code that could not be looked up or added.
        QString codeId;
    };
    const LogSources& logSources() const;
    // How the log names the loading of this screen.
    QString fillSource() const;
    std::optional<std::size_t> fill(const RowSet& row, bool asCopy);
    void fillField(const RecordField& field, const RowSet& row);
    void logFieldFailure(const RecordField& field, const RowSet& row, const RuntimeException& error) const;
    void emptyField(const RecordField& field);
    Changes collect(bool isNew) const;
    // What the record's Linkbox field, which names it in link lists, is to store in place of what it shows; nullopt
    // for what it shows, and for any other field.
    std::optional<QString> linkTextToMake(const RecordField& field, const std::vector<RecordField>& fields) const;
    QString linkTextOfMarkedFields(const std::vector<RecordField>& fields) const;
    std::optional<QString> literal(const RecordField& field, bool isNew, Changes& changes) const;
    const KeptValue* keptFor(const RecordField& field, const QString& shown, bool isNew) const;
    std::optional<QString> pictureLiteral(const RecordField& field, bool isNew, Changes& changes) const;
    std::optional<QString> fileListLiteral(const RecordField& field, bool isNew, Changes& changes) const;
    void accept(const Changes& changes);
    // Commits the saved record `id`, which the form then shows as stored, with what was written.
    void commitAsShown(Transaction& transaction, qint64 id, const Changes& changes);
    QByteArray storedDigest(qint64 id) const;
    std::optional<StoredChange> changeSinceShown(qint64 id) const;
    qint64 runPrepared(Inserts& inserts, const std::vector<qint64>& keys);

    QString m_windowName;
    QString m_modul;
    QString m_table;
    // By screen name.
    TextMap<KeptValue> m_kept;
    bool m_isCopy = false;
    // Of the row as the screen shows it; empty for none.
    QByteArray m_shownDigest;
    // The name that the fields marked "Show in Linkbox" gave the row as it was shown.
    QString m_madeLinkText;
};

class DetailForm::Inserts {
public:
    // One value for each of the key columns, in their order. The new row's id; throws as insert() does.
    qint64 insert(const std::vector<qint64>& keys);
    // Once the last row is written, inside the transaction: the form then stands as after insert() of that row.
    void finish();

private:
    friend class DetailForm;
    Inserts(DetailForm& form, QStringList keyColumns) : m_form(form), m_keyColumns(std::move(keyColumns)) {}

    DetailForm& m_form;
    const QStringList m_keyColumns;
    std::shared_ptr<const Changes> m_changes;
    QString m_statement;
    // By the statement's placeholders, the number of the key that each takes.
    std::vector<std::size_t> m_placeholderKeys;
    Ref<PreparedSQLStatement> m_prepared;
    qint64 m_last = 0;
};
