#include "platform/sql/key_derivation.h"

#include <nettle/pbkdf2.h>

#include <cstring>

namespace sql {

QByteArray pbkdf2HmacSha1(QByteArrayView passphrase, QByteArrayView salt, int iterations, int length)
{
    if (length <= 0 || iterations <= 0)
        return {};
    QByteArray key(length, Qt::Uninitialized);
    pbkdf2_hmac_sha1(size_t(passphrase.size()), reinterpret_cast<const std::uint8_t*>(passphrase.data()),
                     unsigned(iterations), size_t(salt.size()), reinterpret_cast<const std::uint8_t*>(salt.data()),
                     size_t(length), reinterpret_cast<std::uint8_t*>(key.data()));
    return key;
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), size_t(bytes.size()));
}

} // namespace sql
