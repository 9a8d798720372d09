#include "platform/base/thread.h"
#include "platform/system/desktop.h"
#include "platform/system/host.h"
#include "platform/system/process.h"
#include "platform/system/sound.h"
#include "platform/system/url_connection.h"
#include "support/base/event_loop.h"
#include "support/base/paths.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>

using namespace testing;

namespace {

TEST(Process, ArgumentsReachTheProgramAsTheyAre)
{
    EXPECT_EQ(process::run("printf", {"%s|", "a b", "$(date); *"}).output, "a b|$(date); *|");
    EXPECT_EQ(process::run("false", {}).exitCode, 1);
    EXPECT_FALSE(process::run("/no/such/program", {}).finished);
    EXPECT_FALSE(process::run("sleep", {"30"}, 50).finished);
}

TEST(Process, StartsAndEndsADetachedProgram)
{
    support::startEventLoop();
    const qint64 id = process::startDetached("sleep", {"30"});
    const auto isRunning = [id] { return QFile::exists(QString("/proc/%1/exe").arg(id)); };
    EXPECT_TRUE(isRunning());
    EXPECT_TRUE(process::terminate(id));
    EXPECT_TRUE(support::eventually([&] { return !isRunning(); }));
    EXPECT_EQ(process::startDetached("/no/such/program"), 0);
}

// Ignoring broken pipes is this program's own choice: a program it starts gets the usual end when its reader goes.
TEST(Process, TellsWhetherARunHasEnded)
{
    const QString self = process::identity();
    EXPECT_FALSE(process::hasEnded(self));
    EXPECT_EQ(process::identity(), self);

    const qint64 id = process::startDetached("sleep", {"30"});
    ASSERT_GT(id, 0);
    QStringList other = self.split(u'/');
    other[2] = QString::number(id);
    const auto runOf = [&](const QString& part, int index) {
        QStringList run = self.split(u'/');
        run[index] = part;
        return run.join(u'/');
    };
    // The start time of the other process is not that of this one.
    EXPECT_TRUE(process::hasEnded(other.join(u'/')));
    const std::vector<std::pair<QString, bool>> cases{
        {runOf("0", 2), true},                // no such process
        {runOf("another-boot", 1), true},     // the machine has started again since
        {runOf("x", 2), true},                // nonsense from this machine
        {runOf("another-machine", 0), false}, // cannot be told
        {"", false},
        {"a/b", false},
    };
    for (const auto& [run, ended] : cases)
        EXPECT_EQ(process::hasEnded(run), ended) << run.toStdString();
    process::terminate(id);
}

TEST(Process, ADetachedProgramDoesNotIgnoreBrokenPipes)
{
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
    const QString status = support::inHome("status.txt");
    const qint64 id = process::startDetached("sh", {"-c", "cat /proc/$$/status > \"$0\"", status});
    ::sigaction(SIGPIPE, &before, nullptr);
    ASSERT_GT(id, 0);
    QString ignored;
    ASSERT_TRUE(support::eventually([&] {
        QFile file(status);
        const QString text = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
        ignored = QRegularExpression("SigIgn:\\s*([0-9a-f]+)").match(text).captured(1);
        return !ignored.isEmpty();
    }));
    EXPECT_EQ(ignored.toULongLong(nullptr, 16) & (1ULL << (SIGPIPE - 1)), 0U) << ignored.toStdString();
}

// What a launch calls back may hold what belongs to the main thread, as a window does: each call is let go of there,
// the one made and the one not, whether the launcher failed, took the request or was only waited for.
TEST(Process, ALaunchLetsGoOfItsCallsOnTheMainThread)
{
    support::startEventLoop();
    // Counts the holders let go of, and those of them let go of elsewhere.
    struct Held {
        std::atomic<int>& gone;
        std::atomic<int>& elsewhere;
        ~Held()
        {
            if (!isMainThread())
                ++elsewhere;
            ++gone;
        }
    };
    for (const auto& [program, waitedFor, heard] : {std::tuple{"false", true, "failed"},
                                                    {"true", true, "taken"},
                                                    {"false", false, "failed"},
                                                    {"true", false, ""}}) {
        std::atomic<int> gone = 0;
        std::atomic<int> elsewhere = 0;
        QString said;
        {
            const auto failedHolds = std::make_shared<Held>(gone, elsewhere);
            const auto takenHolds = std::make_shared<Held>(gone, elsewhere);
            std::function<void()> taken;
            if (waitedFor)
                taken = [takenHolds, &said] { said = "taken"; };
            process::launchAside(
                program, {}, [failedHolds, &said] { said = "failed"; }, taken);
        }
        EXPECT_TRUE(support::eventually([&] { return gone == 2; })) << program;
        EXPECT_EQ(elsewhere, 0) << program << " " << waitedFor;
        EXPECT_EQ(said, heard) << program << " " << waitedFor;
    }
}

// What the desktop answered to one request, once it has.
struct DesktopAnswer {
    QString said;

