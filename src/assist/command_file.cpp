#include "assist/command_file.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <array>
#include <cstdio>
#include <numeric>
#include <sys/stat.h>

namespace assist {
namespace {

// Every message ends with the key and a fixed tail of this many bytes.
constexpr qsizetype kTailLength = 24;

std::optional<QByteArray> contentOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString keyFilePath()
{
    if (!qEnvironmentVariableIsEmpty("KALVORA_KEY_FILE"))
        return qEnvironmentVariable("KALVORA_KEY_FILE");
    if (const QString machineWide = "/etc/kalvora/key"; QFile::exists(machineWide))
        return machineWide;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/kalvora/key";
}

QString CryptoKey()
{
    return QString::fromUtf8(contentOf(keyFilePath()).value_or(QByteArray())).trimmed();
}

// RC4 keyed by code points, with one more state byte in each output byte.
QByteArray RC4(QByteArray data, const QList<uint>& key)
{
    std::array<quint8, 256> box;
    std::iota(box.begin(), box.end(), 0);
    quint8 high = 0;
    for (int n = 0; n < 256; ++n) {
        high += box[n] + key[n % key.size()];
        std::swap(box[n], box[high]);
    }
    quint8 low = high = 0;
    for (char& byte : data) {
        high += box[++low];
        std::swap(box[low], box[high]);
        byte = char(byte ^ box[quint8(box[low] + box[high])] ^ box[high]);
    }
    return data;
}

QByteArray commDecrypt(const QByteArray& fileText, const QString& key)
{
    QByteArray message = RC4(QByteArray::fromBase64(fileText), key.toUcs4());
    message.chop(key.toUtf8().size() + kTailLength);
    return message;
}

} // namespace

std::optional<QString> CreateCommFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/HelperComm";
    ::mkdir(QFile::encodeName(folder), S_IRWXU);
    if (!QDir(folder).exists())
        return std::nullopt;
    return folder;
}

std::optional<QByteArray> ReadComm(const QString& folder)
{
    // The file is moved aside first, so that a command written while this one is read is not deleted with it.
    const QString waiting = folder + '/' + kCommandFileName;
    const QString taken = waiting + ".taken";
    if (std::rename(QFile::encodeName(waiting), QFile::encodeName(taken)) != 0)
        return QByteArray();

    const auto fileText = contentOf(taken);
    QFile::remove(taken);
    const QString key = CryptoKey();
    if (!fileText || key.isEmpty())
        return std::nullopt;
    return commDecrypt(*fileText, key);
}

} // namespace assist
