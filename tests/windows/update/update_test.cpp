/*
 * Runs the update checker from the version file to the handover of the package, against a loopback
 * server whose replies each test sets. The fixture starts with a newer build and a correctly
 * signed package, and a test then spoils one part of that. Answers to windows are queued before
 * check(), which returns only when the checker has ended. What the checker did is then read from
 * the messages, the server's requests, the download folder and the addresses passed to the
 * desktop.
 */
#include "https_server.h"

#include "core/app/app.h"
#include "core/app/web_addresses.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "platform/system/desktop.h"
#include "platform/ui/viewers/html_viewer.h"
#include "support/base/signing.h"
#include "support/driver.h"
#include "support/ui/accessibility_events.h"
#include "windows/update/update_checker.h"
#include "windows/update/update_windows.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

TEST(VersionFile, ComparesOnlyAValidThirdField)
{
    // The running build is 7. "9.9.7" is current although its first fields are high, "0.0.0100.1"
    // counts as 100 with its fourth field ignored, and thirty nines, too many for an integer type,
    // must still count as newer.
    const std::pair<QString, QString> cases[] = {
        {"1.0.8", "newer"},        {"0.0.0100.1", "newer"}, {"9.9.7", "current"}, {"5.2", "valid build"},
        {"5.2.8b", "valid build"}, {"5..8", "incomplete"},  {"", "valid build"},  {"1.0." + QString(30, '9'), "newer"}};
    for (const auto& [version, expected] : cases) {
        // The closing tag differs in case on purpose: the parser has to match tags regardless of
        // it.
        const auto file = VersionFile::parse("<currentversion>" + version + "</CURRENTVERSION>");
        const QString verdict = file.isNewerThan(7) ? "newer" : "current";
        // An error goes before the verdict, so a case that expects "newer" or "current" also shows
        // that the version was accepted.
        EXPECT_TRUE((file.versionError().isEmpty() ? verdict : file.versionError()).contains(expected))
            << qPrintable(version);
    }
}

TEST(VersionFile, NamesOnlyPackagesThatComeOverHttps)
{
    // The scheme may be in capitals, and the query and fragment do not belong to the name, even
    // with a slash in them.
    EXPECT_EQ(packageFileName("HTTPS://host/a/Kalvora.deb?x=/y#z"), "Kalvora.deb");
    // Refused are plain HTTP, a path without a file name, names with a parent step, backslash or
    // colon, and other endings. In the last address ".deb" stands only in the query, so the file
    // would be a .desktop one.
    for (const char* url : {"http://host/a.deb", "https://host/", "https://host/..", "https://host/a\\b.deb",
                            "https://host/a:b.deb", "https://host/run.sh", "https://host/run.desktop?.deb"})
        EXPECT_EQ(packageFileName(url), "") << url;
}

// Sets up an update that succeeds. The members are built before the constructor's body, which
// needs the server's port and the publisher's key for the addresses.
class Update : public WindowTest {
protected:
    Update()
    {
        resetApp();
        imDB::SUPRT = makeRef<imSupport>();
        App().vFolderDownload = package.Parent();
        webAddresses() = {
            .updateServer = server.host(), .homePage = "https://example.org/", .updateKeyring = publisher.keyring()};
        // The comma notes the address first and then returns desktopWorks, so an opening that
        // fails is noted as well.
        desktop::interceptOpening([this](const QString& url) { return opened << url, desktopWorks; });
        server.setTrusted(true);
        // One build above the running one is the smallest step that counts as an update.
        announce(KalvoraApp::NonReleaseVersion + 1);
        // The text at the start is 21 bytes long, which makes a package of 299021 bytes; the test
        // of the progress window relies on that size.
        offer("!<arch>\ndebian-binary" + QByteArray(299000, 'x'));
    }

    // A package on the server, with the publisher's signature beside it.
    void offer(const QByteArray& content)
    {
        // Assigning a whole Reply also resets the status, headers and missing bytes that a test
        // may have set.
        server.package = {content};
        server.signature = {signatureOf(publisher, content)};
    }

    // The signer takes a path, so the content goes through a file, which must be closed first for
    // all its bytes to be on disk.
    static QByteArray signatureOf(const support::Signer& signer, const QByteArray& content)
    {
        const QString path = support::inHome("to-sign");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        file.close();
        return signer.sign(path);
    }

    ~Update() override
    {
        // The handler holds a pointer to this fixture and must be gone before the fixture is.
        desktop::interceptOpening({});
        imDB::SUPRT.reset();
    }

