/*
 * Follows the diagnostic log from the masking of a message through the writing queue to the
 * reader. Tests that write through imLog first finish a running log, empty the home and start
 * anew, so that the files hold only their own lines; the LogWriter tests use a writer of their own
 * and flush it by hand. What lies on disk is then read back with writtenEntries. Some tests change
 * limits or variables of the whole process, which later tests would feel.
 */
#include "core/log/log.h"
#include "core/log/log_reader.h"
#include "core/log/log_writer.h"
#include "core/util/logging.h"
#include "platform/base/formats/json.h"
#include "platform/base/guard.h"
#include "support/base/paths.h"
#include "support/driver.h"

#include <csignal>
#include <sys/resource.h>
#include <thread>

using testing::ElementsAre;

namespace {

FolderItem inLogFolder(const QString& name)
{
    const FolderItem folder = SpecialFolder::State().Child("Kalvora Pro Logs");
    folder.CreateFolder();
    return folder.Child(name);
}

// Keeps the order of files and lines as found and does not sort, so that a test can check the
// order itself. Empty parts are skipped because each line ends in a newline.
std::vector<imLogEntry> writtenEntries()
{
    std::vector<imLogEntry> entries;
    for (const FolderItem& file : imLog::Files()) {
        for (const QString& line : file.readText().split('\n', Qt::SkipEmptyParts))
            entries.push_back(imLogEntry::FromJSON(line));
    }
    return entries;
}

imLogEntry entry(const QString& message, double time = 0)
{
    imLogEntry result;
    result.Message = message;
    result.Timestamp = time;
    return result;
}

void enqueue(LogWriter& writer, int count)
{
    while (count-- > 0)
        writer.enqueue(entry("line"));
}

// Carries on from an earlier result, which it takes over together with its query; the list of
// files is fetched anew on each call.
LogResult readOn(LogResult previous)
{
    LogReader reader(std::move(previous), imLog::Files());
    while (!reader.ReadBatch()) {
    }
    return reader.takeResult();
}

QStringList messagesOf(const LogResult& result)
{
    QStringList messages;
    for (const imLogEntry& found : result.entries)
        messages << found.Message;
    return messages;
}

} // namespace

