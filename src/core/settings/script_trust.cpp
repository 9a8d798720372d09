/*
 * Keeps the answers about stored scripts in memory and turns them to and from one sealed JSON
 * text. held() and take() carry that state as a whole between memory, the text and the merges.
 * readSealed fills memory and sets the base that later merges compare with. To save, sealedOver
 * merges in the row's present text and gives the new one, resealing() copies the state for the
 * write, and over() merges again if the row has changed by then. Either resealed or notResealed
 * must follow, to set the base by how the write ended.
 */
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

// Goes into both the wrapping and the unwrapping of the row, so both ends have to use this one
// constant.
constexpr QByteArrayView kPurpose = "script-trust";
// The most recent downloads that are remembered.
constexpr qsizetype kMadeHereKept = 50;

// The fingerprints are kept short: half the digest still tells any two rows apart.
constexpr qsizetype kFingerprintBytes = 16;
// Ends the path within a contents key. Searches by path include it, so that "/data/a.db" does not
// also find the entries of "/data/a.db2".
constexpr QChar kKeySeparator = u'\n';

// A file is the same however its path was written, also once it is gone.
QString fileKey(const QString& path)
{
    // Qt gives an empty canonical path for a file that does not exist, so the folder is resolved
    // instead and the name put after it. With /link pointing to /data, the plain file /link/a.db
    // has the key /data/a.db both before and after it is deleted. Only when the folder is gone too
    // does the absolute path stand as it was written.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + u'/' + info.fileName();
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
        // Chosen at compile time, since a string could not be assigned to a map of truth values. A
        // text "true" is no truth value here and is passed over.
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

QString ScriptTrust::contentsKey(const QString& path, const QString& prefix)
{
    return fileKey(path) + kKeySeparator + prefix;
}

std::optional<bool> ScriptTrust::answerForContents(const QString& key, const QStringList& current,
                                                   qint64* newOrChanged) const
{
    // Only additions and changes count, not removals. With a and b kept, a current list of a and c
    // gives 1 unknown and no answer, while a alone still gets the kept answer. An empty list gets
    // it too, provided there is an entry.
    const auto found = m_contents.find(key);
    qint64 unknown = 0;
    for (const QString& fingerprint : current)
        if (found == m_contents.end() || !found->second.fingerprints.contains(fingerprint))
            ++unknown;
    if (newOrChanged)
        *newOrChanged = unknown;
    if (found == m_contents.end() || unknown > 0)
        return std::nullopt;
    return found->second.runs;
}

void ScriptTrust::keepContents(const QString& key, const QStringList& current, bool runs)
{
    // Replaces the whole entry, which also empties `brought` and `broughtBy`: the note about a
    // layout file does not outlive the answer that follows it.
    m_contents[key] = {.fingerprints = {current.begin(), current.end()}, .runs = runs};
    ++m_contentsRevision;
}

void ScriptTrust::addOwnContents(const QString& key, const QStringList& written)
{
    const auto found = m_contents.find(key);
    if (found != m_contents.end())
        found->second.fingerprints.insert(written.begin(), written.end());
    ++m_contentsRevision;
}

void ScriptTrust::noteBroughtByLayout(const QString& key, const QStringList& brought, const QString& layoutPath)
{
    const auto found = m_contents.find(key);
    if (found == m_contents.end())
        return;
    found->second.brought = {brought.begin(), brought.end()};
    found->second.broughtBy = layoutPath;
    ++m_contentsRevision;
}

QString ScriptTrust::layoutThatBrought(const QString& key, const QStringList& current) const
{
    // One unexplained fingerprint is enough to name no file. With a allowed and b brought, the
    // list a, b gives the layout's path, the list a, b, c gives nothing because of c, and a alone
    // gives nothing because there is nothing to explain.
    const auto found = m_contents.find(key);
    if (found == m_contents.end() || found->second.broughtBy.isEmpty())
        return {};
    const Contents& held = found->second;
    bool broughtAny = false;
    for (const QString& fingerprint : current) {
        if (held.fingerprints.contains(fingerprint))
            continue;
        if (!held.brought.contains(fingerprint))
            return {};
        broughtAny = true;
    }
    return broughtAny ? held.broughtBy : QString();
}

void ScriptTrust::forgetContentsOf(const QString& path)
{
    const QString start = fileKey(path) + kKeySeparator;
    std::erase_if(m_contents, [&start](const auto& entry) { return entry.first.startsWith(start); });
    ++m_contentsRevision;
}

void ScriptTrust::moveContents(const QString& from, const QString& to)
{
    // The entries are taken out into a map of their own first, so that the loop never meets one
    // that it has just renamed. What follows the separator is the prefix, which each entry keeps
    // under its new path.
    const QString start = fileKey(from) + kKeySeparator;
    std::map<QString, Contents> moved;
    for (auto entry = m_contents.begin(); entry != m_contents.end();) {
        if (entry->first.startsWith(start)) {
            moved[contentsKey(to, entry->first.mid(start.size()))] = std::move(entry->second);
            entry = m_contents.erase(entry);
        } else {
            ++entry;
        }
    }
    // Has to come after the entries were taken out and before the merge. std::map::merge leaves an
    // existing key as it is, so an old entry of the target would win over the moved one; and a
    // move onto the same path would otherwise lose its entries here.
    forgetContentsOf(to);
    m_contents.merge(moved);
    ++m_contentsRevision;
}

QString ScriptTrust::fingerprintOf(QLatin1StringView table, const QStringList& values)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each value with its length, so that no two rows run together alike.
    const auto add = [&hash](const QByteArray& bytes) {
        // The length counts UTF-8 bytes. The values "ab", "c" are hashed as 2:ab1:c and "a", "bc"
        // as 1:a2:bc, which differ although the joined letters are the same. Any change to this
        // form makes the fingerprints already kept unknown, and the questions come back.
        const QByteArray length = QByteArray::number(bytes.size()) + ':';
        hash.addData(length);
        hash.addData(bytes);
    };
    add(QByteArray(table.data(), table.size()));
    for (const QString& value : values)
        add(value.toUtf8());
    return QString::fromLatin1(hash.result().first(kFingerprintBytes).toHex());
}