    void announce(int build, const QString& historyUrl = "https://example.org/history")
    {
        // All three values go into one arg() call, so a percent sign in an address is not taken
        // for a placeholder.
        server.versionFile = {
            QString("<CurrentVersion>1.0.%1</CurrentVersion><Description>Für alle</Description>"
                    "<HistoryURL>%2</HistoryURL><DownloadURLOSX>https://%3/kalvora.deb</DownloadURLOSX>")
                .arg(QString::number(build), historyUrl, server.host())
                .toUtf8()};
    }

    // Hands back only a weak reference, which does not keep the checker alive and turns false once
    // it is gone; check() waits for that.
    WeakRef<imUpdateChecker> start(bool automatic = false)
    {
        const auto checker = makeRef<imUpdateChecker>();
        checker->AutomaticCheck = automatic;
        checker->TimerPeriod = 0;
        checker->Run();
        return checker;
    }

    void check(bool automatic = false)
    {
        const auto checker = start(automatic);
        EXPECT_TRUE(waitUntil([&] { return !checker; })) << "the checker ends by itself";
    }

    void acceptOffer()
    {
        answerWindow([] { click("Download"); });
    }

    const support::Signer publisher;
    HttpsServer server;
    // The name equals the last part of the announced download address, under which the checker
    // saves the file.
    const FolderItem package{support::inHome("download/kalvora.deb")};
    QStringList opened;
    bool desktopWorks = true;
};

TEST_F(Update, IsOfferedDownloadedAndHandedOver)
{
    // Two windows come in turn, the offer and then the question after the download, so their
    // answers are queued in that order.
    answerWindow([] {
        EXPECT_THAT(find<DesktopLabel>("lblMsg")->Text().toStdString(), HasSubstr("This is a paid upgrade.\nFür alle"));
        click("Download");
    });
    answer("Install");
    check();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("'kalvora.deb' has been downloaded"), HasSubstr("restarted")));
    EXPECT_EQ(package.readAll(), server.package.body);
    EXPECT_EQ(opened, QStringList{package.URLPath()});
    EXPECT_TRUE(waitUntil([] { return App().imQuitHasBeenCalled; })) << "once the desktop has the package";
}

// Three rounds fail at different points: the user declines, the file vanishes before the handover,
// and the desktop refuses it.
TEST_F(Update, TheProgramKeepsRunningUnlessTheInstallerOpens)
{
    acceptOffer();
    answer("No");
    check();
    EXPECT_TRUE(package.Exists());
    EXPECT_THAT(opened, IsEmpty());

    acceptOffer();
    answerWindow([this] {
        // The file goes while the question is still open, so the desktop must not be asked at all
        // and opened stays empty.
        QFile::remove(package.NativePath());
        press(Qt::Key_Return);
    });
    check();
    EXPECT_THAT(messages().back(), HasSubstr("could not be opened"));
    EXPECT_THAT(opened, IsEmpty());

    desktopWorks = false;
    acceptOffer();
    answer("Install");
    check();
    EXPECT_THAT(messages().back(), HasSubstr("could not be opened"));
    // Checked once at the end, this covers all three rounds.
    EXPECT_FALSE(App().imQuitHasBeenCalled);
}

TEST_F(Update, OnlyAManualCheckSaysThatThereIsNone)
{
    // The same build as the running one is no update.
    announce(KalvoraApp::NonReleaseVersion);
    check(true);
    EXPECT_THAT(messages(), IsEmpty());
    check();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("No update is available")));

    webAddresses().updateKeyring.clear();
    // The automatic check has to stay silent here too: the list below, with a single message,
    // would otherwise hold two.
    check(true);
    check();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("no key of its publisher")));
    // The keyring is still empty, so this message also shows that the missing server is noticed
    // before the missing key.
    webAddresses().updateServer.clear();
    check(true);
    check();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("no update server")));
    // Only the first two checks reached the server; the four without a key or server ended before
    // any request.
    EXPECT_EQ(server.requests.size(), 2);
}

