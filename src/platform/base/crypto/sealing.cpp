/*
 * Derives AES-256 keys from secrets, and turns values into self-contained sealed byte arrays and
 * back. seal() and open() each build a Cipher, which takes in key, nonce and associated bytes in
 * that order, then run the value through it and take the tag last. GCM needs this order, because
 * the tag covers all that went before it. Nothing is kept between calls.
 */
#include "platform/base/crypto/sealing.h"

#include "platform/base/exception.h"

#include <QRandomGenerator>

#include <nettle/gcm.h>
#include <nettle/hkdf.h>
#include <nettle/hmac.h>
#include <nettle/memops.h>

#include <cstring>

namespace sealing {
namespace {

const std::uint8_t* bytes(QByteArrayView view)
{
    return reinterpret_cast<const std::uint8_t*>(view.data());
}

std::uint8_t* bytes(QByteArray& array)
{
    return reinterpret_cast<std::uint8_t*>(array.data());
}

// explicit_bzero is not optimised away, as a memset before the end of a lifetime may be. The
// reference parameter keeps an array's type, so `sizeof` covers the whole of it.
template <class T>
void wipeObject(T& object)
{
    explicit_bzero(&object, sizeof object);
}

// Keyed, with the nonce and the bound bytes taken in: ready for the value.
struct Cipher {
    Cipher(QByteArrayView key, QByteArrayView nonce, QByteArrayView associated)
    {
        // nettle takes the key as a bare pointer and reads 32 bytes from it, so a shorter one
        // would be read past its end.
        if (key.size() != kKeySize)
            throw InvalidArgumentException("A sealing key has 32 bytes.");
        gcm_aes256_set_key(&context, bytes(key));
        gcm_aes256_set_iv(&context, size_t(nonce.size()), bytes(nonce));
        gcm_aes256_update(&context, size_t(associated.size()), bytes(associated));
    }
    ~Cipher() { wipeObject(context); }
    Cipher(const Cipher&) = delete;
    Cipher& operator=(const Cipher&) = delete;

    gcm_aes256_ctx context;
};

} // namespace

QByteArray derivedKey(QByteArrayView secret, QByteArrayView purpose)
{
    hmac_sha256_ctx mac;
    std::uint8_t pseudoRandomKey[SHA256_DIGEST_SIZE];
    // No salt: the key of the empty salt, as the standard says.
    hmac_sha256_set_key(&mac, 0, nullptr);
    hkdf_extract(&mac, reinterpret_cast<nettle_hash_update_func*>(hmac_sha256_update),
                 reinterpret_cast<nettle_hash_digest_func*>(hmac_sha256_digest), SHA256_DIGEST_SIZE,
                 size_t(secret.size()), bytes(secret), pseudoRandomKey);
    // The same context is keyed anew: extraction condensed the secret into 32 bytes, and these are
    // the HMAC key from which the purpose is expanded.
    hmac_sha256_set_key(&mac, sizeof pseudoRandomKey, pseudoRandomKey);
    QByteArray key(kKeySize, Qt::Uninitialized);
    hkdf_expand(&mac, reinterpret_cast<nettle_hash_update_func*>(hmac_sha256_update),
                reinterpret_cast<nettle_hash_digest_func*>(hmac_sha256_digest), SHA256_DIGEST_SIZE,
                size_t(purpose.size()), bytes(purpose), kKeySize, bytes(key));
    wipeObject(mac);
    wipeObject(pseudoRandomKey);
    return key;
}

QByteArray seal(QByteArrayView key, QByteArrayView plain, QByteArrayView associated)
{
    // A value of 5 bytes gives 12 + 5 + 16 = 33: the nonce at 0, the cipher text at 12, the tag at
    // 17.
    QByteArray sealed(kNonceSize + plain.size() + kTagSize, Qt::Uninitialized);
    // Must come before the Cipher, which reads the nonce from here. A nonce used twice under one
    // key would break GCM's protection.
    QRandomGenerator::system()->generate(sealed.begin(), sealed.begin() + kNonceSize);
    Cipher cipher(key, QByteArrayView(sealed).first(kNonceSize), associated);
    std::uint8_t* out = bytes(sealed) + kNonceSize;
    gcm_aes256_encrypt(&cipher.context, size_t(plain.size()), out, bytes(plain));
    gcm_aes256_digest(&cipher.context, kTagSize, out + plain.size());
    return sealed;
}

std::optional<QByteArray> open(QByteArrayView key, QByteArrayView sealed, QByteArrayView associated)
{
    // Exactly 28 bytes is allowed: that is a sealed empty value.
    if (sealed.size() < kNonceSize + kTagSize)
        return std::nullopt;
    const qsizetype length = sealed.size() - kNonceSize - kTagSize;
    Cipher cipher(key, sealed.first(kNonceSize), associated);
    QByteArray plain(length, Qt::Uninitialized);
    gcm_aes256_decrypt(&cipher.context, size_t(length), bytes(plain), bytes(sealed) + kNonceSize);
    std::uint8_t tag[kTagSize];
    gcm_aes256_digest(&cipher.context, kTagSize, tag);
    // The tag is known only after deciphering, so a mismatch wipes the text already produced.
    // memeql_sec takes the same time wherever the bytes differ.
    if (!memeql_sec(tag, bytes(sealed) + kNonceSize + length, kTagSize)) {
        explicit_bzero(plain.data(), size_t(plain.size()));
        return std::nullopt;
    }
    return plain;
}

} // namespace sealing
