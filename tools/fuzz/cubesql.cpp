// libFuzzer target for the CubeSQL client's reading of what a server sends (tools/build fuzz fuzz-cubesql). A server
// on the loopback sends the input's bytes after its first, reads nothing of the requests and closes; the client logs in
// without encryption and makes the call that the first byte chooses, whose answers it reads from that stream.
//
// The client's own encoder writes the seeds: KALVORA_FUZZ_SEEDS=FOLDER build/fuzz/bin/fuzz-cubesql writes them there.
#include "seeds.h"

#include "platform/base/exception.h"
#include "platform/sql/cubesql/cubesql_server.h"
#include "platform/sql/cubesql/wire.h"

#include <QLoggingCategory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace cubesql;

namespace {

enum class Call : quint8 {
    Select,
    Execute,
    SelectPrepared,
    ExecutePrepared,
    Download,
    Upload,
    Columns,
    Indexes,
    Count
};
// Above the call: whether the client names a database, which it then selects first.
constexpr quint8 kNamesDatabase = 0x80;

int listener = -1;
int port = 0;
// What the server sends to the next client; set before that client connects.
std::mutex nextLock;
QByteArray next;

// Sends the stream, then reads whatever the client writes until it hangs up, and closes without leaving the
// connection waiting in the system, which a million of them would fill.
void serve(int peer, const QByteArray& stream)
{
    for (qsizetype sent = 0; sent < stream.size();) {
        const ssize_t count = send(peer, stream.constData() + sent, size_t(stream.size() - sent), MSG_NOSIGNAL);
        if (count <= 0)
            break;
        sent += count;
    }
    shutdown(peer, SHUT_WR);
    char ignored[4096];
    while (recv(peer, ignored, sizeof ignored, 0) > 0) {
    }
    const linger abrupt{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    close(peer);
}

// One server on one thread serves every input in turn.
void listen()
{
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 4) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        abort();
    port = ntohs(address.sin_port);
    std::thread([] {
        for (;;) {
            const int peer = accept(listener, nullptr, nullptr);
            if (peer < 0)
                continue;
            QByteArray stream;
            {
                const std::lock_guard lock(nextLock);
                stream = next;
            }
            serve(peer, stream);
        }
    }).detach();
}

void call(CubeSQLServer& server, Call which)
{
    switch (which) {
    case Call::Select: server.SelectSQL("SELECT * FROM adr"); break;
    case Call::Execute: server.ExecuteSQL("UPDATE adr SET Name = 'x'"); break;
    case Call::SelectPrepared: server.SelectSQL("SELECT * FROM adr WHERE id = ? OR Name = ?", {qint64(7), "x"}); break;
    case Call::ExecutePrepared:
        server.ExecuteSQL("INSERT INTO adr (a, b, c, d) VALUES (?, ?, ?, ?)",
                          {1.5, QByteArray("\x01\x02", 2), QVariant(), "y"});
        break;
    case Call::Download:
        server.ExecuteSQL("DOWNLOAD DATABASE 'courses';");
        for (int blocks = 0; blocks < 64 && !server.IsEndChunk() && !server.Error; ++blocks)
            server.ReceiveChunk();
        break;
    case Call::Upload:
        server.ExecuteSQL("UPLOAD DATABASE 'courses';");
        server.SendChunk("block");
        server.SendEndChunk();
        break;
    case Call::Columns: server.TableColumns("adr"); break;
    case Call::Indexes: server.TableIndexes("adr"); break;
    case Call::Count: break;
    }
}

// The seeds, in the order of the calls. Each starts with the two replies of a login.
QByteArray reply(const QByteArray& payload, Reply header = {})
{
    header.packetSize = quint32(payload.size());
    return encode(header) + payload;
}

QByteArray login()
{
    return reply(QByteArray(20, 'c')) + reply({});
}

Cursor addresses()
{
    return {.types = {kInteger, kText, kBlob, kFloat},
            .names = {"id", "Name", "Photo", "Fee"},
            .tables = {"adr", "adr", "adr", "adr"},
            .cells = {"1", "Anna", QByteArray("\0\1", 2), "12.5", "2", std::nullopt, std::nullopt, "-3e2"}};
}

QByteArray cursorReply(const Cursor& cursor, quint8 flags = kTableNames)
{
    return reply(encodeCursor(cursor, 0, cursor.rowCount(), true),
                 {.flags = flags, .rows = quint32(cursor.rowCount()), .columns = quint32(cursor.columnCount())});
}

QList<Seed> seeds()
{
    const auto seed = [](const char* name, Call which, const QByteArray& answers, quint8 more = 0) {
        return Seed{name, char(quint8(which) | more) + login() + answers};
    };
    const Cursor rows = addresses();
    const QByteArray compressed = encodeCursor(rows, 0, rows.rowCount(), true);
    const Reply partial{.flags = kReplyPartial | kTableNames, .rows = 1, .columns = 4};
    const Reply following{.rows = 1, .columns = 4};
    const Cursor tableInfo{
        .types = {kInteger, kText, kText, kInteger, kText, kInteger},
        .names = {"cid", "name", "type", "notnull", "dflt_value", "pk"},
        .cells = {"0", "id", "INTEGER", "1", std::nullopt, "1", "1", "Name", "TEXT", "0", "''", "0"}};
    const Cursor indexList{.types = {kInteger, kText, kInteger, kText, kInteger},
                           .names = {"seq", "name", "unique", "origin", "partial"},
                           .cells = {"0", "adr_name", "0", "c", "0"}};
    const QByteArray end = reply({}, {.errorCode = kEndOfChunks});
    return {
        seed("select", Call::Select, cursorReply(rows)),
        seed("select_compressed", Call::Select,
             reply(deflate(compressed), {.flags = kReplyCompressed | kTableNames,
                                         .expandedSize = quint32(compressed.size()),
                                         .rows = 2,
                                         .columns = 4})),
        seed("select_partial", Call::Select,
             reply(encodeCursor(rows, 0, 1, true), partial) + reply(encodeCursor(rows, 1, 1, false), following) + end),
        seed("select_in_database", Call::Select, reply({}) + cursorReply(rows), kNamesDatabase),
        seed("execute", Call::Execute, reply({})),
        seed("execute_refused", Call::Execute, reply("no such table: adr", {.errorCode = 1})),
        seed("select_prepared", Call::SelectPrepared,
             reply({}) + reply({}) + reply({}) + cursorReply(rows) + reply({})),
        seed("execute_prepared", Call::ExecutePrepared, QByteArray(reply({})).repeated(7)),
        seed("download", Call::Download, reply({}) + reply("first block") + reply("second block") + end),
        seed("upload", Call::Upload, reply({}) + reply({}) + reply({})),
        seed("columns", Call::Columns, cursorReply(tableInfo, 0)),
        seed("indexes", Call::Indexes, cursorReply(indexList, 0) + cursorReply(tableInfo, 0)),
    };
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeSeedsIfAsked(seeds);
    // The client's warnings about what it reads would be most of the output.
    QLoggingCategory::setFilterRules("kalvora.cubesql=false");
    signal(SIGPIPE, SIG_IGN);
    listen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const quint8 choice = data[0];
    {
        const std::lock_guard lock(nextLock);
        next = QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    }
    {
        CubeSQLServer client;
        client.Host = "127.0.0.1";
        client.Port = port;
        client.UserName = "admin";
        client.Password = "secret";
        client.Encryption = 0;
        client.Timeout = 2;
        if (choice & kNamesDatabase)
            client.DatabaseName = "courses";
        try {
            client.Connect();
            call(client, Call((choice & ~kNamesDatabase) % quint8(Call::Count)));
        } catch (const DatabaseException&) {
            // What the program shows the user; anything else escapes and is a find.
        }
    }
    return 0;
}
