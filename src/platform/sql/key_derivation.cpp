#include "platform/sql/key_derivation.h"

#include <nettle/hmac.h>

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

// Block `index` (from 1) of the key: the exclusive or of the chain of HMACs that begins with the salt and the index.
void deriveBlock(const hmac_sha1_ctx& keyed, QByteArrayView salt, int iterations, std::uint32_t index,
                 std::uint8_t* block)
{
    hmac_sha1_ctx mac = keyed;
    const std::uint8_t number[4] = {std::uint8_t(index >> 24), std::uint8_t(index >> 16), std::uint8_t(index >> 8),
                                    std::uint8_t(index)};
    std::uint8_t link[SHA1_DIGEST_SIZE];
    hmac_sha1_update(&mac, size_t(salt.size()), reinterpret_cast<const std::uint8_t*>(salt.data()));
    hmac_sha1_update(&mac, sizeof number, number);
    hmac_sha1_digest(&mac, SHA1_DIGEST_SIZE, link);
    std::memcpy(block, link, SHA1_DIGEST_SIZE);
    for (int round = 1; round < iterations; ++round) {
        hmac_sha1_update(&mac, SHA1_DIGEST_SIZE, link);
        hmac_sha1_digest(&mac, SHA1_DIGEST_SIZE, link);
        for (int i = 0; i < SHA1_DIGEST_SIZE; ++i)
            block[i] ^= link[i];
    }
    explicit_bzero(link, sizeof link);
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
