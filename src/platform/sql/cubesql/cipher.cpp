/*
 * Derives the session key from the login's secrets and encrypts byte strings of any length at the
 * cost of one extra block. BlockCipher only transforms single blocks; encrypt and decrypt do the
 * chaining themselves, XORing a plain block with the cipher block before it, where the lead stands
 * before the first. A length that 16 does not divide is handled by ciphertext stealing, and a text
 * shorter than one block borrows bytes from the lead. sessionKey cuts its keys from two SHA-1
 * digests, so its slices depend on their 20 bytes.
 */
#include "platform/sql/cubesql/cipher.h"

#include "platform/base/exception.h"
#include "platform/sql/cubesql/openssl.h"
#include "platform/sql/cubesql/wire.h"

#include <memory>

namespace cubesql {
namespace {

constexpr int kBlock = 16;

// One AES key, applied to single blocks.
class BlockCipher {
public:
    BlockCipher(const QByteArray& key, bool encrypting)
    {
        const EVP_CIPHER* cipher = key.size() == 16   ? openssl().EVP_aes_128_ecb()
                                   : key.size() == 24 ? openssl().EVP_aes_192_ecb()
                                   : key.size() == 32 ? openssl().EVP_aes_256_ecb()
                                                      : nullptr;
        // The context is a member and exists before this body runs, so its deleter frees it even
        // when this throws.
        if (!cipher || !m_context ||
            openssl().EVP_CipherInit_ex(m_context.get(), cipher, nullptr,
                                        reinterpret_cast<const unsigned char*>(key.constData()), nullptr,
                                        encrypting ? 1 : 0) != 1)
            throw DatabaseException("The session key cannot be used.", kBadChallenge);
        // With padding on, OpenSSL holds back the last block while decrypting, and apply would not
        // get its 16 bytes at once.
        openssl().EVP_CIPHER_CTX_set_padding(m_context.get(), 0);
    }

    // Works in place. ECB carries nothing from one block to the next, so one context serves a
    // whole message in whatever order the blocks are passed.
    void apply(char* block) const
    {
        int length = 0;
        auto* bytes = reinterpret_cast<unsigned char*>(block);
        openssl().EVP_CipherUpdate(m_context.get(), bytes, &length, bytes, kBlock);
    }

private:
    std::unique_ptr<EVP_CIPHER_CTX, decltype(OpenSSL::EVP_CIPHER_CTX_free)> m_context{openssl().EVP_CIPHER_CTX_new(),
                                                                                      openssl().EVP_CIPHER_CTX_free};
};

void xorInto(char* target, const char* other, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i)
        target[i] = char(target[i] ^ other[i]);
}

} // namespace

QByteArray sha1(const QByteArray& bytes)
{
    QByteArray digest(20, Qt::Uninitialized);
    openssl().EVP_Digest(bytes.constData(), size_t(bytes.size()), reinterpret_cast<unsigned char*>(digest.data()),
                         nullptr, openssl().EVP_sha1(), nullptr);
    return digest;
}

