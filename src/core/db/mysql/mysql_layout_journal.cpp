// The journal of a layout change on a server database. Each ALTER TABLE is committed by the server on its own, and a
// program that is killed half way cannot reverse what it did; the server may even finish the statement that was
// running. So before the first statement the planned steps and what reverses each go to a table of the database, each
// step records the shape of its table (columns and indexes, as the server reports them) just before it runs and is
// marked done when it ends, and the journal is emptied in the transaction that writes the layout's rows. A journal
// that is not empty belongs to a change that did not end: the steps whose table no longer has the shape it had before
// them are in effect, whatever their mark says, and are reversed, the last first.
#include "core/db/mysql/mysql_layout_journal.h"

#include "core/db/session/permissions.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "platform/sql/mysql_database.h"

namespace {

constexpr qsizetype kStepsPerStatement = 50;

// The table that an ALTER TABLE statement of the planner names, without its quotes.
QString alteredTable(const QString& statement)
{
    const QString head = QStringLiteral("ALTER TABLE `");
    QString name;
    for (qsizetype i = head.size(); i < statement.size(); ++i) {
        if (statement[i] == u'`') {
            if (i + 1 < statement.size() && statement[i + 1] == u'`') {
                name += u'`';
                ++i;
                continue;
            }
            return name;
        }
        name += statement[i];
    }
    return {};
}

} // namespace

imDB_MySQL::LayoutJournal::LayoutJournal(imDB_MySQL& backend)
    : m_backend(backend), m_database(backend.APIConnection()),
      m_table(imDB_MySQL::SchemaName(backend.SchemaPrefix() + "layout_journal"))
{}

bool imDB_MySQL::LayoutJournal::exists()
{
    return m_database
               .SelectSQL("SELECT 1 FROM information_schema.tables WHERE table_schema=DATABASE() AND table_name=" +
                          imDB_MySQL::SchemaLiteral(m_backend.SchemaPrefix() + "layout_journal"))
               ->RowCount() > 0;
}

bool imDB_MySQL::LayoutJournal::isOpen()
{
    return exists() && m_database.SelectSQL("SELECT 1 FROM " + m_table + " LIMIT 1")->RowCount() > 0;
}