// The package and its signature come from the same server, which may have been taken over: only the key that the
// program brings with it counts.
TEST_F(Update, APackageIsHandedOverOnlyWithThePublishersSignature)
{
    // Its key is not in the keyring that the fixture gave to the program.
    const support::Signer stranger;
    const QByteArray genuine = server.package.body;
    // It starts like a real package, so it can only fail for its signature and not for its format.
    const QByteArray other = "!<arch>\ndebian-binary" + QByteArray(1000, 'y');
    const struct {
        const char* what;
        HttpsServer::Reply package, signature;
        const char* message;
    } cases[] = {
        {"no signature", {genuine}, {"gone", 404}, "(HTTP 404)"},
        {"another key's", {other}, {signatureOf(stranger, other)}, "valid signature of its publisher"},
        {"of other bytes", {other}, {signatureOf(publisher, genuine)}, "valid signature of its publisher"},
        {"junk", {genuine}, {"-----BEGIN PGP SIGNATURE-----"}, "valid signature of its publisher"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        server.package = test.package;
        server.signature = test.signature;
        acceptOffer();
        check();
        EXPECT_THAT(messages(), ElementsAre(HasSubstr(test.message)));
        EXPECT_THAT(package.Parent().Children(), IsEmpty());
    }
    EXPECT_THAT(opened, IsEmpty());

    // Replaced in the download folder after it was checked.
    offer(genuine);
    acceptOffer();
    // Changes the file while the question is open and then accepts. The signature therefore has to
    // be checked again at the handover, not just after the download.
    answerWindow([this, &other] {
        package.writeAll(other);
        press(Qt::Key_Return);
    });
    check();
    EXPECT_THAT(messages(),
                ElementsAre(HasSubstr("has been downloaded"), HasSubstr("valid signature of its publisher")));
    EXPECT_THAT(package.Parent().Children(), IsEmpty());
    EXPECT_THAT(opened, IsEmpty());
    EXPECT_FALSE(App().imQuitHasBeenCalled);
}

TEST_F(Update, ABadCertificateStopsTheCheck)
{
    server.setTrusted(false);
    // Unlike the lack of an update, this is reported by an automatic check as well.
    check(true);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("communication error")));
    // The handshake fails before the client sends its request, so serve() never sees a path.
    EXPECT_THAT(server.requests, IsEmpty());
}

TEST_F(Update, ABadVersionFileIsReported)
{
    // A redirect is reported with its own status and not followed. A blank body fails despite
    // status 200, an unclosed tag gives no build number, and a package address without HTTPS is
    // refused before any offer.
    const std::pair<HttpsServer::Reply, const char*> cases[] = {
        {{"gone", 404}, "(HTTP 404)"},
        {{"", 301, "Location: http://127.0.0.1:9/version.xml\r\n"}, "Version check failed (HTTP 301)"},
        {{" \r\n"}, "(HTTP 200)"},
        {{"<CurrentVersion>1.0.999"}, "valid build number"},
        {{"<CurrentVersion>1.0.999</CurrentVersion><DownloadURLOSX>http://a/b.deb</DownloadURLOSX>"}, "download URL"}};
    for (const auto& [reply, message] : cases) {
        server.versionFile = reply;
        check();
        EXPECT_THAT(messages(), ElementsAre(HasSubstr(message)));
    }
}

TEST_F(Update, ABadDownloadIsReportedAndLeavesNothing)
{
    // Kept apart because the loop overwrites server.package.
    const auto body = server.package.body;
    // The first reply announces 300021 bytes and closes after 299021. The signature remains that
    // of the real package, so "usable file" for the script shows that the format is judged before
    // the signature.
    const std::pair<HttpsServer::Reply, const char*> cases[] = {
        {{.body = body, .missingBytes = 1000}, "communication error"},
        {{body, 500}, "Download failed (HTTP 500)"},
        {{"", 302, "Location: http://127.0.0.1:9/kalvora.deb\r\n"}, "Download failed (HTTP 302)"},
        {{"#!/bin/sh\n"}, "usable file"},
        {{""}, "usable file"}};
    for (const auto& [reply, message] : cases) {
        server.package = reply;
        acceptOffer();
        check();
        EXPECT_THAT(messages(), ElementsAre(HasSubstr(message)));
        EXPECT_THAT(package.Parent().Children(), IsEmpty());
        EXPECT_FALSE(existingWindow<WindowUpdateProgressBar>());
    }
    EXPECT_THAT(opened, IsEmpty());
}

TEST_F(Update, ADownloadShowsItsProgressAndCanBeCancelled)
{
    server.package.missingBytes = 1000;
    server.package.trickles = true;
    acceptOffer();
    // check() would wait for the end, but the download has to be still running when Cancel is
    // clicked.
    const auto checker = start();
    ASSERT_TRUE(waitUntil([] {
        const auto window = existingWindow<WindowUpdateProgressBar>();
        // 299021 bytes are 292 KB of 1024 bytes, and even all 300021 announced bytes stay below
        // 293, so the trickle cannot move the counter past this text.
        return window && window->LabelCounter->Text() == "Downloading: 292KB downloaded...";
    }));
    click("Cancel");
    // The partial file has to go along with the checker, and both may take a moment after the
    // click.
    EXPECT_TRUE(waitUntil([&] { return !checker && package.Parent().Children().empty(); }));
}

