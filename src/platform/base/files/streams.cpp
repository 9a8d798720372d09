/*
 * Reads and writes files through Qt devices and passes the failures it checks for to failOn(),
 * which throws. Both streams open their device in the constructor. An OutputStream holds either a
 * QSaveFile or a plain QFile behind one pointer, and m_mode tells Close() which of them it has to
 * finish.
 */
#include "platform/base/files/streams.h"

#include "platform/base/exception.h"

#include <QSaveFile>

namespace {

[[noreturn]] void failOn(const QFileDevice& file, const char* action)
{
    // Read before the message is built, which could change errno. A 0 becomes EIO, so the
    // exception does not carry 0 as its code.
    const int error = errno ? errno : EIO;
    throw IOException(QString("Could not %1 \"%2\": %3").arg(action, file.fileName(), file.errorString()), error);
}

const QString& pathOf(const FolderItem& file)
{
    if (!file)
        throwNilObject();
    return file.NativePath();
}

} // namespace

InputStream::InputStream(const FolderItem& file) : m_file(std::make_unique<QFile>(pathOf(file)))
{
    if (!m_file->open(QIODevice::ReadOnly))
        failOn(*m_file, "read");
}

// Defined here because the header only declares QFile, and deleting it needs the full type.
InputStream::~InputStream() = default;

QByteArray InputStream::Read(qint64 count)
{
    const QByteArray bytes = m_file->read(count);
    // Empty bytes can also mean the end of the file, so only error() tells a failure.
    if (m_file->error() != QFile::NoError)
        failOn(*m_file, "read");
    return bytes;
}

QString InputStream::ReadLine()
{
    QByteArray line = m_file->readLine();
    if (m_file->error() != QFile::NoError)
        failOn(*m_file, "read");
    // A last line without a line end loses nothing.
    line.chop(line.endsWith("\r\n") ? 2 : line.endsWith('\n') ? 1 : 0);
    return QString::fromUtf8(line);
}

bool InputStream::EndOfFile() const
{
    return m_file->atEnd();
}

qint64 InputStream::BytePosition() const
{
    return m_file->pos();
}

void InputStream::SetBytePosition(qint64 position)
{
    if (!m_file->seek(position))
        failOn(*m_file, "read");
}

OutputStream::OutputStream(const FolderItem& file, Mode mode) : m_mode(mode)
{
    if (mode == Mode::Append)
        m_file = std::make_unique<QFile>(pathOf(file));
    else
        m_file = std::make_unique<QSaveFile>(pathOf(file));
    if (!m_file->open(mode == Mode::Append ? QIODevice::Append : QIODevice::WriteOnly))
        fail();
}

OutputStream::~OutputStream() = default;

void OutputStream::Write(const QByteArray& bytes)
{
    // A partial write counts as a failure too.
    if (m_file->write(bytes) != bytes.size())
        fail();
}

void OutputStream::WriteLine(const QString& line)
{
    Write(line.toUtf8() + '\n');
}

void OutputStream::Close()
{
    // A second Close() does nothing.
    if (!m_file->isOpen())
        return;
    // QSaveFile::commit() does not notice when writing out its buffer fails, so that is done first.
    if (!m_file->flush())
        fail();
    // The constructor made a QSaveFile for every mode but Append, so the cast holds.
    if (m_mode == Mode::Append)
        m_file->close();
    else if (!static_cast<QSaveFile&>(*m_file).commit())
        fail();
}

void OutputStream::fail() const
{
    failOn(*m_file, "write");
}
