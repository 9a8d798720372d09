#include "assist/command_file.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <nettle/gcm.h>
#include <nettle/hkdf.h>
#include <nettle/hmac.h>
#include <nettle/memops.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace assist {
namespace {

constexpr char kWrappedMarker[] = "kv2:";
// The main program's command suffix names the use for which the key is derived.
constexpr char kPurpose[] = "Kalvora Pro: #kalvora-assist-command#";
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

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

QByteArray CryptoKey()
{
    return QString::fromUtf8(contentOf(keyFilePath()).value_or(QByteArray())).trimmed().toUtf8();
}

const std::uint8_t* bytes(const QByteArray& array)
{
    return reinterpret_cast<const std::uint8_t*>(array.constData());
}

// HKDF with SHA-256 and no salt, as the main program derives it.
std::array<std::uint8_t, 32> commandKey(const QByteArray& installationKey)
{
    hmac_sha256_ctx mac;
    std::uint8_t pseudoRandomKey[SHA256_DIGEST_SIZE];
    const auto update = reinterpret_cast<nettle_hash_update_func*>(hmac_sha256_update);
    const auto digest = reinterpret_cast<nettle_hash_digest_func*>(hmac_sha256_digest);
    hmac_sha256_set_key(&mac, 0, nullptr);
    hkdf_extract(&mac, update, digest, SHA256_DIGEST_SIZE, size_t(installationKey.size()), bytes(installationKey),
                 pseudoRandomKey);
    hmac_sha256_set_key(&mac, sizeof pseudoRandomKey, pseudoRandomKey);
    std::array<std::uint8_t, 32> key;
    hkdf_expand(&mac, update, digest, SHA256_DIGEST_SIZE, sizeof kPurpose - 1,
                reinterpret_cast<const std::uint8_t*>(kPurpose), key.size(), key.data());
    explicit_bzero(&mac, sizeof mac);
    explicit_bzero(pseudoRandomKey, sizeof pseudoRandomKey);
    return key;
}

// The marker, then in Base64 the nonce, the AES-256-GCM cipher text and its tag, bound to the marker. Nothing if the
// file was not written under this installation's key or has been changed.
std::optional<QByteArray> commDecrypt(const QByteArray& fileText, const QByteArray& installationKey)
{
    const QByteArray text = fileText.trimmed();
    if (!text.startsWith(kWrappedMarker))
        return std::nullopt;
    const QByteArray sealed = QByteArray::fromBase64(text.sliced(sizeof kWrappedMarker - 1));
    if (sealed.size() < kNonceSize + kTagSize)
        return std::nullopt;
    const qsizetype length = sealed.size() - kNonceSize - kTagSize;
    auto key = commandKey(installationKey);
    gcm_aes256_ctx cipher;
    gcm_aes256_set_key(&cipher, key.data());
    gcm_aes256_set_iv(&cipher, kNonceSize, bytes(sealed));
    gcm_aes256_update(&cipher, sizeof kWrappedMarker - 1, reinterpret_cast<const std::uint8_t*>(kWrappedMarker));
    QByteArray message(length, Qt::Uninitialized);
    gcm_aes256_decrypt(&cipher, size_t(length), reinterpret_cast<std::uint8_t*>(message.data()),
                       bytes(sealed) + kNonceSize);
    std::uint8_t tag[kTagSize];
    gcm_aes256_digest(&cipher, kTagSize, tag);
    explicit_bzero(&cipher, sizeof cipher);
    explicit_bzero(key.data(), key.size());
    if (!memeql_sec(tag, bytes(sealed) + kNonceSize + length, kTagSize))
        return std::nullopt;
    return message;
}

} // namespace

std::optional<QString> CreateCommFolder()
{
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Kalvora.pro";
    const QString folder = dataFolder + "/HelperComm";
    QDir().mkpath(dataFolder);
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
    const QByteArray key = CryptoKey();
    if (!fileText || key.isEmpty())
        return std::nullopt;
    return commDecrypt(*fileText, key);
}

} // namespace assist
