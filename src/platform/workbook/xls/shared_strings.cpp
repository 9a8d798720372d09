/*
 * Reads and writes the workbook's table of shared texts, which may run over several records, and
 * finds or adds the index of a text. The read and write methods handle the fields of each entry,
 * while SpanningReader and SpanningWriter handle the borders between records. Both directions keep
 * the order of the entries, since cells refer to texts by index. Texts with formatting runs or
 * phonetic data keep those bytes in a separate map and stay out of the lookup by text, so intern
 * reuses plain entries alone.
 */
#include "platform/workbook/xls/shared_strings.h"

namespace xls {

namespace {

constexpr int kWide = 0x01, kHasPhonetics = 0x04, kHasRuns = 0x08;
constexpr int kRunSize = 4;
constexpr int kMaxTextLength = 32767;

/// Reads across record borders. Characters that go on in the next record start with a new width flag there.
class SpanningReader {
public:
    // Needs at least one record, as the first is opened at once.
    explicit SpanningReader(std::span<const Record> records)
        : m_current(records.front().data), m_following(records.subspan(1))
    {}

    bool atEnd() const { return m_current.remaining() == 0 && m_following.empty(); }

    // Moves on past records that are used up, empty ones included, and fails if none is left.
    Reader& current()
    {
        while (m_current.remaining() == 0)
            advance();
        return m_current;
    }

    QString characters(qsizetype count, bool wide)
    {
        QString text;
        while (true) {
            // Takes as many whole characters as the record still holds. Of 10 wide ones with 12
            // bytes left, 6 are read here and 4 from the next record, which may store them narrow.
            text += m_current.characters(std::min(count - text.size(), m_current.remaining() / (wide ? 2 : 1)), wide);
            if (text.size() == count)
                return text;
            advance();
            wide = m_current.u8() & kWide;
        }
    }

    // Unlike characters, these go on in the next record without a flag in front.
    QByteArray bytes(qsizetype count)
    {
        QByteArray result;
        while (result.size() < count) {
            auto& reader = current();
            result.append(reader.take(std::min(count - result.size(), reader.remaining())));
        }
        return result;
    }

private:
    void advance()
    {
        if (m_following.empty())
            failAsDamaged();
        m_current = Reader(m_following.front().data);
        m_following = m_following.subspan(1);
    }

    Reader m_current;
    std::span<const Record> m_following;
};

/// The counterpart of SpanningReader.
class SpanningWriter {
public:
    explicit SpanningWriter(Writer& out) : m_out(out) {}

    /// The current record, or a new one if fewer than `size` bytes are left in it.
    Writer& withRoomFor(qsizetype size)
    {
        if (room() < size)
            flush();
        return m_record;
    }

    void characters(QStringView text, bool wide)
    {
        while (true) {
            auto count = std::min(text.size(), room() / (wide ? 2 : 1));
            // Readers decode each piece by itself, so a surrogate pair must stay together.
            if (count > 0 && count < text.size() && text[count - 1].isHighSurrogate())
                --count;
            m_record.characters(text.first(count), wide);
            text = text.sliced(count);
            if (text.isEmpty())
                return;
            flush();
            // The width flag that SpanningReader::characters expects where a text goes on.
            m_record.u8(wide);
        }
    }

    // Breaks between units but not inside one; the size of the data must be a multiple of the
    // unit.
    void unsplitUnits(QByteArrayView data, int unitSize)
    {
        for (qsizetype at = 0; at < data.size(); at += unitSize)
            withRoomFor(unitSize).raw(data.sliced(at, unitSize));
    }

    void flush()
    {
        // The first record gets the table's own id, and the exchange makes those after it
        // continuations.
        m_out.header(std::exchange(m_id, Id::continuation), m_record.bytes.size()).raw(m_record.bytes);
        m_record.bytes.resize(0);
    }

private:
    qsizetype room() const { return kMaxRecordSize - m_record.bytes.size(); }

    Writer& m_out;
    Writer m_record;
    Id m_id = Id::sharedStrings;
};

} // namespace

void SharedStrings::read(std::span<const Record> records)
{
    SpanningReader reader(records);
    reader.current().u32(); // The number of uses is counted anew when saving.
    const quint32 count = reader.current().u32();
    // Ends with the data even if the count promises more entries.
    while (m_texts.size() < count && !reader.atEnd()) {
        auto& header = reader.current();
        const int length = header.u16();
        const int flags = header.u8();
        const int runCount = flags & kHasRuns ? header.u16() : 0;
        const quint32 phoneticsSize = flags & kHasPhonetics ? header.u32() : 0;
        const auto index = quint32(m_texts.size());
        m_texts.push_back(reader.characters(length, flags & kWide));
        // Braces evaluate from left to right, so the runs are read before the phonetic data that
        // follows them.
        if (runCount > 0 || phoneticsSize > 0)
            m_extras.insert(index, {reader.bytes(runCount * kRunSize), reader.bytes(phoneticsSize)});
        else
            m_indexOfPlainText.insert(m_texts.back(), index);
    }
}

void SharedStrings::write(Writer& out, qint64 uses) const
{
    // Length 2, flags 1, run count 2 and phonetics size 4 make 9 bytes; a surrogate pair in wide
    // form adds 4. With that room, the fields stay in one record with the start of the text.
    constexpr int kLongestHeaderAndFirstCharacter = 13;
    SpanningWriter writer(out);
    writer.withRoomFor(8).u32(uses).u32(size());
    for (quint32 index = 0; index < m_texts.size(); ++index) {
        const auto& text = m_texts[index];
        const auto [runs, phonetics] = m_extras.value(index);
        const bool wide = needsWideCharacters(text);
        auto& header = writer.withRoomFor(kLongestHeaderAndFirstCharacter);
        header.u16(int(text.size()));
        header.u8((wide ? kWide : 0) | (runs.isEmpty() ? 0 : kHasRuns) | (phonetics.isEmpty() ? 0 : kHasPhonetics));
        if (!runs.isEmpty())
            header.u16(int(runs.size() / kRunSize));
        if (!phonetics.isEmpty())
            header.u32(phonetics.size());
        writer.characters(text, wide);
        writer.unsplitUnits(runs, kRunSize);
        writer.unsplitUnits(phonetics, 1);
    }
    writer.flush();
}

quint32 SharedStrings::intern(const QString& text)
{
    if (text.size() > kMaxTextLength)
        throw Failure{"A cell holds at most 32,767 characters."};
    // The lookup below adds an unknown text with index 0, which the first text may have as well,
    // so the growth of the map tells whether it is new.
    const auto known = m_indexOfPlainText.size();
    auto& index = m_indexOfPlainText[text];
    if (m_indexOfPlainText.size() != known) {
        index = quint32(m_texts.size());
        m_texts.push_back(text);
    }
    return index;
}

} // namespace xls
