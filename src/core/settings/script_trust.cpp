#include "core/settings/script_trust.h"

#include "core/util/cipher.h"
#include "core/util/logging.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

void ScriptTrust::noteImported(const QString& path, const QString& origin)
{
    const QString key = fileKey(path);
    if (!m_imported.contains(key))
        m_imported << key;
    if (origin.isEmpty())
        m_origins.erase(key);
    else
        m_origins[key] = origin;
}

bool ScriptTrust::takeImported(const QString& path)
{
    return m_imported.removeAll(fileKey(path)) > 0;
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

QString ScriptTrust::sealed() const
{
    if (m_answers.empty() && m_imported.isEmpty() && m_madeHere.isEmpty() && m_origins.empty())
        return {};
    QJsonObject answers, origins;
    for (const auto& [guid, runs] : m_answers)
        answers.insert(guid, runs);
    for (const auto& [copy, origin] : m_origins)
        origins.insert(copy, origin);
    const QJsonObject all{{"answers", answers},
                          {"imported", QJsonArray::fromStringList(m_imported)},
                          {"origins", origins},
                          {"madeHere", QJsonArray::fromStringList(m_madeHere)}};
    return im::wrap(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)), kPurpose.toByteArray());
}

void ScriptTrust::readSealed(const QString& stored)
{
    m_answers.clear();
    m_imported.clear();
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
    const QJsonObject answers = all.value("answers").toObject();
    for (auto answer = answers.begin(); answer != answers.end(); ++answer)
        if (answer.value().isBool())
            m_answers[answer.key()] = answer.value().toBool();
    for (const QJsonValue& path : all.value("imported").toArray())
        if (path.isString())
            m_imported << path.toString();
    const QJsonObject origins = all.value("origins").toObject();
    for (auto origin = origins.begin(); origin != origins.end(); ++origin)
        if (origin.value().isString())
            m_origins[origin.key()] = origin.value().toString();
    for (const QJsonValue& digest : all.value("madeHere").toArray())
        if (digest.isString())
            m_madeHere << digest.toString();
}
