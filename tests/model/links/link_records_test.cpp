/*
 * Tests the rows that link a record of one module with a record of another or of the same one: how
 * they are made, found, shown, changed and deleted, and what the user and the log are told. Values
 * go from the fields of the link window into a row through the insert and update calls, and come
 * back through FillDetail(), which has to show a row before an update may store it. Many rows are
 * put in by plain SQL with chosen ids, so that the expected answer is known exactly. Messages and
 * log outlast a single step, so tests take the messages after an action and count log lines from a
 * remembered position.
 */
#include "controls/fields/button_fields.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/file_box.h"
#include "controls/fields/text_fields.h"
#include "controls/screens/field.h"
#include "core/log/log.h"
#include "core/util/logging.h"
#include "model/links/link_list_sql.h"
#include "model/links/linked_data/linked_records_query.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "support/failing_statement.h"
#include "support/linking_fixture.h"
#include "windows/link/link_window.h"
#include "windows/links/link.h"
#include "windows/links/link_controller.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

using testing::ElementsAre;
using testing::HasSubstr;

// Gives the tests the controller of the links between addresses and events, the fields of the link
// window by column, and the log lines of the running session.
class LinkRecords : public LinkingTest {
protected:
    // The ids passed to this controller go in the order address, event, whichever end the user
    // started from.
    static imUI_Link_ToSQL& registrations() { return *imDB::linkController(imModul::address, imModul::event); }

    // The messages of this session's log lines, oldest first, over all its files.
    static QStringList sessionMessages()
    {
        sessionLog();
        QStringList messages;
        for (const FolderItem& file : imLog::Files())
            for (const QString& line : file.readText().split(u'\n', Qt::SkipEmptyParts)) {
                // Each line of the log is a JSON object of its own. A line that cannot be parsed
                // gives an empty object, whose session does not match, so it is left out.
                const QJsonObject entry = QJsonDocument::fromJson(line.toUtf8()).object();
                if (entry.value("session").toString() == imLog::SessionID())
                    messages << entry.value("message").toString();
            }
        return messages;
    }

    // The message of each log line of the session after the first `from` that begins with `start`, without it.
    static QStringList loggedSince(qsizetype from, const QString& start)
    {
        QStringList found;
        for (const QString& message : sessionMessages().mid(from))
            if (message.startsWith(start))
                found << message.mid(start.size());
        return found;
    }

    // Gives the first control of this type on the screen that belongs to the column, or an empty
    // Ref if there is none. Callers use the result at once, so they must name a field that the
    // screen has, with its right type.
    template <class Control>
    static Ref<Control> field(const QString& screen, const QString& column)
    {
        for (const auto& control : Main::WindowLink->fieldsOf<Control>(screen))
            if (control->imDBFieldName == column)
                return control;
        return {};
    }
};

TEST_F(LinkRecords, AreSavedFromTheScreenAndShownAgain)
{
    const auto fee = field<imTextField>("link_adr_evt", "Fee");
    const auto notes = field<imTextArea>("link_adr_evt", "Notes");
    fee->SetText("120.5");
    notes->SetText("O'Neil's guest");
    const QString id = imLink::imLinkRecordInsert(imModul::event, imModul::address, "7", "3");
    // typeof() shows that the fee is stored as a number and not as the text typed. The link was
    // made with event 7 named first, yet 7 stands in id_evt and 3 in id_adr: the modules passed
    // decide the column, not the order.
    EXPECT_EQ(rows("SELECT id, id_adr, id_evt, typeof(Fee), Fee, Notes FROM im_link_adr_evt"),
              QStringList{id + "|3|7|real|120.5|O'Neil's guest"});

    Main::WindowLink->imLinkClearFields();
    // Read as address 7 and event 3, the pair has no link, which gives -1. Address 3 and event 7
    // give the id of the row and fill the fields.
    EXPECT_EQ(registrations().FillDetail("7", "3"), -1);
    EXPECT_EQ(registrations().FillDetail("3", "7"), id.toLongLong());
    EXPECT_EQ(notes->Text(), "O'Neil's guest");
    // The default locale belongs to the whole program, so the earlier one is kept and set again at
    // the end of the test. With the German one the comma is the decimal sign, and 99,5 must reach
    // the table as 99.5.
    const ScopeExit restore([before = QLocale()] { QLocale::setDefault(before); });
    QLocale::setDefault(QLocale(QLocale::German));
    fee->SetText("99,5");
    // LastEditedBy has to name the user who is logged in at the time of the update, not the one
    // who made the link.
    const ScopedValue otherUser(imDB::imUserLogin, QString("anna"));
    EXPECT_TRUE(registrations().DoLinkUpdate(id));
    EXPECT_EQ(count("im_link_adr_evt WHERE typeof(Fee) = 'real' AND Fee = 99.5 AND id_adr = 3 AND id_evt = 7 AND "
                    "LastEditedBy = 'anna'"),
              1);

    // What is shown again is saved again as the same number.
    Main::WindowLink->imLinkClearFields();
    // The German locale still holds, so the number becomes text in the field and is read from it
    // again. Showing and reading have to agree on the decimal sign for 99.5 to survive this.
    ASSERT_EQ(registrations().FillDetail("3", "7"), id.toLongLong());
    EXPECT_TRUE(registrations().DoLinkUpdate(id));
    EXPECT_EQ(count("im_link_adr_evt WHERE Fee = 99.5 AND Notes = 'O''Neil''s guest'"), 1);
}

