// What leaves the program: labels, mail, a copy of the database and a link to it.
#include "command_fixture.h"

#include "core/app/app.h"
#include "core/db/session/connection_properties.h"
#include "platform/sql/sqlite_database.h"
#include "platform/system/desktop.h"
#include "platform/system/process.h"
#include "support/behind_wheel.h"
#include "support/driver_lists.h"
#include "support/failing_statement.h"
#include "support/logged_failures.h"
#include "support/progress_counts.h"
#include "support/quit_at_commit.h"
#include "support/stepped_feed_clock.h"
#include "windows/lists/list_selection.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/commands/actions.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>

namespace {

class Output : public CommandTest {
protected:
    Output()
    {
        desktop::interceptOpening([this](const QString& url) {
            opened << url;
            return desktopAccepts;
        });
    }
    ~Output() override { desktop::interceptOpening({}); }

    void sendDatabase()
    {
        answerMenu("Send Database by Email…");
        click("options");
    }

    // The linked-data box's addresses of the event "Pottery", shown in the data box.
    static Ref<imListboxLinkData> linkedAddressesOfPottery()
    {
        command(Qt::Key_2);
        search("Pottery");
        open("Pottery");
        clickTab(*window().imLinkedDataBox1, imModul::address);
        return linkedList();
    }

    QStringList opened;
    bool desktopAccepts = true;
};

// A blank label takes no page, and the address is not passed over in silence: the user is told how many were printed
// and how many have no label.
TEST_F(Output, EachLabelHasAPageAndABlankOneIsToldOf)
{
    execute("UPDATE im_addresses SET Label = ' ' WHERE LastName = 'Obermeier'");
    selectAllAddresses();
    PrintToFile printer;
    // A cancel of the first page setup prints nothing and is no failure to tell of; the next print asks again.
    printer.accepts = false;
    command(Qt::Key_P);
    EXPECT_EQ(printer.dialogsShown, 1);
    EXPECT_THAT(messages(), testing::IsEmpty());
    EXPECT_THAT(printer.pages(), testing::IsEmpty());

    printer.accepts = true;
    command(Qt::Key_P);
    EXPECT_THAT(printer.pages(), ElementsAre(testing::MatchesRegex("Meier\\s+Bern\\s*"), HasSubstr("Meierhofer")));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("2 of the 3 selected addresses were printed. Addresses without a "
                                                  "label to print: 1.")));

    restart();
    search("Meierhofer");
    printer.dialogsShown = 0;
    command(Qt::Key_P);
    EXPECT_EQ(printer.dialogsShown, 1) << "the page setup is stored";
}

// Addresses brought in from elsewhere have no label until they are saved. Printing theirs shows no dialog but says
// so, from the menu and from the list's own menu.
TEST_F(Output, AddressesWithoutALabelAreSaidToHaveNone)
{
    execute("UPDATE im_addresses SET Label = NULL WHERE LastName = 'Meier'");
    execute("UPDATE im_addresses SET Label = ' ' WHERE LastName <> 'Meier'");
    selectAllAddresses();
    PrintToFile printer;
    command(Qt::Key_P);
    answerMenu("Print label …");
    lists::rightClickCell(Main::WindowMain->imDataBox1->imGetActiveListbox(), 0);
    EXPECT_EQ(printer.dialogsShown, 0);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("None of the selected addresses has a label to print"),
                                        HasSubstr("None of the selected addresses has a label to print")));
}

