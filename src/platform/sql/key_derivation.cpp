#include "platform/sql/key_derivation.h"

#include <array>
#include <bit>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define KALVORA_SHA_INSTRUCTIONS 1
#endif

namespace sql {
namespace {

constexpr int kBlockSize = 64;
constexpr int kDigestSize = 20;
constexpr int kLengthOffset = kBlockSize - 8; // The message's length in bits ends each message's last block.

using State = std::array<std::uint32_t, 5>;
constexpr State kInitialState = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

template <class T>
void wipeObject(T& object)
{
    explicit_bzero(&object, sizeof object);
}

std::uint32_t loadBigEndian(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

void storeBigEndian(std::uint64_t value, std::uint8_t* bytes, int size)
{
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        bytes[i] = std::uint8_t(value);
}

void storeDigest(const State& state, std::uint8_t* digest)
{
    for (int i = 0; i < int(state.size()); ++i)
        storeBigEndian(state[i], digest + 4 * i, 4);
}

// The digest of `message` for a state that has already taken in `taken` bytes, a whole number of blocks.
void finish(Sha1Compression compress, State state, std::uint64_t taken, QByteArrayView message, std::uint8_t* digest)
{
    const std::uint64_t bits = (taken + std::uint64_t(message.size())) * 8;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
    qsizetype rest = message.size();
    for (; rest >= kBlockSize; rest -= kBlockSize, bytes += kBlockSize)
        compress(state.data(), bytes);
    // The rest, a one bit, zeros and the length: a second block when the length no longer fits after the rest.
    std::uint8_t last[kBlockSize] = {};
    std::memcpy(last, bytes, size_t(rest));
    last[rest] = 0x80;
    if (rest >= kLengthOffset) {
        compress(state.data(), last);
        std::memset(last, 0, sizeof last);
    }
    storeBigEndian(bits, last + kLengthOffset, 8);
    compress(state.data(), last);
    storeDigest(state, digest);
    wipeObject(last);
    wipeObject(state);
}

// Every HMAC under one key begins with a block of the key and the inner pad, and its outer hash with one of the key
// and the outer pad. Taken in once, they leave the states from which each HMAC goes on.
struct Pads {
    State inner = kInitialState;
    State outer = kInitialState;
};

Pads padsFor(QByteArrayView passphrase, Sha1Compression compress)
{
    // A key longer than a block is replaced by its digest.
    std::uint8_t key[kBlockSize] = {};
    if (passphrase.size() > kBlockSize)
        finish(compress, kInitialState, 0, passphrase, key);
    else
        std::memcpy(key, passphrase.data(), size_t(passphrase.size()));
    Pads pads;
    std::uint8_t padded[kBlockSize];
    for (const auto& [state, pad] : {std::pair{&pads.inner, 0x36}, std::pair{&pads.outer, 0x5c}}) {
        for (int i = 0; i < kBlockSize; ++i)
            padded[i] = key[i] ^ pad;
        compress(state->data(), padded);
    }
    wipeObject(key);
    wipeObject(padded);
    return pads;
}

// T(index) = U1 ^ U2 ^ ... with U1 = HMAC(passphrase, salt and index) and each further U the HMAC of the one before.
void deriveBlock(const Pads& pads, QByteArrayView salt, int index, int iterations, Sha1Compression compress,
                 std::uint8_t* result)
{
    QByteArray first = salt.toByteArray();
    first.resize(salt.size() + 4);
    storeBigEndian(std::uint32_t(index), reinterpret_cast<std::uint8_t*>(first.data()) + salt.size(), 4);
    std::uint8_t block[kBlockSize] = {};
    finish(compress, pads.inner, kBlockSize, first, block);
    finish(compress, pads.outer, kBlockSize, QByteArrayView(block, kDigestSize), block);

    // From here on each message, inner or outer, is a digest after one pad block: one block of the same padding, so
    // that an iteration is two compressions of `block` with only its digest rewritten.
    block[kDigestSize] = 0x80;
    storeBigEndian((kBlockSize + kDigestSize) * 8, block + kLengthOffset, 8);
    State sum;
    for (int i = 0; i < int(sum.size()); ++i)
        sum[i] = loadBigEndian(block + 4 * i);
    State state;
    for (int iteration = 1; iteration < iterations; ++iteration) {
        state = pads.inner;
        compress(state.data(), block);
        storeDigest(state, block);
        state = pads.outer;
        compress(state.data(), block);
        storeDigest(state, block);
        for (int i = 0; i < int(sum.size()); ++i)
            sum[i] ^= state[i];
    }
    storeDigest(sum, result);
    wipeObject(block);
    wipeObject(state);
    wipeObject(sum);
}

constexpr int kRounds = 80;

// SHA-1's five working variables.
struct Working {
    std::uint32_t a, b, c, d, e;
};

// A stage of the portable compression. Each has its own mixing of b, c and d, and its own constant.
template <int stage>
void twentyRounds(Working& v, const std::uint32_t* words)
{
    constexpr std::uint32_t kConstants[] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    for (int t = 20 * stage; t < 20 * stage + 20; ++t) {
        std::uint32_t mixed;
        if constexpr (stage == 0)
            mixed = (v.b & v.c) | (~v.b & v.d);
        else if constexpr (stage == 2)
            mixed = (v.b & v.c) | (v.b & v.d) | (v.c & v.d);
        else
            mixed = v.b ^ v.c ^ v.d;
        const std::uint32_t next = std::rotl(v.a, 5) + mixed + v.e + kConstants[stage] + words[t];
        v = {next, v.a, std::rotl(v.b, 30), v.c, v.d};
    }
}

#ifdef KALVORA_SHA_INSTRUCTIONS
#define KALVORA_WITH_SHA __attribute__((target("sha,sse4.1")))

// Rounds 4 * group to 4 * group + 3. words[group % 4] holds their message words, and the other three registers are
// meanwhile made into the words of the next three groups, W(t) = (W(t-3) ^ W(t-8) ^ W(t-14) ^ W(t-16)) <<< 1: msg1
// begins a group's words three groups ahead, the exclusive or takes in W(t-8) two groups ahead, msg2 finishes them
// one group ahead. The two E registers take turns: one brings E into these rounds, the other keeps A for the next.
// Every five groups make a stage, with the mixing and the constant that group / 5 selects.
template <int group>
KALVORA_WITH_SHA __attribute__((always_inline)) inline void fourRounds(__m128i& abcd, __m128i (&e)[2],
                                                                       __m128i (&words)[4])
{
    constexpr int kGroups = 20;
    const __m128i& current = words[group % 4];
    __m128i& eIn = e[group % 2];
    if constexpr (group == 0)
        eIn = _mm_add_epi32(eIn, current);
    else
        eIn = _mm_sha1nexte_epu32(eIn, current);
    e[1 - group % 2] = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, eIn, group / 5);
    if constexpr (group >= 1 && group + 3 < kGroups)
        words[(group + 3) % 4] = _mm_sha1msg1_epu32(words[(group + 3) % 4], current);
    if constexpr (group >= 2 && group + 2 < kGroups)
        words[(group + 2) % 4] = _mm_xor_si128(words[(group + 2) % 4], current);
    if constexpr (group >= 3 && group + 1 < kGroups)
        words[(group + 1) % 4] = _mm_sha1msg2_epu32(words[(group + 1) % 4], current);
}

template <int... group>
KALVORA_WITH_SHA __attribute__((always_inline)) inline void
allRounds(__m128i& abcd, __m128i (&e)[2], __m128i (&words)[4], std::integer_sequence<int, group...>)
{
    (fourRounds<group>(abcd, e, words), ...);
}

// Asked of the processor itself: not every compiler knows "sha" as a name for __builtin_cpu_supports.
bool hasShaInstructions()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_SSE4_1))
        return false;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_SHA);
}