TEST_F(LinkRecords, AreNotStoredOverAChangeThatWasNotShown)
{
    const QString id = imLink::imLinkRecordInsert(imModul::event, imModul::address, "7", "3");
    ASSERT_EQ(registrations().FillDetail("3", "7"), id.toLongLong());
    // Stands for another user's save after the row was shown. It goes past the controller, which
    // knows the row only as FillDetail() found it.
    execute("UPDATE im_link_adr_evt SET Notes = 'theirs', LastEditedBy = 'anna'");
    field<imTextArea>("link_adr_evt", "Notes")->SetText("mine");
    // The edit is over, and until the screen shows the stored row nothing is written.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // True does not mean that the text was stored, only that the edit is over; the message
        // tells the user that it was not saved and who changed the row. The second round shows
        // that a refusal does not make the other user's row count as shown.
        EXPECT_TRUE(registrations().DoLinkUpdate(id));
        EXPECT_THAT(messages(), ElementsAre(testing::AllOf(HasSubstr("has not been saved"), HasSubstr("anna"))));
    }
    EXPECT_THAT(rows("SELECT Notes FROM im_link_adr_evt"), ElementsAre("theirs"));

    // Showing the row again is what lets a save through: the same text that was refused above is
    // now stored.
    ASSERT_EQ(registrations().FillDetail("3", "7"), id.toLongLong());
    field<imTextArea>("link_adr_evt", "Notes")->SetText("mine");
    EXPECT_TRUE(registrations().DoLinkUpdate(id));
    EXPECT_TRUE(registrations().DoLinkUpdate(id));
    EXPECT_THAT(rows("SELECT Notes FROM im_link_adr_evt"), ElementsAre("mine"));
}

TEST_F(LinkRecords, EachPairOfModulesHasOneKindNamedByOneRule)
{
    // Here index is the place of the kind in linkKinds(), and first and second are its two id
    // columns. The places fit the order address, event, info, item, finance, location, where each
    // module is paired with itself and then with those after it. Address takes 0 to 5, event 6 to
    // 10 and info 11 to 14, so info with finance is 13.
    struct Case {
        imModul a, b;
        int index;
        const char *table, *first, *second;
    };
    for (const Case& c : std::initializer_list<Case>{
             {imModul::address, imModul::address, 0, "link_adr_adr", "id_adr_from", "id_adr_to"},
             {imModul::event, imModul::address, 1, "link_adr_evt", "id_adr", "id_evt"},
             {imModul::finance, imModul::info, 13, "link_inf_fin", "id_inf", "id_fin"},
             {imModul::location, imModul::item, 17, "link_itm_loc", "id_itm", "id_loc"},
             {imModul::location, imModul::location, 20, "link_loc_loc", "id_loc_from", "id_loc_to"}}) {
        const LinkKind& kind = imDB::linkController(c.a, c.b)->kind;
        // Compares addresses, not contents: the controller must refer to the entry in linkKinds()
        // itself and hold no copy of it. The order in which the two modules are asked for makes no
        // difference.
        EXPECT_EQ(&kind, &linkKinds()[c.index]) << c.table;
        EXPECT_EQ(kind.table, c.table);
        EXPECT_EQ(kind.firstColumn, c.first);
        EXPECT_EQ(kind.secondColumn, c.second);
    }
    QStringList tables;
    for (const LinkKind& kind : linkKinds())
        tables << kind.table;
    // Six modules give 6 * 7 / 2 = 21 pairs, those of a module with itself included. The set drops
    // equal names, so its size shows that no two kinds share a table.
    EXPECT_EQ(tables.size(), 21);
    EXPECT_EQ(QSet<QString>(tables.begin(), tables.end()).size(), 21);
}

TEST_F(LinkRecords, ANewLinkHoldsWhatTheScreenShowsAndWhoSavedIt)
{
    field<imPopupMenu>("link_adr_evt", "ParticipantRole")->SetSelectedRowIndex(3); // after the empty row
    field<imCheckBox>("link_adr_evt", "ConfirmationSent")->SetValue(true);
    const QString id = imLink::imLinkRecordInsert(imModul::address, imModul::event, "4", "9");
    // The choice is stored as its text, the ticked box as 1, and the fee that nobody typed as 0.
    EXPECT_EQ(rows("SELECT id_adr, id_evt, ParticipantRole, ConfirmationSent, Fee, LastEditedBy FROM im_link_adr_evt "
                   "WHERE id = " +
                   id),
              QStringList{"4|9|Assistant|1|0|" + imDB::imUserLogin});

    // What cannot be stored as typed is refused, and nothing is stored.
    Main::WindowLink->imLinkClearFields();
    field<imTextField>("link_adr_evt", "Fee")->SetText("twelve");
    EXPECT_EQ(registrations().DoLinkInsert("5", "9"), "");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("twelve")));
    EXPECT_EQ(count("im_link_adr_evt"), 1);
    // The update reads the same screen, so it is refused for the same text. It gives false here,
    // unlike an update that meets another user's change, and the row keeps its fee of 0.
    EXPECT_FALSE(registrations().DoLinkUpdate(id));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("twelve")));
    EXPECT_EQ(count("im_link_adr_evt WHERE Fee = 0 AND id_adr = 4 AND id_evt = 9"), 1);
}

