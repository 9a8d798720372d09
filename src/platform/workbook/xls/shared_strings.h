// The table of all cell texts of a workbook. A template's entries keep their places and their character formatting.
#pragma once

#include "platform/workbook/xls/biff.h"

#include <QHash>

#include <span>

namespace xls {

class SharedStrings {
public:
    /// Reads the table record and its continuations.
    void read(std::span<const Record> records);
    /// `uses` is the number of cells that refer to the table.
    void write(Writer& out, qint64 uses) const;

    /// The index of the text, which is added if it is new.
    quint32 intern(const QString& text);
    qsizetype size() const { return qsizetype(m_texts.size()); }
    const QString& textAt(quint32 index) const { return m_texts.at(index); }

private:
    struct Extras {
        QByteArray formattingRuns;
        QByteArray phonetics;
    };

    std::vector<QString> m_texts;
    QHash<quint32, Extras> m_extras; ///< Of the few texts that have any.
    QHash<QString, quint32> m_indexOfPlainText;
};

} // namespace xls
