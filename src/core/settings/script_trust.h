// Which databases may run their stored scripts on this installation. A stored script can read, write and send the
// user's files, so a database that was not made here runs none until the user has said that it may. The answers are
// kept in the personal settings, sealed under the installation key: the settings file of another installation, or one
// changed by hand, trusts nothing.
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

class ScriptTrust {
public:
    // Nothing while nobody has answered for the database with that identifier.
    std::optional<bool> answerFor(const QString& databaseGUID) const;
    // Nothing forgets the answer, so that the question comes again.
    void setAnswer(const QString& databaseGUID, std::optional<bool> runs);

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
    // What a sealed text holds, or nothing if it cannot be opened.
    static std::optional<QString> opened(const QString& sealed);

private:
    std::map<QString, bool> m_answers;
    // The marks, by the path of the copy.
    std::map<QString, QString> m_copies;
    // By the path of the copy.
    std::map<QString, QString> m_origins;
    QStringList m_madeHere;
};