std::optional<bool> ScriptTrust::answerFor(const QString& databaseGUID) const
{
    const auto found = m_answers.find(databaseGUID);
    return found == m_answers.end() ? std::nullopt : std::optional(found->second);
}

void ScriptTrust::setAnswer(const QString& databaseGUID, std::optional<bool> runs)
{
    // Databases without an identifier would otherwise all share one answer.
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
    // An import without an origin also removes the one noted for an earlier copy at the same path,
    // which would be wrong for the new file.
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
    // Read as a stream, so the file need not fit into memory. An empty result means that it could
    // not be read; an empty file still has a digest.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

namespace {

void noteIn(QStringList& madeHere, const QString& digest)
{
    // The empty digest of an unreadable file is not noted. A digest already in the list keeps its
    // place and does not become the newest; after the 51st different one, the oldest goes.
    if (digest.isEmpty() || madeHere.contains(digest))
        return;
    madeHere << digest;
    if (madeHere.size() > kMadeHereKept)
        madeHere.removeFirst();
}

} // namespace

void ScriptTrust::noteMadeHere(const QString& digest)
{
    noteIn(m_madeHere, digest);
}

bool ScriptTrust::isMadeHere(const QString& path) const
{
    // Spares hashing a whole database file when nothing could match.
    if (m_madeHere.isEmpty())
        return false;
    const QString digest = digestOf(path);
    return !digest.isEmpty() && m_madeHere.contains(digest);
}

std::optional<QString> ScriptTrust::opened(const QString& sealed)
{
    return im::unwrap(sealed, kPurpose.toByteArray());
}

namespace {

// Takes into `mine` what `theirs` changed since `base`, where `mine` left it as it was in `base`.
template <typename Map>
bool takeChanges(Map& mine, const Map& base, const Map& theirs)
{
    // A three-way merge in which `mine` wins every conflict. With x true in the base and false in
    // `theirs`, a `mine` that still has true becomes false, but one that has erased x stays
    // without it. The result tells whether `mine` was altered, not whether `theirs` differed.
    bool changed = false;
    for (const auto& [key, value] : theirs) {
        const auto before = base.find(key);
        if (before != base.end() && before->second == value)
            continue;
        const auto here = mine.find(key);
        const bool leftHere =
            before == base.end() ? here == mine.end() : here != mine.end() && here->second == before->second;
        if (leftHere) {
            mine[key] = value;
            changed = true;
        }
    }
    // The removals: a key that `theirs` no longer has goes from `mine` too, unless its value was
    // changed here since.
    for (const auto& [key, value] : base) {
        if (theirs.contains(key))
            continue;
        const auto here = mine.find(key);
        if (here != mine.end() && here->second == value) {
            mine.erase(here);
            changed = true;
        }
    }
    return changed;
}

} // namespace

ScriptTrust::Held ScriptTrust::held() const
{
    return {
        .answers = m_answers, .contents = m_contents, .copies = m_copies, .origins = m_origins, .madeHere = m_madeHere};
}

void ScriptTrust::take(Held held)
{
    // Leaves the revision alone, so a caller that brings in other contents has to raise it.
    m_answers = std::move(held.answers);
    m_contents = std::move(held.contents);
    m_copies = std::move(held.copies);
    m_origins = std::move(held.origins);
    m_madeHere = std::move(held.madeHere);
}

bool ScriptTrust::takeIn(Held& mine, const Held& base, const Held& theirs)
{
    takeChanges(mine.answers, base.answers, theirs.answers);
    const bool contentsChanged = takeChanges(mine.contents, base.contents, theirs.contents);
    takeChanges(mine.copies, base.copies, theirs.copies);
    takeChanges(mine.origins, base.origins, theirs.origins);
    // Digests are only added. One missing from `theirs` may merely have been pushed out by newer
    // ones, so it is not removed here.
    for (const QString& digest : theirs.madeHere)
        if (!base.madeHere.contains(digest))
            noteIn(mine.madeHere, digest);
    return contentsChanged;
}

QString ScriptTrust::sealedOver(const std::optional<QString>& stored)
{
    // A row that nobody has written since is taken as it is: the marks of a row of an earlier version, which kept
    // none, are made anew at each reading.
    const bool unchanged = stored && *stored == m_storedText;
    const std::optional<Held> theirs = !stored || unchanged ? std::nullopt : heldIn(*stored);
    // What the file held is put aside before m_asStored is overwritten below, because over() needs
    // it as its base and notResealed goes back to it. A row that is missing or cannot be opened
    // counts as having held nothing.
    m_readOver = stored;
    m_readHeld = theirs ? *theirs : unchanged ? m_asStored : Held();
    if (theirs) {
        Held mine = held();
        if (takeIn(mine, m_asStored, *theirs))
            ++m_contentsRevision;
        take(std::move(mine));
    }
    // From here on memory is treated as if it were already stored, although the write is still to
    // come.
    m_asStored = held();
    m_storedText = sealed();
    return m_storedText;
}

std::shared_ptr<ScriptTrust::Resealing> ScriptTrust::resealing() const
{
    // Holds copies, so that over() can run on the write's thread without touching this object. To
    // be called after sealedOver and before the next one, which replaces what is copied.
    auto resealing = std::make_shared<Resealing>();
    resealing->m_mine = m_asStored;
    resealing->m_base = m_readHeld;
    resealing->m_readOver = m_readOver;
    return resealing;
}

std::optional<QString> ScriptTrust::Resealing::over(const std::optional<QString>& now)
{
    // A row gone or one that cannot be opened is written over, as it is where it was read so.
    if (!now || now == m_readOver)
        return std::nullopt;
    const std::optional<Held> theirs = heldIn(*now);
    if (!theirs)
        return std::nullopt;
    // If the base and `mine` have a as true, `mine` adds b, and the other program has meanwhile
    // set a to false, the text written holds a as false and b as well.
    Held written = m_mine;
    takeIn(written, m_base, *theirs);
    m_written = written;
    return sealedText(written);
}

void ScriptTrust::resealed(const Resealing& written)
{
    // The text from sealedOver stood, and the base was already set there.
    if (!written.m_written)
        return;
    Held memory = held();
    // The base is memory as it was when sealedOver ran, so an answer given during the write counts
    // as a change of `mine` and stays.
    if (takeIn(memory, written.m_mine, *written.m_written))
        ++m_contentsRevision;
    take(std::move(memory));
    m_asStored = *written.m_written;
    m_storedText = sealedText(m_asStored);
}

void ScriptTrust::notResealed(const Resealing& attempted)
{
    // Suppose x was added and its write failed. With x left in the base, a row without x would
    // look as if the other program had removed it, and the next merge would erase the answer.
    // Memory itself is not touched here.
    m_asStored = attempted.m_base;
    m_storedText = attempted.m_readOver.value_or(QString());
}

QString ScriptTrust::sealed() const
{
    return sealedText(held());
}

QString ScriptTrust::sealedText(const Held& held)
{
    // Nothing held gives an empty text, which heldIn reads back as nothing held and not as damage.
    if (held.answers.empty() && held.contents.empty() && held.copies.empty() && held.madeHere.isEmpty() &&
        held.origins.empty())
        return {};
    QJsonObject answers, contents, copies, origins;
    for (const auto& [key, kept] : held.contents) {
        QJsonArray fingerprints;
        for (const QString& fingerprint : kept.fingerprints)
            fingerprints.append(fingerprint);
        QJsonObject entry{{"runs", kept.runs}, {"fingerprints", fingerprints}};
        if (!kept.broughtBy.isEmpty()) {
            QJsonArray brought;
            for (const QString& fingerprint : kept.brought)
                brought.append(fingerprint);
            entry.insert("brought", brought);
            entry.insert("broughtBy", kept.broughtBy);
        }
        contents.insert(key, entry);
    }
    for (const auto& [guid, runs] : held.answers)
        answers.insert(guid, runs);
    for (const auto& [copy, mark] : held.copies)
        copies.insert(copy, mark);
    for (const auto& [copy, origin] : held.origins)
        origins.insert(copy, origin);
    const QJsonObject all{{"answers", answers},
                          {"contents", contents},
                          {"copies", copies},
                          {"origins", origins},
                          {"madeHere", QJsonArray::fromStringList(held.madeHere)}};
    return im::wrap(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)), kPurpose.toByteArray());
}

