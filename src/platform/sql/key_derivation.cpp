#include "platform/sql/key_derivation.h"

#include <nettle/hmac.h>
#include <nettle/sha1.h>

#include <array>
#include <cstring>
#include <vector>

namespace sql {
namespace {

using Message = std::array<std::uint8_t, SHA1_BLOCK_SIZE>;
using State = std::array<std::uint32_t, _SHA1_DIGEST_LENGTH>;

void writeDigest(const State& state, std::uint8_t* digest)
{
    for (int word = 0; word < _SHA1_DIGEST_LENGTH; ++word)
        for (int byte = 0; byte < 4; ++byte)
            digest[4 * word + byte] = std::uint8_t(state[word] >> (24 - 8 * byte));
}

State readDigest(const std::uint8_t* digest)
{
    State state{};
    for (int word = 0; word < _SHA1_DIGEST_LENGTH; ++word)
        for (int byte = 0; byte < 4; ++byte)
            state[word] |= std::uint32_t(digest[4 * word + byte]) << (24 - 8 * byte);
    return state;
}

// Runs `keyed` (the state of the inner or the outer hash once it has taken in the padded key) on each message and
// writes each digest over the start of its message.
void hashEach(const std::uint32_t* keyed, std::vector<State>& states, std::vector<Message>& messages)
{
    for (std::size_t chain = 0; chain < messages.size(); ++chain) {
        std::memcpy(states[chain].data(), keyed, sizeof(State));
        nettle_sha1_compress(states[chain].data(), messages[chain].data());
    }
    for (std::size_t chain = 0; chain < messages.size(); ++chain)
        writeDigest(states[chain], messages[chain].data());
}

// Block i (from 1) of the key is the exclusive or of the chain of HMACs that begins with the salt and i; every later
// link is the HMAC of the link before. That HMAC is one block of the inner hash and one of the outer, each after the
// padded key's block that the keyed states have taken in already, and its block is padded the same way every time:
// the states are run on it directly, without the copies and the padding of a whole HMAC. Each round of a chain waits
// for the hashes before it, and the chains of the blocks do not depend on each other: run side by side on one thread,
// the rounds of two chains take little more time than those of one, and no thread has to be started. The links are
// summed up as the words of the hash's state, which each round has at hand: summed up byte by byte, each round read
// back the bytes that it had just written, one at a time, and took longer than the hashes themselves.
void deriveBlocks(const hmac_sha1_ctx& keyed, QByteArrayView salt, int iterations, std::uint8_t* out, int blocks)
{
    std::vector<Message> messages(std::size_t(blocks), Message{});
    std::vector<State> states(std::size_t(blocks), State{});
    std::vector<State> sums(std::size_t(blocks), State{});
    constexpr std::uint32_t kBits = (SHA1_BLOCK_SIZE + SHA1_DIGEST_SIZE) * 8;
    for (int chain = 0; chain < blocks; ++chain) {
        const std::uint32_t index = std::uint32_t(chain) + 1;
        const std::uint8_t number[4] = {std::uint8_t(index >> 24), std::uint8_t(index >> 16), std::uint8_t(index >> 8),
                                        std::uint8_t(index)};
        hmac_sha1_ctx mac = keyed;
        hmac_sha1_update(&mac, size_t(salt.size()), reinterpret_cast<const std::uint8_t*>(salt.data()));
        hmac_sha1_update(&mac, sizeof number, number);
        Message& message = messages[std::size_t(chain)];
        hmac_sha1_digest(&mac, SHA1_DIGEST_SIZE, message.data());
        explicit_bzero(&mac, sizeof mac);
        sums[std::size_t(chain)] = readDigest(message.data());
        message[SHA1_DIGEST_SIZE] = 0x80;
        message[SHA1_BLOCK_SIZE - 2] = std::uint8_t(kBits >> 8);
        message[SHA1_BLOCK_SIZE - 1] = std::uint8_t(kBits);
    }
    for (int round = 1; round < iterations; ++round) {
        hashEach(keyed.inner.state, states, messages);
        hashEach(keyed.outer.state, states, messages);
        for (std::size_t chain = 0; chain < sums.size(); ++chain)
            for (int word = 0; word < _SHA1_DIGEST_LENGTH; ++word)
                sums[chain][word] ^= states[chain][word];
    }
    for (int chain = 0; chain < blocks; ++chain)
        writeDigest(sums[std::size_t(chain)], out + chain * SHA1_DIGEST_SIZE);
    explicit_bzero(sums.data(), sums.size() * sizeof(State));
    explicit_bzero(states.data(), states.size() * sizeof(State));
    explicit_bzero(messages.data(), messages.size() * sizeof(Message));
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
    deriveBlocks(keyed, salt, iterations, reinterpret_cast<std::uint8_t*>(whole.data()), blocks);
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
