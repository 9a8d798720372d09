// Files that the desktop hands to the program: databases, connection links, scripts, and files to be attached.
#include "core/app/app.h"

#include "core/app/app_windows.h"
#include "core/app/link_file.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/database_files.h"
#include "core/util/im.h"
#include "platform/base/files/streams.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/app/application.h"
#include "platform/ui/dialogs/message_dialog.h"

#include <QFileInfo>

namespace {

using Mode = AppWindows::Mode;

struct Refusal {
    Mode mode;
    QString (*ofLink)();
    QString (*ofScript)();
};

constexpr Refusal kRefusals[] = {
    {Mode::Edit, arbStrings::Please_cancel_editing_be_2, arbStrings::Please_cancel_editing_be},
    {Mode::Link, arbStrings::Please_close_the_registr_2, arbStrings::Please_close_the_registr},
    {Mode::Insert, arbStrings::Please_cancel_inserting_2, arbStrings::Please_cancel_inserting},
    {Mode::Layout, arbStrings::Please_stop_layouting_be_3, arbStrings::Please_stop_layouting_be_2},
};

// Tells the user what to finish first, if anything.
bool refusedIn(Mode mode, QString (*Refusal::*message)())
{
    const auto refusal = std::ranges::find(kRefusals, mode, &Refusal::mode);
    if (refusal == std::end(kRefusals))
        return false;
    im::imMessageBox((refusal->*message)());
    return true;
}

void trace(const QString& step)
{
    im::logError("[ScannerImport] " + step);
}

// Scanners hand over files that they are still writing; the log then shows how much could be read.
void traceReadProbe(const FolderItem& file)
{
    constexpr qint64 kChunkSize = 65536;
    try {
        InputStream stream(file);
        qint64 total = 0;
        while (const qint64 count = stream.Read(kChunkSize).size())
            total += count;
        trace(QString("Read probe bytes=%1, streamLength=%2").arg(total).arg(file.Length()));
    } catch (const IOException& error) {
        trace("Read probe failed: " + QString::number(error.ErrorNumber) + ": " + error.Message);
    }
}

bool isOpenableFile(const FolderItem& item)
{
    if (!item) {
        trace("DocumentOpened: Nil item");
        return false;
    }
    trace("DocumentOpened path=" + item.NativePath());
    // Reading a pipe or a device might never end.
    if (!QFileInfo(item.NativePath()).isFile()) {
        trace(item.IsFolder() ? "DocumentOpened: item is a folder" : "DocumentOpened: file does not exist");
        return false;
    }
    trace(QString("DocumentOpened size=%1, readable=%2").arg(item.Length()).arg(text::fromBool(item.IsReadable())));
    traceReadProbe(item);
    return true;
}

void traceLocations(const FolderItem& file, const FolderItem& dataFolder)
{
    im::logEvent("[App.importDatabase] Item Name : " + file.Name());
    im::logEvent("[App.importDatabase] Item NativePath : " + file.NativePath());
    im::logEvent("[App.importDatabase] Item.Parent.NativePath : " + file.Parent().NativePath());
    im::logEvent("[App.importDatabase] imGetDataFolderItem.NativePath : " + dataFolder.NativePath());
}

bool isSameFile(const FolderItem& a, const FolderItem& b)
{
    return QFileInfo(a.NativePath()).canonicalFilePath() == QFileInfo(b.NativePath()).canonicalFilePath();
}

// An alias on the desktop has a name of its own, without an extension, and stands for the file that it points to.
// The data folder is searched first, because its databases may themselves be aliases of files that lie elsewhere.
FolderItem withAliasesFollowed(const FolderItem& file)
{
    if (!file.IsAlias())
        return file;
    const auto known = im::imGetDataFolderItem().Children();
    const auto same = std::ranges::find_if(known, [&](const FolderItem& other) { return isSameFile(file, other); });
    return same != known.end() ? *same : FolderItem(QFileInfo(file.NativePath()).canonicalFilePath());
}

bool userWantsImportOf(const FolderItem& file)
{
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Question;
    dialog.Message =
        arbStrings::Do_you_want_to_import() + ' ' + file.Name() + ' ' + arbStrings::into() + " Kalvora Pro ?";
    dialog.Explanation = arbStrings::import_to_sandbox();
    dialog.ActionButton.Caption = arbStrings::Import();
    dialog.CancelButton.Visible = true;
    return dialog.ShowModal() == MessageDialog::Result::Action;
}

void reportNotAttached(const FolderItem& file)
{
    im::imMessageBox(arbStrings::Failed_to_save_file() + '\n' + file.Name());
}

} // namespace

