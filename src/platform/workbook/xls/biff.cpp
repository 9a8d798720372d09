/*
 * Turns a byte stream into records and values into record bytes. Reading goes through
 * Reader::take(), the one place that checks bounds, so a wrong length in a file ends as a Failure
 * instead of an access past the end. Writer appends without limits, and patch() changes existing
 * bytes in place.
 */
#include "platform/workbook/xls/biff.h"

#include <algorithm>

namespace xls {

namespace {
constexpr int kVersion = 0x0600;
}

void failAsDamaged()
{
    throw Failure{"The workbook file is damaged."};
}

// Skipping uses take() as well, so a start position behind the end is already refused here.
Reader::Reader(QByteArrayView data, qsizetype position) : m_rest(data)
{
    take(position);
}

// Returns a view into the caller's bytes, which must outlive it. A size of 0 is fine and gives an
// empty view.
QByteArrayView Reader::take(qsizetype size)
{
    if (size < 0 || size > m_rest.size())
        failAsDamaged();
    const auto taken = m_rest.first(size);
    m_rest = m_rest.sliced(size);
    return taken;
}

QString Reader::characters(qsizetype count, bool wide)
{
    if (!wide)
        return QString::fromLatin1(take(count));
    // Taken before the string is allocated, so a damaged count fails without reserving memory for
    // it.
    const auto encoded = take(count * 2);
    QString result(count, Qt::Uninitialized);
    qFromLittleEndian<quint16>(encoded.data(), count, result.data());
    return result;
}

Writer& Writer::raw(QByteArrayView data)
{
    bytes.append(data);
    return *this;
}

// Narrow writing loses characters above 0xFF, so the caller has to choose the width with
// needsWideCharacters() or pass true.
Writer& Writer::characters(QStringView text, bool wide)
{
    const auto start = bytes.size();
    bytes.resize(start + text.size() * (wide ? 2 : 1));
    if (wide)
        qToLittleEndian<quint16>(text.data(), text.size(), bytes.data() + start);
    else
        std::transform(text.begin(), text.end(), bytes.data() + start, [](QChar c) { return c.toLatin1(); });
    return *this;
}

Writer& Writer::text(QStringView text)
{
    const bool wide = needsWideCharacters(text);
    return u8(wide).characters(text, wide);
}

Writer& Writer::records(const Records& records)
{
    for (const auto& each : records)
        record(each);
    return *this;
}

bool needsWideCharacters(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

// Never lengthens the record: two bytes at position 0 need at least two bytes of data.
void patch(QByteArray& data, qsizetype position, const Writer& replacement)
{
    if (position + replacement.bytes.size() > data.size())
        failAsDamaged();
    data.replace(position, replacement.bytes.size(), replacement.bytes);
}

Record beginOfStream(StreamKind kind)
{
    constexpr int kBuild = 0x0DBB, kBuildYear = 1996, kLowestReader = 6;
    return {Id::beginOfStream,
            Writer().u16(kVersion).u16(int(kind)).u16(kBuild).u16(kBuildYear).u32(0).u32(kLowestReader).bytes};
}

// Needs at least one record, which readSubstream() guarantees.
StreamKind kindOf(const Records& substream)
{
    Reader begin(substream.front().data);
    if (begin.u16() != kVersion)
        throw Failure{"The workbook is in a format older than Excel 97."};
    return StreamKind(begin.u16());
}

Records readSubstream(QByteArrayView stream, qsizetype& position)
{
    Reader reader(stream, position);
    Records records;
    int depth = 0;
    do {
        const auto id = Id(reader.u16());
        // Checked before the record's content is taken, so a protected file gets its own message.
        if (id == Id::filePassword)
            throw Failure{"The workbook is protected by a password."};
        // A sheet with an embedded chart runs through depths 1, 2, 1, 0, so the chart's end mark
        // does not end the sheet. The check below makes the first record a begin mark; without it
        // the loop could stop after a single arbitrary record.
        depth += (id == Id::beginOfStream) - (id == Id::endOfStream);
        if (records.empty() && id != Id::beginOfStream)
            failAsDamaged();
        // The data is copied, so the records do not depend on the stream's lifetime.
        records.push_back({id, reader.take(reader.u16()).toByteArray()});
    } while (depth > 0);
    // Reached after a complete substream; on failure the caller's position stays put. A begin mark
    // with 16 bytes and an empty end mark advance it by 20 + 4 = 24.
    position = stream.size() - reader.remaining();
    return records;
}

} // namespace xls
