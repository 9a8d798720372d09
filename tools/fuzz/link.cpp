// libFuzzer target for the reading of connection link files (tools/build fuzz fuzz-link), under a key of its own in a
// temporary folder. Each input is read twice: as the file itself, and as the settings that a file wraps, sealed
// under that key, so that mutations reach the settings past the seal.
//
// The program's writer makes the seeds: KALVORA_FUZZ_SEEDS=FOLDER build/fuzz/bin/fuzz-link writes them there.
#include "seeds.h"

#include "core/app/link_file.h"
#include "core/db/session/connection_properties.h"
#include "core/util/cipher.h"
#include "platform/base/exception.h"
#include "platform/base/formats/encoding.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// With a character beyond ASCII, since the first form counts the key by code points.
const QString kKey = QString::fromUtf8("Fuzz4711\u00e9keyOfTheTarget");

QTemporaryDir& folder()
{
    static QTemporaryDir temporary;
    return temporary;
}

void read(const QByteArray& content)
{
    static const QString path = folder().filePath("Team.kvadblink");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        abort();
    file.close();
    try {
        LinkFile::read(FolderItem(path));
    } catch (const RuntimeException&) {
        // Refused with a message for the user.
    }
}

imDBProperties connection(imDB::isType type, const QString& name, const QString& password)
{
    imDBProperties properties;
    properties.DatabaseType = type;
    properties.DBTypeName = type == imDB::isType::MySQL ? "MySQL Server" : "CubeSQL Server";
    properties.DatabaseName = name;
    properties.Host = "db.example.org";
    properties.Port = type == imDB::isType::MySQL ? 3306 : 4430;
    properties.UserName = "anna";
    properties.Password = password;
    properties.Encryption = type == imDB::isType::MySQL ? 0 : 256;
    return properties;
}

QList<Seed> seeds()
{
    QList<Seed> made;
    const auto add = [&](const QString& name, const imDBProperties& properties, const QString& prefix) {
        const QString file = properties.LinkFileText(prefix);
        const QString settings = im::pwTryDecrypt(file).value_or(QString());
        made << Seed{name + ".kvadblink", file.toUtf8()} << Seed{name + ".json", settings.toUtf8()};
        // The first form, which files of earlier versions have: RC4 over the settings, the key and the suffix of
        // passwords, with no nonce.
        const QByteArray firstForm = im::RC4(settings.toUtf8() + kKey.toUtf8() + "#kvp-end", kKey);
        made << Seed{name + ".first", encoding::toBase64(firstForm, encoding::kMimeLineLength)};
    };
    add("mysql", connection(imDB::isType::MySQL, "courses", "geheim"), "x_");
    add("cubesql", connection(imDB::isType::CubeSQL, "Kurse 2026", {}), {});
    return made;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QString key = folder().filePath("key");
    QFile file(key);
    if (!folder().isValid() || !file.open(QIODevice::WriteOnly) || file.write(kKey.toUtf8() + '\n') <= 0)
        abort();
    file.close();
    qputenv("KALVORA_KEY_FILE", QFile::encodeName(key));
    writeSeedsIfAsked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    read(input);
    read(im::pwEncrypt(QString::fromUtf8(input)).toUtf8());
    return 0;
}
