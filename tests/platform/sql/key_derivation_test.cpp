#include "fixture.h"
#include "platform/sql/key_derivation.h"

namespace {

constexpr int kEngineIterations = 64000;
constexpr int kSaltSize = 16;

// The page key derived here, in the form in which the engine takes it as it is; `salt` too, if `withSalt`.
QString pageKeyText(const QString& passphrase, const QByteArray& salt, bool withSalt = false)
{
    const QByteArray key = sql::pbkdf2HmacSha1(passphrase.toUtf8(), salt, kEngineIterations, 32);
    return "x'" + QString::fromLatin1((withSalt ? key + salt : key).toHex()) + "'";
}

} // namespace

TEST(KeyDerivation, GivesTheKeysOfTheStandard)
{
    const struct {
        QByteArray passphrase, salt;
        int iterations;
        const char* key;
    } cases[] = {
        {"password", "salt", 1, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
        {"password", "salt", 2, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
        {"password", "salt", 4096, "4b007901b765489abead49d926f721d065a429c1"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
        // A passphrase longer than a block is hashed first; after this salt the block number leaves no room for the
        // length, which takes a block of its own.
        {"Ein Kennwort, länger als ein Block von 64 Bytes, wird erst durch seinen Hash ersetzt.", QByteArray(54, 's'),
         2, "2f45ea2bdd412a3e635c7ef8b40360745245e2941852f50ab9f3c9d6d17cfc7d"},
        // Keys of a page key's 32 bytes, two blocks of which the second is cut, after one round and after many; a
        // passphrase of exactly one block is taken as it is, one byte more is hashed first.
        {"password", "ATHENA.MIT.EDUraeburn", 1, "cdedb5281bb2f801565a1122b25635150ad1f7a04bb9f3a333ecc0e2e1f70837"},
        {"password", "ATHENA.MIT.EDUraeburn", 1200, "5c08eb61fdf71e4e4ec3cf6ba1f5512ba7e52ddbc5e5142f708a31e2e62b1e13"},
        {"password", QByteArray::fromHex("1234567878563412"), 5,
         "d1daa78615f287e6a1c8b120d7062a493f98d203e6be49a6adf4fa574b6e64ee"},
        {QByteArray(64, 'X'), "pass phrase equals block size", 1200,
         "139c30c0966bc32ba55fdbf212530ac9c5ec59f1a452f5cc9ad940fea0598ed1"},
        {QByteArray(65, 'X'), "pass phrase exceeds block size", 1200,
         "9ccad6d468770cd51b10e6a68721be611a8b4d282601db3b36be9246915ec82a"},
    };
    for (const auto& test : cases) {
        const QByteArray expected = QByteArray::fromHex(test.key);
        EXPECT_EQ(sql::pbkdf2HmacSha1(test.passphrase, test.salt, test.iterations, int(expected.size())).toHex(),
                  expected.toHex())
            << test.passphrase.toStdString() << ", " << test.iterations;
    }
}

// Both ways to the page key: the engine's from the passphrase, and the one here, handed to the engine as the key.
TEST(PageKey, IsTheOneTheEngineDerivesFromThePassphrase)
{
    const QString passphrase = "gehe'imä";
    const FolderItem made = fileInHome("made.db");
    createPeople(made, passphrase);
    EXPECT_EQ(namesIn(*connectTo(made, pageKeyText(passphrase, made.readAll().left(kSaltSize)))), "Anna");
    EXPECT_EQ(namesIn(*connectTo(made, passphrase)), "Anna");

    // The engine would choose the salt of a new file; this key comes with its own.
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const FolderItem given = fileInHome("given.db");
    createPeople(given, pageKeyText(passphrase, salt, true));
    ASSERT_EQ(given.readAll().left(kSaltSize).toHex(), salt.toHex());
    EXPECT_EQ(namesIn(*connectTo(given, passphrase)), "Anna");
    // Attaching leaves the derivation to the engine.
    const auto plain = createPeople(fileInHome("plain.db"));
    plain->AttachDatabase(given, "given", passphrase);
    EXPECT_EQ(namesIn(*plain, "given.people"), "Anna");
}