void ScriptTrust::readSealed(const QString& stored)
{
    ++m_contentsRevision;
    std::optional<Held> read = heldIn(stored);
    if (!read) {
        im::logError("[ScriptTrust.Load] The list of databases whose scripts may run is damaged, or was made under "
                     "another key; no database's scripts run until the user lets them.");
        read.emplace();
    }
    // Copied before `read` is moved from. After a failure the base is empty but the text is the
    // damaged one, so sealedOver recognises the row as unchanged and writes over it.
    m_asStored = *read;
    m_storedText = stored;
    take(std::move(*read));
}

std::optional<ScriptTrust::Held> ScriptTrust::heldIn(const QString& stored)
{
    // An empty Held means a row without entries, while no Held at all means that the text could
    // not be opened. Text that opens but is no JSON object gives the former.
    Held held;
    if (stored.isEmpty())
        return held;
    const auto plain = im::unwrap(stored, kPurpose.toByteArray());
    if (!plain)
        return std::nullopt;
    const QJsonObject all = QJsonDocument::fromJson(plain->toUtf8()).object();
    held.answers = membersOf<bool>(all, QLatin1StringView("answers"));
    const QJsonObject contents = all.value(QLatin1StringView("contents")).toObject();
    for (auto entry = contents.begin(); entry != contents.end(); ++entry) {
        const QJsonObject kept = entry.value().toObject();
        // Without a truth value there is no answer, and the entry is dropped instead of being
        // taken as a refusal.
        if (!kept.value(QLatin1StringView("runs")).isBool())
            continue;
        const QStringList fingerprints = stringsOf(kept, QLatin1StringView("fingerprints"));
        const QStringList brought = stringsOf(kept, QLatin1StringView("brought"));
        held.contents[entry.key()] = {.fingerprints = {fingerprints.begin(), fingerprints.end()},
                                      .runs = kept.value(QLatin1StringView("runs")).toBool(),
                                      .brought = {brought.begin(), brought.end()},
                                      .broughtBy = kept.value(QLatin1StringView("broughtBy")).toString()};
    }
    // Read before the older list, so that a path found in both keeps its stored mark.
    held.copies = membersOf<QString>(all, QLatin1StringView("copies"));
    // An earlier version kept the files imported since their last login in a list, and no mark.
    for (const QString& path : stringsOf(all, QLatin1StringView("imported")))
        if (!held.copies.contains(path))
            held.copies[path] = QUuid::createUuid().toString(QUuid::WithoutBraces);
    held.origins = membersOf<QString>(all, QLatin1StringView("origins"));
    held.madeHere = stringsOf(all, QLatin1StringView("madeHere"));
    return held;
}
