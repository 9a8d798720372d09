/*
 * Checks the file layer against real files in a temporary home folder. The fixture starts each of
 * its tests with one file holding "old", and several tests make an operation fail or abandon it
 * and then check that this file is still alone and unchanged. Others cover the cleaning up of
 * unfinished copies, the places and permissions of the special folders, and archives. The last one
 * runs in a child process, because it depends on which libraries that process has already loaded.
 */
#include "platform/base/exception.h"
#include "platform/base/files/compression.h"
#include "platform/base/files/streams.h"
#include "platform/base/guard.h"
#include "support/base/mapped_libraries.h"
#include "support/base/paths.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/resource.h>

using namespace testing;

namespace {

class Files : public Test {
protected:
    Files() { kept.writeAll("old"); }

    // Compares the whole folder listing, so a temporary file left beside the kept one fails the
    // test as well.
    void expectNothingChanged() const
    {
        EXPECT_EQ(kept.readAll(), "old");
        EXPECT_THAT(home.Children(), ElementsAre(kept));
    }

    // Must stay declared before the next member, which is initialised from it.
    const FolderItem home = SpecialFolder::UserHome();
    const FolderItem kept = home.Child("kept.txt");
};

TEST_F(Files, ANameCannotLeaveItsFolder)
{
    for (const char* name : {"", ".", "..", "../x", "/etc"})
        EXPECT_THROW(home.Child(name), InvalidArgumentException) << name;
    // A default-constructed item stands for no path, which is reported differently from a bad
    // name.
    EXPECT_THROW(FolderItem().Child("x"), NilObjectException);
}

TEST_F(Files, AFullDiskLeavesTheOldContent)
{
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    // Writing past the size limit raises this signal, which by default ends the process. Ignored,
    // it lets the write fail with an error that can become the exception.
    std::signal(SIGXFSZ, SIG_IGN);
    {
        // Only the soft limit drops to 100 bytes. The hard limit stays, since an unprivileged
        // process could not raise it again afterwards.
        const rlimit tiny{100, limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &tiny);
        const ScopeExit restore([&] { setrlimit(RLIMIT_FSIZE, &limit); });
        // One write fits Qt's buffer and the other does not.
        for (const int size : {200, 2'000'000})
            EXPECT_THROW(kept.writeAll(QByteArray(size, 'x')), IOException);
    }
    expectNothingChanged();
}

TEST_F(Files, AbandonedWritesLeaveTheOldContent)
{
    // Both temporaries are destroyed at the end of their statement without being completed, so
    // what was written must not reach the kept file.
    OutputStream(kept).WriteLine("new");
    FileAside(kept).file().writeAll("new");
    EXPECT_THROW(home.Child("missing").CopyTo(kept), IOException);
    EXPECT_THROW(zip::write(kept, {{"a", support::inHome("missing")}}), IOException);
    expectNothingChanged();
}

// What a copy killed part-way leaves goes, once no copy is under way in the folder; nothing else does.
TEST_F(Files, WhatUnfinishedCopiesLeftIsRemovedWhenNoneIsUnderWay)
{
    const QString left = ".30637021-A3A7-477F-B157-6225FA5AE16F.part";
    const QStringList leftBehind = {left, left + "-journal", ".8D1E25A0-0C6B-4F6B-9C3C-52A1B7E0F0AA.part-journal"};
    // Each name misses the pattern of a dot, an upper-case UUID and ".part" or ".part-journal" in
    // one way: no UUID, a further ending, lower case, a second dot or another suffix.
    const QStringList theUsers = {"notes.part", ".part", left + ".txt", left.toLower(), "." + left, left + "-wal"};
    for (const QString& name : leftBehind + theUsers)
        home.Child(name).writeAll("x");
    // The name fits the pattern, but a folder must survive: only files are removed.
    home.Child(".11111111-2222-3333-4444-555555555555.part").CreateFolder();
    // A link of that name is the user's, and so is what it leads to.
    const QString link = ".66666666-7777-8888-9999-AAAAAAAAAAAA.part";
    ASSERT_TRUE(QFile::link(kept.NativePath(), home.Child(link).NativePath()));
    const auto names = [this] {
        QStringList all;
        for (const FolderItem& child : home.Children())
            all << child.Name();
        return all;
    };
    // Taken before a copy starts, so the comparison after the block also proves that the abandoned
    // copy removed its own file.
    const QStringList before = names();
    {
        const FileAside underWay(kept);
        underWay.file().writeAll("new");
        // One living copy holds back the whole clean-up: even the three old leftovers stay, and
        // the count is 0.
        EXPECT_EQ(FileAside::removeLeftBehind(home), 0);
        EXPECT_TRUE(underWay.file().Exists());
    }
    EXPECT_THAT(names(), UnorderedElementsAreArray(before));

    EXPECT_EQ(FileAside::removeLeftBehind(home), leftBehind.size());
    for (const QString& name : leftBehind)
        EXPECT_FALSE(home.Child(name).Exists()) << name.toStdString();
    for (const QString& name : theUsers)
        EXPECT_TRUE(home.Child(name).Exists()) << name.toStdString();
    EXPECT_TRUE(home.Child(".11111111-2222-3333-4444-555555555555.part").IsFolder());
    EXPECT_TRUE(home.Child(link).IsAlias());
    EXPECT_EQ(kept.readAll(), "old");
}

TEST_F(Files, RenamingNeverOverwrites)
{
    FolderItem other = home.Child("other");
    other.writeAll("other");
    EXPECT_THROW(other.SetName("kept.txt"), IOException);
    // Renaming also updates the item itself, which is why the reads below find the file under its
    // new name.
    other.SetName("third.tar.gz");
    EXPECT_EQ(other.readAll(), "other");
    EXPECT_EQ(other.Extension(), "gz");
    EXPECT_EQ(kept.readAll(), "old");
}

TEST_F(Files, RemovingAFolderFollowsNoLinks)
{
    const FolderItem folder = home.Child("temp");
    folder.Child("inner").CreateFolder();
    // The link leads back to the home folder, so a removal that followed it would delete the kept
    // file too.
    home.createAliasAt(folder.Child("inner").Child("link"));
    // Plain removal refuses a folder that still has something in it.
    EXPECT_THROW(folder.Remove(), IOException);
    folder.RemoveFolderAndContents();
    expectNothingChanged();
}

TEST_F(Files, LinesAreReadFromAnyPosition)
{
    kept.append("\r\nzwölf\nlast");
    InputStream input(kept);
    EXPECT_EQ(input.ReadLine(), "old");
    // The position counts what was handed out, not what was buffered: here 5, the three letters of
    // "old" plus the two bytes of its line ending.
    const qint64 second = input.BytePosition();
    // Asks for more than the 11 bytes left, so the input is at its end and moving back has to make
    // it readable again.
    input.Read(100);
    EXPECT_TRUE(input.EndOfFile());
    input.SetBytePosition(second);
    EXPECT_EQ(input.ReadLine(), "zwölf");
}

TEST(SpecialFolders, InATestAllLieInItsOwnTemporaryFolder)
{
    const QString root = SpecialFolder::UserHome().Parent().NativePath();
    EXPECT_THAT(root.toStdString(), HasSubstr("/kalvora-test-"));
    const FolderItem folders[] = {SpecialFolder::ApplicationData(),
                                  SpecialFolder::Configuration(),
                                  SpecialFolder::Documents(),
                                  SpecialFolder::Desktop(),
                                  SpecialFolder::Temporary(),
                                  FolderItem::TemporaryFile(),
                                  FolderItem(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)),
                                  FolderItem(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))};
    // The added slash keeps a sibling whose name merely begins like the root from passing.
    for (const FolderItem& folder : folders)
        EXPECT_TRUE(folder.NativePath().startsWith(root + '/')) << folder.NativePath().toStdString();
}