// A new record's many links are written from one reading of the screen: each row is the one that a link made alone
// holds, each is logged as that one is, and a record named twice is linked once.
TEST_F(LinkRecords, ANewRecordsLinksHoldWhatOneLinkHolds)
{
    field<imPopupMenu>("link_adr_evt", "ParticipantRole")->SetSelectedRowIndex(3);
    field<imCheckBox>("link_adr_evt", "ConfirmationSent")->SetValue(true);
    // The row that the others are measured by. It belongs to event 8, so the query for event 9
    // does not return it.
    const QString single = imLink::imLinkRecordInsert(imModul::event, imModul::address, "8", "6");
    {
        Transaction transaction(imDB::connection());
        imLink::NewLinks links;
        EXPECT_NE(links.link(imModul::event, imModul::address, "9", "4"), "");
        EXPECT_NE(links.link(imModul::address, imModul::event, "5", "9"), "");
        // This pair was linked two calls before. The answer is an empty id and a message, and the
        // run can still be finished and committed with its two good links.
        EXPECT_EQ(links.link(imModul::event, imModul::address, "9", "4"), "");
        links.finish();
        transaction.commit();
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("already linked")));
    const QString columns = "ParticipantRole, ConfirmationSent, Fee, LastEditedBy FROM im_link_adr_evt";
    const QString alone = rows("SELECT " + columns + " WHERE id = " + single).value(0);
    EXPECT_EQ(alone, "Assistant|1|0|" + imDB::imUserLogin);
    EXPECT_EQ(rows("SELECT id_adr || '|' || " + columns + " WHERE id_evt = 9 ORDER BY id_adr"),
              (QStringList{"4|" + alone, "5|" + alone}));
}

// "3,9,12" as 3, 9, 12. Each id stands whole, so that a search of the log for one id finds its line.
static QList<qint64> listed(const QString& text)
{
    // A part that is no number fails the test but still adds a 0, so the ids after it keep their
    // places. An empty text counts as one such part.
    QList<qint64> ids;
    for (const QString& item : text.split(u',')) {
        bool isNumber = false;
        ids << item.toLongLong(&isNumber);
        EXPECT_TRUE(isNumber) << qPrintable(item);
    }
    return ids;
}

// "9: 1..1000", the record of a line of many and the first and last of the others.
static QString span(const QString& line)
{
    // The list of ids is the last entry of the line, so all that follows ToIDs= belongs to it,
    // while the id after FromID= ends at the next comma. A line ending in "FromID=9, ToIDs=3,9,12"
    // becomes "9: 3..12".
    const QList<qint64> toIDs = listed(line.section("ToIDs=", 1));
    return line.section("FromID=", 1).section(u',', 0, 0) + ": " + QString::number(toIDs.front()) + ".." +
           QString::number(toIDs.back());
}

