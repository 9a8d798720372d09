#include "richtext/rtf/code_page_decoder.h"

#include <cerrno>
#include <cstring>

CodePageDecoder::~CodePageDecoder()
{
    for (auto& [name, handle] : m_open)
        if (handle != iconv_t(-1))
            iconv_close(handle);
}

bool CodePageDecoder::knows(const QByteArray& encoding)
{
    return converter(encoding) != iconv_t(-1);
}

bool CodePageDecoder::isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

QString CodePageDecoder::decode(const QByteArray& encoding, QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    // Text mostly stays in one code page: the last one's converter and table are at hand.
    if (encoding != m_lastEncoding) {
        m_lastEncoding = encoding;
        m_lastHandle = converter(encoding);
        m_lastTable = m_lastHandle == iconv_t(-1) ? nullptr : byteTable(encoding, m_lastHandle);
    }
    const iconv_t handle = m_lastHandle;
    if (handle == iconv_t(-1))
        return QString(bytes.size(), QChar(0xFFFD));
    if (const ByteTable* table = m_lastTable) {
        QString text(bytes.size(), Qt::Uninitialized);
        QChar* out = text.data();
        for (const char c : bytes)
            *out++ = QChar((*table)[uchar(c)]);
        return text;
    }
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    QByteArray out;
    out.resize(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const auto makeRoom = [&](qsizetype more) {
        const qsizetype used = outPtr - out.data();
        out.resize(out.size() + more);
        outPtr = out.data() + used;
        outLeft = size_t(out.size() - used);
    };
    // A code page with combining marks (1255, 1258) holds a letter back until it knows whether a mark follows: the
    // letter is written out when the run or the readable part before a bad byte ends, or it would be lost.
    const auto writeHeldBack = [&] {
        while (iconv(handle, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1) && errno == E2BIG)
            makeRoom(16);
    };
    while (inLeft > 0) {
        if (iconv(handle, &in, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            makeRoom(out.size());
            continue;
        }
        // A byte outside the code page, or a character cut off at the end of the run.
        writeHeldBack();
        if (outLeft < 3)
            makeRoom(16);
        memcpy(outPtr, "\xEF\xBF\xBD", 3);
        outPtr += 3;
        outLeft -= 3;
        ++in;
        --inLeft;
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
    writeHeldBack();
    out.resize(outPtr - out.data());
    return QString::fromUtf8(out);
}

// A code page whose every byte is a character of its own, ASCII unchanged and each of the others one UTF-16 unit or
// none (U+FFFD), is read through a table made once; text in it is mostly single escaped bytes. Nil for the others,
// which iconv reads run by run.
const CodePageDecoder::ByteTable* CodePageDecoder::byteTable(const QByteArray& encoding, iconv_t handle)
{
    const auto found = m_tables.find(encoding);
    if (found != m_tables.end())
        return found->second ? &*found->second : nullptr;
    std::optional<ByteTable> table(std::in_place);
    for (int byte = 0; byte < 256 && table; ++byte) {
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        char in = char(byte);
        char out[8] = {};
        char* inPtr = &in;
        size_t inLeft = 1;
        char* outPtr = out;
        size_t outLeft = sizeof(out);
        const size_t result = iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft);
        const QString unit = QString::fromUtf8(out, qsizetype(sizeof(out) - outLeft));
        if (result == size_t(-1) && errno == EILSEQ && byte >= 0x80)
            (*table)[size_t(byte)] = 0xFFFD;
        else if (result != size_t(-1) && unit.size() == 1 && (byte >= 0x80 || unit[0] == QChar(byte)) &&
                 !unit[0].isSurrogate())
            (*table)[size_t(byte)] = unit[0].unicode();
        else
            table.reset();
    }
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    const auto& stored = m_tables.emplace(encoding, std::move(table)).first->second;
    return stored ? &*stored : nullptr;
}

iconv_t CodePageDecoder::converter(const QByteArray& encoding)
{
    const auto found = m_open.find(encoding);
    if (found != m_open.end())
        return found->second;
    const iconv_t handle = iconv_open("UTF-8", encoding.constData());
    m_open.emplace(encoding, handle);
    return handle;
}
