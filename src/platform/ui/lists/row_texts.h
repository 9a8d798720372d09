// The texts of a row that a list is given, each a text or the UTF-8 bytes of one. A row read from a database is given
// the bytes that the engine read, which the list stores as they are: making a text of each only to have the list make
// it into the same bytes again took about as long as the rest of adding the row.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class RowTexts {
public:
    explicit RowTexts() = default;
    explicit RowTexts(QStringList texts) : m_texts(std::move(texts)) {}

    qsizetype size() const { return m_texts.size(); }
    void resize(qsizetype size)
    {
        m_texts.resize(size);
        if (!m_utf8.empty())
            m_utf8.resize(size_t(size));
    }

    // The cell as a text, to be written, in the memory of the text that it held before where that has room.
    QString& editText(qsizetype cell)
    {
        if (size_t(cell) < m_utf8.size())
            m_utf8[size_t(cell)].reset();
        return m_texts[cell];
    }
    // The cell as bytes, which stay the giver's: they are read only while the row is added. Bytes that are not UTF-8
    // read as QString::fromUtf8 reads them.
    void setUtf8(qsizetype cell, std::string_view bytes)
    {
        if (m_utf8.empty())
            m_utf8.resize(size_t(size()));
        m_utf8[size_t(cell)] = bytes;
    }
    // The cell's bytes where it was given bytes.
    std::optional<std::string_view> utf8(qsizetype cell) const
    {
        return size_t(cell) < m_utf8.size() ? m_utf8[size_t(cell)] : std::nullopt;
    }
    // The cell's text where it was given a text, which utf8() tells.
    const QString& text(qsizetype cell) const { return m_texts.at(cell); }
    // The cell's text, also where it was given bytes.
    QString at(qsizetype cell) const
    {
        const auto bytes = utf8(cell);
        return bytes ? QString::fromUtf8(bytes->data(), qsizetype(bytes->size())) : m_texts.at(cell);
    }
    // Every cell as a text, which keeps no bytes of the giver's.
    QStringList toList() const
    {
        QStringList texts;
        texts.reserve(size());
        for (qsizetype cell = 0; cell < size(); ++cell)
            texts << at(cell);
        return texts;
    }

private:
    QStringList m_texts;
    // Empty where no cell was given bytes.
    std::vector<std::optional<std::string_view>> m_utf8;
};