void imDB_MySQL::LayoutJournal::open(const QStringList& forward, const QStringList& undo)
{
    m_database.ExecuteSQL("CREATE TABLE IF NOT EXISTS " + m_table +
                          " (id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, step INT NOT NULL UNIQUE, table_name "
                          "VARCHAR(64) NOT NULL, forward_sql LONGTEXT "
                          "NOT NULL, undo_sql LONGTEXT NOT NULL, shape_before LONGTEXT NULL, done TINYINT NOT NULL "
                          "DEFAULT 0) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
    m_database.ExecuteSQL("DELETE FROM " + m_table);
    QStringList tuples;
    QVariantList values;
    const auto flush = [&] {
        if (tuples.isEmpty())
            return;
        m_database.ExecuteSQL("INSERT INTO " + m_table + " (step, table_name, forward_sql, undo_sql) VALUES " +
                                  tuples.join(u','),
                              values);
        tuples.clear();
        values.clear();
    };
    for (qsizetype step = 0; step < forward.size(); ++step) {
        tuples << QStringLiteral("(?,?,?,?)");
        values << step << alteredTable(forward[step]) << forward[step] << undo[step];
        if (tuples.size() == kStepsPerStatement)
            flush();
    }
    flush();
}

void imDB_MySQL::LayoutJournal::beforeStep(qsizetype step, const QString& statement)
{
    m_database.ExecuteSQL("UPDATE " + m_table + " SET shape_before=? WHERE step=?",
                          {shapeOf(alteredTable(statement)), step});
}

void imDB_MySQL::LayoutJournal::mark(qsizetype step, bool done)
{
    m_database.ExecuteSQL("UPDATE " + m_table + " SET done=? WHERE step=?", {done ? 1 : 0, step});
}

void imDB_MySQL::LayoutJournal::close()
{
    m_database.ExecuteSQL("DELETE FROM " + m_table);
}

QStringList imDB_MySQL::LayoutJournal::takeBack()
{
    QStringList reversed;
    const auto steps = m_database.SelectSQL("SELECT step, table_name, forward_sql, undo_sql, shape_before FROM " +
                                            m_table + " ORDER BY step DESC");
    for (const RowSet& step : *steps) {
        // A step that never began has no shape; one whose table still has it did not take effect, or has been
        // reversed already.
        if (step.ColumnAt(4).IsNull() || shapeOf(step.StringAt(1)) == step.StringAt(4))
            continue;
        m_database.ExecuteSQL(step.StringAt(3));
        mark(step.ColumnAt(0).IntegerValue(), false);
        reversed << step.StringAt(2);
    }
    close();
    return reversed;
}

QString imDB_MySQL::LayoutJournal::shapeOf(const QString& table)
{
    const QString literal = imDB_MySQL::SchemaLiteral(table);
    QStringList parts;
    const auto add = [&parts](const Ref<RowSet>& rows) {
        for (const RowSet& row : *rows) {
            QStringList values;
            for (int c = 0; c < row.ColumnCount(); ++c)
                values << (row.ColumnAt(c).IsNull() ? QStringLiteral("\u2400") : row.StringAt(c));
            parts << values.join(u'\u241f');
        }
        parts << QString();
    };
    add(m_database.SelectSQL("SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, COLLATION_NAME, EXTRA "
                             "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME=" +
                             literal + " ORDER BY ORDINAL_POSITION"));
    add(m_database.SelectSQL("SELECT INDEX_NAME, SEQ_IN_INDEX, COLUMN_NAME, NON_UNIQUE FROM "
                             "information_schema.STATISTICS WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME=" +
                             literal + " ORDER BY INDEX_NAME, SEQ_IN_INDEX"));
    return parts.join(u'\n');
}

QString imDB_MySQL::LayoutLockName() const
{
    return "SHA2(CONCAT(DATABASE(), '/', " + SchemaLiteral(SchemaPrefix()) + "),256)";
}

QStringList imDB_MySQL::TakeBackLayoutJournal()
{
    LayoutJournal journal(*this);
    if (!journal.isOpen())
        return {};
    QStringList reversed = journal.takeBack();
    im::logEvent("[imDB_MySQL.TakeBackLayoutJournal] A layout change that was cut off is taken back, " +
                 QString::number(reversed.size()) + " table changes reversed");
    return reversed;
}

QString imDB_MySQL::FinishCutOffLayoutChange()
{
    if (!Ready())
        return {};
    MySQLDatabase& database = APIConnection();
    const QString lock = LayoutLockName();
    try {
        // A change that another program is running has a journal too, and is its own business.
        if (database.SelectValue("SELECT IS_FREE_LOCK(" + lock + u')').IntegerValue() != 1 ||
            !LayoutJournal(*this).isOpen())
            return {};
        const auto level = imPermissionLevel();
        if (level != imPermissions::level::dbadmin && level != imPermissions::level::admin)
            return imStrings::imDBUILayoutChangeCutOff();
        if (database.SelectValue("SELECT GET_LOCK(" + lock + ",0)").IntegerValue() != 1)
            return {};
    } catch (const DatabaseException& error) {
        im::logError("[imDB_MySQL.FinishCutOffLayoutChange] The journal could not be read (" +
                     QString::number(error.ErrorNumber) + ")");
        return {};
    }

    QString notice;
    try {
        QStringList steps;
        for (const QString& statement : TakeBackLayoutJournal())
            steps << "- " + statement.mid(QStringLiteral("ALTER TABLE ").size());
        if (steps.isEmpty())
            steps << "- " + imStrings::imDBUILayoutChangeNothingInEffect();
        notice = imStrings::imDBUILayoutChangeTakenBack().replace("{steps}", steps.join(u'\n'));
    } catch (const DatabaseException& error) {
        im::logError("[imDB_MySQL.FinishCutOffLayoutChange] Taking back failed (" + QString::number(error.ErrorNumber) +
                     ")");
        notice = imStrings::imDBUIRecoveryFailed() + error.Message;
    }
    try {
        database.ExecuteSQL("DO RELEASE_LOCK(" + lock + u')');
    } catch (const DatabaseException& error) {
        im::logError("[imDB_MySQL.FinishCutOffLayoutChange] The lock could not be released (" +
                     QString::number(error.ErrorNumber) + ")");
    }
    return notice;
}
