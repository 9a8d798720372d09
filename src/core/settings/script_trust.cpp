#include "core/settings/script_trust.h"

#include "core/util/cipher.h"
#include "core/util/logging.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <map>
#include <type_traits>

namespace {

constexpr QByteArrayView kPurpose = "script-trust";
// The most recent downloads that are remembered.
constexpr qsizetype kMadeHereKept = 50;

// A file is the same however its path was written.
QString fileKey(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The strings of the array under the key; anything else there is passed over.
QStringList stringsOf(const QJsonObject& all, QLatin1StringView key)
{
    QStringList result;
    for (const QJsonValue& value : all.value(key).toArray())
        if (value.isString())
            result << value.toString();
    return result;
}

// The members of the object under the key whose values are of type T (a truth value or a string); others are passed
// over.
template <typename T>
std::map<QString, T> membersOf(const QJsonObject& all, QLatin1StringView key)
{
    std::map<QString, T> result;
    const QJsonObject members = all.value(key).toObject();
    for (auto member = members.begin(); member != members.end(); ++member) {
        if constexpr (std::is_same_v<T, bool>) {
            if (member.value().isBool())
                result[member.key()] = member.value().toBool();
        } else {
            if (member.value().isString())
                result[member.key()] = member.value().toString();
        }
    }
    return result;
}

} // namespace

std::optional<bool> ScriptTrust::answerFor(const QString& databaseGUID) const
{
    const auto found = m_answers.find(databaseGUID);
    return found == m_answers.end() ? std::nullopt : std::optional(found->second);
}

void ScriptTrust::setAnswer(const QString& databaseGUID, std::optional<bool> runs)
{
    if (databaseGUID.isEmpty())
        return;
    if (runs)
        m_answers[databaseGUID] = *runs;
    else
        m_answers.erase(databaseGUID);
}

void ScriptTrust::noteImported(const QString& path, const QString& origin, const QString& mark)
{
    const QString key = fileKey(path);
    m_copies[key] = mark.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : mark;
    if (origin.isEmpty())
        m_origins.erase(key);
    else
        m_origins[key] = origin;
}

QString ScriptTrust::copyMark(const QString& path) const
{
    const auto found = m_copies.find(fileKey(path));
    return found == m_copies.end() ? QString() : found->second;
}

void ScriptTrust::forgetCopy(const QString& path)
{
    const QString key = fileKey(path);
    m_copies.erase(key);
    m_origins.erase(key);
}

QString ScriptTrust::originOf(const QString& path) const
{
    const auto found = m_origins.find(fileKey(path));
    return found == m_origins.end() ? QString() : found->second;
}

QString ScriptTrust::digestOf(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

void ScriptTrust::noteMadeHere(const QString& digest)
{
    if (digest.isEmpty() || m_madeHere.contains(digest))
        return;
    m_madeHere << digest;
    if (m_madeHere.size() > kMadeHereKept)
        m_madeHere.removeFirst();
}

bool ScriptTrust::isMadeHere(const QString& path) const
{
    if (m_madeHere.isEmpty())
        return false;
    const QString digest = digestOf(path);
    return !digest.isEmpty() && m_madeHere.contains(digest);
}

std::optional<QString> ScriptTrust::opened(const QString& sealed)
{
    return im::unwrap(sealed, kPurpose.toByteArray());
}

QString ScriptTrust::sealed() const
{
    if (m_answers.empty() && m_copies.empty() && m_madeHere.isEmpty() && m_origins.empty())
        return {};
    QJsonObject answers, copies, origins;
    for (const auto& [guid, runs] : m_answers)
        answers.insert(guid, runs);
    for (const auto& [copy, mark] : m_copies)
        copies.insert(copy, mark);
    for (const auto& [copy, origin] : m_origins)
        origins.insert(copy, origin);
    const QJsonObject all{{"answers", answers},
                          {"copies", copies},
                          {"origins", origins},
                          {"madeHere", QJsonArray::fromStringList(m_madeHere)}};
    return im::wrap(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)), kPurpose.toByteArray());
}

void ScriptTrust::readSealed(const QString& stored)
{
    m_answers.clear();
    m_copies.clear();
    m_origins.clear();
    m_madeHere.clear();
    if (stored.isEmpty())
        return;
    const auto plain = im::unwrap(stored, kPurpose.toByteArray());
    if (!plain) {
        im::logError("[ScriptTrust.Load] The list of databases whose scripts may run is damaged, or was made under "
                     "another key; no database's scripts run until the user lets them.");
        return;
    }
    const QJsonObject all = QJsonDocument::fromJson(plain->toUtf8()).object();
    m_answers = membersOf<bool>(all, QLatin1StringView("answers"));
    m_copies = membersOf<QString>(all, QLatin1StringView("copies"));
    // An earlier version kept the files imported since their last login in a list, and no mark.
    for (const QString& path : stringsOf(all, QLatin1StringView("imported")))
        if (!m_copies.contains(path))
            m_copies[path] = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_origins = membersOf<QString>(all, QLatin1StringView("origins"));
    m_madeHere = stringsOf(all, QLatin1StringView("madeHere"));
}
