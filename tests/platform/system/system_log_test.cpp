#include "platform/system/system_log.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace testing;

namespace {

// A system log of its own: a socket that takes the datagrams sent to its path.
class Listener {
public:
    explicit Listener(const QByteArray& path) : m_socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        EXPECT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
    }
    ~Listener() { ::close(m_socket); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // The messages of the lines that have come, without their priority, time and sender. With `count`, waits for that
    // many for a while: the socket holds only a few that have not been read, and a sender waits until they are.
    std::vector<std::string> lines(std::size_t count = 0) const
    {
        const timeval wait{.tv_sec = 10, .tv_usec = 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::vector<std::string> messages;
        char line[4096];
        for (ssize_t size;
             (size = ::recv(m_socket, line, sizeof line, messages.size() < count ? 0 : MSG_DONTWAIT)) > 0;) {
            const std::string text(line, size_t(size));
            EXPECT_THAT(text, MatchesRegex(R"(<[0-9]+>[A-Z][a-z][a-z] [ 1-3][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] )"
                                           R"([^ :]+: .*)"));
            messages.push_back(text.substr(text.find(": ") + 2));
        }
        return messages;
    }

    // The times of the lines that have come, as `lines` waits for them.
    std::vector<std::string> stamps(std::size_t count) const
    {
        const timeval wait{.tv_sec = 10, .tv_usec = 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::vector<std::string> times;
        char line[4096];
        for (ssize_t size; times.size() < count && (size = ::recv(m_socket, line, sizeof line, 0)) > 0;) {
            const std::string text(line, size_t(size));
            times.push_back(text.substr(text.find('>') + 1, 15));
        }
        return times;
    }

private:
    int m_socket;
};

} // namespace

// A machine without a system log, whose log starts later, and stops and starts again. The lines that waited come
// once it listens and a while has passed, in their order, and no line is lost in between; a connection made is kept,
// so that each line does not open a socket of its own.
TEST(SystemLog, KeepsItsConnectionAndTriesAgainOnlyNowAndThenWhereNothingListens)
{
    const QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath("log"));
    SystemLog::Clock::time_point now{};
    SystemLog log(folder.filePath("log"), [&] { return now; });

    log.write(6, "one");
    auto listener = std::make_unique<Listener>(path);
    log.write(4, "two");
    EXPECT_THAT(listener->lines(), IsEmpty()) << "tried again at once";
    now += SystemLog::kRetryAfter;
    log.write(3, "three");
    EXPECT_THAT(listener->lines(), ElementsAre("one", "two", "three"));

    // Once connected, a line goes even where a new connection would find nothing to connect to.
    ASSERT_EQ(::unlink(path.constData()), 0);
    log.write(5, "four");
    EXPECT_THAT(listener->lines(), ElementsAre("four"));

    // The system log is started again.
    listener.reset();
    log.write(6, "five");
    listener = std::make_unique<Listener>(path);
    log.write(6, "six");
    EXPECT_THAT(listener->lines(), IsEmpty());
    now += SystemLog::kRetryAfter;
    log.write(6, "seven");
    EXPECT_THAT(listener->lines(), ElementsAre("five", "six", "seven"));

    // Where it listens anew while a connection is held, the line is sent on a new one at once.
    listener.reset();
    ASSERT_EQ(::unlink(path.constData()), 0);
    listener = std::make_unique<Listener>(path);
    log.write(6, "eight");
    EXPECT_THAT(listener->lines(), ElementsAre("eight"));
}

// Lines wait without end where nothing ever listens, up to a bound; a line too long for the socket does not hold up
// the others.
TEST(SystemLog, KeepsTheNewestLinesWhileNothingListensAndSkipsOneThatIsTooLong)
{
    const QTemporaryDir folder;
    SystemLog::Clock::time_point now{};
    SystemLog log(folder.filePath("log"), [&] { return now; });
    for (std::size_t line = 0; line < SystemLog::kMostWaiting + 2; ++line)
        log.write(6, QString::number(line));
    log.write(6, QString(1 << 20, 'x'));
    log.write(6, "last");
    const Listener listener(QFile::encodeName(folder.filePath("log")));
    now += SystemLog::kRetryAfter;
    std::thread writer([&] { log.write(6, "now"); });
    const std::vector<std::string> lines = listener.lines(SystemLog::kMostWaiting - 1);
    writer.join();
    // Of the 1,005 lines the newest thousand waited, the long one among them.
    ASSERT_EQ(lines.size(), SystemLog::kMostWaiting - 1);
    EXPECT_EQ(lines.front(), "5");
    EXPECT_THAT(std::vector(lines.end() - 2, lines.end()), ElementsAre("last", "now"));
}

// Each line shows the local time of the second it was written in, also where the last line was written in another
// second, and each line's time is its own, whatever came before.
TEST(SystemLog, StampsEachLineWithTheLocalTimeOfItsSecond)
{
    const QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath("log"));
    const Listener listener(path);
    qint64 wall = QDateTime(QDate(2026, 3, 7), QTime(9, 59, 59)).toSecsSinceEpoch();
    SystemLog log(folder.filePath("log"), &SystemLog::Clock::now, [&] { return wall; });
    log.write(6, "one");
    log.write(6, "two");
    wall += 1;
    log.write(6, "three");
    wall = QDateTime(QDate(2026, 4, 6), QTime(10, 0, 0)).toSecsSinceEpoch();
    log.write(6, "four");
    EXPECT_THAT(listener.stamps(4),
                ElementsAre("Mar  7 09:59:59", "Mar  7 09:59:59", "Mar  7 10:00:00", "Apr  6 10:00:00"));
}