KALVORA_WITH_SHA void compressWithShaInstructions(std::uint32_t* state, const std::uint8_t* block)
{
    // The instructions want A in the highest word and each message word in the byte order of the processor.
    const __m128i bigEndianWords = _mm_set_epi64x(0x0001020304050607, 0x08090a0b0c0d0e0f);
    constexpr int kReverseWords = 0x1B;
    const __m128i abcdBefore =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), kReverseWords);
    const __m128i eBefore = _mm_set_epi32(int(state[4]), 0, 0, 0);
    __m128i abcd = abcdBefore;
    __m128i e[2] = {eBefore, _mm_setzero_si128()};
    __m128i words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)), bigEndianWords);
    allRounds(abcd, e, words, std::make_integer_sequence<int, 20>());
    // After the last group e[0] holds A of the round before, from which the next round would have taken E.
    const __m128i eAfter = _mm_sha1nexte_epu32(e[0], eBefore);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state),
                     _mm_shuffle_epi32(_mm_add_epi32(abcd, abcdBefore), kReverseWords));
    state[4] = std::uint32_t(_mm_extract_epi32(eAfter, 3));
}
#endif

} // namespace

void compressPortably(std::uint32_t* state, const std::uint8_t* block)
{
    std::uint32_t words[kRounds];
    for (int t = 0; t < 16; ++t)
        words[t] = loadBigEndian(block + 4 * t);
    for (int t = 16; t < kRounds; ++t)
        words[t] = std::rotl(words[t - 3] ^ words[t - 8] ^ words[t - 14] ^ words[t - 16], 1);
    Working working = {state[0], state[1], state[2], state[3], state[4]};
    twentyRounds<0>(working, words);
    twentyRounds<1>(working, words);
    twentyRounds<2>(working, words);
    twentyRounds<3>(working, words);
    state[0] += working.a;
    state[1] += working.b;
    state[2] += working.c;
    state[3] += working.d;
    state[4] += working.e;
}

Sha1Compression fastestCompression()
{
#ifdef KALVORA_SHA_INSTRUCTIONS
    static const Sha1Compression fastest = hasShaInstructions() ? compressWithShaInstructions : compressPortably;
    return fastest;
#else
    return compressPortably;
#endif
}

QByteArray pbkdf2HmacSha1(QByteArrayView passphrase, QByteArrayView salt, int iterations, int length,
                          Sha1Compression compress)
{
    if (length <= 0)
        return {};
    Pads pads = padsFor(passphrase, compress);
    const int blocks = (length + kDigestSize - 1) / kDigestSize;
    std::vector<std::uint8_t> derived(size_t(blocks) * kDigestSize);
    {
        std::vector<std::jthread> others;
        for (int index = 2; index <= blocks; ++index) {
            others.emplace_back(deriveBlock, std::cref(pads), salt, index, iterations, compress,
                                derived.data() + (index - 1) * kDigestSize);
        }
        deriveBlock(pads, salt, 1, iterations, compress, derived.data());
    }
    QByteArray key(reinterpret_cast<const char*>(derived.data()), length);
    explicit_bzero(derived.data(), derived.size());
    wipeObject(pads);
    return key;
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), size_t(bytes.size()));
}

} // namespace sql