TEST(LogMasking, TakesValuesOutOfEveryStatementAndLeavesProseAlone)
{
    // A doubled quote belongs to its value, so 'O''Brien' becomes one [Value]; a backslash escapes
    // nothing, so 'C:\' closes at its quote. The apostrophe of Couldn't must not open a value, and
    // a text without a statement keeps its quoted name. Words such as PassWord remove the whole
    // message in any mix of case.
    const std::pair<const char*, const char*> cases[] = {
        {"SQL : UPDATE t SET a='O''Brien', n=5", "SQL : UPDATE t SET a='[Value]', n=5"},
        {R"(  select "it's", 'b' from t)", R"(  select "[Value]", '[Value]' from t)"},
        {R"(SQL: VALUES ('C:\', 'Meier'))", "SQL: VALUES ('[Value]', '[Value]')"},
        {"[A.b] failed, insert into p values ('x')", "[A.b] failed, insert into p values ('[Value]')"},
        {"[A.b] locked : ALTER TABLE t ADD c DEFAULT 'x'", "[A.b] locked : ALTER TABLE t ADD c DEFAULT '[Value]'"},
        {"Couldn't run it, SQL : SELECT 'Meier'", "Couldn't run it, SQL : SELECT '[Value]'"},
        {"[ScannerImport] near 'x' SQL: SELECT 'y'", "[ScannerImport] near '[Value]' SQL: SELECT '[Value]'"},
        {"Could not update 'Courses'", "Could not update 'Courses'"},
        {"wrong PassWord abc", "[Sensitive diagnostic information omitted]"},
        {"LIZENZSCHLÜSSEL 123", "[Sensitive diagnostic information omitted]"},
    };
    for (const auto& [message, masked] : cases)
        EXPECT_EQ(imLog::Sanitize(message), masked);
}

TEST(LogMasking, CopesWithHugeMessages)
{
    const QString huge(2'000'000, 'x');
    // Masking comes before the cut: the two million characters shrink to [Value], and the 1 after
    // them survives.
    EXPECT_EQ(imLog::Sanitize("INSERT INTO f VALUES ('" + huge + "', 1)"), "INSERT INTO f VALUES ('[Value]', 1)");
    // The seven characters of "SELECT " and 16377 more make up the limit of 16384; a text of just
    // that length stays whole.
    EXPECT_TRUE(imLog::Sanitize("SELECT " + huge) == "SELECT " + huge.first(16377) + " [truncated]");
    EXPECT_TRUE(imLog::Sanitize(huge.first(16384)) == huge.first(16384));
    // The word stands far behind the cut, so the search for it has to cover the whole message.
    EXPECT_EQ(imLog::Sanitize(huge + "token"), "[Sensitive diagnostic information omitted]");
}

TEST(SessionLog, StoresLevelSourceAndCategoryAndDropsEventsWhileTheyAreOff)
{
    Driver::startToolkit();
    imLog::Finish();
    support::emptyHome();
    imLog::Start();

    im::setLogsEvents(false);
    // With events off the function must not be called at all; its exception would show it.
    im::logEvent([]() -> QString { throw std::logic_error("An event that is not logged must not be built."); });
    im::logError("[imDB_SQLITE.Connect] two\nlines");
    im::logError("[scannerimport] step");
    im::logError("[WindowLoginClass.x] SQL: SELECT 'a'", im::logType::Warning);
    im::setLogsEvents(true);
    im::logEvent("[no end");
    im::setLogsEvents(false);
    imLog::Record("unused", "Fehler", "imScript.CompilerWarning", "Own");
    imLog::Finish();

    QStringList lines;
    for (const imLogEntry& e : writtenEntries())
        lines << QStringList{QString::number(e.Sequence), e.Level, e.Category, e.Source, e.Message}.join('|');
    // The dropped event uses up no number. The category follows from the source, but a statement
    // in the text goes before it, and one given to Record, Own, is kept. Without a closing bracket
    // the source stays empty. Fehler turns into Warnung for imScript.CompilerWarning, and Finish
    // itself writes the sixth line.
    EXPECT_THAT(lines, ElementsAre("1|Fehler|Datenbank|imDB_SQLITE.Connect|[imDB_SQLITE.Connect] two\nlines",
                                   "2|Info|Dateiimport|scannerimport|[scannerimport] step",
                                   "3|Warnung|SQL|WindowLoginClass.x|[WindowLoginClass.x] SQL: SELECT '[Value]'",
                                   "4|Info|Anwendung||[no end", "5|Warnung|Own|imScript.CompilerWarning|unused",
                                   "6|Info|Anwendung|App.Closing|Sitzungsende"));
}

// A job on the window's thread that logs more lines in a second than the queue holds loses none of them: they are
// written out before the queue is full, between its steps or, where it lets no event through, as it logs them; also
// where a line of another thread was the one to find a thousand waiting, whose call for the writing waits for an event.
TEST(SessionLog, WritesOutALongRunOfLinesBeforeTheQueueIsFull)
{
    struct Case {
        int linesBetweenEvents;
        int otherThreadLogsAfter;
    };
    Driver::startToolkit();
    // Lets events through after every hundredth line, not at all, or not at all with a foreign
    // line as the thousandth: 999 of the job and one beside them.
    for (const Case test : {Case{100, 0}, Case{0, 0}, Case{0, 999}}) {
        SCOPED_TRACE(testing::Message() << test.linesBetweenEvents << " " << test.otherThreadLogsAfter);
        imLog::Finish();
        support::emptyHome();
        imLog::Start();
        for (int line = 1; line <= 12000; ++line) {
            imLog::Record("[Job.Step] " + QString::number(line), "Info");
            if (test.linesBetweenEvents > 0 && line % test.linesBetweenEvents == 0)
                Driver::settle();
            if (line == test.otherThreadLogsAfter)
                std::jthread([] { imLog::Record("[Reader.Step] beside", "Info"); }).join();
        }
        EXPECT_EQ(imLog::Status(), "");
        imLog::Finish();
        std::vector<imLogEntry> written = writtenEntries();
        std::erase_if(written, [](const imLogEntry& each) { return each.Message == "[Reader.Step] beside"; });
        ASSERT_EQ(written.size(), 12001u);
        for (size_t line = 0; line + 1 < written.size(); ++line)
            ASSERT_EQ(written[line].Message, "[Job.Step] " + QString::number(line + 1));
    }
}

// While the disk refuses the log, the lines that wait are tried again by the timer, once a second, and not at every
// turn of the event loop of a job that goes on logging; once the disk takes them again, none is missing.
TEST(SessionLog, AFullDiskIsTriedAgainOnlyByTheTimer)
{
    Driver::startToolkit();
    imLog::Finish();
    support::emptyHome();
    imLog::Start();
    // Static, since a lambda used as a signal handler cannot capture; set to 0 separately because
    // it outlives a run of the test.
    static std::atomic<int> refusedWrites = 0;
    refusedWrites = 0;
    // A write beyond the size limit raises SIGXFSZ, which would end the process by default. With a
    // handler the write merely fails, and each refusal is counted.
    const auto oldHandler = std::signal(SIGXFSZ, [](int) { ++refusedWrites; });
    rlimit before;
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit none = {1, before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &none);
    const ScopeExit restore([&] {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
    });

    // Reaches beyond the thousand waiting lines that call for a writing: a try at each further
    // line would give some 300 refusals, far above the 20 allowed.
    constexpr int kLines = 1300;
    for (int line = 1; line <= kLines; ++line) {
        imLog::Record("[Job.Step] " + QString::number(line), "Info");
        Driver::settle();
    }
    EXPECT_EQ(imLog::Status(), "Failed to write the diagnostic log: IOException");
    EXPECT_GT(refusedWrites, 0);
    EXPECT_LT(refusedWrites, 20);

    setrlimit(RLIMIT_FSIZE, &before);
    imLog::Finish();
    EXPECT_EQ(writtenEntries().size(), kLines + 1u);
}

// Earlier versions wrote the log among the data; the viewer still shows those runs, from the state folder.
TEST(SessionLog, LiesInTheStateFolderAndTakesOverTheEarlierOne)
{
    const FolderItem earlier = SpecialFolder::ApplicationData().Child("Kalvora Pro Logs");
    earlier.CreateFolder();
    const QString name = "kalvora-log-0000000001-1-000000.jsonl";
    earlier.Child(name).writeText(imLogEntry().AsJSON() + '\n');
    earlier.Child("notes.txt").writeText("not a log");
    qputenv("XDG_STATE_HOME", QFile::encodeName(support::inHome("state")));

    // Listing the files is what moves the earlier folder, notes.txt included; the list itself
    // names only the log.
    const auto files = imLog::Files();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.front(), FolderItem(support::inHome("state/Kalvora Pro Logs/" + name)));
    EXPECT_FALSE(earlier.Exists());
    EXPECT_TRUE(FolderItem(support::inHome("state/Kalvora Pro Logs/notes.txt")).Exists());
    qunsetenv("XDG_STATE_HOME");
}