void KalvoraApp::Event_DocumentOpened(const FolderItem& item)
{
    // Without settings the start-up has failed, even if its message is still being shown.
    if (!isOpenableFile(item) || imQuitHasBeenCalled || !imDB::SUPRT)
        return;
    im::logEvent("[App.DocumentOpened] OpenDocument");
    setStartMode("OpenDocument");

    const FolderItem document = withAliasesFollowed(item);
    const QString extension = document.Extension().toLower();
    if (extension == "kvadbscript") {
        importScript(document);
        if (!m_windows->mainIsVisible() && !m_windows->hasLogin())
            imQuit();
    } else if (extension == "kvadblink") {
        imInitializeHelper();
        setStartMode("OpenDocument_ImportLink");
        importLink(document);
    } else if (extension == "kvadb") {
        imInitializeHelper();
        setStartMode("OpenDocument_ImportDatabase");
        importDatabase(document);
    } else {
        setStartMode("OpenDocument_ImportFile");
        doImportFile(item);
    }
}

// Asked again and again while a dialog waits, so it reads nothing and logs nothing: the file is tested and logged once,
// when it is opened.
bool KalvoraApp::takesFileWhileBusy(const FolderItem& item) const
{
    if (!item || !canImportNow() || !m_windows->composesMail())
        return false;
    const QString extension = withAliasesFollowed(item).Extension().toLower();
    return extension != "kvadbscript" && extension != "kvadblink" && extension != "kvadb";
}

void KalvoraApp::setLoginExpanded(bool expanded)
{
    ForceShowLoginExpanded = IsFileOpen = GoToLoginWindow = expanded;
}

// The program works only on the databases in its data folder; any other is copied there first.
void KalvoraApp::importDatabase(const FolderItem& file)
{
    if (!m_windows->editsMayBeDiscarded())
        return;
    const FolderItem inDataFolder = im::imGetDataFolderItem().Child(file.Name());
    // A file that cannot be a database is refused before anything is asked or copied, and what was open stays so.
    if (!IsRestart && !isSameFile(file, inDataFolder) && !SQLiteDatabase::MayBeDatabase(file)) {
        im::logError("[App.importDatabase] Not a database : " + file.NativePath());
        im::imMessageBox(arbStrings::ERROR_Could_not_import() + im::nl2() + file.Name() +
                         ": the file is not a database, or is incomplete");
        if (!m_windows->hasMain() && !m_windows->hasLogin())
            imQuit();
        return;
    }
    if (m_windows->loginIsVisible())
        m_windows->closeLogin();
    im::logEvent("[App.importDatabase] Now in : App.OpenDocument");

    if (!IsRestart)
        traceLocations(file, inDataFolder.Parent());
    bool imported = false;
    if (IsRestart) {
        ForceShowLoginExpanded = GoToLoginWindow = true;
    } else if (isSameFile(file, inDataFolder)) {
        if (!leaveSessionFor(IsOpenExistingDBByDoubleClick))
            return;
        imDB::StartupLoadDBFilePath = inDataFolder.NativePath();
        im::logEvent("[App.importDatabase] Opening file by double-click : " + imDB::StartupLoadDBFilePath);
    } else {
        const Copy copy = copyIntoDataFolder(file, inDataFolder);
        // Declining leaves a running session alone; a copy that failed ends the program.
        if ((copy == Copy::Declined && !m_windows->hasMain()) || copy == Copy::Failed)
            imQuit();
        if (copy == Copy::Declined || copy == Copy::Failed || (copy == Copy::NameTaken && m_windows->mainIsVisible()))
            return;
        imported = copy == Copy::Made;
        setLoginExpanded(true);
        if (!imported || m_windows->hasLogin())
            IsFirstStart = false;
    }

    im::logEvent("[App.importDatabase] File : " + file.NativePath());
    m_windows->createLogin();
    m_windows->openLogin();
    if (imported && !IsFirstStart)
        m_windows->offerDatabase(file.NameWithoutExtension());
    // After a double click the login window's set-up has taken the database over.
    if (!std::exchange(IsOpenExistingDBByDoubleClick, false))
        m_windows->showLogin();
}