    std::function<void()> failed()
    {
        return [this] { said = "failed"; };
    }
    std::function<void()> taken()
    {
        return [this] { said = "taken"; };
    }
    QString awaited()
    {
        std::ignore = support::eventually([this] { return !said.isEmpty(); });
        return std::exchange(said, {});
    }
};

TEST(Desktop, OpensOnlyKnownKindsOfAddress)
{
    support::startEventLoop();
    QStringList opened;
    desktop::interceptOpening([&](const QString& url) { return opened << url, true; });
    int refused = 0;
    const auto refusal = [&] { ++refused; };
    for (const char* url : {"https://example.org/a b", "ssh://host", "--help", ""})
        desktop::GotoURLAside(url, refusal);
    const FolderItem missing(support::inHome("missing"));
    desktop::openAside(missing, refusal);
    desktop::composeMailAside("Hi", missing, refusal);
    desktop::revealAside(missing, refusal);
    const FolderItem letter(support::inHome("a letter.txt"));
    letter.writeAll("Dear Anna");
    desktop::revealAside(letter, refusal);
    EXPECT_TRUE(support::eventually([&] { return refused == 6; })) << refused;
    desktop::interceptOpening({});
    EXPECT_THAT(opened, ElementsAre("https://example.org/a%20b", letter.Parent().URLPath()));
}

TEST(Desktop, TellsALauncherThatGivesUpFromOneThatStaysWithoutWaitingForEither)
{
    support::startEventLoop();
    const FolderItem tools(support::inHome("tools"));
    tools.CreateFolder();
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tools.NativePath().toUtf8());
    DesktopAnswer answer;
    desktop::openAside(tools, answer.failed(), answer.taken());
    EXPECT_EQ(answer.awaited(), "failed") << "no launcher";

