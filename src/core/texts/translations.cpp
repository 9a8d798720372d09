#include "core/texts/translations.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>
#include <shared_mutex>

namespace translations {
namespace {

using Table = QHash<QString, QString>;

struct Current {
    std::shared_mutex mutex;
    Table table;
};

Current& current()
{
    static Current instance;
    return instance;
}

QString withoutCopy(QStringView literal)
{
    return QString::fromRawData(literal.data(), literal.size());
}

Table parse(const QByteArray& json)
{
    Table table;
    const QJsonObject entries = QJsonDocument::fromJson(json).object();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (entry->isString())
            table.insert(entry.key(), entry->toString());
    }
    return table;
}

Table readFirstAvailable(const QString& folderPath, const QStringList& languages)
{
    for (const QString& language : languages) {
        const QString code = language.section('-', 0, 0);
        if (code == "en")
            break;
        QFile file(folderPath + '/' + code + ".json");
        if (file.open(QIODevice::ReadOnly))
            return parse(file.readAll());
    }
    return {};
}

} // namespace

void load(const QString& folderPath, const QStringList& preferredLanguages)
{
    Table table = readFirstAvailable(folderPath, preferredLanguages);
    const std::unique_lock lock(current().mutex);
    current().table = std::move(table);
}

QString GetLocalizedString(const char16_t* key, const char16_t* english)
{
    const std::shared_lock lock(current().mutex);
    return current().table.value(withoutCopy(key), withoutCopy(english));
}

} // namespace translations