// A short run tells each link in a line of its own. A long one tells the links of one record a line for many, in
// which the lines of each can be read again: each link's id with the other record's, in the order they were made, and
// what goes the usual way, a pair named twice, in its place between them.
TEST_F(LinkRecords, ALongRunTellsItsLinksInLinesOfMany)
{
    im::setLogsEvents(true);
    // An ASSERT that fails returns from the test at once, so the logging of events is switched off
    // by a guard and not by a last line.
    const ScopeExit eventsOff([] { im::setLogsEvents(false); });
    using Told = imLink::NewLinks::Told;
    // These are 1604 entries: 1 to 1600, then 7 a second time, then three more. For each event
    // that makes 1603 links and one refusal.
    QList<qint64> addresses;
    for (qint64 id = 1; id <= 1600; ++id)
        addresses << id;
    addresses << 7 << 1700 << 1702 << 1703;
    const struct {
        Told told;
        QList<qint64> events;
        QStringList linesOfMany;
        qsizetype linesOfEach; // for each event
    } runs[] = {
        {Told::eachLink, {9}, {}, 1604},
        {Told::manyToALine, {9}, {"9: 1..1000", "9: 1001..1600", "9: 1700..1703"}, 1},
        {Told::manyToALine,
         {9, 10},
         {"9: 1..1000", "9: 1001..1600", "9: 1700..1703", "10: 1..1000", "10: 1001..1600", "10: 1700..1703"},
         1},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.linesOfMany.join(" / ").toStdString());
        execute("DELETE FROM im_link_adr_evt");
        const qsizetype before = sessionMessages().size();
        {
            Transaction transaction(imDB::connection());
            imLink::NewLinks links(run.told);
            for (const qint64 event : run.events)
                for (const qint64 address : addresses)
                    links.link(imModul::event, imModul::address, QString::number(event), QString::number(address));
            // No further link follows that could close the line of the last three addresses, so
            // the end of the run has to be told.
            links.finish();
            transaction.commit();
        }
        // messages() also takes away what it returns. Here that clears the notices about the pair
        // named twice, which this test does not look at.
        messages();
        const QStringList each = loggedSince(before, "[imLink.imLinkRecordInsert] ID of Record INSERTED = ");
        const QStringList many = loggedSince(before, "[imLink.imLinkRecordInsert] IDs of Records INSERTED = ");
        EXPECT_EQ(each.size(), run.linesOfEach * qsizetype(run.events.size()));
        // The refused pair's line comes after the line of the links before it.
        if (run.told == Told::manyToALine) {
            // This start fits both "ID of Record" and "IDs of Records", so both kinds of line are
            // found in the order they were logged. The first two are the lines up to 1600, and the
            // one at index 2 is the refused pair, with nothing where its link id would stand.
            const QStringList all = loggedSince(before, "[imLink.imLinkRecordInsert] ID");
            ASSERT_GT(all.size(), 2);
            EXPECT_THAT(all[2].toStdString(), testing::StartsWith(" of Record INSERTED = , FromModul=event"));
        }
        QStringList stored;
        for (const QString& line : each) {
            // The refused pair has a line but no link id and no row, so it must not enter the
            // comparison with the table.
            const QString linkID = line.section(u',', 0, 0);
            if (!linkID.isEmpty())
                stored << linkID + "|" + line.section("ToID=", 1) + "|" +
                              line.section("FromID=", 1).section(u',', 0, 0);
        }
        QStringList endings;
        for (const QString& line : many) {
            endings << span(line);
            const QList<qint64> linkIDs = listed(line.section(", FromModul=", 0, 0));
            const QList<qint64> toIDs = listed(line.section("ToIDs=", 1));
            // The lists belong together by position: the first link id goes with the first
            // address, and so on. The loop below reads both by one index, so the test stops here
            // if their lengths differ.
            ASSERT_EQ(linkIDs.size(), toIDs.size()) << qPrintable(line);
            const QString fromID = line.section("FromID=", 1).section(u',', 0, 0);
            for (qsizetype i = 0; i < linkIDs.size(); ++i)
                stored << QString::number(linkIDs[i]) + "|" + QString::number(toIDs[i]) + "|" + fromID;
        }
        EXPECT_EQ(endings, run.linesOfMany);
        // Both sides read link id, address, event, and the order counts too. In a run with lines
        // of many, the lines for one link are all refusals and add nothing to the list, so
        // collecting them first does not disturb its order.
        EXPECT_EQ(stored, rows("SELECT id || '|' || id_adr || '|' || id_evt FROM im_link_adr_evt ORDER BY id"));
    }
}

// The look-ups of a long drop: a short run tells each, a long one its first and those that find a link, which splits
// the line of the links around it.
TEST_F(LinkRecords, ALongRunTellsItsFirstLookUpAndThoseThatFindALink)
{
    im::setLogsEvents(true);
    const ScopeExit eventsOff([] { im::setLogsEvents(false); });
    using Told = imLink::NewLinks::Told;
    const struct {
        Told told;
        qsizetype lookUps;
        qsizetype statements;
        QStringList linesOfMany;
    } runs[] = {
        {Told::eachLink, 1100, 2200, {}},
        {Told::manyToALine, 2, 2, {"9: 1..499", "9: 501..1100"}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.lookUps);
        execute("DELETE FROM im_link_adr_evt");
        // The one link that is there beforehand. The look-up of address 500 must find it and log
        // its id, 7000.
        execute("INSERT INTO im_link_adr_evt (id, id_adr, id_evt) VALUES (7000, 500, 9)");
        const qsizetype before = sessionMessages().size();
        {
            Transaction transaction(imDB::connection());
            imLink::NewLinks links(run.told);
            for (qint64 address = 1; address <= 1100; ++address) {
                const QString id = QString::number(address);
                if (links.linkedAlready(imModul::event, imModul::address, "9", id).isEmpty())
                    links.link(imModul::event, imModul::address, "9", id);
                // The log writes what waits between events, as between the parts of a long drop.
                if (address % 100 == 0)
                    QCoreApplication::processEvents();
            }
            links.finish();
            transaction.commit();
        }
        const QStringList lookUps = loggedSince(before, "[imLink.imLinkTableGetID] Linktable ID = ");
        EXPECT_EQ(lookUps.size(), run.lookUps);
        // On a list contains() compares whole entries, so the line must give the link's id, both
        // modules and both record ids exactly like this.
        EXPECT_TRUE(lookUps.contains("7000, FromModul=event, ToModul=address, FromID=9, ToID=500"));
        EXPECT_EQ(loggedSince(before, "[imLinkSQL.GetLinkID]  SQL : ").size(), run.statements);
        QStringList toIDs;
        for (const QString& line : loggedSince(before, "[imLink.imLinkRecordInsert] IDs of Records INSERTED = "))
            toIDs << span(line);
        EXPECT_EQ(toIDs, run.linesOfMany);
        // 1099 links were made by the run, and the one for address 500 was there before.
        EXPECT_EQ(count("im_link_adr_evt WHERE id_evt = 9"), 1100);
    }
}