// A long search reads its rows in pages and Select All, given while they come, selects those still to come: the label
// commands get the id of every selected address and look for the first label among them, which may be far down.
TEST_F(Output, TheLabelsOfALongSelectionAreFound)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, Linkbox, Label) SELECT 'Nmeier' || i, 'N' || i, 'N' || i FROM n");
    const QStringList every = rows("SELECT id FROM im_addresses ORDER BY id");
    const auto selected = [] {
        QStringList ids = imUI::arSelectedAddressIDs();
        std::ranges::sort(ids, {}, [](const QString& id) { return id.toLongLong(); });
        return ids;
    };
    const auto selectAllWhileFilling = [] {
        {
            // The search's rows are held through its own turns of the window, which could take every row of a fast
            // reader; then a slice takes as many rows however loaded the machine.
            const HeldFeed held;
            search("meier");
        }
        const SteppedFeedClock clock(std::chrono::milliseconds(2));
        const auto list = Main::WindowMain->imDataBox1->lists[imModul::address];
        ASSERT_TRUE(waitUntil([&list] { return list->arrivedRowCount() > 0; }, 20000));
        ASSERT_TRUE(list->isFilling());
        command(Qt::Key_A);
    };
    PrintToFile printer;
    printer.accepts = false;
    const char* none = "None of the selected addresses has a label to print";

    // A label found, the page setup is asked for, and cancelled.
    selectAllWhileFilling();
    EXPECT_EQ(selected(), every);
    command(Qt::Key_P);
    EXPECT_EQ(printer.dialogsShown, 1);
    EXPECT_THAT(messages(), testing::IsEmpty());

    execute("UPDATE im_addresses SET Label = ' ' WHERE id <> 29000");
    selectAllWhileFilling();
    support::followProgress(*this, false);
    command(Qt::Key_P);
    EXPECT_EQ(printer.dialogsShown, 2) << "one label, far down the list";
    EXPECT_THAT(messages(), testing::IsEmpty());
    execute("UPDATE im_addresses SET Label = NULL");
    support::followProgress(*this, false);
    command(Qt::Key_P);
    EXPECT_EQ(printer.dialogsShown, 2);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr(none)));
}

// Before the print dialog the first address with a label is sought, at once among the first addresses and further
// down a larger selection behind a window that counts them, whose button stops the command with nothing printed: a
// million addresses without a label, as those brought in from elsewhere have, took seconds to search.
TEST_F(Output, TheFirstLabelFurtherDownIsSoughtBehindAWindowThatCanStop)
{
    const qsizetype perPart = std::exchange(addressCommands::labelsSoughtPerPart, 1);
    const ScopeExit partsBack([perPart] { addressCommands::labelsSoughtPerPart = perPart; });
    selectAllAddresses();
    PrintToFile printer;
    const std::vector<std::string> both = {"Addresses done: 1 of 3", "Addresses done: 2 of 3"};
    const struct {
        const char* labelled; // which addresses have a label
        bool cancel;
        std::vector<std::string> counts;
        std::vector<std::string> pages;
        std::vector<std::string> messages;
    } cases[] = {
        {"LastName = 'Obermeier'", false, both, {"Obermeier"}, {"1 of the 3 selected addresses were printed."}},
        {"0", false, both, {}, {"None of the selected addresses has a label to print"}},
        {"LastName = 'Obermeier'", true, {"Addresses done: 1 of 3"}, {}, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.labelled + std::string(each.cancel ? ", stopped" : ""));
        execute(QString("UPDATE im_addresses SET Label = CASE WHEN %1 THEN LastName END").arg(each.labelled));
        QFile::remove(printer.path());
        const auto counts = support::followProgress(*this, each.cancel);
        command(Qt::Key_P);
        EXPECT_EQ(*counts, each.counts);
        std::vector<testing::Matcher<std::string>> pages, said;
        for (const std::string& page : each.pages)
            pages.push_back(testing::MatchesRegex(page + "\\s*"));
        for (const std::string& message : each.messages)
            said.push_back(HasSubstr(message));
        EXPECT_THAT(printer.pages(), testing::ElementsAreArray(pages));
        EXPECT_THAT(messages(), testing::ElementsAreArray(said));
    }
}

