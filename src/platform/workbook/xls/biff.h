// The record layer of binary .xls files (BIFF8): record ids, and checked little-endian reading and writing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <vector>

namespace xls {

constexpr int kRowCount = 65536;
constexpr int kColumnCount = 256;
constexpr int kMaxRecordSize = 8224;
constexpr int kTwipsPerPoint = 20;

/// A refusal or a damaged file. It never leaves the engine: the public calls turn it into their error message.
struct Failure {
    QString message;
};

[[noreturn]] void failAsDamaged();

enum class Id : quint16 {
    formula = 0x0006,
    endOfStream = 0x000A,
    externSheet = 0x0017,
    name = 0x0018,
    note = 0x001C,
    externName = 0x0023,
    filePassword = 0x002F,
    font = 0x0031,
    continuation = 0x003C,
    bookWindow = 0x003D,
    codePage = 0x0042,
    defaultColumnWidth = 0x0055,
    externCacheCount = 0x0059,
    externCache = 0x005A,
    object = 0x005D,
    uncalculated = 0x005E,
    templateMark = 0x0060,
    columnInfo = 0x007D,
    sheetEntry = 0x0085,
    palette = 0x0092,
    compactNumbers = 0x00BD,
    blanks = 0x00BE,
    richLabel = 0x00D6,
    rowBlockIndex = 0x00D7,
    cellFormat = 0x00E0,
    mergedCells = 0x00E5,
    drawingGroup = 0x00EB,
    drawing = 0x00EC,
    sharedStrings = 0x00FC,
    sharedLabel = 0x00FD,
    sharedStringIndex = 0x00FF,
    tabIds = 0x013D,
    naturalFormulas = 0x0160,
    supportingBook = 0x01AE,
    conditionalFormat = 0x01B1,
    calculationEngine = 0x01C1,
    dimensions = 0x0200,
    blank = 0x0201,
    number = 0x0203,
    label = 0x0204,
    boolean = 0x0205,
    formulaText = 0x0207,
    row = 0x0208,
    rowIndex = 0x020B,
    arrayFormula = 0x0221,
    dataTable = 0x0236,
    sheetWindow = 0x023E,
    compactNumber = 0x027E,
    style = 0x0293,
    sharedFormula = 0x04BC,
    beginOfStream = 0x0809,
};

enum class StreamKind : quint16 { globals = 0x0005, worksheet = 0x0010 };

struct Record {
    Id id;
    QByteArray data;
};
using Records = std::vector<Record>;

struct CellRange {
    int firstRow, lastRow, firstColumn, lastColumn;

    bool contains(int row, int column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
};

/// Reads values one after the other; reading past the end means that the file is damaged.
class Reader {
public:
    explicit Reader(QByteArrayView data, qsizetype position = 0);

    quint8 u8() { return read<quint8>(); }
    quint16 u16() { return read<quint16>(); }
    quint32 u32() { return read<quint32>(); }
    double f64() { return read<double>(); }
    QByteArrayView take(qsizetype size);
    /// `count` characters, of two bytes each or of one.
    QString characters(qsizetype count, bool wide);
    /// The width flag, then `count` characters.
    QString text(qsizetype count) { return characters(count, u8() & 1); }
    qsizetype remaining() const { return m_rest.size(); }

private:
    template <class T>
    T read()
    {
        return qFromLittleEndian<T>(take(sizeof(T)).data());
    }

    QByteArrayView m_rest;
};

/// Appends values to a byte array.
class Writer {
public:
    Writer& u8(int value) { return values(quint8(value)); }
    Writer& u16(int value) { return values(quint16(value)); }
    Writer& u32(qint64 value) { return values(quint32(value)); }
    Writer& f64(double value) { return values(value); }
    Writer& raw(QByteArrayView data);
    Writer& characters(QStringView text, bool wide);
    /// The width flag, then the characters; the caller has written their count.
    Writer& text(QStringView text);
    /// The start of a record whose `size` bytes the caller writes next.
    Writer& header(Id id, qsizetype size) { return values(quint16(id), quint16(size)); }
    Writer& record(const Record& record) { return header(record.id, record.data.size()).raw(record.data); }
    Writer& records(const Records& records);

    /// Several values in one step, each as wide as its type: for the records of which there are very many.
    template <class... T>
    Writer& values(T... value)
    {
        char encoded[(sizeof(T) + ...)];
        char* next = encoded;
        ((qToLittleEndian(value, next), next += sizeof(T)), ...);
        bytes.append(encoded, sizeof(encoded));
        return *this;
    }

    QByteArray bytes;
};

bool needsWideCharacters(QStringView text);
/// Overwrites bytes inside a record, which is damaged if it is too short for them.
void patch(QByteArray& data, qsizetype position, const Writer& replacement);

Record beginOfStream(StreamKind kind);
StreamKind kindOf(const Records& substream);
/// The records from the begin mark at `position` to its end mark, with nested streams (charts). Advances `position`.
Records readSubstream(QByteArrayView stream, qsizetype& position);

} // namespace xls