TEST_F(LinkRecords, AreDeletedOnlyByAWholeNumber)
{
    execute("INSERT INTO im_link_adr_evt (id, id_adr, id_evt) VALUES (7, 1, 1)");
    // The last two texts begin with the id of the stored row. They must be refused as a whole and
    // not cut down to 7, which would delete that row.
    for (const QString id : {"", "0", "-3", "abc", "7 OR 1", "7.9"})
        EXPECT_EQ(registrations().DoLinkDelete(id, true), 0) << qPrintable(id);
    // A number that no row has gives 1, just like a real deletion, so the result does not tell
    // whether there was a row. The count shows that row 7 was left alone. Spaces around a number
    // do no harm, as the next deletion shows.
    EXPECT_EQ(registrations().DoLinkDelete("404", false), 1);
    EXPECT_EQ(count("im_link_adr_evt"), 1);
    EXPECT_EQ(registrations().DoLinkDelete(" 7 ", false), 1);
    EXPECT_EQ(count("im_link_adr_evt"), 0);
}

// As the records' own, the question before a link is deleted takes Return as a no, as it does Escape; Tab reaches
// Delete, and Return there deletes.
TEST_F(LinkRecords, ReturnOnTheQuestionBeforeDeletingALinkKeepsIt)
{
    execute("INSERT INTO im_link_adr_evt (id, id_adr, id_evt) VALUES (7, 1, 1)");
    const auto deleteAfter = [&](const std::vector<Qt::Key>& keys) {
        // The keys are arranged before the call, because DoLinkDelete() comes back only once the
        // question has been answered.
        answerMessageWith([&] {
            for (const Qt::Key key : keys)
                press(key);
        });
        const int deleted = registrations().DoLinkDelete("7", true);
        EXPECT_THAT(messages(), ElementsAre("Do you want to delete this record?"));
        return deleted;
    };
    // -1 means that the user said no. It differs from 0, for a text that is no id or a database
    // that refuses, and from 1, for a deletion carried out.
    EXPECT_EQ(deleteAfter({Qt::Key_Return}), -1);
    EXPECT_EQ(deleteAfter({Qt::Key_Escape}), -1);
    EXPECT_EQ(count("im_link_adr_evt"), 1);
    EXPECT_EQ(deleteAfter({Qt::Key_Tab, Qt::Key_Return}), 1);
    EXPECT_EQ(count("im_link_adr_evt"), 0);
}

TEST_F(LinkRecords, WhatWasNotSavedIsReported)
{
    // 404 is a proper id without a row. An update reports that as an error, whereas a deletion of
    // the same id gives 1.
    for (const QString id : {"", "0", "abc", "1 OR 1", "404"}) {
        EXPECT_FALSE(registrations().DoLinkUpdate(id)) << qPrintable(id);
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("ERROR in : link_adr_evt")));
    }
    // An id that is no id touches no database, so there is no error of one to tell.
    for (const auto& [from, to] : {std::pair("1", "2; --"), std::pair("0", "2"), std::pair("", "2")}) {
        EXPECT_EQ(registrations().DoLinkInsert(from, to), "");
        EXPECT_THAT(messages(), ElementsAre("Cannot display new record. New record ID could not be retrieved."));
    }
    EXPECT_EQ(count("im_link_adr_evt"), 0);
}