KalvoraApp::Copy KalvoraApp::copyIntoDataFolder(const FolderItem& file, const FolderItem& copy)
{
    if (!userWantsImportOf(file))
        return Copy::Declined;
    if (copy.Exists()) {
        im::imMessageBox(arbStrings::Cannot_import_database());
        return Copy::NameTaken;
    }
    try {
        databaseFiles::copy(file, copy);
    } catch (const IOException& error) {
        im::logError("[App.importDatabase] " + error.Message);
        im::imMessageBox(arbStrings::ERROR_Could_not_import() + im::nl2() + error.Message);
        return Copy::Failed;
    }
    imDB::StartupLoadDBFilePath = copy.NativePath();
    imDB::SUPRT->NoteImportedDatabase(file, copy);
    if (m_windows->hasMain() && imDB::imServerIsConnected)
        m_windows->stopConnectionTimer();
    return Copy::Made;
}

// The main window reads `reason` as it closes, and then does not quit the program.
bool KalvoraApp::leaveSessionFor(bool& reason)
{
    reason = true;
    setLoginExpanded(false);
    IsFirstStart = false;
    const bool left = m_windows->closeMain();
    reason = left;
    return left;
}

void KalvoraApp::importLink(const FolderItem& file)
{
    if (IsRestart || (m_windows->hasMain() && refusedIn(m_windows->mode(), &Refusal::ofLink)))
        return;
    std::optional<LinkFile> link;
    try {
        link = LinkFile::read(file);
    } catch (const RuntimeException& error) {
        im::logError("[App.importLink] " + error.Message);
        im::imMessageBox("The connection link cannot be opened." + im::nl2() + error.Message, im::kStopIcon);
        return;
    }

    if (!leaveSessionFor(IsOpenExistingConnectionByDoubleClick))
        return;
    const ScopeExit done([this] { IsOpenExistingConnectionByDoubleClick = false; });
    link->copyTo(*imDB::SUPRT);
    imDB::StartupLoadDBFilePath.clear();
    // Whoever had the file may have turned its host into another: the user sees where it leads and connects.
    UnsealedLink::waiting() = link->isSealed ? std::nullopt : std::optional(UnsealedLink{file, *link});
    if (!link->isSealed) {
        im::logEvent("[App.importLink] A link file of the first form only fills the login window in: " +
                     file.NativePath());
        ForceShowLoginExpanded = true;
    }
    if (!m_windows->loginIsVisible())
        m_windows->createLogin();
    m_windows->openLogin();
}

void KalvoraApp::importScript(const FolderItem& file)
{
    if (!m_windows->mainIsVisible()) {
        im::imMessageBox(arbStrings::You_must_be_logged_in_to());
        return;
    }
    if (refusedIn(m_windows->mode(), &Refusal::ofScript))
        return;
    if (!imDB::imUserMeetsMinimumPermission(imPermissions::level::superuser)) {
        im::imMessageBox(arbStrings::You_must_be_logged_in_wi());
        return;
    }
    QString code;
    if (im::errorNumberOf([&] { code = file.readText(); }) == 0)
        m_windows->editNewScript(code);
    else
        im::imMessageBox(arbStrings::IOException_Something_w() + '\n' + file.Name());
}

void KalvoraApp::doImportFile(const FolderItem& file)
{
    if (!file.IsReadable()) {
        reportNotAttached(file);
        return;
    }
    if (IsRestart)
        return;
    if (imSessionReady && m_windows->hasMain() && m_windows->mode() == Mode::Layout) {
        im::imMessageBox(arbStrings::Please_stop_layouting_be());
        return;
    }
    m_pendingImports.push_back(file);
    IsOpenImportFile = true;
    DesktopApplication::bringToFront();
    AppInit();
    imProcessPendingImports();
}

bool KalvoraApp::canImportNow() const
{
    return imSessionReady && !imAwaitingFirstSteps && !IsRestart && !imQuitHasBeenCalled && m_windows->hasMain() &&
           imDB::imServerIsConnected;
}

void KalvoraApp::imProcessPendingImports()
{
    if (m_processingImports || imLoginInProgress || !canImportNow())
        return;
    const ScopedValue processing(m_processingImports, true);
    const ScopeExit noteRest([this] { IsOpenImportFile = !m_pendingImports.empty(); });
    // A message lets further files arrive, or the session end.
    while (!m_pendingImports.empty() && canImportNow()) {
        const FolderItem file = m_pendingImports.front();
        m_pendingImports.pop_front();
        if (!m_windows->attachFile(file))
            reportNotAttached(file);
    }
}
