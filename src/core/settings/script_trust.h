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

    // A database file that was copied into the data folder from elsewhere is a stranger at its next login, whatever
    // identifier it carries. Where it was copied from is kept, so that the question about its scripts can say so.
    void noteImported(const QString& path, const QString& origin = {});
    // Whether the file was imported since its last login; forgets that it was.
    bool takeImported(const QString& path);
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

private:
    std::map<QString, bool> m_answers;
    QStringList m_imported;
    // By the path of the copy.
    std::map<QString, QString> m_origins;
    QStringList m_madeHere;
};
