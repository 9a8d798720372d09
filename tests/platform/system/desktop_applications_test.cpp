// The desktop's programs, found through a desktop entry and a list of defaults of the test's own.
#include "platform/system/desktop_applications.h"
#include "support/base/paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gmock/gmock.h>

namespace {

constexpr char kDocument[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

// Creates the parent directories first, because QFile::open does not, and replaces a file that is
// already there.
void write(const QString& path, const QByteArray& content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QFile::WriteOnly);
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner);
}

void makeDefault(const QString& mimeType, const QString& entry)
{
    // The desktop named in this variable can have a defaults list of its own that goes first, so
    // it is unset. The list written below holds one default and replaces the one before.
    qunsetenv("XDG_CURRENT_DESKTOP");
    write(support::inHome(".config/mimeapps.list"),
          "[Default Applications]\n" + mimeType.toUtf8() + "=" + entry.toUtf8() + "\n");
}

TEST(DesktopApplications, FindsTheDefaultProgramThroughItsEntryAndStartsIt)
{
    const QString program = support::inHome("bin/test-writer");
    const QString marker = support::inHome("started");
    // Written aside and moved, so that the marker is there only once it holds the arguments.
    write(program,
          "#!/bin/sh\necho \"$@\" > '" + marker.toUtf8() + ".part' && mv '" + marker.toUtf8() + ".part' '" +
              marker.toUtf8() + "'\n",
          true);
    // The entry holds three names: the plain one counts, neither the German one nor that of the
    // action group. Launching without a document leaves nothing for %U, so --new is the one
    // argument the script gets.
    write(support::inHome(".local/share/applications/kalvora-writer.desktop"),
          "[Desktop Entry]\nType=Application\nName=Test Writer\nName[de]=Testschreiber\nExec=" + program.toUtf8() +
              " --new %U\n[Desktop Action New]\nName=Other\n");
    makeDefault(kDocument, "kalvora-writer.desktop");

    const auto found = desktop::defaultApplication(kDocument);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "kalvora-writer.desktop");
    EXPECT_EQ(found->name, "Test Writer");
    EXPECT_EQ(found->program, program);
    EXPECT_EQ(found->version, "") << "no package installed it";
    EXPECT_EQ(found->keys.at("Type"), "Application");

    ASSERT_TRUE(desktop::launch(*found));
    QElapsedTimer waited;
    waited.start();
    // The started program runs on its own, so its marker is polled every 20 ms for up to ten
    // seconds.
    while (!QFile::exists(marker) && waited.elapsed() < 10000)
        QThread::msleep(20);
    QFile started(marker);
    ASSERT_TRUE(started.open(QFile::ReadOnly));
    EXPECT_EQ(started.readAll(), "--new\n");
}

TEST(DesktopApplications, TakesTheVersionFromThePackageOfTheEntry)
{
    if (!QFile::exists("/usr/share/applications/openbox.desktop"))
        GTEST_SKIP() << "openbox, which tools/setup installs, is missing";
    makeDefault("application/x-kalvora-test", "openbox.desktop");
    const auto found = desktop::defaultApplication("application/x-kalvora-test");
    ASSERT_TRUE(found);
    EXPECT_THAT(found->version.toStdString(), testing::MatchesRegex("[0-9].*"));
    EXPECT_EQ(found->program, "/usr/bin/openbox");
}

TEST(DesktopApplications, NoneWithoutADefaultOrItsEntryOrProgram)
{
    makeDefault(kDocument, "missing.desktop");
    EXPECT_FALSE(desktop::defaultApplication(kDocument));
    // This type has no line in the list, while the one above names an entry that does not exist.
    EXPECT_FALSE(desktop::defaultApplication("application/x-nothing-opens-this"));
    // Here list and entry are both found, but the program in Exec is missing, so the entry must
    // not count as a default.
    write(support::inHome(".local/share/applications/gone.desktop"), "[Desktop Entry]\nExec=/no/such/program %f\n");
    makeDefault(kDocument, "gone.desktop");
    EXPECT_FALSE(desktop::defaultApplication(kDocument));
    // A type that reads like a command-line option must find nothing either.
    EXPECT_FALSE(desktop::defaultApplication("--help"));
}

} // namespace