// Each statement of a link that the database refuses is logged with its own texts and the statement itself.
TEST_F(LinkRecords, WhatFailsIsLoggedWithItsStatement)
{
    im::setLogsEvents(true);
    const ScopeExit eventsOff([] { im::setLogsEvents(false); });
    const QString error = "disk I/O error";
    addRecords(imModul::address, {"Meier"});
    addRecords(imModul::event, {"Yoga"});
    // Put in by SQL, past the screen, since the date field cannot read a date in this form. The
    // row must still load and be saved, with the date logged as an error and left as it is.
    execute("INSERT INTO im_link_adr_evt (id, id_adr, id_evt, RegistrationDate) VALUES (7, 1, 1, '31.12.2024')");
    // n tells which of the statements containing the text in failing is to be refused; with 0 none
    // is, and the case only checks what the normal way logs. The cases run in order on the same
    // link 7, so each refused update or deletion has to leave the row in place for those after it.
    const struct {
        Database& database;
        int n;
        QString failing;
        std::function<void()> action;
        QStringList entries;
    } cases[] = {
        {imDB::connection(),
         0,
         {},
         [&] {
             EXPECT_EQ(registrations().FillDetail("1", "1"), 7);
             EXPECT_TRUE(registrations().DoLinkUpdate("7"));
         },
         {"[imLinkSQL.GetLinkID]  SQL : SELECT id FROM im_link_adr_evt WHERE id_adr=1 AND +id_evt=1",
          "[imLinkSQL.SelectDetailRows]  SQL : SELECT id, ",
          "[imUI_Link_ToSQL.FillDetailRows] ERROR : UnsupportedFormatException : 31.12.2024"}},
        {imDB::connection(),
         0,
         {},
         [&] { EXPECT_EQ(registrations().FillListbox("1", imModul::address), 1); },
         {"[imUI_Link_ToSQL.FillListboxRows]  SQL : SELECT evt.id ID_TO$"}},
        {*imDB::imTempTables,
         2,
         "FROM screen_fields a",
         [&] { EXPECT_EQ(registrations().FillDetail("1", "1"), -1); },
         {"[imLinkSQL.RetrieveScreenFields] DatabaseException: " + error,
          "[imLinkSQL.RetrieveScreenFields] link_adr_evt, SQL : SELECT a.DBTableName"}},
        {*imDB::imTempTables,
         1,
         "FROM screen_fields a",
         [&] { EXPECT_FALSE(imDB::linkListBuilders[imModul::event]->SelectListRows_Searchbox("Yo%")); },
         {"[imLinkListSQL.RetrieveSearchFields] DatabaseException: " + error,
          "[imLinkListSQL.RetrieveSearchFields] event,imLinkListSQL.RetrieveSearchFields : SELECT a.DBTableName"}},
        {imDB::connection(),
         1,
         "INSERT INTO im_link_adr_evt",
         [&] { EXPECT_EQ(registrations().DoLinkInsert("2", "1"), ""); },
         {"[imLinkSQL.Insert] " + error, "[imLinkSQL.Insert] link_adr_evt, SQL : INSERT INTO im_link_adr_evt",
          "[imUI_Link_ToSQL.DoLinkInsert] Modul : link_adr_evt, ERROR : " + error}},
        {imDB::connection(),
         1,
         "UPDATE im_link_adr_evt",
         [&] {
             // The failure is already set, but it is meant for the UPDATE alone, so the row can
             // still be shown first. ASSERT_EQ leaves just this lambda when it fails; the checks
             // after the action still run.
             ASSERT_EQ(registrations().FillDetail("1", "1"), 7);
             EXPECT_FALSE(registrations().DoLinkUpdate("7"));
         },
         {"[imLinkSQL.Update] Modul=link_adr_evt, SQL : UPDATE im_link_adr_evt", "[imLinkSQL.Update] " + error,
          "[imLinkSQL.Update] link_adr_evt, SQL : UPDATE im_link_adr_evt",
          "[imUI_Link_ToSQL.DoLinkUpdate] Modul : link_adr_evt, ERROR : " + error}},
        {imDB::connection(),
         1,
         "DELETE FROM im_link_adr_evt",
         [&] { EXPECT_EQ(registrations().DoLinkDelete("7", false), 0); },
         {"[imLinkSQL.DeleteRows] Modul : link_adr_evt, SQL : DELETE FROM im_link_adr_evt WHERE ID = 7",
          "[imLinkSQL.DeleteRows] ERROR in Modul : link_adr_evt, SQL : DELETE FROM im_link_adr_evt WHERE ID = 7",
          "[imLinkSQL.DeleteRows] ERROR : " + error}},
        {imDB::connection(),
         1,
         "COMMIT",
         [&] { EXPECT_EQ(registrations().DoLinkDelete("7", false), 0); },
         {"imLinkSQL.Delete " + error}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.failing.toStdString());
        // The field lists are read anew once the session's copy of the layout has changed, as by a save in layout mode.
        imDB::imTempTables->ExecuteSQL(
            "UPDATE screen_fields SET Caption = Caption WHERE rowid = (SELECT min(rowid) FROM screen_fields)");
        {
            // Set only after the layout has been touched, and lifted before the log is read, so
            // that no statement but those of the action can be the one refused.
            const FailingStatement failure(test.database, test.n, test.failing);
            test.action();
            // The log file still holds the lines of earlier cases, so finding the texts would not
            // prove enough. This shows that the refusal took place in this very case.
            EXPECT_EQ(failure.happened(), test.n > 0);
        }
        messages();
        // The file is read directly here, so lines that the log still holds back have to be
        // written out first.
        imLog::Flush();
        const QString log = imLog::Files().back().readText();
        for (const QString& entry : test.entries)
            EXPECT_TRUE(log.contains(entry)) << entry.toStdString();
    }
    // A date that the field could not show is kept as it is stored.
    EXPECT_EQ(rows("SELECT RegistrationDate FROM im_link_adr_evt"), QStringList{"31.12.2024"});
}

TEST_F(LinkRecords, APairStoredBothWaysShowsTheRowThatIsSavedTo)
{
    // Row 6 is stored exactly as 1 to 2, yet both questions must lead to row 5, the lower id.
    // GetLinkID() and FillDetail() have to agree on it, or a save would go to another row than the
    // one on the screen.
    execute("INSERT INTO im_link_adr_adr (id, id_adr_from, id_adr_to, Notes) VALUES (5, 2, 1, 'a'), (6, 1, 2, 'b')");
    imUI_Link_ToSQL& partners = *imDB::linkController(imModul::address, imModul::address);
    for (const auto& [from, to] : {std::pair("1", "2"), std::pair("2", "1")}) {
        EXPECT_EQ(partners.GetLinkID(from, to), "5");
        EXPECT_EQ(partners.FillDetail(from, to), 5);
        EXPECT_EQ(field<imTextArea>("link_adr_adr", "Notes")->Text(), "a");
    }

    {
        // Only the reading of the row fails here, after its id was found. That gives 0 and a
        // message, while a pair that is not linked gives -1.
        const FailingStatement failure(imDB::connection(), 1, "LastEditedBy FROM");
        EXPECT_EQ(partners.FillDetail("1", "2"), 0);
        EXPECT_THAT(messages(), ElementsAre(testing::AllOf(testing::StartsWith("Error searching database"),
                                                           testing::EndsWith("[imUI_Link_ToSQL.FillDetailRows]"))));
    }
    // Without a text the first statement of any kind is refused, here the look-up itself. Its
    // answer is empty, as for a pair without a link, so only the message tells the two apart.
    const FailingStatement failure(imDB::connection(), 1);
    EXPECT_EQ(partners.GetLinkID("1", "2"), "");
    EXPECT_THAT(messages(), ElementsAre("disk I/O error"));
}

