#include "platform/sql/key_derivation.h"

#include <nettle/hmac.h>
#include <nettle/sha1.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <system_error>
#include <vector>

namespace sql {
namespace {

// From this many iterations on, the blocks of a key longer than one block are derived side by side, each on a thread
// of its own: they do not depend on each other, and a page key has two.
constexpr int kIterationsWorthAThread = 4096;

void writeDigest(const std::uint32_t (&state)[_SHA1_DIGEST_LENGTH], std::uint8_t* digest)
{
    for (int word = 0; word < _SHA1_DIGEST_LENGTH; ++word)
        for (int byte = 0; byte < 4; ++byte)
            digest[4 * word + byte] = std::uint8_t(state[word] >> (24 - 8 * byte));
}

// Block `index` (from 1) of the key: the exclusive or of the chain of HMACs that begins with the salt and the index.
void deriveBlock(const hmac_sha1_ctx& keyed, QByteArrayView salt, int iterations, std::uint32_t index,
                 std::uint8_t* block)
{
    hmac_sha1_ctx mac = keyed;
    const std::uint8_t number[4] = {std::uint8_t(index >> 24), std::uint8_t(index >> 16), std::uint8_t(index >> 8),
                                    std::uint8_t(index)};
    // Each later link is the HMAC of the link before, 20 bytes after the padded key's block that the keyed inner and
    // outer states have taken in already: one block of each hash, the same padding every time. The block is padded
    // once and the two states are run on it, which spares each round the copies and the padding of a whole HMAC.
    std::uint8_t message[SHA1_BLOCK_SIZE] = {};
    hmac_sha1_update(&mac, size_t(salt.size()), reinterpret_cast<const std::uint8_t*>(salt.data()));
    hmac_sha1_update(&mac, sizeof number, number);
    hmac_sha1_digest(&mac, SHA1_DIGEST_SIZE, message);
    std::memcpy(block, message, SHA1_DIGEST_SIZE);
    constexpr std::uint32_t kBits = (SHA1_BLOCK_SIZE + SHA1_DIGEST_SIZE) * 8;
    message[SHA1_DIGEST_SIZE] = 0x80;
    message[SHA1_BLOCK_SIZE - 2] = std::uint8_t(kBits >> 8);
    message[SHA1_BLOCK_SIZE - 1] = std::uint8_t(kBits);
    std::uint32_t state[_SHA1_DIGEST_LENGTH];
    for (int round = 1; round < iterations; ++round) {
        std::memcpy(state, keyed.inner.state, sizeof state);
        nettle_sha1_compress(state, message);
        writeDigest(state, message);
        std::memcpy(state, keyed.outer.state, sizeof state);
        nettle_sha1_compress(state, message);
        writeDigest(state, message);
        for (int i = 0; i < SHA1_DIGEST_SIZE; ++i)
            block[i] ^= message[i];
    }
    explicit_bzero(state, sizeof state);
    explicit_bzero(message, sizeof message);
    explicit_bzero(&mac, sizeof mac);
}

} // namespace

QByteArray pbkdf2HmacSha1(QByteArrayView passphrase, QByteArrayView salt, int iterations, int length)
{
    if (length <= 0 || iterations <= 0)
        return {};
    hmac_sha1_ctx keyed;
    hmac_sha1_set_key(&keyed, size_t(passphrase.size()), reinterpret_cast<const std::uint8_t*>(passphrase.data()));
    const int blocks = (length + SHA1_DIGEST_SIZE - 1) / SHA1_DIGEST_SIZE;
    QByteArray whole(blocks * SHA1_DIGEST_SIZE, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::uint8_t*>(whole.data());
    std::vector<std::future<void>> aside;
    const bool sideBySide = blocks > 1 && iterations >= kIterationsWorthAThread;
    for (int index = 1; index <= blocks; ++index) {
        std::uint8_t* block = out + (index - 1) * SHA1_DIGEST_SIZE;
        if (sideBySide && index < blocks) {
            try {
                aside.push_back(std::async(std::launch::async, deriveBlock, std::cref(keyed), salt, iterations,
                                           std::uint32_t(index), block));
                continue;
            } catch (const std::system_error&) {
                // No thread to be had: this one derives it.
            }
        }
        deriveBlock(keyed, salt, iterations, std::uint32_t(index), block);
    }
    for (auto& block : aside)
        block.get();
    explicit_bzero(&keyed, sizeof keyed);
    QByteArray key(whole.constData(), length);
    wipe(whole);
    return key;
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), size_t(bytes.size()));
}

} // namespace sql
