// Which databases may run their stored scripts on this installation. A stored script can read, write and send the
// user's files, so a database that was not made here runs none until the user has said that it may. The answers are
// kept in the personal settings, sealed under the installation key: the settings file of another installation, or one
// changed by hand, trusts nothing.
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>

class ScriptTrust {
public:
    // Nothing while nobody has answered for the database with that identifier.
    std::optional<bool> answerFor(const QString& databaseGUID) const;
    // Nothing forgets the answer, so that the question comes again.
    void setAnswer(const QString& databaseGUID, std::optional<bool> runs);

    // A database file is trusted for what it holds, under each prefix: the fingerprints (fingerprintOf) of the scripts
    // and programs that its user allowed, or refused, or that this installation wrote itself. Whatever else came in, by
    // another program, a trigger or another installation, brings the question back.
    static QString contentsKey(const QString& path, const QString& prefix);
    // The answer for `current`, if none of it is new or changed since the answer was given; `newOrChanged` is set to
    // how many of them are, all of them while there is no answer.
    std::optional<bool> answerForContents(const QString& key, const QStringList& current, qint64* newOrChanged) const;
    // The answer is for what the database holds now.
    void keepContents(const QString& key, const QStringList& current, bool runs);
    // What this installation wrote itself keeps the answer; nothing while there is none.
    void addOwnContents(const QString& key, const QStringList& written);
    // What a layout file brought into the file while the question about it was closed without an answer, so that the
    // question at the next login names that file, not another program, for it. Nothing while no answer is kept; the
    // next answer takes the note away.
    void noteBroughtByLayout(const QString& key, const QStringList& brought, const QString& layoutPath);
    // The layout file that brought all of `current` that is new or changed since the answer; empty where anything of
    // that came otherwise, or nothing did.
    QString layoutThatBrought(const QString& key, const QStringList& current) const;
    // Counts the changes of what is kept for files, so that a decision can be kept until the next.
    quint64 contentsRevision() const { return m_contentsRevision; }
    // Whether anything is kept for that key.
    bool holdsContents(const QString& key) const { return m_contents.contains(key); }
    // A file that is gone, replaced by one from elsewhere or made anew has nothing allowed; one renamed by this
    // installation keeps what it had.
    void forgetContentsOf(const QString& path);
    void moveContents(const QString& from, const QString& to);
    // One row of code: its table and the values that decide what it does, where and when.
    static QString fingerprintOf(QLatin1StringView table, const QStringList& values);

    // A database file that was copied into the data folder from elsewhere is a stranger, whatever identifier it
    // carries, under every prefix it holds: it gets a mark of its own, new at each import, and the answers for it are
    // kept under its identifier and that mark, so that they never stand for another database with that identifier.
    // Where it was copied from is kept, so that the question about its scripts can say so.
    // A copy that moved keeps its `mark`; without one, it gets a new one.
    void noteImported(const QString& path, const QString& origin = {}, const QString& mark = {});
    // The mark of the copy at `path`; empty for a file that was not imported.
    QString copyMark(const QString& path) const;
    // The file at `path` is not, or no longer, a copy from elsewhere: this installation made it, or it is gone.
    void forgetCopy(const QString& path);
    // The file that the one at `path` was last copied from; empty if it was not imported.
    QString originOf(const QString& path) const;

    // A file that this installation wrote, as the download of a server database whose scripts run here, is no
    // stranger when it is imported: it is known by its content, for as long as that stays as it was written.
    static QString digestOf(const QString& path);
    void noteMadeHere(const QString& digest);
    bool isMadeHere(const QString& path) const;

    // The text of the settings row, sealed, and back. A text that cannot be opened leaves nothing trusted.
    QString sealed() const;
    void readSealed(const QString& stored);
    // The text to write over `stored`, what the file holds now: another program on the same settings file, as a start
    // whose running program did not answer, may have written its answers since this one read or wrote the row. What it
    // changed there is taken in, where this one left that as it was, so that neither loses what the other was told;
    // a text that cannot be opened, or none, is written over as before.
    QString sealedOver(const std::optional<QString>& stored);
    class Resealing;
    // The last text that sealedOver gave, for its write to make over what the file holds once the write has the
    // file's lock: the other program may write the row between its reading and the write.
    std::shared_ptr<Resealing> resealing() const;
    // Once that write has been made: memory takes in what the other program had written meanwhile, and keeps what it
    // changed itself since.
    void resealed(const Resealing& written);
    // Once that write has failed: the file still holds the row that it was to write over, and memory takes that as
    // stored again. Held as written, the next write would read the row as another program's and undo with it what
    // memory changed since.
    void notResealed(const Resealing& attempted);
    // What a sealed text holds, or nothing if it cannot be opened.
    static std::optional<QString> opened(const QString& sealed);

private:
    struct Contents {
        std::set<QString> fingerprints;
        bool runs = false;
        // noteBroughtByLayout
        std::set<QString> brought;
        QString broughtBy;
        bool operator==(const Contents&) const = default;
    };
    // All that the row holds, as last read from or written to the file.
    struct Held {
        std::map<QString, bool> answers;
        std::map<QString, Contents> contents;
        std::map<QString, QString> copies;
        std::map<QString, QString> origins;
        QStringList madeHere;
    };
    // Takes into `mine` what `theirs` changed since `base`, where `mine` left it as it was in `base`; true where the
    // contents changed.
    static bool takeIn(Held& mine, const Held& base, const Held& theirs);
    static QString sealedText(const Held& held);

public:
    class Resealing {
    public:
        // Made on the write's thread, with the row as the file holds it under the write's lock: the text to write
        // instead, where another program wrote the row since it was read; nothing where the text stands.
        std::optional<QString> over(const std::optional<QString>& now);

    private:
        friend class ScriptTrust;
        Held m_mine;
        // What the row held as it was read, and its text.
        Held m_base;
        std::optional<QString> m_readOver;
        std::optional<Held> m_written;
    };

private:
    // Nothing where the text cannot be opened.
    static std::optional<Held> heldIn(const QString& stored);
    Held held() const;
    void take(Held held);
    Held m_asStored;
    // The text that it was read from or written as.
    QString m_storedText;
    // The row that sealedOver last wrote over, and what it held.
    std::optional<QString> m_readOver;
    Held m_readHeld;

    std::map<QString, bool> m_answers;
    // By contentsKey.
    std::map<QString, Contents> m_contents;
    quint64 m_contentsRevision = 0;
    // The marks, by the path of the copy.
    std::map<QString, QString> m_copies;
    // By the path of the copy.
    std::map<QString, QString> m_origins;
    QStringList m_madeHere;
};
