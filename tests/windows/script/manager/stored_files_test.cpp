/*
 * Checks how template and AppleScript files are kept in the database as text and written out again
 * as files. The tests make real files in the home folder, turn them into entries and pass these to
 * a store, then compare the tables, the messages shown and the names that the replace question was
 * asked for. Answers to message boxes are queued before the call that asks. Failing statements, a
 * damaged entry and a library that cannot be loaded show what remains stored when a step goes
 * wrong.
 */
#include "core/db/session/session.h"
#include "core/util/stored_files.h"
#include "support/base/mapped_libraries.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "support/failing_statement.h"
#include "support/session_fixture.h"
#include "windows/script/manager/stored_files.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

using namespace scriptManager;
using testing::ElementsAre;
using testing::HasSubstr;

// Starts each test with empty tables and the user "anna", whom saved entries name in LastEditedBy.
// The two stores differ only in their family, and the callbacks refuse and agree stand in for the
// user at the replace question.
class StoredFiles : public support::SessionFixture, public Driver {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        for (const char* table : {"im_templates", "im_applescripts", "im_scripts"})
            execute(QString("DELETE FROM ") + table);
        imDB::imUserLogin = "anna";
    }

    static FolderItem file(const QString& name, const QByteArray& content)
    {
        const FolderItem made(support::inHome(name));
        made.Parent().CreateFolder();
        made.writeAll(content);
        // Set after the content, as writing would move the date to the present; the tests compare
        // this fixed time with what is stored.
        made.SetModificationDateTime(QDateTime(QDate(2024, 3, 5), QTime(17, 40, 12)));
        return made;
    }

    static StoredFileEntry entry(const QString& name, const QByteArray& content = "content")
    {
        return entryOfFile(file(name, content));
    }

    const StoredFileStore templates{FileFamily::templates};
    const StoredFileStore appleScripts{FileFamily::appleScripts};
    // Both callbacks note the name in asked, which is declared after them; that is sound because
    // they touch it only when called, once the fixture is fully built.
    const std::function<bool(const QString&)> refuse = [this](const QString& name) {
        asked << name;
        return false;
    };
    const std::function<bool(const QString&)> agree = [this](const QString& name) {
        asked << name;
        return true;
    };
    QStringList asked;
};

TEST_F(StoredFiles, AnEntryIsStoredUnderItsVeryNameAndReplacedOnlyWhenTheUserAgrees)
{
    StoredFileEntry letter = entry("Tom's letter.rtf");
    EXPECT_EQ(letter.modified, "2024-03-05 17:40:12");
    ASSERT_TRUE(templates.save(letter, refuse));
    StoredFileEntry named = entry("a_b.rtf");
    named.guid = "G-1";
    ASSERT_TRUE(templates.save(named, refuse));
    ASSERT_TRUE(templates.save(entry("a-b.rtf"), refuse));
    EXPECT_TRUE(asked.isEmpty()) << "a name is no pattern";
    // The GUID is compared in the query, so that only the one set by the test matters: 1 for
    // a_b.rtf, 0 for the others. Capitals sort before small letters here, and '-' before '_'.
    EXPECT_THAT(rows("SELECT DotName, GUID = 'G-1', FileModified, LastEditedBy FROM im_templates ORDER BY DotName"),
                ElementsAre("Tom's letter.rtf|0|2024-03-05 17:40:12|anna", "a-b.rtf|0|2024-03-05 17:40:12|anna",
                            "a_b.rtf|1|2024-03-05 17:40:12|anna"));

    StoredFileEntry changed = entry("a_b.rtf", "new content");
    changed.modified = "2025-01-02 03:04:05";
    // Refused, the save returns false; agreed to, it replaces the entry. Each asks once, which
    // gives the name twice in asked. The row keeps the GUID "G-1", though changed was not given
    // it.
    EXPECT_FALSE(templates.save(changed, refuse));
    EXPECT_TRUE(templates.save(changed, agree));
    EXPECT_EQ(asked, QStringList({"a_b.rtf", "a_b.rtf"}));
    EXPECT_THAT(rows("SELECT GUID, FileModified FROM im_templates WHERE DotName = 'a_b.rtf'"),
                ElementsAre("G-1|2025-01-02 03:04:05"));
    EXPECT_EQ(value("SELECT DotFile FROM im_templates WHERE DotName = 'a_b.rtf'").StringValue(), changed.storedFile);

    // A blank name and a file without content are turned away even when the callback would agree,
    // so the count stays at three.
    EXPECT_FALSE(templates.save({.name = " ", .storedFile = letter.storedFile}, agree));
    EXPECT_FALSE(templates.save(entry("empty.rtf", ""), agree));
    EXPECT_EQ(count("im_templates"), 3);
    EXPECT_EQ(templates.names(), QStringList({"Tom's letter.rtf", "a-b.rtf", "a_b.rtf"}));
}

