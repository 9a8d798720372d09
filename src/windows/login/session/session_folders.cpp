/*
 * Makes the folders that a session works in and records them in App(). The general data folder
 * comes first, then the database's own folder inside it, and then the sub-folders, since each is a
 * child of the one before. A required folder that cannot be made ends the login with LoginFailure,
 * while the one among the documents is only reported.
 */
#include "windows/login/session/session_folders.h"

#include "core/app/app.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/database_folder.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "windows/login/session/session_preparation.h"

namespace login {

namespace {

// Both the making and the clearing of the sub-folders run over this table, so a folder added here
// is handled by both.
constexpr std::pair<const char*, FolderItem AppState::*> kSubFolders[] = {{"scripts", &AppState::vFolderScript},
                                                                          {"templates", &AppState::vFolderTemplate},
                                                                          {"download", &AppState::vFolderDownload},
                                                                          {"backup", &AppState::vFolderBackup},
                                                                          {"temp", &AppState::vFolderTemp}};

[[noreturn]] void imAbortFolderLogin(const QString& problem)
{
    throw LoginFailure(imStrings::imLoginFolderAbort() + "\n" + problem);
}

// Returns the folder it was given, so that a caller can store it in the same expression that makes
// sure it exists.
FolderItem required(const FolderItem& folder)
{
    if (QString problem; !im::imEnsureFolder(folder, problem))
        imAbortFolderLogin(problem);
    return folder;
}

// The identifier comes from the database, which may be anybody's.
bool canNameFolder(const QString& identifier)
{
    // Refuses names such as " abc" or "a:b", since outer spaces, backslashes and colons can change
    // which folder a path means.
    return FolderItem::isValidName(identifier) && identifier == identifier.trimmed() && !identifier.contains('\\') &&
           !identifier.contains(':');
}

} // namespace

void imCreateDataFolders()
{
    if (!SpecialFolder::ApplicationData())
        imAbortFolderLogin(imStrings::imLoginApplicationDataUnavailable());
    required(im::imGetDataFolderItem());
    if (QString problem; !im::imEnsureFolder(SpecialFolder::Documents().Child("Kalvora Pro"), problem)) {
        im::logError(imStrings::imLoginAdditionalFolderLog() + problem);
        im::imMessageBox(imStrings::imLoginDocumentsFolderFailed() + "\n" + problem);
    }
}

void imCreateApplicationDataFolders(const QString& identifier)
{
    if (!canNameFolder(identifier))
        imAbortFolderLogin(imStrings::imLoginInvalidFolderIdentifier());
    App().vFolderData = required(im::imGetDataFolderItem());
    const QString place = imDB::databasePlace(*imDB::imDBProps);
    // The name differs from the identifier when that folder already belongs to a database at
    // another place, as with a copied database. Everything below has to use `name`.
    const QString name = imDB::databaseFolderNameFor(App().vFolderData, identifier, place);
    if (name.isEmpty())
        imAbortFolderLogin(imStrings::imLoginInvalidFolderIdentifier());
    if (name != identifier)
        im::logEvent(QString("[imCreateApplicationDataFolders] Another database works in the folder %1; this one "
                             "works in %2")
                         .arg(identifier, name));
    const FolderItem own = required(App().vFolderData.Child(name));
    // Leaves the mark by which a later login can tell whose folder this is, and shows at the same
    // time whether the folder can be written to.
    if (const int error = im::errorNumberOf([&] { imDB::noteDatabaseWorkingIn(own, place); }))
        imAbortFolderLogin(own.NativePath() + "\n" + QString("The folder cannot be written to (error %1).").arg(error));
    imDB::DatabaseFolderName = name;
    for (const auto& [name, member] : kSubFolders)
        App().*member = required(own.Child(name));
    // The copies of the whole database go there, and a program killed during one leaves it half written.
    for (const FolderItem& folder : {App().vFolderDownload, App().vFolderBackup}) {
        if (const int removed = FileAside::removeLeftBehind(folder))
            im::logEvent(QString("[imCreateApplicationDataFolders] Removed %1 files of unfinished copies from %2")
                             .arg(removed)
                             .arg(folder.NativePath()));
    }
}

// Only forgets the folders; what lies in them on the disk stays.
void imClearLoginFolders()
{
    imDB::DatabaseFolderName.clear();
    App().vFolderData = {};
    for (const auto& [name, member] : kSubFolders)
        App().*member = {};
}

} // namespace login
