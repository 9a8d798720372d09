/*
 * Turns the headers, field bodies and cursors of the CubeSQL protocol into bytes and back. Both
 * kinds of header go through one table of offsets for each, eachField, so that writing and reading
 * cannot disagree. Field bodies and cursors are read through Reader, which checks each length
 * against the bytes left; what does not fit ends in malformed, and so in a DatabaseException with
 * kBadSignature. Nothing is kept between calls: the columns of a cursor sent in several packets
 * live in the caller's Cursor, so its first packet must be decoded before the later ones.
 */
#include "platform/sql/cubesql/wire.h"

#include "platform/base/exception.h"

#include <QtEndian>

#include <zlib.h>

#include <concepts>
#include <type_traits>

namespace cubesql {
namespace {

[[noreturn]] void malformed(const char* what)
{
    throw DatabaseException(QString("The server sent a malformed packet (%1).").arg(what), kBadSignature);
}

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

quint32 get32(const char* bytes)
{
    return qFromBigEndian<quint32>(bytes);
}

void checkSignature(const char* bytes)
{
    if (get32(bytes) != kSignature)
        malformed("no signature");
}

// Where each field of a header lies, for writing it and reading it alike: `visit(offset, field)` for each field after
// the signature. The bytes between the fields are 0 (a request's client type among them).
template <class Header, class Visit>
    requires std::same_as<std::remove_const_t<Header>, Request>
void eachField(Header& header, Visit visit)
{
    // The type of each member decides how many bytes are written or read at its offset, so
    // widening a member would run it into its neighbour: packetSize takes bytes 4 to 7, command 8,
    // selector 9. Bytes 11, 15, 30 and 31 stay 0.
    visit(4, header.packetSize);
    visit(8, header.command);
    visit(9, header.selector);
    visit(10, header.flags);
    visit(12, header.bindType);
    visit(13, header.encryption);
    visit(14, header.version);
    visit(16, header.fieldCount);
    visit(20, header.expandedSize);
    visit(24, header.timeout);
    visit(28, header.bindIndex);
}

template <class Header, class Visit>
    requires std::same_as<std::remove_const_t<Header>, Reply>
void eachField(Header& header, Visit visit)
{
    visit(4, header.packetSize);
    // Two bytes wide: kEndOfChunks, 777, lies here as 3 and 9 (3 * 256 + 9).
    visit(8, header.errorCode);
    visit(10, header.flags);
    visit(11, header.encrypted);
    visit(12, header.expandedSize);
    visit(16, header.rows);
    visit(20, header.columns);
    visit(24, header.fieldCount);
}

template <class Header>
QByteArray encodeHeader(const Header& header)
{
    QByteArray out(kHeaderSize, '\0');
    qToBigEndian(kSignature, out.data());
    eachField(header, [&out](int offset, auto field) { qToBigEndian(field, out.data() + offset); });
    return out;
}

template <class Header>
Header decodeHeader(const char* bytes)
{
    checkSignature(bytes);
    Header header;
    eachField(header, [bytes](int offset, auto& field) {
        // `field` is a reference here, and its type without the reference picks the width to read:
        // 2 bytes for errorCode, 1 for flags.
        field = qFromBigEndian<std::remove_reference_t<decltype(field)>>(bytes + offset);
    });
    return header;
}

// Reads forward through a payload and refuses to read past its end.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}

    quint32 u32()
    {
        need(4);
        const quint32 value = get32(m_bytes.constData() + m_at);
        m_at += 4;
        return value;
    }
    QByteArray bytes(qsizetype count)
    {
        need(count);
        QByteArray value = m_bytes.mid(m_at, count);
        m_at += count;
        return value;
    }
    QString text()
    {
        // For the bytes of "id", 0, "name", 0 the first call gives "id" and moves to 3, the second
        // gives "name" and moves to 8.
        const qsizetype end = m_bytes.indexOf('\0', m_at);
        if (end < 0)
            malformed("a name has no end");
        QString value = QString::fromUtf8(m_bytes.constData() + m_at, end - m_at);
        m_at = end + 1;
        return value;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    void need(qsizetype count) const
    {
        // Compares with what is left instead of adding to the position, which a huge count could
        // overflow.
        if (count < 0 || m_bytes.size() - m_at < count)
            malformed("it ends early");
    }

    // Held by reference: the bytes must outlive the reader and stay unchanged while it reads.
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
};

} // namespace

QByteArray encode(const Request& header)
{
    return encodeHeader(header);
}

QByteArray encode(const Reply& header)
{
    return encodeHeader(header);
}

Request decodeRequest(const char* bytes)
{
    return decodeHeader<Request>(bytes);
}

Reply decodeReply(const char* bytes)
{
    return decodeHeader<Reply>(bytes);
}

QByteArray sizeArray(const QList<QByteArray>& fields)
{
    QByteArray out;
    for (const QByteArray& field : fields)
        put32(out, quint32(field.size()));
    return out;
}

QList<QByteArray> splitFields(const QByteArray& body, quint32 count, qsizetype sizeOfEachLead)
{
    if (count > 64)
        malformed("too many fields");
    Reader reader(body);
    QList<qsizetype> sizes;
    // With sizes 5 and 3 and a lead of 16, the fields read are 21 and 19 bytes long, and the body
    // must be exactly 8 + 21 + 19 = 48 bytes. The sum is made in qsizetype, so that a size near
    // the 32-bit limit does not wrap to a small one.
    for (quint32 i = 0; i < count; ++i)
        sizes << qsizetype(reader.u32()) + sizeOfEachLead;
    QList<QByteArray> fields;
    for (const qsizetype size : sizes)
        fields << reader.bytes(size);
    if (!reader.atEnd())
        malformed("the fields do not fill it");
    return fields;
}

QByteArray deflate(const QByteArray& bytes)
{
    // The most that zlib may need for this input. compress then sets `size` to what it used, and
    // the rest is cut off below.
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
                 uLong(bytes.size())) != Z_OK)
        throw DatabaseException("Data could not be compressed.", kWriteFailed);
    out.truncate(qsizetype(size));
    return out;
}

