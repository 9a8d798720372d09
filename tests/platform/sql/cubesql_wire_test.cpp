// The CubeSQL byte layouts and cipher against the protocol's worked example and known answers.
#include "platform/base/exception.h"
#include "platform/sql/cubesql/cipher.h"
#include "platform/sql/cubesql/wire.h"

#include <gtest/gtest.h>

using namespace cubesql;

namespace {

// Holds the CubeSQL packet layouts and the cipher to fixed bytes, without a connection. Requests
// are encoded and compared, replies and cursors decoded and written back, and malformed input has
// to raise a DatabaseException. The cipher is checked against known answers first, with fixed keys
// and a fixed lead, and then by round trips over random data. hex() reads expected bytes written
// with blanks, and counting() supplies predictable keys and challenges.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Gives count bytes, each one higher than the last: counting(0xa0, 16) is a0 to af.
QByteArray counting(int from, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(from + i));
    return bytes;
}

// Header for a request with a single field. The packet size covers what follows the header: 4
// bytes for the field's length and the field itself. The selector is left for the caller to set.
Request statementRequest(quint8 command, const QByteArray& text)
{
    Request header;
    header.command = command;
    header.fieldCount = 1;
    header.packetSize = quint32(4 + text.size());
    return header;
}

} // namespace

TEST(CubeSQLWire, RequestsOfTheWorkedExampleAreByteForByte)
{
    // 40 hex digits and a zero byte make 41, the 0x29 at the end. With the 4 bytes of the length
    // the packet size is 45, or 0x2d.
    const QByteArray user = hexOf(sha1("admin")) + '\0';
    Request login = statementRequest(kConnect, user);
    login.selector = kClearLoginName;
    EXPECT_EQ(encode(login) + sizeArray({user}) + user,
              hex("53514c53 0000002d 01 14 01 00 00 00 04 00 00000001 00000000 0000000c 0000 0000 00000029") +
                  "d033e22ae348aeb5660fc2140aec35850c4da997" + '\0');

    // The proof hashes the 20 bytes of the challenge together with the password's double hash, so
    // the password itself is not sent.
    const QByteArray proof = sha1(counting(0, 20) + sha1(sha1("admin")));
    EXPECT_EQ(proof, hex("5da9fe945fed73708eeba705736d5fd9c8100a2d"));
    Request second = statementRequest(kConnect, proof);
    second.selector = kClearLoginProof;
    EXPECT_EQ(encode(second), hex("53514c53 00000018 01 15 01 00 00 00 04 00 00000001 00000000 0000000c 0000 0000"));

    // 23 characters and the closing zero make 24, or 0x18; the packet size is 28, or 0x1c.
    const QByteArray select = QByteArray("SELECT id, name FROM t;") + '\0';
    EXPECT_EQ(encode(statementRequest(kSelect, select)) + sizeArray({select}),
              hex("53514c53 0000001c 02 00 01 00 00 00 04 00 00000001 00000000 0000000c 0000 0000 00000018"));
    const QByteArray bad = QByteArray("BAD SQL;") + '\0';
    EXPECT_EQ(encode(statementRequest(kExecute, bad)) + sizeArray({bad}),
              hex("53514c53 0000000d 03 00 01 00 00 00 04 00 00000001 00000000 0000000c 0000 0000 00000009"));
    // Closing has no fields: the packet is the header alone, with a size of 0.
    Request closing;
    closing.command = kClose;
    EXPECT_EQ(encode(closing), hex("53514c53 00000000 07 00 01 00 00 00 04 00 00000000 00000000 0000000c 0000 0000"));
}

TEST(CubeSQLWire, RepliesOfTheWorkedExampleDecode)
{
    const Reply challenge =
        decodeReply(hex("53514c53 00000014 0000 00 00 00000000 00000000 00000000 00000001 0000 0000").constData());
    EXPECT_EQ(challenge.packetSize, 20u);
    EXPECT_EQ(challenge.fieldCount, 1u);

    const QByteArray cursorHeader = hex("53514c53 00000027 0000 00 00 00000000 00000002 00000002 00000000 0000 0000");
    // Two column types, four cell sizes, the names each ended by a zero, then the cells without
    // separators. The size ffffffff marks NULL and adds no data: 24 + 8 + 7 bytes are 39, the 0x27
    // in the header.
    const QByteArray cursorBody =
        hex("00000001 00000003 00000001 00000005 00000001 ffffffff") + QByteArray("id\0name\0", 8) + "1alpha2";
    const Reply header = decodeReply(cursorHeader.constData());
    ASSERT_EQ(header.packetSize, quint32(cursorBody.size()));
    Cursor cursor;
    decodeCursor(cursorBody, header, true, cursor);
    EXPECT_EQ(cursor.types, (QList<quint32>{kInteger, kText}));
    EXPECT_EQ(cursor.names, (QStringList{"id", "name"}));
    ASSERT_EQ(cursor.rowCount(), 2);
    // Cells lie row by row: index 1 is the first row's name, index 3 the second row's, which is
    // NULL and not empty.
    EXPECT_EQ(cursor.cells[1], QByteArray("alpha"));
    EXPECT_FALSE(cursor.cells[3].has_value());
    // The same cursor, written, gives the same bytes.
    Reply written;
    written.rows = 2;
    written.columns = 2;
    written.packetSize = quint32(cursorBody.size());
    EXPECT_EQ(encode(written), cursorHeader);
    EXPECT_EQ(encodeCursor(cursor, 0, 2, true), cursorBody);

    const Reply error =
        decodeReply(hex("53514c53 00000019 0001 00 00 00000000 00000000 00000000 00000000 0000 0000").constData());
    EXPECT_EQ(error.errorCode, 1);
    EXPECT_EQ(error.packetSize, 25u);
}

