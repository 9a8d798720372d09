#include "core/util/cipher.h"

#include "platform/base/crypto/sealing.h"
#include "platform/base/exception.h"
#include "platform/base/formats/encoding.h"

#include <QRandomGenerator>
#include <QTemporaryFile>

#include <array>
#include <cerrno>
#include <numeric>
#include <unistd.h>

namespace im {
namespace {

constexpr char kPasswordSuffix[] = "#kvp-end";
// In front of a value wrapped in the present form; no Base64 text of the first form can begin with it.
constexpr char kWrappedMarker[] = "kv2:";

FolderItem usersKeyFile()
{
    return SpecialFolder::Configuration().Child("kalvora").Child("key");
}

QString randomText(QStringView alphabet, int length)
{
    QString text;
    while (text.size() < length)
        text += alphabet[QRandomGenerator::system()->bounded(alphabet.size())];
    return text;
}

QString randomKey()
{
    constexpr QStringView kLetters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    return randomText(kLetters, 6) + QString::number(QRandomGenerator::system()->bounded(100000, 1000000)) +
           randomText(u"àáâäçèéêëìíîïñòóôöùúûü", 1) + randomText(kLetters, 9);
}

// The complete private file is linked into place, which never replaces a key that another process made meanwhile.
void createKeyFile(const FolderItem& file)
{
    file.Parent().CreateFolder();
    QTemporaryFile aside(file.NativePath() + ".XXXXXX");
    const QByteArray line = randomKey().toUtf8() + '\n';
    const bool written =
        aside.open() && aside.write(line) == line.size() && aside.flush() && ::fsync(aside.handle()) == 0;
    if (written)
        (void)!::link(QFile::encodeName(aside.fileName()), QFile::encodeName(file.NativePath()));
    if (const int error = errno; !file.Exists())
        throw IOException("The key file could not be created: " + file.NativePath(), error);
}

// Each use has a key of its own, named by its suffix, from which neither the installation key nor another use's key
// can be learnt.
QByteArray keyFor(const QByteArray& suffix)
{
    return sealing::derivedKey(CryptoKey().toUtf8(), "Kalvora Pro: " + suffix);
}

// The first form is still read: the value, the key and the suffix, enciphered with RC4 and no nonce.
std::optional<QString> unwrapFirstForm(const QString& wrapped, const QByteArray& suffix)
{
    const QString key = CryptoKey();
    const QByteArray trailer = key.toUtf8() + suffix;
    const QByteArray plain = RC4(encoding::fromBase64(wrapped.toLatin1()), key);
    if (!plain.endsWith(trailer))
        return std::nullopt;
    return QString::fromUtf8(plain.chopped(trailer.size()));
}

} // namespace

bool isWrappedInThePresentForm(const QString& wrapped)
{
    return wrapped.startsWith(QLatin1String(kWrappedMarker));
}

FolderItem keyFile()
{
    if (const FolderItem named(qEnvironmentVariable("KALVORA_KEY_FILE")); named)
        return named;
    if (const FolderItem machineWide("/etc/kalvora/key"); machineWide.Exists())
        return machineWide;
    return usersKeyFile();
}

QString CryptoKey()
{
    // The machine-wide key is only ever chosen where it exists; a file named in the environment is made as the user's
    // own is, on first use.
    const FolderItem file = keyFile();
    if (!file.Exists())
        createKeyFile(file);
    const QString key = file.readText().trimmed();
    // An empty key would silently turn the encryption of the settings off.
    if (key.isEmpty())
        throw IOException("The key file is empty: " + file.NativePath(), EINVAL);
    return key;
}

QByteArray RC4(QByteArray data, const QString& key)
{
    const QList<uint> codes = key.toUcs4();
    if (codes.isEmpty())
        throw InvalidArgumentException("The cipher key is empty.");

    std::array<quint8, 256> state;
    std::iota(state.begin(), state.end(), 0);
    quint8 j = 0;
    for (std::size_t i = 0; i < state.size(); ++i) {
        j += state[i] + codes[qsizetype(i) % codes.size()];
        std::swap(state[i], state[j]);
    }

    quint8 i = j = 0;
    for (char& byte : data) {
        j += state[++i];
        std::swap(state[i], state[j]);
        byte = char(byte ^ state[quint8(state[i] + state[j])] ^ state[j]);
    }
    return data;
}

QString wrap(const QString& value, const QByteArray& suffix)
{
    const QByteArray sealed = sealing::seal(keyFor(suffix), value.toUtf8(), kWrappedMarker);
    return kWrappedMarker + QString::fromLatin1(encoding::toBase64(sealed, encoding::kMimeLineLength));
}

std::optional<QString> unwrap(const QString& wrapped, const QByteArray& suffix)
{
    if (!isWrappedInThePresentForm(wrapped))
        return unwrapFirstForm(wrapped, suffix);
    const QByteArray sealed = encoding::fromBase64(wrapped.sliced(sizeof kWrappedMarker - 1).toLatin1());
    const auto plain = sealing::open(keyFor(suffix), sealed, kWrappedMarker);
    return plain ? std::optional(QString::fromUtf8(*plain)) : std::nullopt;
}

QString pwEncrypt(const QString& value)
{
    return wrap(value, kPasswordSuffix);
}

std::optional<QString> pwTryDecrypt(const QString& wrapped)
{
    return wrapped.isEmpty() ? QString() : unwrap(wrapped, kPasswordSuffix);
}

QString pwDecrypt(const QString& wrapped)
{
    return pwTryDecrypt(wrapped).value_or(QString());
}

QString pwRewrapped(const QString& wrapped)
{
    if (wrapped.isEmpty() || isWrappedInThePresentForm(wrapped))
        return wrapped;
    const auto plain = pwTryDecrypt(wrapped);
    return plain ? pwEncrypt(*plain) : wrapped;
}

QString foreignKeyMessage(const QString& subject)
{
    return QString("%1 is damaged, or was made under another key than the one in %2. It has been left as it is.")
        .arg(subject, keyFile().NativePath());
}

} // namespace im