// A pair is looked up through the index of the record with fewer links, whichever end that is: the other one may hold
// a great many, and walking its index held the window. The lookup still finds the oldest row of the pair.
TEST_F(LinkRecords, APairIsFoundThroughTheRecordWithFewerLinks)
{
    im::setLogsEvents(true);
    const ScopeExit eventsOff([] { im::setLogsEvents(false); });
    // Address 1 has 3000 registrations and event 1 has 1500; addresses 10 and 11 have one each, at event 2 with 60.
    // Both are linked twice, rows 2 and 1 of the pair (1, 1) in this order.
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO im_link_adr_evt (id, id_adr, id_evt) "
            "SELECT i + 10, 1, i + 10 FROM n UNION ALL SELECT i + 5000, i + 100, 1 FROM n WHERE i <= 1500 "
            "UNION ALL SELECT i + 9000, i + 20, 2 FROM n WHERE i <= 60");
    // For address 1 and event 1 the answer must be row 1, the lowest id, although row 2 was
    // written first. For address 1 and event 2 it is row 4: the event has 62 links and the address
    // more than 3000, so the event's index is the short way.
    execute("INSERT INTO im_link_adr_evt (id, id_adr, id_evt) VALUES (2, 1, 1), (1, 1, 1), (3, 10, 2), (4, 1, 2)");
    // Address 7 gets 1200 further partners below, while address 8 has only these two rows. Both
    // halves of the search must therefore go by 8: asked for 7 and 8, the row 7 to 8 is found
    // through id_adr_to and the row 8 to 7 through id_adr_from.
    execute("INSERT INTO im_link_adr_adr (id, id_adr_from, id_adr_to) VALUES (5, 7, 8), (6, 8, 7)");
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
            "INSERT INTO im_link_adr_adr (id, id_adr_from, id_adr_to) SELECT i + 10, 7, i + 100 FROM n");
    const struct {
        imModul to;
        QString from, toID, found;
        QStringList indexes;
    } cases[] = {
        {imModul::event, "1", "1", "1", {"im_idx_link_adr_evt_id_evt"}},
        {imModul::event, "10", "2", "3", {"im_idx_link_adr_evt_id_adr"}},
        {imModul::event, "11", "2", "", {"im_idx_link_adr_evt_id_adr"}},
        {imModul::event, "1", "2", "4", {"im_idx_link_adr_evt_id_evt"}},
        {imModul::address, "7", "8", "5", {"im_idx_link_adr_adr_id_adr_to", "im_idx_link_adr_adr_id_adr_from"}},
        {imModul::address, "8", "7", "5", {"im_idx_link_adr_adr_id_adr_from", "im_idx_link_adr_adr_id_adr_to"}},
    };
    const QString mark = "[imLinkSQL.GetLinkID]  SQL : SELECT id FROM ";
    for (const auto& test : cases) {
        SCOPED_TRACE((test.from + " " + test.toID).toStdString());
        EXPECT_EQ(imDB::linkController(imModul::address, test.to)->GetLinkID(test.from, test.toID), test.found);
        const QString log = sessionLog();
        // The cases before this one left their statements in the same log, so the last one is that
        // of the call just made.
        const qsizetype at = log.lastIndexOf(mark);
        ASSERT_GE(at, 0);
        // The statement ends where the log entry's text does.
        const qsizetype start = at + mark.indexOf("SELECT");
        const QString statement = log.mid(start, log.indexOf('"', start) - start);
        QStringList walked;
        // EXPLAIN QUERY PLAN describes how SQLite would run the logged statement, without running
        // it. The name of the index follows USING INDEX; a step worded USING COVERING INDEX would
        // not be counted. In these look-ups a plus before a column, as in +id_evt=1, keeps SQLite
        // from using the index of that column.
        for (const QString& step : rows("EXPLAIN QUERY PLAN " + statement))
            if (step.contains("USING INDEX"))
                walked << step.section("USING INDEX ", 1).section(' ', 0, 0);
        EXPECT_EQ(walked.join(", "), test.indexes.join(", ")) << statement.toStdString();
    }
}

