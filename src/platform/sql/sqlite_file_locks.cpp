// Who else holds the locks of a file: the system's table of them.
#include "platform/sql/sqlite_connection.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>

namespace sql {
namespace {

// The bytes of the file's lock, past the first gigabyte, which no page uses: the pending byte, the reserved byte and
// the shared range.
constexpr qint64 kPendingByte = 0x40000000;
constexpr qint64 kLastSharedByte = kPendingByte + 2 + 510 - 1;

} // namespace

// Each line of the table is a lock held, or one waited for ("->" after its number), as in
// "3: POSIX  ADVISORY  READ 26320 fe:00:10971444 1073741826 1073742335": the kind, the process, the device in hex and
// the inode, the first and the last byte, or EOF. The engine takes a process's own locks (POSIX); those of a
// descriptor of its own (OFDLCK) conflict as well.
bool anotherProgramLocks(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path + "-wal"))
        return false;
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return false;
    QFile table("/proc/locks");
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const qint64 self = ::getpid();
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 8 || words[1] == "->" || (words[1] != "POSIX" && words[1] != "OFDLCK"))
            continue;
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(words[5].constData(), "%x:%x:%llu", &major, &minor, &inode) != 3 ||
            major != ::major(file.st_dev) || minor != ::minor(file.st_dev) || inode != file.st_ino)
            continue;
        bool known = false;
        if (const qint64 process = words[4].toLongLong(&known); known && process == self)
            continue;
        const qint64 first = words[6].toLongLong();
        const qint64 last = words[7] == "EOF" ? kLastSharedByte : words[7].toLongLong();
        if (first <= kLastSharedByte && last >= kPendingByte)
            return true;
    }
    return false;
}

} // namespace sql