// A line is written as the JSON library writes the same members, with every character that a text must escape, and
// reads back as it was.
TEST(LogWriter, WritesEachLineAsTheJSONLibraryAndReadsItBack)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the number has to stay an
    // integer on its way. 0xd800 is half of a surrogate pair and has no UTF-8 form, which is why
    // the texts are compared after conversion.
    const struct {
        double time;
        qint64 sequence;
        QString text;
    } cases[] = {
        {1767441600.1234567, 1, "[imSQL.Select] SQL : SELECT 1"},
        {0, 0, ""},
        {100, -3, "quote \" backslash \\ slash / tab \t line \n return \r"},
        {1767441600.5, 9'007'199'254'740'993, QString("controls \b\f") + QChar(0) + QChar(0x1f) + QChar(0x7f)},
        {0.25, 42, "Müller 名前 😀 \u2028"},
        {1e-3, 7, QString(QChar(0xd800)) + "lone"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        imLogEntry entry{test.time, test.sequence, test.text, test.text, test.text, test.text, test.text};
        JSONItem members;
        members.SetValue("time", entry.Timestamp);
        members.SetValue("sequence", entry.Sequence);
        for (const char* name : {"session", "level", "category", "source", "message"})
            members.SetValue(name, test.text);
        EXPECT_EQ(entry.AsJSON().toUtf8(), members.ToString().toUtf8());
        const imLogEntry read = imLogEntry::FromJSON(entry.AsJSON());
        EXPECT_EQ(read.Timestamp, entry.Timestamp);
        EXPECT_EQ(read.Sequence, entry.Sequence);
        EXPECT_EQ(read.Message.toUtf8(), entry.Message.toUtf8());
        EXPECT_EQ(read.Source.toUtf8(), entry.Source.toUtf8());
    }
}

TEST(LogWriter, KeepsTheOrderOfManyThreadsAndCountsWhatAFullQueueDrops)
{
    LogWriter writer;
    {
        // The queue holds 5000 of the 5002 lines. The threads are joined at the end of the block,
        // so the status is read when both are done.
        const std::jthread first(enqueue, std::ref(writer), 2501), second(enqueue, std::ref(writer), 2501);
    }
    EXPECT_EQ(writer.status(), "Log buffer is full; messages dropped: 2");
    writer.flush();
    // One flush writes at most a hundred lines and returns true while more are waiting.
    EXPECT_EQ(writtenEntries().size(), 100);
    enqueue(writer, 1);
    while (writer.flush()) {
    }

    const auto entries = writtenEntries();
    ASSERT_EQ(entries.size(), 5001);
    EXPECT_TRUE(std::ranges::is_sorted(entries, {}, &imLogEntry::Sequence));
    // Dropped lines use up numbers: 5002 tries and the later line make 5003, although 5001 lines
    // are written. The gap shows the loss.
    EXPECT_EQ(entries.back().Sequence, 5003);
}

TEST(LogWriter, SurvivesAFullDiskWithoutLosingOrDoublingALine)
{
    LogWriter writer;
    enqueue(writer, 1);
    writer.flush();
    enqueue(writer, 50);
    {
        rlimit before;
        getrlimit(RLIMIT_FSIZE, &before);
        // Fifty lines do not fit into 1000 bytes, so the writing breaks off. The next flush must
        // neither repeat nor skip what had got through: 1 + 50 = 51.
        const rlimit small = {1000, before.rlim_max};
        std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        const ScopeExit restore([&] { setrlimit(RLIMIT_FSIZE, &before); });
        writer.flush();
    }
    EXPECT_EQ(writer.status(), "Failed to write the diagnostic log: IOException");
    writer.flush();
    EXPECT_EQ(writtenEntries().size(), 51);
}

TEST(LogWriter, StartsNewSegmentsAndPrunesByAgeAndSize)
{
    const auto make = [](const QString& name, int megabytes, int daysOld) {
        const FolderItem file = inLogFolder(name);
        file.writeAll("");
        QFile::resize(file.NativePath(), megabytes * 1024 * 1024);
        // Set last, because resizing the file would renew its date.
        file.SetModificationDateTime(QDateTime::currentDateTime().addDays(-daysOld));
    };
    LogWriter writer;
    const QString own = "kalvora-log-" + writer.sessionId();
    // 04 goes for its age of 15 days, while 13 days are still kept. 01 goes for the total size
    // although 02 is older, so the name decides and not the date. The session's own segment of 1
    // MB leads to a new one, -000002; notes.jsonl is no log and stays despite size and age.
    make("kalvora-log-01.jsonl", 20, 1);
    make("kalvora-log-02.jsonl", 20, 13);
    make("kalvora-log-03.jsonl", 20, 1);
    make("kalvora-log-04.jsonl", 0, 15);
    make("notes.jsonl", 60, 99);
    make(own + "-000001.jsonl", 1, 0);
    enqueue(writer, 1);
    writer.flush();

    QStringList names;
    for (const FolderItem& file : inLogFolder("any").Parent().Children())
        names << file.Name();
    EXPECT_THAT(names, ElementsAre("kalvora-log-02.jsonl", "kalvora-log-03.jsonl", own + "-000001.jsonl",
                                   own + "-000002.jsonl", "notes.jsonl"));
}

TEST(LogReader, LaterPassesPickUpWhatWasTooNewOrHalfWritten)
{
    const FolderItem file = inLogFolder("kalvora-log-1.jsonl");
    const auto line = [](const char* message, double time) { return entry(message, time).AsJSON().toUtf8() + '\n'; };
    const QByteArray halting = line("halting", 150);
    file.writeAll(line("old", 99) + line("first", 100) + "{junk\n" + line("last", 200) + line("early", 201) +
                  halting.first(20));

    LogResult start;
    start.query.from = 100;
    start.query.to = 200;
    LogResult result = readOn(start);
    EXPECT_THAT(messagesOf(result), ElementsAre("first", "last"));
    EXPECT_EQ(result.badLines + result.unfinishedLines, 2);

    file.append(halting.sliced(20));
    result.query.from = 101;
    result.query.to = 300;
    result = readOn(result);
    // The query has moved on: first, at 100, drops out, early and halting come in, in the order of
    // the file and not of time. Only the junk still counts as bad, since halting is now complete.
    EXPECT_THAT(messagesOf(result), ElementsAre("last", "early", "halting"));
    EXPECT_EQ(result.badLines + result.unfinishedLines, 1);
}

TEST(LogReader, ASliceReadsAtMostAHundredLines)
{
    QByteArray lines;
    for (int n = 0; n < 250; ++n)
        lines += entry("line", 100).AsJSON().toUtf8() + '\n';
    const FolderItem file = inLogFolder("kalvora-log-many.jsonl");
    file.writeAll(lines);

    LogResult start;
    start.query.to = 200;
    LogReader reader(std::move(start), {file});
    std::vector<qsizetype> found;
    for (bool done = false; !done;) {
        done = reader.ReadBatch();
        // Notes the running total, so a slice's share is the difference from the one before; 250
        // lines at a hundred each need at least three slices.
        found.push_back(std::ssize(reader.result().entries));
    }
    // A slice may also end earlier, at its few milliseconds, on a busy machine.
    ASSERT_GE(found.size(), 3u);
    EXPECT_EQ(found.back(), 250);
    for (size_t n = 0; n < found.size(); ++n)
        EXPECT_LE(found[n] - (n == 0 ? 0 : found[n - 1]), 100) << "slice " << n;
}
