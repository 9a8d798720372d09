// Turns the 8-bit text of an RTF document into Unicode, one code page at a time. The converters stay open for the
// decoder's life, and a code page whose every byte is one character is read through a table made once.
#pragma once

#include <QByteArray>
#include <QString>

#include <iconv.h>

#include <array>
#include <map>
#include <optional>

class CodePageDecoder {
public:
    CodePageDecoder() = default;
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // Whether the converter knows the code page of that name.
    bool knows(const QByteArray& encoding);
    static bool isAscii(QByteArrayView bytes);
    // Bytes that do not belong to the code page become U+FFFD; text of a code page the converter does not know, too.
    QString decode(const QByteArray& encoding, QByteArrayView bytes);

private:
    using ByteTable = std::array<char16_t, 256>;

    const ByteTable* byteTable(const QByteArray& encoding, iconv_t handle);
    iconv_t converter(const QByteArray& encoding);

    std::map<QByteArray, iconv_t> m_open;
    std::map<QByteArray, std::optional<ByteTable>> m_tables;
    QByteArray m_lastEncoding;
    iconv_t m_lastHandle = iconv_t(-1);
    const ByteTable* m_lastTable = nullptr;
};