TEST(CubeSQLWire, MalformedBytesAreRefused)
{
    // 32 bytes are a whole header, so it is the signature that is refused, not the length.
    EXPECT_THROW(decodeReply(QByteArray(32, 'x').constData()), DatabaseException);
    Reply header;
    header.rows = 1;
    header.columns = 1;
    Cursor cursor;
    const QByteArray truncated = hex("00000003 00000005") + QByteArray("v\0ab", 4); // five bytes announced, two there
    EXPECT_THROW(decodeCursor(truncated, header, true, cursor), DatabaseException);
    // The size fits here, but the column name has no closing zero.
    const QByteArray unnamed = hex("00000003 00000001") + "v";
    EXPECT_THROW(decodeCursor(unnamed, header, true, cursor), DatabaseException);
    EXPECT_THROW(splitFields(hex("00000009") + "short", 1), DatabaseException);
    EXPECT_THROW(inflate("not zlib", 10), DatabaseException);
}

TEST(CubeSQLWire, LaterPacketsOfACursorCarrySizesAndDataOnly)
{
    Cursor cursor;
    cursor.types = {kInteger, kBlob};
    cursor.names = {"n", "b"};
    // Row i has a blob of i bytes. The first is empty and has to stay apart from NULL.
    for (int i = 0; i < 5; ++i)
        cursor.cells << QByteArray::number(i) << QByteArray(i, char(i));
    Reply first;
    first.columns = 2;
    first.rows = 2;
    Cursor read;
    decodeCursor(encodeCursor(cursor, 0, 2, true), first, true, read);
    // The first packet brings types and names with rows 0 and 1. The second, decoded with false,
    // has neither and adds rows 2 to 4 to the same cursor.
    Reply later = first;
    later.rows = 3;
    decodeCursor(encodeCursor(cursor, 2, 3, false), later, false, read);
    EXPECT_EQ(read.cells, cursor.cells);
    EXPECT_EQ(read.names, cursor.names);
    const QByteArray big(300'000, 'k');
    EXPECT_EQ(inflate(deflate(big), quint32(big.size())), big);
}

TEST(CubeSQLCipher, KnownAnswers)
{
    const QByteArray key = counting(0, 16);
    const QByteArray lead = counting(0xa0, 16);
    // The output is 16 bytes longer than the text. Text of a block or more follows the whole lead;
    // the 10 bytes of the first case follow only the lead's first 10, and 16 encrypted bytes end
    // it.
    const struct {
        QByteArray plain;
        QByteArray wire;
    } cases[] = {
        {QByteArray("SELECT 1;") + '\0', hex("a0a1a2a3a4a5a6a7a8a9 746a95c540554e680d2737ddd19581af")},
        {"0123456789abcdef0123456789abcdef",
         lead + hex("c38f66b3f2c34ae2d9fe685a2542dd8b f69a4a5d07ed1538cecce530280d9e5d")},
        {QByteArray("SELECT id, name FROM t WHERE id=1;") + '\0',
         lead + hex("45800c5a5dd27f04ad0ce06015b04cd9 66177ee2162b04c22d4ff3c20191f769 d54558")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encrypt(key, c.plain, lead).toHex(), c.wire.toHex());
        // decrypt() is not given the lead: the encrypted bytes are enough.
        EXPECT_EQ(decrypt(key, c.wire), c.plain);
    }
}

TEST(CubeSQLCipher, SessionKeysHaveTheProtocolsLayout)
{
    const QByteArray doubleHash = sha1(sha1("admin"));
    EXPECT_EQ(doubleHash.toHex(), "4acfe3202a5ff5cf467898fc58aab1d615029441");
    const QByteArray x = counting(0, 20);
    const QByteArray y = counting(0x40, 20);
    // The first argument sets the length: 2, 3 and 4 give 16, 24 and 32 bytes. The longer keys end
    // in zeros after 20 bytes, and none is merely the start of another.
    EXPECT_EQ(sessionKey(2, doubleHash, x, y).toHex(), "5d3c35300f6ae171cd5d68cb5e10ac74");
    EXPECT_EQ(sessionKey(3, doubleHash, x, y).toHex(), "b158cf940f6ae171cd5d68cb5e10ac74c055278c00000000");
    EXPECT_EQ(sessionKey(4, doubleHash, x, y).toHex(),
              "b158cf94b39a1127f84171325e10ac74c055278c000000000000000000000000");
}

TEST(CubeSQLCipher, EveryLengthComesBackWithSixteenBytesMore)
{
    for (const int keySize : {16, 24, 32}) {
        const QByteArray key = randomBytes(keySize);
        // Lengths from 0 to 50 fall below, on and between the multiples of 16, so each way of
        // ending the data is met.
        for (int length = 0; length <= 50; ++length) {
            const QByteArray plain = randomBytes(length);
            const QByteArray wire = encrypt(key, plain);
            ASSERT_EQ(wire.size(), length + 16);
            ASSERT_EQ(decrypt(key, wire), plain) << keySize << " " << length;
        }
    }
    // Five bytes are less than the 16 that even an empty text takes.
    EXPECT_THROW(decrypt(counting(0, 16), "short"), DatabaseException);
}