// The labels and the mail of a larger selection read the addresses a part at a time behind a window that counts them.
// Its button stops the command after the address at hand: the print job holds the labels printed until then, and no
// mail is started.
TEST_F(Output, ManyAddressesAreReadInPartsThatCanBeStopped)
{
    const qsizetype perPart = std::exchange(addressCommands::addressesPerPart, 1);
    const ScopeExit partsBack([perPart] { addressCommands::addressesPerPart = perPart; });
    selectAllAddresses();
    PrintToFile printer;
    const auto follow = [this](bool cancel) { return support::followProgress(*this, cancel); };
    const auto meier = testing::MatchesRegex("Meier\\s+Bern\\s*");

    auto counts = follow(false);
    command(Qt::Key_P);
    EXPECT_THAT(*counts, ElementsAre("Addresses done: 1 of 3", "Addresses done: 2 of 3"));
    EXPECT_THAT(printer.pages(), ElementsAre(meier, testing::MatchesRegex("Meierhofer\\s+Bern\\s*"),
                                             testing::MatchesRegex("Obermeier\\s+Bern\\s*")));
    EXPECT_THAT(messages(), testing::IsEmpty());
    // A stop sends the labels printed so far, and says so.
    counts = follow(true);
    command(Qt::Key_P);
    EXPECT_THAT(*counts, ElementsAre("Addresses done: 1 of 3"));
    EXPECT_THAT(printer.pages(), ElementsAre(meier));
    EXPECT_THAT(messages(), ElementsAre("Printing was stopped: the labels of 1 of the 3 selected addresses make up the "
                                        "print job and go to the printer. The others were not printed."));

    counts = follow(false);
    choose("FileSendEmail");
    EXPECT_THAT(*counts, ElementsAre("Addresses done: 0 of 3", "Addresses done: 1 of 3", "Addresses done: 2 of 3"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_THAT(QUrlQuery(QUrl(opened.first())).queryItems(QUrl::FullyDecoded),
                ElementsAre(testing::Pair("bcc", "meier@example.org,meierhofer@example.org,obermeier@example.org")));
    counts = follow(true);
    choose("FileSendEmail");
    EXPECT_THAT(*counts, ElementsAre("Addresses done: 0 of 3"));
    EXPECT_EQ(opened.size(), 1) << "no mail is started";
}

// Ctrl+Q while the labels of a long selection print stops the print between two labels, as its button does: the job
// keeps the labels printed so far, the user is told how many, and the program then ends. The parts are of one address,
// so that the quit, which the keys of the test bring a few turns of the events late, still finds labels to print.
TEST_F(Output, AQuitDuringALongLabelPrintStopsItBetweenTwoLabelsAndSaysHowManyWerePrinted)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
            "INSERT INTO im_addresses (LastName, Label) SELECT 'Meiermann', 'Meiermann ' || i FROM n");
    const qsizetype perPart = std::exchange(addressCommands::addressesPerPart, 1);
    const ScopeExit partsBack([perPart] { addressCommands::addressesPerPart = perPart; });
    selectAllAddresses();
    PrintToFile printer;
    const QuitBetweenTheParts quit;
    answerWindow([] { ASSERT_TRUE(waitUntil(QuitBetweenTheParts::windowClosed, 20000)); });
    command(Qt::Key_P);
    ASSERT_TRUE(quit.pressed());
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    const auto said = messages();
    ASSERT_EQ(said.size(), 1u);
    const QRegularExpressionMatch printed =
        QRegularExpression(
            "^Printing was stopped: the labels of (\\d+) of the 1503 selected addresses make up the print "
            "job and go to the printer. The others were not printed.$")
            .match(QString::fromStdString(said[0]));
    ASSERT_TRUE(printed.hasMatch()) << said[0];
    const auto pages = printer.pages();
    EXPECT_EQ(qsizetype(pages.size()), printed.captured(1).toLongLong());
    EXPECT_GT(pages.size(), 1u);
    EXPECT_LT(pages.size(), 1503u);
}