    const auto install = [&](const QString& name, const QString& script) {
        tools.Child(name).writeText("#!/bin/sh\n" + script);
        QFile::setPermissions(tools.Child(name).NativePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    install("xdg-email", "exit 3");
    desktop::composeMailAside("subject", tools, answer.failed());
    EXPECT_EQ(answer.awaited(), "failed");
    // A desktop that has no program for folders: the caller hears of it while the launcher, which would look for one
    // for seconds and then be taken for a program that started, has not even been started.
    const FolderItem release(support::inHome("release"));
    const FolderItem started(support::inHome("started"));
    install("xdg-mime", "exit 0");
    install("xdg-open", "/bin/touch '" + started.NativePath() + "'\nwhile [ ! -e '" + release.NativePath() +
                            "' ]; do /bin/sleep 0.01; done\nexit 3");
    desktop::openAside(tools, answer.failed(), answer.taken());
    EXPECT_EQ(answer.awaited(), "failed");
    EXPECT_FALSE(started.Exists());
    release.writeAll("");
    release.Remove();
    started.Remove();
    install("xdg-mime", "[ \"$*\" = 'query default inode/directory' ] && echo folders.desktop");
    // Each launcher decides only once the call has returned: a call that waited for it would see it still undecided
    // when its moment is up, and take that for a program that has started.
    for (const auto& [script, said] :
         {std::pair{"exit 3", "failed"}, {"exit 0", "taken"}, {"/bin/sleep 6; exit 3", "taken"}}) {
        install("xdg-open", "while [ ! -e '" + release.NativePath() + "' ]; do /bin/sleep 0.01; done\n" + script);
        desktop::openAside(tools, answer.failed(), answer.taken());
        release.writeAll("");
        EXPECT_EQ(answer.awaited(), said) << script;
        release.Remove();
    }
    // Where nothing waits for the start, a desktop that looks long for a program and finds none is still heard.
    install("xdg-open", "/bin/sleep 4; exit 3");
    desktop::GotoURLAside("mailto:?bcc=anna@example.org", answer.failed());
    EXPECT_EQ(answer.awaited(), "failed");

    // Where no file manager answers, the item's folder is opened by the program that the desktop has for folders.
    const FolderItem letter(support::inHome("letter.txt"));
    letter.writeAll("Dear Anna");
    install("xdg-open", "printf %s \"$1\" > '" + release.NativePath() + "'");
    desktop::revealAside(letter, answer.failed());
    EXPECT_TRUE(
        support::eventually([&] { return release.Exists() && release.readAll() == letter.Parent().URLPath(); }));
    release.Remove();
    // Where it has none, the caller hears of it while the launcher, which would look for one for seconds, has not even
    // been started: told as late as the launcher gives up, the news would take the keys typed meanwhile.
    install("xdg-mime", "exit 0");
    install("xdg-open", "/bin/touch '" + started.NativePath() + "'\nwhile [ ! -e '" + release.NativePath() +
                            "' ]; do /bin/sleep 0.01; done\nexit 3");
    desktop::revealAside(letter, answer.failed());
    EXPECT_EQ(answer.awaited(), "failed");
    EXPECT_FALSE(started.Exists());
    release.writeAll("");
    qputenv("PATH", path);
}

// Puts stand-ins for the desktop's players on PATH, each of which notes its arguments in `played`.
class Players : public Test {
protected:
    Players() : path(qgetenv("PATH")) { qputenv("PATH", tools.NativePath().toUtf8()); }
    ~Players() override { qputenv("PATH", path); }

    void install(const QString& name)
    {
        tools.CreateFolder();
        tools.Child(name).writeText("#!/bin/sh\nfor a; do printf '%s|' \"$a\"; done >> " + played.NativePath() +
                                    "\nexit 1\n");
        QFile::setPermissions(tools.Child(name).NativePath(), QFile::ReadOwner | QFile::ExeOwner);
    }

    const QByteArray path;
    const FolderItem tools = FolderItem(support::inHome("tools"));
    const FolderItem played = FolderItem(support::inHome("played"));
};

TEST_F(Players, SoundAndSpeechAreSilentWithoutAPlayer)
{
    const FolderItem sound(support::inHome("ding.wav"));
    sound.writeAll("RIFF");
    sound::play(sound);
    sound::speak("Hello");
    install("paplay");
    install("espeak-ng");
    sound::play(FolderItem(support::inHome("missing.wav")));
    EXPECT_FALSE(played.Exists()) << "a missing file is not handed on";

    sound::play(sound);
    sound::speak("-h; rm x");
    EXPECT_TRUE(support::eventually([&] { return played.Exists() && played.readAll().count('|') == 3; }));
    EXPECT_THAT(played.readText().split('|'), UnorderedElementsAre(sound.NativePath(), "--", "-h; rm x", ""));
}

TEST(Host, LiteralsAndLocalhostResolve)
{
    support::startEventLoop();
    EXPECT_EQ(host::LookupIPAddress("127.0.0.9"), "127.0.0.9");
    QString address;
    host::lookupIPAddressLater("localhost", [&](const QString& found) { address = found; });
    EXPECT_TRUE(support::eventually([&] { return !address.isEmpty(); }));
}

// Sends `answer` to every request and hangs up; with an empty answer it stays silent.
class Http : public Test {
protected:
    void SetUp() override
    {
        support::startEventLoop();
        server.emplace().listen(QHostAddress::LocalHost);
        url = QString("http://127.0.0.1:%1/path").arg(server->serverPort());
        QObject::connect(&*server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server->nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { serve(*socket); });
        });
    }

    void serve(QTcpSocket& socket)
    {
        request += socket.readAll();
        if (answer.isEmpty() || !request.endsWith(endOfRequest))
            return;
        socket.write(answer);
        socket.disconnectFromHost();
    }

    std::optional<QTcpServer> server;
    QString url;
    QByteArray request;
    QByteArray endOfRequest = "\r\n\r\n";
    QByteArray answer;
};