TEST(SpecialFolders, TheTemporaryFolderIsTheUsersAlone)
{
    const auto openToOthers = [](const FolderItem& folder) {
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                            QFile::WriteOther | QFile::ExeOther;
        return (QFile::permissions(folder.NativePath()) & others) != 0;
    };
    const FolderItem folder = SpecialFolder::Temporary();
    EXPECT_EQ(folder.Parent(), FolderItem(QDir::tempPath()));
    EXPECT_FALSE(openToOthers(folder));
    // Loosens the permissions on purpose. The next call must return the same folder and close it
    // to others again, so the check happens on every call, not just on creation.
    QFile::setPermissions(folder.NativePath(), QFile::permissions(folder.NativePath()) | QFile::ReadOther);
    EXPECT_EQ(SpecialFolder::Temporary(), folder);
    EXPECT_FALSE(openToOthers(folder));

    folder.Remove();
    SpecialFolder::UserHome().createAliasAt(folder);
    EXPECT_THROW(SpecialFolder::Temporary(), IOException) << "a link put in its place";
    folder.Remove();
}

TEST_F(Files, AnotherProgramReadsOurArchive)
{
    const FolderItem archive = home.Child("a.zip");
    zip::write(archive, {{"Zürich.txt", kept.NativePath()}}, "comment");
    // Python itself turns the escape into "ü", so the script stays plain ASCII. The comparison is
    // true when the content differs, which exits with 1; equal content exits with 0.
    const QString check =
        "import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).read('Z\\xfcrich.txt') != b'old')";
    EXPECT_EQ(QProcess::execute("/usr/bin/python3", {"-c", check, archive.NativePath()}), 0);
}

// In a process of its own, where no other test has compressed or archived anything yet.
TEST(CompressionDeathTest, ItsLibrariesAreLoadedWhenFirstUsed)
{
    // This style starts the test program afresh for the child instead of only forking, so
    // libraries loaded by earlier tests are not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through stderr, which is matched against the pattern at the end. Each pair
    // tells whether libbz2 and libminizip are mapped: 0 0 at first, 1 0 after compressing, 1 1
    // after archiving.
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "before: %d %d; ", support::isMapped("libbz2"), support::isMapped("libminizip"));
            const bool roundTrip = bzip2::decompress(bzip2::compress("text")) == "text";
            std::fprintf(stderr, "bzip2 %d: %d %d; ", roundTrip, support::isMapped("libbz2"),
                         support::isMapped("libminizip"));
            const FolderItem file = SpecialFolder::UserHome().Child("archived.txt");
            file.writeAll("text");
            zip::write(SpecialFolder::UserHome().Child("a.zip"), {{"a.txt", file.NativePath()}});
            std::fprintf(stderr, "zip: %d %d\n", support::isMapped("libbz2"), support::isMapped("libminizip"));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "before: 0 0; bzip2 1: 1 0; zip: 1 1");
}

} // namespace