TEST_F(StoredFiles, TheReplaceQuestionNamesTheEntry)
{
    ASSERT_TRUE(appleScripts.save(entry("Mail.scpt")));
    answer("Cancel");
    // Without a callback the store asks by a message box, whose text names the family and the
    // entry.
    EXPECT_FALSE(appleScripts.save(entry("Mail.scpt", "other")));
    EXPECT_THAT(messages(),
                ElementsAre("Do you want to replace?\nAppleScript 'Mail.scpt' already exists in the database!"));
}

TEST_F(StoredFiles, ALoadedEntryIsAPrivateCopyUnderItsBaseName)
{
    // 4 << 20 is 4,194,304 zero bytes, which compress to very little. The three letters at the end
    // would be missing if the unpacking stopped early.
    QByteArray large(4 << 20, '\0');
    large.append("end");
    StoredFileEntry stored = entry("big.rtf", large);
    ASSERT_GT(large.size(), 10 * stored.storedFile.size()) << "the copy is more than ten times its stored text";
    // The stored name climbs out of its folder. The entry is still found by the whole name, but
    // the copy may take only the last part, "escape.rtf".
    stored.name = "../../escape.rtf";
    ASSERT_TRUE(templates.save(stored));

    EntryFile copy;
    const auto loaded = templates.load("../../escape.rtf", copy);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->file);
    EXPECT_EQ(loaded->file, copy.file());
    EXPECT_EQ(loaded->file.Name(), "escape.rtf");
    EXPECT_EQ(loaded->file.readAll(), large);
    EXPECT_EQ(loaded->file.ModificationDateTime(), QDateTime(QDate(2024, 3, 5), QTime(17, 40, 12)));
    // In Qt's permission bits 0x0070 is the group and 0x0007 everyone else, so only the owner may
    // enter the folder of the copy.
    EXPECT_EQ(QFile(loaded->file.Parent().NativePath()).permissions() & 0x0077, 0);
    EXPECT_EQ(loaded->description, "Creation Date : " + stored.created + "\rModification Date : 2024-03-05 17:40:12");
    EXPECT_TRUE(loaded->source.isEmpty());

    // Without both dates the stored description is shown; a name that is not stored drops the copy.
    execute("UPDATE im_templates SET FileCreated = NULL, Description = 'Letter head'");
    // Keeps the path of the file, so that it can be looked for on the disk after copy has let go
    // of it.
    const FolderItem first = copy.file();
    const auto again = templates.load("../../escape.rtf", copy);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->description, "Letter head");
    EXPECT_FALSE(templates.load("missing.rtf", copy));
    EXPECT_FALSE(copy.file());
    EXPECT_FALSE(first.Exists());
}

TEST_F(StoredFiles, ADamagedEntryIsToldAndGivesNoCopy)
{
    execute("INSERT INTO im_templates (DotName, DotFile) VALUES ('broken.rtf', 'QlpoOTFBWSZTWQ==')");
    EntryFile copy;
    const auto loaded = templates.load("broken.rtf", copy);
    // The entry is found, so the result is set; only its file is empty. A name that is not stored
    // gives no result at all.
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->file);
    EXPECT_FALSE(copy.file());
    EXPECT_THAT(messages(), ElementsAre("broken.rtf cannot be written out: what the database holds of it is damaged. "
                                        "It stays stored as it is."));
    EXPECT_EQ(count("im_templates WHERE DotName = 'broken.rtf'"), 1);
}

// In a process of its own, whose bzip2 library is a file that cannot be loaded, as a damaged installation leaves it: a
// sound entry is not called damaged, the message gives the loader's reason, and the entry stays stored.
using StoredFilesDeathTest = StoredFiles;