// The e-mail addresses are handed to the mail program in one link, whose length the system limits. Once they no longer
// fit, the reading stops and the user is told how many would; no mail is started. Addresses without one are passed
// over, and do not count.
TEST_F(Output, TheMailOfMoreAddressesThanOneLinkHoldsIsRefusedAtOnce)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 14000) "
            "INSERT INTO im_addresses (LastName, Linkbox, EmailAddress) SELECT 'Nmeier' || i, 'N' || i, "
            "CASE WHEN i % 2 = 0 THEN printf('someone+%06d@example.org', i) END FROM n");
    selectAllAddresses();
    QHash<QString, QString> mailOf;
    for (const QString& row : rows("SELECT id || ' ' || EmailAddress FROM im_addresses WHERE EmailAddress <> ''"))
        mailOf.insert(row.section(' ', 0, 0), row.section(' ', 1));
    // The link of the first so many addresses in the list's order, as the desktop would be handed it.
    const auto linkOf = [&mailOf](qsizetype count) {
        QStringList recipients;
        for (const QString& id : imUI::arSelectedAddressIDs())
            if (mailOf.contains(id) && recipients.size() < count)
                recipients << mailOf.value(id);
        return QUrl("mailto:?bcc=" + QUrl::toPercentEncoding(recipients.join(','), "@,")).toString(QUrl::FullyEncoded);
    };

    support::followProgress(*this, false);
    const FailingStatement reads(imDB::connection(), 0, "SELECT EmailAddress FROM");
    choose("FileSendEmail");
    EXPECT_TRUE(opened.isEmpty());
    const auto said = messages();
    ASSERT_EQ(said.size(), 1u);
    const QRegularExpressionMatch fit =
        QRegularExpression("of the 14003 selected addresses .* the first (\\d+) of them")
            .match(QString::fromStdString(said.front()));
    ASSERT_TRUE(fit.hasMatch()) << said.front();
    const qsizetype fitting = fit.captured(1).toLongLong();
    EXPECT_LE(linkOf(fitting).size(), desktop::kLongestAddress);
    EXPECT_GT(linkOf(fitting + 1).size(), desktop::kLongestAddress);
    EXPECT_EQ(reads.statementCount(), fitting + 1) << "the reading stops at the first that does not fit";
}

// An address whose e-mail alone is longer than a link can be is named, where "the first 0 of them" would help nobody.
TEST_F(Output, AnAddressLongerThanAWholeLinkIsNamed)
{
    execute("INSERT INTO im_addresses (LastName, Linkbox, EmailAddress) VALUES ('Ameier', 'Ameier', ?)",
            {QString(desktop::kLongestAddress, 'a') + "@example.org"});
    selectAllAddresses();
    ASSERT_EQ(imUI::arSelectedAddressIDs().front(), "4");
    choose("FileSendEmail");
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("The e-mail address of the address with the id 4 is longer than")));
}

// A row that a script added names its record as the statement that reads its address would: with blanks around the
// id, or a "+". An id that names no record is passed over. So in the data box and in the linked-data box.
TEST_F(Output, TheMailOfRowsThatAScriptAddedGoesToTheRecordsTheyName)
{
    execute("INSERT INTO im_events (Title, Linkbox) VALUES ('Pottery', 'Pottery')");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1)");
    selectAllAddresses();
    const auto records = dataBox().lists[imModul::address];
    const int first = records->RowCount();
    for (const QString id : {" 2", "+3 ", "x", "-1"}) {
        records->AddRow({"Added"});
        records->SetRowTagAt(records->LastAddedRowIndex(), makeRef<imRowTag>(imRowTag{.ID = id}));
    }
    records->selectRows({first, first + 1, first + 2, first + 3});
    // The linked views take them as the mail does, with no message.
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(dataBox().LastSelectedID, "2,3");
    choose("FileSendEmail");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_THAT(QUrlQuery(QUrl(opened.takeFirst())).queryItems(QUrl::FullyDecoded),
                ElementsAre(testing::Pair("bcc", "meierhofer@example.org,obermeier@example.org")));

    const auto linked = linkedAddressesOfPottery();
    ASSERT_EQ(linked->RowCount(), 1);
    linked->AddRow({"Added"});
    linked->SetRowTagAt(linked->LastAddedRowIndex(), makeRef<imRowTag>(imRowTag{.ID = "9", .ID_TO = " 3"}));
    linked->selectRows({0, 1});
    imMenuToolbarActions::imFileSendEmail(true);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_THAT(QUrlQuery(QUrl(opened.first())).queryItems(QUrl::FullyDecoded),
                ElementsAre(testing::Pair("bcc", "meier@example.org,obermeier@example.org")));
}

