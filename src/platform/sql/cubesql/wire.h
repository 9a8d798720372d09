// The byte layouts of the CubeSQL protocol, in one place for the client and for anything that must speak to it: the
// 32-byte headers of requests and replies, the field bodies and the cursor of a result. All integers are big-endian.
// What is not known of the server is marked where it is handled.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

namespace cubesql {

constexpr quint32 kSignature = 0x53514C53; // "SQLS"
constexpr int kHeaderSize = 32;
constexpr int kProtocolVersion = 4;
constexpr int kDefaultPort = 4430;
constexpr int kDefaultTimeoutSeconds = 12;
// A reply's error code that ends a sequence of chunks; not an error.
constexpr quint16 kEndOfChunks = 777;
constexpr int kChunkSize = 102'400;

enum Command : quint8 {
    kConnect = 1,
    kSelect = 2,
    kExecute = 3,
    kClose = 7,
    kChunk = 9,
    kEndChunk = 10,
    kPrepare = 50,
    kBind = 51,
    kRunPrepared = 52,
    kSelectPrepared = 53,
    kClosePrepared = 54,
};

enum Selector : quint8 {
    kClearLoginName = 20,
    kClearLoginProof = 21,
    kCipherLoginName = 22,
    kCipherLoginProof = 23,
    kChunkOk = 25,
    kChunkAbort = 26,
};

// Bits of a request's first flag byte.
enum ClientFlag : quint8 {
    kAcceptsCompressed = 0x01,
    kRequestCompressed = 0x08,
    kRequestPartial = 0x20,
};

// Bits of a reply's flag byte.
enum ServerFlag : quint8 {
    kRowIdColumn = 0x04,
    kReplyCompressed = 0x08,
    kReplyPartial = 0x20,
    kTableNames = 0x80,
};

// The value types of a cursor's columns and of bound values.
enum ValueType : quint32 {
    kNone = 0,
    kInteger = 1,
    kFloat = 2,
    kText = 3,
    kBlob = 4,
    kBoolean = 5, // also NULL, when binding
    kDate = 6,
    kTime = 7,
    kTimestamp = 8, // also a 64-bit integer, when binding
    kCurrency = 9,
};
constexpr quint8 kBindNull = 5;
constexpr quint8 kBindInt64 = 8;

// Client-side error codes, which never travel on the wire.
enum LocalError {
    kBadHost = 800,
    kCannotConnect = 802,
    kNotConnected = 805,
    kTimedOut = 810,
    kWriteFailed = 820,
    kReadFailed = 830,
    kBadHeader = 835,
    kBadSignature = 840, // also a packet whose sizes do not add up
    kBadChallenge = 850,
    kTlsFailed = 888,
};

struct Request {
    quint32 packetSize = 0;
    quint8 command = 0;
    quint8 selector = 0;
    quint8 flags = kAcceptsCompressed;
    quint8 bindType = 0;
    quint8 encryption = 0; // 0, or 2, 3, 4 for AES-128, -192, -256
    quint8 version = kProtocolVersion;
    quint32 fieldCount = 0;
    quint32 expandedSize = 0;
    quint32 timeout = kDefaultTimeoutSeconds;
    quint16 bindIndex = 0;
};

struct Reply {
    quint32 packetSize = 0;
    quint16 errorCode = 0;
    quint8 flags = 0;
    quint8 encrypted = 0;
    quint32 expandedSize = 0;
    quint32 rows = 0;
    quint32 columns = 0;
    quint32 fieldCount = 0;
};

QByteArray encode(const Request& header);
QByteArray encode(const Reply& header);
// Both throw DatabaseException kBadSignature when the bytes are no header; `bytes` holds at least kHeaderSize.
Request decodeRequest(const char* bytes);
Reply decodeReply(const char* bytes);

// A field body: the size of each field, then the fields back to back.
QByteArray sizeArray(const QList<QByteArray>& fields);
// The fields of a body whose size array is `count` long; throws kBadSignature when the sizes do not add up.
QList<QByteArray> splitFields(const QByteArray& body, quint32 count, qsizetype sizeOfEachLead = 0);

// zlib's stream format. Inflate throws kBadSignature when the bytes do not give `expandedSize` bytes.
QByteArray deflate(const QByteArray& bytes);
QByteArray inflate(const QByteArray& bytes, quint32 expandedSize);

// One cursor, or the rows of one packet of it. A cell is nullopt for NULL.
struct Cursor {
    QList<quint32> types;
    QStringList names;
    QStringList tables;
    QList<std::optional<QByteArray>> cells; // row after row
    int columnCount() const { return int(types.size()); }
    int rowCount() const { return types.isEmpty() ? 0 : int(cells.size() / types.size()); }
};

// The payload of a cursor packet. The first packet has the types and names (and tables, with kTableNames); later
// packets of a partial cursor have sizes and data only, and `into` then gives the columns. Throws kBadSignature.
void decodeCursor(const QByteArray& payload, const Reply& header, bool first, Cursor& into);
// The payload of a first packet (with `withColumns`) or of a later one, for the rows [firstRow, firstRow + rowCount).
QByteArray encodeCursor(const Cursor& cursor, int firstRow, int rowCount, bool withColumns);

} // namespace cubesql
