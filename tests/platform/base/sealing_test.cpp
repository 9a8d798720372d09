/*
 * Checks key derivation and sealing against published vectors, then by round trips and by
 * tampering. A sealed value is one byte string of nonce, encrypted bytes and tag; the bound bytes
 * are not stored in it, so opening needs the same key and the same bound bytes again. A refusal
 * comes back as an empty optional, which differs from an opened empty value.
 */
#include "platform/base/crypto/sealing.h"

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char* digits)
{
    return QByteArray::fromHex(digits);
}

// Derived during static initialization, before a test runs, so derivedKey cannot depend on set-up
// made by a test.
const QByteArray kKey = sealing::derivedKey("installation key", "tests");

} // namespace

TEST(Sealing, DerivesTheKeysOfTheStandardAndOneForEachPurpose)
{
    // RFC 5869, test case 3, of which the first 32 bytes.
    EXPECT_EQ(sealing::derivedKey(QByteArray(22, '\x0b'), "").toHex(),
              "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d");
    EXPECT_NE(sealing::derivedKey("installation key", "passwords"),
              sealing::derivedKey("installation key", "commands"));
    EXPECT_NE(sealing::derivedKey("installation key", "passwords"),
              sealing::derivedKey("installation keY", "passwords"));
}

TEST(Sealing, OpensTheStandardsValueAndWhatItSealed)
{
    // Test case 16 of the published GCM vectors: AES-256 with a 96-bit nonce and bound bytes.
    const QByteArray key = hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const QByteArray bound = hex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
    // 12 bytes of nonce, 60 of encrypted text and 16 of tag, 88 in all.
    const QByteArray sealed = hex(
        "cafebabefacedbaddecaf888"
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba"
        "7a0abcc9f662"
        "76fc6ece0f4e1768cddf8853bb2d551b");
    EXPECT_EQ(sealing::open(key, sealed, bound).value_or("refused").toHex(),
              "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5"
              "aa0de657ba637b39");

    // The empty value seals to nonce and tag alone, 28 bytes, and must still open.
    for (const QByteArray& value : {QByteArray(), QByteArray("/home/anna/Kurse 2027.kvadb"),
                                    QString("Grüße, ключ 🔑").toUtf8(), QByteArray(5000, 'x')}) {
        const QByteArray first = sealing::seal(kKey, value, "bound");
        EXPECT_EQ(first.size(), value.size() + sealing::kNonceSize + sealing::kTagSize);
        EXPECT_EQ(sealing::open(kKey, first, "bound"), value);
        // A fresh nonce each time: equal values do not look equal.
        EXPECT_NE(sealing::seal(kKey, value, "bound"), first);
    }
}

TEST(Sealing, RefusesAnyChangeAnotherKeyAndOtherBoundBytes)
{
    const QByteArray sealed = sealing::seal(kKey, "secret", "bound");
    // Flips the lowest bit of each of the 34 bytes in turn, so nonce, encrypted text and tag are
    // all covered.
    for (qsizetype at = 0; at < sealed.size(); ++at) {
        QByteArray changed = sealed;
        changed[at] = char(changed[at] ^ 0x01);
        EXPECT_FALSE(sealing::open(kKey, changed, "bound")) << "byte " << at;
    }
    EXPECT_FALSE(sealing::open(sealing::derivedKey("installation key", "other"), sealed, "bound"));
    EXPECT_FALSE(sealing::open(kKey, sealed, "other"));
    EXPECT_FALSE(sealing::open(kKey, sealed.chopped(1), "bound"));
    // 27 bytes, one fewer than nonce and tag need, so no split into parts is possible.
    EXPECT_FALSE(sealing::open(kKey, sealed.first(sealing::kNonceSize + sealing::kTagSize - 1), "bound"));
    EXPECT_FALSE(sealing::open(kKey, sealed + 'x', "bound"));
}
