// The entry of every test program: nothing that a test does reaches the user's folders or display.
#include "support/base/paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

namespace {

// A helper started by a test, and a program that such a helper started again, carry the test's HOME. Whatever still
// runs with it when a test ends is stopped, also when the test failed half way, so that nothing outlives the tests.
void stopWhatTheTestStarted()
{
    const QByteArray home = "HOME=" + qgetenv("HOME");
    for (const QString& name : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const pid_t process = name.toInt(&isProcess);
        if (!isProcess || process == getpid())
            continue;
        QFile environment("/proc/" + name + "/environ");
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(home))
            kill(process, SIGKILL);
    }
}

class FreshHomeForEachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { support::emptyHome(); }
    void OnTestEnd(const testing::TestInfo&) override { stopWhatTheTestStarted(); }
};

// Qt's own offscreen display is smaller than the main window. A scale factor shrinks the display in points, so it
// grows with the factor: windows get the same room at every scale. KALVORA_TEST_SCREEN gives another size in points,
// as "800x500" for a small screen at double size, or several, side by side, as "800x500,1920x1200".
QString offscreenDisplay(const QString& root)
{
    const double scale = std::max(qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(), 1.0);
    QStringList screens;
    int left = 0;
    for (const QString& size : qEnvironmentVariable("KALVORA_TEST_SCREEN", "1920x1200").split(',')) {
        const QStringList points = size.split('x');
        const int width = int(points.value(0).toInt() * scale);
        screens << QString(R"({"name": "offscreen%1", "x": %2, "y": 0, "width": %3, "height": %4, "logicalDpi": 96,
                               "logicalBaseDpi": 96, "dpr": 1})")
                       .arg(screens.isEmpty() ? QString() : QString::number(screens.size()))
                       .arg(left)
                       .arg(width)
                       .arg(int(points.value(1).toInt() * scale));
        left += width;
    }
    QFile file(root + "/display.json");
    file.open(QFile::WriteOnly);
    file.write(QString(R"({"screens": [%1]})").arg(screens.join(", ")).toUtf8());
    return "offscreen:configfile=" + file.fileName();
}

// Otherwise a test that exports a list would start the developer's spreadsheet program, or fail for the lack of one.
void standInForDesktopTools(const QString& folder)
{
    QDir().mkdir(folder);
    for (const char* tool : {"/xdg-open", "/xdg-email"})
        QFile::link("/bin/true", folder + tool);
    // A desktop that names a program for folders, which the stand-in above then is; of other kinds the desktop's own
    // tool is asked, where there is one.
    const QString mimeTool = QStandardPaths::findExecutable("xdg-mime");
    QFile mime(folder + "/xdg-mime");
    mime.open(QFile::WriteOnly);
    mime.write("#!/bin/sh\n[ \"$*\" = 'query default inode/directory' ] && echo folders.desktop && exit 0\n" +
               (mimeTool.isEmpty() ? QByteArray("exit 1\n") : "exec '" + QFile::encodeName(mimeTool) + "' \"$@\"\n"));
    mime.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(folder) + ':' + qgetenv("PATH"));
}

void isolate(const QString& root)
{
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "/home"}, {"XDG_RUNTIME_DIR", "/run"}, {"TMPDIR", "/tmp"}};
    for (const auto& [variable, folder] : folders) {
        QDir().mkdir(root + folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, QFile::encodeName(root + folder));
    }
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "KALVORA_KEY_FILE",
                                 "DBUS_SESSION_BUS_ADDRESS", "LANGUAGE"})
        qunsetenv(variable);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache"));
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("KALVORA_TEST_PLATFORM", offscreenDisplay(root)).toUtf8());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

} // namespace

// Fontconfig never frees a part of its configuration, nor the PDF reader a part of its caches.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libQt6Pdf.so\n";
}

int main(int argc, char** argv)
{
    const QTemporaryDir root(QDir::tempPath() + "/kalvora-test-XXXXXX");
    if (!root.isValid())
        return 1;
    isolate(root.path());
    standInForDesktopTools(root.filePath("tools"));
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHomeForEachTest);
    return RUN_ALL_TESTS();
}