// The mail from the linked-data box goes to the linked addresses selected there, in that list's order, and not to
// those of the links; with nothing selected there it starts nothing, whatever the data box has selected.
TEST_F(Output, TheMailOfTheLinkedDataBoxGoesToItsSelectedRecords)
{
    execute("UPDATE im_addresses SET EmailAddress = NULL WHERE LastName = 'Meierhofer'");
    execute("INSERT INTO im_events (Title, Linkbox) VALUES ('Pottery', 'Pottery')");
    // Link ids that are address ids too, of other addresses.
    execute("INSERT INTO im_link_adr_evt (id, id_adr, id_evt) VALUES (3, 1, 1), (1, 2, 1), (2, 3, 1)");
    selectAllAddresses();
    const auto linked = linkedAddressesOfPottery();
    ASSERT_EQ(linked->RowCount(), 3);

    linked->SetSelectedRowIndex(DesktopListBox::NoSelection);
    ASSERT_GT(dataBox().lists[imModul::address]->SelectedRowCount(), 0);
    imMenuToolbarActions::imFileSendEmail(true);
    EXPECT_TRUE(opened.isEmpty()) << "nothing is selected in the linked-data box";

    linked->selectRows({0, 1, 2});
    imMenuToolbarActions::imFileSendEmail(true);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_THAT(QUrlQuery(QUrl(opened.first())).queryItems(QUrl::FullyDecoded),
                ElementsAre(testing::Pair("bcc", "meier@example.org,obermeier@example.org")));
}

TEST_F(Output, ALabelOfMoreLinesIsPrintedSmaller)
{
    // Stored line ends vary.
    const auto label = [](int lines) {
        QString text = "Line 1";
        for (int line = 2; line <= lines; ++line)
            text += (line % 2 ? "\r" : "\r\n") + QString("Line %1").arg(line);
        return text;
    };
    // Lines, and the type size that they get.
    const std::vector<std::pair<int, double>> sizes = {{6, 42}, {7, 34}, {8, 32}, {12, 28}};
    PrintToFile printer;
    std::vector<double> heightPerLine;
    for (const auto& [lines, size] : sizes) {
        imMenuToolbarActions::imFilePrintOneLabel(label(lines));
        ASSERT_EQ(printer.pages().size(), 1u);
        EXPECT_THAT(printer.pages().front(), HasSubstr("Line " + std::to_string(lines)));
        heightPerLine.push_back(printer.textHeights().front() / lines / size);
    }
    // The height of a line follows the type size.
    for (const double height : heightPerLine)
        EXPECT_NEAR(height, heightPerLine.front(), heightPerLine.front() * 0.08);
}

TEST_F(Output, AStoredAddressCannotAddFieldsToTheMail)
{
    execute("UPDATE im_addresses SET EmailAddress = '' WHERE LastName = 'Meierhofer'");
    execute("UPDATE im_addresses SET EmailAddress = 'a@b.c&body=x' WHERE LastName = 'Obermeier'");
    selectAllAddresses();
    choose("FileSendEmail");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_THAT(QUrlQuery(QUrl(opened.first())).queryItems(QUrl::FullyDecoded),
                ElementsAre(testing::Pair("bcc", "meier@example.org,a@b.c&body=x")));
    EXPECT_THAT(messages(), testing::IsEmpty());

    // The mail program is not waited for; that the desktop has none is told once it says so.
    desktopAccepts = false;
    choose("FileSendEmail");
    EXPECT_EQ(opened.size(), 2);
    EXPECT_THAT(messages(), ElementsAre("The mail program could not be opened."));
}

// An address that cannot be read is logged with the statement, and the others still have their label and mail.
TEST_F(Output, AnAddressThatCannotBeReadIsLoggedAndLeftOut)
{
    selectAllAddresses();
    PrintToFile printer;
    const QString error = "disk I/O error";
    const support::LoggedFailure cases[] = {
        {"SELECT Label FROM",
         [&] {
             command(Qt::Key_P);
             EXPECT_EQ(printer.pages().size(), 2u);
             EXPECT_THAT(messages(),
                         ElementsAre(testing::StartsWith("Addresses that could not be read, and were not printed: "
                                                         "1. The log says why.")));
         },
         {"[imMenuToolbarActions.imFilePrintLabelRows] PrintLabel : Error retrieving Label from database : " + error +
          " : SELECT Label FROM im_addresses WHERE id = 1"}},
        {"SELECT EmailAddress FROM",
         [&] {
             choose("FileSendEmail");
             ASSERT_EQ(opened.size(), 1);
             EXPECT_THAT(QUrlQuery(QUrl(opened.first())).queryItems(QUrl::FullyDecoded),
                         ElementsAre(testing::Pair("bcc", "meierhofer@example.org,obermeier@example.org")));
         },
         {"[imMenuToolbarActions.imFileSendEmailRows] Error retrieving Email from database : " + error +
          " : SELECT EmailAddress FROM im_addresses WHERE id = 1"}},
    };
    support::expectLoggedFailures(*this, cases, true);
}