TEST_F(Http, ReturnsTheBodyOfAnyStatus)
{
    endOfRequest = "[1]";
    answer = "HTTP/1.1 404 Not Found\r\nX-Why: gone\r\nContent-Length: 4\r\n\r\nnope";
    URLConnection connection;
    connection.SetRequestHeader("X-Token", "t");
    connection.SetRequestContent("[1]", "application/json");
    EXPECT_EQ(connection.SendSync("patch", url), "nope");
    EXPECT_EQ(connection.HTTPStatusCode(), 404);
    EXPECT_EQ(connection.ResponseHeader("x-why"), "gone");
    EXPECT_THAT(request.toStdString(), AllOf(StartsWith("PATCH /path"), HasSubstr("X-Token: t")));
}

TEST_F(Http, AnAsynchronousAnswerArrivesAsContentWhateverItsStatus)
{
    answer = "HTTP/1.1 503 Busy\r\nContent-Length: 5\r\n\r\nlater";
    URLConnection connection;
    QStringList events;
    connection.ContentReceived.connect([&](const QString& from, int status, const QByteArray& content) {
        events << QString("%1 %2 %3").arg(from).arg(status).arg(QString(content));
    });
    connection.Error.connect([&](const RuntimeException& error) { events << "error " + error.Message; });

    connection.Send("GET", "ftp://example.org/");
    EXPECT_THAT(events, IsEmpty()) << "not before Send has returned";
    EXPECT_TRUE(support::eventually([&] { return !events.isEmpty(); }));
    EXPECT_THAT(events.takeFirst().toStdString(), HasSubstr("not an http or https address"));

    connection.Send("GET", url);
    connection.Disconnect();
    support::processEventsFor(200);
    EXPECT_THAT(events, IsEmpty()) << "no event after Disconnect";

    connection.Send("GET", url);
    EXPECT_TRUE(support::eventually([&] { return !events.isEmpty(); }));
    EXPECT_THAT(events, ElementsAre(url + " 503 later"));
}

TEST_F(Http, RefusesOtherSchemesForgedHeadersAndSilence)
{
    URLConnection connection;
    EXPECT_THROW(connection.SendSync("GET", "file:///etc/passwd"), NetworkException);
    EXPECT_THROW(connection.SetRequestHeader("A", "b\r\nC: d"), InvalidArgumentException);
    EXPECT_THROW(connection.SendSync("GET", url, 1), NetworkException);
}

TEST(Https, RefusesAServerThatSignedItsOwnCertificate)
{
    support::startEventLoop();
    const QByteArray pem = process::run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "-",
                                                    "-subj", "/CN=localhost"})
                               .output;
    QSslConfiguration identity = QSslConfiguration::defaultConfiguration();
    identity.setLocalCertificate(QSslCertificate(pem));
    identity.setPrivateKey(QSslKey(pem, QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(identity);
    ASSERT_TRUE(server.listen());
    try {
        URLConnection().SendSync("GET", QString("https://localhost:%1/").arg(server.serverPort()), 10);
        FAIL();
    } catch (const NetworkException& error) {
        EXPECT_EQ(error.ErrorNumber, QNetworkReply::SslHandshakeFailedError);
        EXPECT_THAT(error.Message.toStdString(), HasSubstr("certificate"));
    }
}

TEST_F(Http, OnlyACompleteDownloadReplacesTheFile)
{
    const std::pair<const char*, const char*> cases[] = {{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\ncut", "old"},
                                                         {"HTTP/1.1 500 Oops\r\nContent-Length: 3\r\n\r\nbad", "old"},
                                                         {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nnew", "new"}};
    const FolderItem file(support::inHome("download"));
    file.writeAll("old");
    for (const auto& [sent, content] : cases) {
        answer = sent;
        bool received = false;
        auto connection = std::make_unique<URLConnection>();
        connection->Error.connect([&](const RuntimeException&) { connection.reset(); });
        connection->FileReceived.connect([&](auto&&...) { received = true, connection.reset(); });
        connection->Send("GET", url, file);
        ASSERT_TRUE(support::eventually([&] { return !connection; }));
        EXPECT_EQ(file.readAll(), content);
        EXPECT_EQ(received, file.readAll() == "new");
    }
}

} // namespace