// Until the server first reports, the window shows only that it is downloading.
TEST_F(Update, TheProgressWindowShowsNoCounterBeforeTheFirstReport)
{
    const auto window = makeWindow<WindowUpdateProgressBar>();
    window->Show();
    EXPECT_EQ(window->LabelCounter->Text(), "");
    EXPECT_FALSE(window->ProgressBar1->Visible());
    // Nothing received and a total of -1, which is how Qt reports an unknown size.
    window->noteProgress(0, -1);
    EXPECT_TRUE(waitUntil([&] { return window->LabelCounter->Text() == "Not receiving data …"; }));
    EXPECT_TRUE(window->ProgressBar1->Visible());
    window->Close();
}

TEST_F(Update, TheOfferOpensOnlyWebPagesAndSavesItsCheckBox)
{
    // The first two clicks leave the offer open; the last one ends it, and the check with it.
    answerWindow([] {
        click("CanvasURL");
        click("imCB_AutoCheckForUpdates");
        click("Go to Website");
    });
    check();
    EXPECT_EQ(opened, (QStringList{"https://example.org/history", "https://example.org/"}));
    // The check box is stored in passing, on the settings' own thread.
    EXPECT_TRUE(waitUntil([] { return !imDB::SUPRT->WritesWaiting(); }));
    // A second object reads the stored settings, so the value cannot come from the memory of the
    // first.
    imSupport reread;
    reread.Load();
    EXPECT_FALSE(reread.DoAutoCheckForUpdates);

    // An address that is not a web page must not even be shown as a link, since a click would hand
    // a local program to the desktop.
    announce(KalvoraApp::NonReleaseVersion + 1, "file:///usr/bin/xterm");
    webAddresses().homePage.clear();
    answerWindow([] {
        EXPECT_FALSE(find("CanvasURL")->Visible());
        click("Go to Website");
    });
    check();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("no address for that page")));
    // Both are from the first half; the second opened nothing.
    EXPECT_EQ(opened.size(), 2);
    EXPECT_FALSE(package.Exists());
}

TEST_F(Update, TheReleaseNotesComeWithTheProgram)
{
    const auto window = makeWindow<WindowUpdateLog>();
    window->Show();
    EXPECT_TRUE(find<DesktopHTMLViewer>("HTMLViewerUpdateLog")->Text().contains("Kalvora Pro"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(window->isClosed());
}

// The offer and the question after the download show no title that tells what they are, and the desktop's assistive
// tools call them by their heading and their message; nothing that the windows of an update show reads without a name.
TEST_F(Update, TheToolsCallEachWindowOfAnUpdateAndAllInItByName)
{
    std::vector<std::string> read;
    std::vector<std::string> nameless;
    const auto readFront = [&] {
        // The offer and the question are modal. The progress and history windows are shown without
        // that, so the front window is read instead.
        QWidget* window = QApplication::activeModalWidget();
        if (!window)
            window = DesktopWindow::front()->shell();
        const QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(window);
        // Joins name and description with a slash, the form that the expectations below compare.
        read.push_back(nameOf(*reader) + " / " + reader->text(QAccessible::Description).toStdString());
        const auto missing = namelessIn(*window);
        nameless.insert(nameless.end(), missing.begin(), missing.end());
    };
    answerWindow([&] {
        readFront();
        EXPECT_EQ(nameOf(*find("taVersionInfo")), "Changes");
        click("Download");
    });
    answerWindow([&] {
        readFront();
        press(Qt::Key_Escape);
    });
    check();
    messages();
    // Stops the test here if a window is missing, because the next lines index both entries.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_THAT(read[0], StartsWith("New version available! / Version 1.0."));
    EXPECT_THAT(read[0], HasSubstr("is now available"));
    EXPECT_THAT(read[1], StartsWith("Download Complete! / Would you like to quit"));
    EXPECT_THAT(read[1], HasSubstr("kalvora.deb"));

    const auto progress = makeWindow<WindowUpdateProgressBar>();
    progress->Show();
    // Half of a known total brings up the bar, which then has to carry the name of the message
    // above it.
    progress->noteProgress(300000, 600000);
    EXPECT_TRUE(waitUntil([&] { return progress->ProgressBar1->Visible(); }));
    readFront();
    EXPECT_EQ(nameOf(*progress->ProgressBar1), progress->LabelMessage->Text().toStdString());
    progress->Close();

    makeWindow<WindowUpdateLog>()->Show();
    readFront();
    EXPECT_EQ(nameOf(*find("HTMLViewerUpdateLog")), "Update History");
    press(Qt::Key_Escape);
    // One entry for each window: offer, question, progress and history.
    EXPECT_EQ(read.size(), 4u);
    EXPECT_THAT(nameless, IsEmpty());
}