QByteArray hexOf(const QByteArray& bytes)
{
    return bytes.toHex();
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // The buffer starts uninitialized, so a failure must throw: returning it would pass leftover
    // memory off as random numbers.
    if (openssl().RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw DatabaseException("The system gives no random numbers.", kBadChallenge);
    return bytes;
}

QByteArray sessionKey(int mode, const QByteArray& doubleHash, const QByteArray& x, const QByteArray& y)
{
    const QByteArray s1 = sha1(doubleHash + x + y);
    QByteArray mixed = x;
    xorInto(mixed.data(), y.constData(), qMin(x.size(), y.size()));
    const QByteArray s2 = sha1(mixed);
    switch (mode) {
    case 2: return s1.left(16);
    // 4 + 16 + 4 = 24 bytes, the AES-192 key. The middle takes bytes 4 to 19 of s1, which is the
    // rest of the digest.
    case 3: return s2.left(4) + s1.mid(4, 16) + QByteArray(4, '\0');
    // 12 + 8 + 12 = 32 bytes, the AES-256 key.
    case 4: return s2.left(12) + s1.mid(12, 8) + QByteArray(12, '\0');
    default: throw DatabaseException(QString("There is no encryption mode %1.").arg(mode), kBadChallenge);
    }
}

QByteArray encrypt(const QByteArray& key, const QByteArray& plain, const QByteArray& lead)
{
    const BlockCipher cipher(key, true);
    const qsizetype length = plain.size();
    QByteArray out = lead.left(kBlock);
    if (length < kBlock) {
        out.append(QByteArray(length, '\0'));
        for (qsizetype i = 0; i < length; ++i)
            out[kBlock + i] = char(plain[i] ^ lead[i]);
        // The encrypted block starts inside the lead and ends with the text. With 5 bytes of text
        // it covers bytes 5 to 20: 11 bytes of lead and the 5 mixed ones, while lead bytes 0 to 4
        // stay readable. An empty text encrypts the lead itself.
        cipher.apply(out.data() + length);
        return out;
    }
    const qsizetype blocks = length / kBlock;
    const qsizetype tail = length % kBlock;
    out.append(plain);
    for (qsizetype i = 0; i < blocks; ++i) {
        char* block = out.data() + kBlock * (i + 1);
        // The block before is already encrypted here, which makes the chain; the loop must
        // therefore run forwards.
        xorInto(block, block - kBlock, kBlock);
        cipher.apply(block);
    }
    if (tail > 0) {
        // The last full block goes last, cut to the tail's length, and the tail takes its place.
        char* last = out.data() + kBlock * blocks;
        const QByteArray lastFull(last, kBlock);
        QByteArray stolen = lastFull;
        // Just the first tail bytes change; the others stay those of lastFull, and decrypt gets
        // them back from there. For 20 bytes of text, tail is 4 and the result has 16 + 16 + 4 =
        // 36 bytes.
        xorInto(stolen.data(), out.constData() + kBlock * (blocks + 1), tail);
        cipher.apply(stolen.data());
        out.replace(kBlock * blocks, kBlock, stolen);
        out.replace(kBlock * (blocks + 1), tail, lastFull.left(tail));
    }
    return out;
}

QByteArray decrypt(const QByteArray& key, const QByteArray& wire)
{
    if (wire.size() < kBlock)
        throw DatabaseException("The server sent an encrypted packet without its lead block.", kBadSignature);
    const BlockCipher cipher(key, false);
    const qsizetype length = wire.size() - kBlock;
    if (length < kBlock) {
        QByteArray work = wire;
        cipher.apply(work.data() + length);
        QByteArray plain(length, Qt::Uninitialized);
        // The decrypted bytes again hold the lead followed by text XOR lead, so XORing the two
        // gives the text.
        for (qsizetype i = 0; i < length; ++i)
            plain[i] = char(work[i] ^ work[i + kBlock]);
        return plain;
    }
    const qsizetype blocks = length / kBlock;
    const qsizetype tail = length % kBlock;
    // With a tail, the last full block was stolen from and cannot be undone by the plain loop. For
    // 20 bytes, blocks is 1 and chained is 0.
    const qsizetype chained = tail > 0 ? blocks - 1 : blocks;
    QByteArray plain(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < chained; ++i) {
        char* block = plain.data() + kBlock * i;
        memcpy(block, wire.constData() + kBlock * (i + 1), kBlock);
        cipher.apply(block);
        xorInto(block, wire.constData() + kBlock * i, kBlock);
    }
    if (tail > 0) {
        QByteArray z(wire.constData() + kBlock * blocks, kBlock);
        cipher.apply(z.data());
        const char* stolen = wire.constData() + kBlock * (blocks + 1);
        char* tailPlain = plain.data() + kBlock * blocks;
        // z is the former last cipher block with the tail's text XORed into its start; the wire's
        // final bytes are that same start, so the text remains.
        for (qsizetype i = 0; i < tail; ++i)
            tailPlain[i] = char(z[i] ^ stolen[i]);
        // Rebuilds the former last cipher block: its start came over the wire, its end is in z.
        // Then it is undone like the chained blocks.
        QByteArray last = QByteArray(stolen, tail) + z.mid(tail);
        cipher.apply(last.data());
        xorInto(last.data(), wire.constData() + kBlock * (blocks - 1), kBlock);
        memcpy(plain.data() + kBlock * (blocks - 1), last.constData(), kBlock);
    }
    return plain;
}

} // namespace cubesql
