// Files read or written piece by piece. Whole files go through FolderItem. Failures throw IOException.
#pragma once

#include "platform/base/files/folder_item.h"

#include <memory>

class QFile;
class QFileDevice;

class InputStream {
public:
    explicit InputStream(const FolderItem& file);
    ~InputStream();

    QByteArray Read(qint64 count);
    // One line of UTF-8, without its LF or CR LF.
    QString ReadLine();
    bool EndOfFile() const;
    qint64 BytePosition() const;
    void SetBytePosition(qint64 position);

private:
    std::unique_ptr<QFile> m_file;
};

class OutputStream {
public:
    // Replace writes aside: the file changes only at Close(), and not at all if the stream is dropped before.
    enum class Mode { Replace, Append };

    explicit OutputStream(const FolderItem& file, Mode mode = Mode::Replace);
    ~OutputStream();

    void Write(const QByteArray& bytes);
    // UTF-8 and LF.
    void WriteLine(const QString& line);
    void Close();

private:
    [[noreturn]] void fail() const;

    std::unique_ptr<QFileDevice> m_file;
    Mode m_mode;
};