QByteArray inflate(const QByteArray& bytes, quint32 expandedSize)
{
    if (expandedSize > 1u << 30)
        malformed("its expanded size is too large");
    QByteArray out(qsizetype(expandedSize), Qt::Uninitialized);
    // Goes in as the room in `out` and comes back as the bytes written: data that gives more fails
    // in uncompress, data that gives less fails the comparison after it.
    uLongf size = expandedSize;
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
                   uLong(bytes.size())) != Z_OK ||
        size != expandedSize)
        malformed("its compressed data is damaged");
    return out;
}

void decodeCursor(const QByteArray& payload, const Reply& header, bool first, Cursor& into)
{
    Reader reader(payload);
    const quint32 columns = header.columns;
    if (columns > 100'000 || (!first && columns != quint32(into.columnCount())))
        malformed("its column count is wrong");
    // Bounds the rows by themselves, since with no columns the check of the cells below would let
    // any row count pass.
    if (header.rows > quint32(payload.size() / 4))
        malformed("its row count is wrong");
    if (first) {
        into = {};
        for (quint32 c = 0; c < columns; ++c)
            into.types << reader.u32();
    }
    QList<qint32> sizes;
    const qsizetype cellCount = qsizetype(header.rows) * columns;
    // Each cell has a 4-byte size, NULL too, so a payload of 24 bytes holds at most 6 cells: 2
    // rows of 3 columns pass, 3 rows do not. Checked before the reserve, so that a header alone
    // cannot ask for a huge list.
    if (cellCount > payload.size() / 4)
        malformed("its row count is wrong");
    sizes.reserve(cellCount);
    // The sizes of the whole packet come before the names and the data, so they are kept until the
    // names have been read.
    for (qsizetype i = 0; i < cellCount; ++i)
        sizes << qint32(reader.u32());
    if (first) {
        for (quint32 c = 0; c < columns; ++c)
            into.names << reader.text();
        if (header.flags & kTableNames) {
            for (quint32 c = 0; c < columns; ++c)
                into.tables << reader.text();
        }
    }
    // Cells are appended, so a later packet adds its rows after those that `into` already holds.
    for (const qint32 size : sizes) {
        if (size < 0)
            into.cells << std::nullopt; // -1 is NULL; so is, reportedly, an empty blob
        else
            into.cells << reader.bytes(size);
    }
    if (!reader.atEnd())
        malformed("its values do not fill it");
}

QByteArray encodeCursor(const Cursor& cursor, int firstRow, int rowCount, bool withColumns)
{
    QByteArray out;
    const int columns = cursor.columnCount();
    if (withColumns) {
        for (const quint32 type : cursor.types)
            put32(out, type);
    }
    const auto cells = cursor.cells.mid(qsizetype(firstRow) * columns, qsizetype(rowCount) * columns);
    // All sizes go out before any data, hence two passes over the cells. The size for NULL reads
    // back as -1 in decodeCursor; an empty value has size 0 and stays distinct from it.
    for (const auto& cell : cells)
        put32(out, cell ? quint32(cell->size()) : 0xFFFF'FFFFu);
    if (withColumns) {
        for (const QString& name : cursor.names)
            out.append(name.toUtf8()).append('\0');
        // decodeCursor looks for these only where the header has kTableNames, so the caller must
        // set that flag exactly when the cursor has tables.
        for (const QString& table : cursor.tables)
            out.append(table.toUtf8()).append('\0');
    }
    for (const auto& cell : cells) {
        if (cell)
            out.append(*cell);
    }
    return out;
}

} // namespace cubesql
