// bzip2 streams and zip archives.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class FolderItem;

namespace bzip2 {

QByteArray compress(const QByteArray& bytes);
// Nothing if the stream is damaged or cut off, or would grow beyond a gigabyte.
std::optional<QByteArray> decompress(const QByteArray& stream);

} // namespace bzip2

namespace zip {

struct Entry {
    QString name;
    QString sourcePath;
    QString comment;
};

// Replaces `archive` only with a complete file. Throws IOException.
void write(const FolderItem& archive, const std::vector<Entry>& entries, const QString& comment = {});

} // namespace zip