TEST_F(Output, ADownloadWithoutItsFolderIsRefusedWithTheFilesName)
{
    const FolderItem folder = App().vFolderDownload;
    const ScopeExit folderBack([&] { App().vFolderDownload = folder; });
    App().vFolderDownload = FolderItem();
    imMenuToolbarActions::imFileDownloadDatabase();
    EXPECT_THAT(messages(), ElementsAre(testing::MatchesRegex("Could not create file : .*-[0-9]{8}_[0-9]{6}\\.kvadb")));
}

TEST_F(Output, TheMailedArchiveHoldsTheDatabaseUnderItsName)
{
    {
        // Copied and packed behind the wheel while the windows paint: many seconds at a million records.
        const WatchedWheel wheel;
        sendDatabase();
        EXPECT_THAT(wheel.saidWhileTheWindowTookItsEvents(), ElementsAre("Compressing downloaded database file ..."));
    }
    const QString name = imDB::imDBProps->imDBFile.Name();
    const FolderItem archive = App().vFolderDownload.Child(name + ".zip");
    EXPECT_THAT(App().vFolderDownload.Children(), ElementsAre(archive));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().endsWith(archive.NativePath()));

    const FolderItem unpacked(support::inHome("unpacked"));
    process::run("/usr/bin/python3", {"-m", "zipfile", "-e", archive.NativePath(), unpacked.NativePath()});
    SQLiteDatabase copy;
    copy.DatabaseFile = unpacked.Child(name);
    copy.Connect();
    EXPECT_EQ(copy.SelectSQL("SELECT id FROM im_addresses")->RowCount(), 3);
}

TEST_F(Output, AFailureToPackOrToMailIsReported)
{
    desktopAccepts = false;
    sendDatabase();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("mail program could not be opened")));

    App().vFolderDownload.RemoveFolderAndContents();
    sendDatabase();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Failed:")));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(Output, AnAliasLeadsToTheDatabaseAndNeverReplacesIt)
{
    const QString database = imDB::imDBProps->imDBFile.NativePath();
    answerFile(support::inHome("Courses alias"));
    choose("FileCreateAlias");
    EXPECT_EQ(QFileInfo(support::inHome("Courses alias")).symLinkTarget(), database);

    answerFile(database);
    choose("FileCreateAlias");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Failed:")));
    EXPECT_FALSE(FolderItem(database).IsAlias());
}

TEST_F(Output, AFolderIsOpenedOrSaidToBeMissing)
{
    choose("AdminUnveilBackupFolder");
    EXPECT_THAT(opened, ElementsAre(App().vFolderBackup.URLPath()));

    // Each message names the folder in its own way.
    const std::tuple<FolderItem, const char*, const char*> missing[] = {
        {App().vFolderScript, "AdminUnveilScriptsFolder", "Script Folder does not exist yet : scripts"},
        {App().vFolderTemplate, "AdminUnveilTemplatesFolder", "Template Folder does not exist yet : templates"},
        {App().vFolderBackup, "AdminUnveilBackupFolder", "Backup Folder does not exist yet :backup"},
    };
    for (const auto& [folder, item, message] : missing) {
        folder.RemoveFolderAndContents();
        choose(item);
        EXPECT_THAT(messages(), ElementsAre(message));
        folder.CreateFolder();
    }
    EXPECT_EQ(opened.size(), 1);

    desktopAccepts = false;
    choose("AdminUnveilBackupFolder");
    EXPECT_THAT(messages(), testing::Contains(testing::EndsWith(App().vFolderBackup.NativePath().toStdString())));
}

} // namespace