TEST_F(LinkRecords, AreDeletedTogetherWithTheirFilesOrNotAtAll)
{
    execute(
        "UPDATE im_screen_fields SET ControlType = 'filebox' WHERE Modul = 'link_adr_evt' AND DBFieldName = 'Notes'");
    // The controls have to be made anew from the changed layout, so that the field found below is
    // a file box and no longer a text area.
    restart();
    const FolderItem letter = SpecialFolder::UserHome().Child("letter.txt");
    letter.writeText("Dear Anna");
    ASSERT_TRUE(field<imFilebox>("link_adr_evt", "Notes")->imFileImportedSaveToDB(letter));
    const QString id = registrations().DoLinkInsert("1", "2");
    // A file that belongs to no link, to show that the deletion takes the link's own file and no
    // other.
    execute("INSERT INTO im_files (GUID, FileName) VALUES ('other', 'other.txt')");

    answer("Cancel");
    EXPECT_EQ(registrations().DoLinkDelete(id, true), -1);
    EXPECT_THAT(messages(), ElementsAre("Do you want to delete this record?"));

    // Lets the first statement of the deletion fail, then the second, and so on. The loop ends
    // with the first run in which there was no statement left to fail, and that run has deleted
    // the link. After each failure the two files and the link must still count 3; anything less
    // would mean that a part was deleted without the rest.
    for (int statement = 1;; ++statement) {
        std::optional<FailingStatement> failure(std::in_place, imDB::connection(), statement);
        const int result = registrations().DoLinkDelete(id, false);
        if (!failure->happened())
            break;
        // Lifted before the counts below, which use the same connection and must not be refused
        // themselves.
        failure.reset();
        EXPECT_EQ(result, 0);
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("disk I/O error")));
        ASSERT_EQ(count("im_files") + count("im_link_adr_evt"), 3);
    }
    EXPECT_EQ(count("im_link_adr_evt"), 0);
    EXPECT_EQ(rows("SELECT FileName FROM im_files"), QStringList{"other.txt"});
}

TEST_F(LinkRecords, TheFocusPassesOverFieldsThatCannotTakeIt)
{
    addRecords(imModul::address, {"Meier"});
    addRecords(imModul::event, {"Yoga"});
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1)");
    // Editing needs a link on the screen, so address 1 is chosen in the list and the link window
    // is then turned to its events.
    list(imModul::address, "1");
    lists::clickCell(records(), 0);
    Main::WindowLink->Show(imModul::event, true);
    settle();
    Main::WindowLink->imLinkDoEdit();
    EXPECT_TRUE(field<FieldControl>("link_adr_evt", "RegistrationDate")->control().HasFocus());

    const auto notes = field<imTextArea>("link_adr_evt", "Notes");
    // With AmountPaid switched off, the step on from Fee must pass over it and end in Notes. A
    // further step from Notes leaves the focus where it is.
    field<imTextField>("link_adr_evt", "AmountPaid")->SetEnabled(false);
    registrations().SetNextFocus(field<imTextField>("link_adr_evt", "Fee")->FldProperties->TabIndex);
    EXPECT_TRUE(notes->HasFocus());
    registrations().SetNextFocus(notes->FldProperties->TabIndex);
    EXPECT_TRUE(notes->HasFocus());
}

// A record is named once however many links it has, and within one module whichever way round its link is stored.
TEST_F(LinkRecords, TheRecordsThatHaveLinksAreEachNamedOnce)
{
    addRecords(imModul::address, {"Arnold", "Brunner"});
    addRecords(imModul::event, {"Yoga", "Tango", "Salsa", "Samba"});
    // Event 1 has three link rows, two of them with the same address, and events 4 and 2 are
    // linked twice over. Event 3 has no link.
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1), (2, 1), (1, 1)");
    execute("INSERT INTO im_link_evt_evt (id_evt_from, id_evt_to) VALUES (4, 2), (4, 2)");
    const struct {
        imModul other;
        QStringList linked;
    } cases[] = {{imModul::address, {"1"}}, {imModul::event, {"2", "4"}}};
    for (const auto& [other, linked] : cases) {
        const LinkedRecordsQuery query(linkKind(imModul::event, other), imModul::event, "1,2,3,4");
        QStringList named = rows(query.linkedGiven());
        // The order in which the query names the records is not part of what is tested, so it is
        // evened out before the comparison.
        named.sort();
        EXPECT_EQ(named, linked) << moduleInfo(other).word.toStdString();
    }
    // Takes all kinds of link together: event 1 comes from its links with addresses, 2 and 4 from
    // the one between events.
    EXPECT_EQ(imLink::imRecordsWithLinks(imModul::event, {"1", "2", "3", "4"}), (QSet<qint64>{1, 2, 4}));
}

// A record that is no longer in its table, as one another user deleted while this list still shows it, counts as
// linked while link rows still name it, whichever way round within one module: deleting it would take those rows.
TEST_F(LinkRecords, ARecordGoneFromItsTableWhoseLinksStayCountsAsLinked)
{
    addRecords(imModul::address, {"Arnold"});
    addRecords(imModul::event, {"Yoga", "Tango", "Salsa"});
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1), (1, 7), (1, 7)");
    execute("INSERT INTO im_link_evt_evt (id_evt_from, id_evt_to) VALUES (2, 8)");
    // Events 7, 8 and 9 are not in their table. Link rows still name 7 and, as the second end of a
    // pair, 8, so these two count along with 1. Event 3 exists but has no link, and 9 is named
    // nowhere.
    EXPECT_EQ(imLink::imRecordsWithLinks(imModul::event, {"1", "3", "7", "8", "9"}), (QSet<qint64>{1, 7, 8}));
    EXPECT_EQ(imLink::imRecordsWithLinks(imModul::event, {"3", "9"}), QSet<qint64>{});
}