TEST_F(StoredFilesDeathTest, AnEntryThatTheMissingLibraryCannotWriteOutIsToldSo)
{
    // This style starts the test program anew for the child, which runs this test from its
    // beginning. A plain fork would inherit libraries that earlier tests had already loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const support::UnloadableLibrary bzip2("libbz2.so.1.0");
    // Expectations that fail in the child do not reach the parent, which sees only the exit code
    // and the error output. The child therefore prints its messages and results there for the
    // pattern to match.
    EXPECT_EXIT(
        {
            // "Dear participant", compressed.
            execute("INSERT INTO im_templates (DotName, DotFile) VALUES ('letter.rtf', "
                    "'QlpoOTFBWSZTWT0aXYoAAACVgEAABAAqIVQAIAAxADAgA9IJdBthZLJeLuSKcKEgejS7FA==')");
            EntryFile copy;
            const auto loaded = templates.load("letter.rtf", copy);
            for (const std::string& message : messages())
                std::fprintf(stderr, "message: %s\n", message.c_str());
            std::fprintf(stderr, "loaded: %d, copy: %d, stored: %d\n", bool(loaded), bool(copy.file()),
                         int(count("im_templates WHERE DotName = 'letter.rtf'")));
            // Ends at once, as the statics of the libraries are not torn down under the session's settings, whose
            // writes the program ends before it returns.
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        "message: letter.rtf cannot be written out: The bzip2 library could not be loaded: [^\n]*libbz2.so.1.0: "
        "[^\n]+\\. It stays stored as it is.\n"
        "loaded: 1, copy: 0, stored: 1");
}

TEST_F(StoredFiles, AnAppleScriptIsShownAsItsText)
{
    ASSERT_TRUE(appleScripts.save(entry("Hello.applescript", "display dialog \"Grüezi\"")));
    EntryFile copy;
    const auto loaded = appleScripts.load("Hello.applescript", copy);
    ASSERT_TRUE(loaded);
    // The umlaut shows that the text comes back with its characters outside ASCII intact.
    EXPECT_EQ(loaded->source, "display dialog \"Grüezi\"");
    EXPECT_EQ(appleScripts.names(), QStringList({"Hello.applescript"}));
    EXPECT_EQ(templates.names(), QStringList());
}

TEST_F(StoredFiles, AreDeletedByNameAfterTheirQuestion)
{
    // As a LIKE pattern "a_b.rtf" would match "aXb.rtf" as well, so the second entry shows that a
    // removal takes only the exact name.
    for (const char* name : {"a_b.rtf", "aXb.rtf"})
        ASSERT_TRUE(templates.save(entry(name)));
    answer("Cancel");
    EXPECT_FALSE(templates.confirmDeletion("a_b.rtf"));
    answer("Delete");
    // The confirmation only asks: x.scpt is not stored, and the answer still counts. The removal
    // is a step of its own, which the caller makes afterwards.
    EXPECT_TRUE(appleScripts.confirmDeletion("x.scpt"));
    EXPECT_THAT(messages(),
                ElementsAre("Do you want to remove this item?\nTemplate 'a_b.rtf' will be removed from the "
                            "database",
                            "Do you want to delete?\nAppleScript 'x.scpt' will be removed from the database"));
    EXPECT_TRUE(templates.remove("a_b.rtf"));
    EXPECT_EQ(templates.names(), QStringList({"aXb.rtf"}));
    {
        // The block ends the failure before the names are read; the failed DELETE returns false
        // and leaves the entry.
        FailingStatement failure(imDB::connection(), 1, "DELETE");
        EXPECT_FALSE(templates.remove("aXb.rtf"));
    }
    EXPECT_EQ(templates.names(), QStringList({"aXb.rtf"}));
}

TEST_F(StoredFiles, AFailedImportStoresNothing)
{
    FailingStatement failure(imDB::connection(), 1, "INSERT");
    EXPECT_FALSE(templates.save(entry("a.rtf")));
    EXPECT_EQ(count("im_templates"), 0);
}

TEST_F(StoredFiles, DroppedFilesAreStoredOneByOne)
{
    ASSERT_TRUE(templates.save(entry("stored.rtf")));
    // Of the six, one.rtf and two.rtf are stored, which makes the two reloads. The refused
    // stored.rtf is passed over quietly, as are the missing file and the path with an empty name;
    // only empty.rtf is reported. One item that fails does not stop those after it.
    const std::vector<FolderItem> dropped = {file("one.rtf", "1"),
                                             file("stored.rtf", "new"),
                                             file("empty.rtf", ""),
                                             FolderItem(support::inHome("gone.rtf")),
                                             FolderItem(support::inHome("")),
                                             file("two.rtf", "2")};
    int reloads = 0;
    EXPECT_TRUE(templates.saveDroppedFiles(
        dropped, [&] { ++reloads; }, refuse));
    EXPECT_EQ(asked, QStringList({"stored.rtf"}));
    EXPECT_EQ(reloads, 2);
    // Kept at the question, the stored file is no error.
    EXPECT_THAT(messages(), ElementsAre("ERROR: Template not imported : empty.rtf"));
    EXPECT_EQ(templates.names(), QStringList({"one.rtf", "stored.rtf", "two.rtf"}));
    // With nothing but a missing file the result is false, and no reload is needed.
    EXPECT_FALSE(templates.saveDroppedFiles({FolderItem(support::inHome("gone.rtf"))}, {}, refuse));
}

TEST_F(StoredFiles, TheScriptsThatUseAnEntryAreListed)
{
    execute("INSERT INTO im_scripts (GUID, ScriptCode, ScriptName) VALUES ('1', 'FileNew(\"Letterhead.rtf\")', 'A'), "
            "('2', 'Print 1', 'B')");
    // Part of a name is enough: "Letter" is found in the code that opens "Letterhead.rtf", while
    // script B does not mention it.
    const auto used = templates.usedIn("Letter");
    ASSERT_TRUE(used);
    ASSERT_EQ(used->size(), 1u);
    EXPECT_EQ(used->front().guid, "1");
    EXPECT_EQ(used->front().scriptName, "A");
}
