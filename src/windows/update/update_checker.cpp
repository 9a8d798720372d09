/*
 * Takes a version check through a chain of steps: fetch the version file, compare, ask the user,
 * download the package, fetch its signature, verify it and offer to install. The signals for
 * received content, files and errors queue the next step through continueWith, and two members
 * carry the stage between them: m_progress is set from the download on, and m_package joins it
 * while the signature is fetched. Failures end in imFail, and CleanUp brings the checker back to
 * idle, ready for another Run.
 */
#include "windows/update/update_checker.h"

#include "core/app/app.h"
#include "core/app/web_addresses.h"
#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "platform/system/desktop.h"
#include "platform/system/signature.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "windows/shell/commands/actions.h"
#include "windows/update/update_windows.h"

#include <QUrl>

namespace {

#ifdef NDEBUG
constexpr char kVersionFilePath[] = "/update/versiontest.xml";
#else
constexpr char kVersionFilePath[] = "/update/versiontestDebug.xml";
#endif
constexpr int kAutomaticCheckDelay = 7500;

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

QString withStatus(QString message, int status)
{
    return message.replace("{status}", QString::number(status));
}

QString communicationError(const RuntimeException& error)
{
    return QString("%1 %2 %3 %4)")
        .arg(arbStrings::ARB_There_was_a_communicatio(), arbStrings::ARB_with_the_website_Please(),
             arbStrings::ARB_again_later_Code(), QString::number(error.ErrorNumber));
}

void showNote(const QString& title, const QString& button, const QString& message, const QString& explanation = {})
{
    MessageDialog dialog{title, message, explanation, MessageDialog::IconTypes::Note};
    dialog.ActionButton.Caption = button;
    dialog.ShowModal();
}

// The desktop chooses the application for a file by its content too, so the name alone is not enough.
bool isInstallerPackage(const FolderItem& file)
{
    // A Debian package is an ar archive whose first member is named debian-binary, so the file has
    // to begin with these 21 bytes. A shorter file yields fewer bytes and does not match; one that
    // cannot be opened is refused too.
    const QByteArray signature = "!<arch>\ndebian-binary";
    QFile content(file.NativePath());
    return content.open(QIODevice::ReadOnly) && content.read(signature.size()) == signature;
}

// The signature of app.deb is app.deb.sig in the same folder. Download, check and removal all take
// the name from here, so they agree on it.
FolderItem signatureOf(const FolderItem& package)
{
    return package.Parent().Child(package.Name() + ".sig");
}

// Signed by the publisher, as it lies in the download folder now.
bool isSigned(const FolderItem& package)
{
    // Both files are read at each call, so a verdict holds for that moment alone, and the .sig
    // file has to stay beside the package until install has asked again.
    const auto verdict =
        signature::checkDetached(package.NativePath(), signatureOf(package).NativePath(), webAddresses().updateKeyring);
    if (!verdict.holds)
        im::logError("[imUpdateChecker] The signature of " + package.NativePath() +
                     " does not hold: " + verdict.problem);
    return verdict.holds;
}

void removeWithSignature(const FolderItem& package)
{
    im::imFileRemove(package);
    im::imFileRemove(signatureOf(package));
}

bool isConfigured()
{
    return whyNoUpdateIsOffered().isEmpty();
}

void closeToolWindows()
{
    imMenuToolbarActions::imWindowScriptsCloseAll();
    imMenuToolbarActions::imWindowRecordSetViewerCloseAll();
    imMenuToolbarActions::imWindowTranslatorCloseAll();
}

void logAnswer(const QString& answer)
{
    im::logEvent("[imUpdateChecker.askUpgrade] Asking for Update : " + answer);
}

} // namespace

imUpdateChecker::imUpdateChecker()
{
    im::logEvent("[imUpdateChecker.Constructor] Checking for Updates");
    m_connection.ContentReceived.connect([this](const QString&, int status, const QByteArray& content) {
        continueWith([this, status, content] { evaluate(status, QString::fromUtf8(content)); });
    });
    // Package and signature arrive through this one signal. An empty m_package means the file is
    // the package itself; checkDownload then sets it, so the next file is taken for the signature.
    m_connection.FileReceived.connect([this](const QString&, int, const FolderItem& file) {
        continueWith([this, file] { m_package ? checkSignature(file) : checkDownload(file); });
    });
    m_connection.ReceivingProgressed.connect([this](qint64 received, qint64 total) {
        if (m_progress)
            m_progress->noteProgress(received, total);
    });
    m_connection.Error.connect([this](const RuntimeException& error) {
        im::logError("[imUpdateChecker.Error] " + error.Message);
        // A server that answered with a refusal, or with a redirect that is not followed, is told by its status.
        const int status = m_connection.HTTPStatusCode();
        // A 404 counts as answered and is reported by its number; status 0, or a 200 whose
        // transfer then broke off, gives the communication text instead.
        const bool answered = status != 0 && !isSuccess(status);
        const QString failed = m_progress ? imStrings::imUpdateDownloadHTTP() : imStrings::imUpdateVersionHTTP();
        const auto message = answered ? withStatus(failed, status) : communicationError(error);
        // This has to come before imFail, whose CleanUp forgets m_package without deleting
        // anything; the unchecked package would stay in the folder.
        discardDownload();
        continueWith([this, message] { imFail(message); });
    });
}

void imUpdateChecker::Run()
{
    // CleanUp releases m_selfWhileActive, which may be the last reference when Run is called again
    // during a check; this one keeps the object alive until the new one is stored.
    const auto self = refTo(this);
    CleanUp();
    if (AutomaticCheck && !isConfigured())
        return;
    m_selfWhileActive = self;
    // A TimerPeriod that is set wins, even 0 for an automatic check.
    continueWith([this] { requestVersionFile(); }, TimerPeriod.value_or(AutomaticCheck ? kAutomaticCheckDelay : 0));
}

// Can be called at any stage, also when idle. Files on disk stay, so a caller that wants them
// removed does so first. The reference to itself goes last, because the object may be destroyed
// with it.
void imUpdateChecker::CleanUp()
{
    m_package = {};
    m_nextStep.cancel();
    m_connection.Disconnect();
    closeProgress();
    m_selfWhileActive.reset();
}

// A RuntimeException thrown by a step ends in imFail, so a step may simply throw. The call is kept
// in m_nextStep, where CleanUp can cancel it before it runs.
void imUpdateChecker::continueWith(std::function<void()> step, int delay)
{
    m_nextStep = callLater(delay, this, [this, step] {
        try {
            step();
        } catch (const RuntimeException& error) {
            imFail(error.Message);
        }
    });
}

void imUpdateChecker::requestVersionFile()
{
    if (!isConfigured()) {
        CleanUp();
        showNote(arbStrings::Checking_For_Updates(), arbStrings::Close(), whyNoUpdateIsOffered());
        return;
    }
    m_connection.Send("GET", "https://" + webAddresses().updateServer + kVersionFilePath);
}

void imUpdateChecker::evaluate(int status, const QString& content)
{
    // An empty body fails even with status 200. Unlike the note for an up-to-date program,
    // failures are shown after an automatic check too.
    if (!isSuccess(status) || content.trimmed().isEmpty())
        return imFail(withStatus(imStrings::imUpdateVersionHTTP(), status));
    m_newest = VersionFile::parse(content);
    if (const auto error = m_newest.versionError(); !error.isEmpty())
        return imFail(error);
    // Stored before askUpgrade, whose window reads the address as it is built. An empty one leaves
    // the earlier value.
    if (!m_newest.historyUrl.isEmpty())
        App().vVersionInfoURL = m_newest.historyUrl;

    if (!m_newest.isNewerThan(KalvoraApp::NonReleaseVersion)) {
        CleanUp();
        if (!AutomaticCheck)
            showNote(arbStrings::Checking_For_Updates(), arbStrings::Close(), arbStrings::You_are_using_the_curren(),
                     arbStrings::No_update_is_available());
    } else if (packageFileName(m_newest.downloadUrl).isEmpty()) {
        imFail(imStrings::imUpdateMissingURL());
    } else {
        askUpgrade();
    }
}

QString imUpdateChecker::announcement() const
{
    const auto running =
        QString("%1.%2.%3").arg(KalvoraApp::Version()).arg(KalvoraApp::MajorVersion).arg(KalvoraApp::NonReleaseVersion);
    const QString paidNote = m_newest.isFree ? QString() : arbStrings::ARB_This_is_a_paid_upgrade() + '\n';
    // This form of arg fills all places in one pass, so a "%1" inside the server's description
    // stays plain text. paidNote brings its own line break, so a free version leaves no blank
    // line.
    return QString("%1 %2 %3 %4 %5) \n%6%7")
        .arg(arbStrings::ARB_Version(), m_newest.version, arbStrings::ARB_is_now_available(),
             arbStrings::You_are_using_version(), running, paidNote, m_newest.description);
}

void imUpdateChecker::askUpgrade()
{
    closeToolWindows();
    const auto offer = makeWindow<WindowDialogAskUpdate>();
    offer->Prompt(announcement(), arbStrings::ARB_New_version_available(), m_newest.changes, arbStrings::ARB_Download(),
                  arbStrings::ARB_Go_to_Website(), imStrings::imDialogButtonCancel());
    offer->ShowModal();

    if (offer->ButtonPushed == ChoiceWindow::kOK) {
        logAnswer("'OK' Button pushed");
        return download();
    }
    CleanUp();
    if (offer->ButtonPushed == ChoiceWindow::kCancel) {
        logAnswer("'Cancel' Button pushed");
    } else if (offer->ButtonPushed == ChoiceWindow::kAlternative) {
        logAnswer("Button 'Goto Website' pushed");
        openWebAddress(webAddresses().homePage);
    }
}

void imUpdateChecker::download()
{
    const auto folder = App().vFolderDownload;
    if (QString reason; !im::imEnsureFolder(folder, reason))
        return imFail(reason);
    m_progress = makeWindow<WindowUpdateProgressBar>();
    // Emptying m_progress here also keeps the closeProgress inside CleanUp from closing the window
    // a second time.
    m_progress->Closing.connect(this, [this] {
        // closeProgress() forgets the window first, so one that is still known was closed by the user.
        if (std::exchange(m_progress, nullptr))
            CleanUp();
    });
    m_progress->Show();
    m_connection.Send("GET", m_newest.downloadUrl, folder.Child(packageFileName(m_newest.downloadUrl)));
}

void imUpdateChecker::checkDownload(const FolderItem& package)
{
    if (!isInstallerPackage(package)) {
        im::imFileRemove(package);
        return imFail(imStrings::imUpdateNoUsableFile());
    }
    m_package = package;
    // The suffix goes on the path, not on the whole address, so a query survives: /app.deb?x=1#top
    // becomes /app.deb.sig?x=1.
    QUrl signature(m_newest.downloadUrl);
    signature.setPath(signature.path() + ".sig");
    signature.setFragment({});
    m_connection.Send("GET", signature.toString(), signatureOf(package));
}

void imUpdateChecker::checkSignature(const FolderItem& signature)
{
    // Taken out first, so that the package is still known after the CleanUp below.
    const FolderItem package = std::exchange(m_package, {});
    if (signature != signatureOf(package) || !isSigned(package)) {
        removeWithSignature(package);
        return imFail(imStrings::imUpdateNotSigned());
    }
    im::logEvent("[imUpdateChecker.myTimer2Action] Checking for Update : New Installer has been downloaded");
    CleanUp();
    offerInstallation(package);
}

void imUpdateChecker::discardDownload()
{
    if (const FolderItem package = std::exchange(m_package, {}))
        removeWithSignature(package);
}

void imUpdateChecker::offerInstallation(const FolderItem& package)
{
    MessageDialog question{arbStrings::ARB_Download_Complete(), arbStrings::ARB_Would_you_like_to_quit_i(),
                           arbStrings::ARB_The_file() + package.Name() + arbStrings::ARB_is_on_your_Desktop()};
    question.ActionButton.Caption = imStrings::im_Update_Install();
    question.CancelButton.Caption = arbStrings::ARB_No();
    question.CancelButton.Visible = true;
    if (question.ShowModal() == MessageDialog::Result::Action)
        install(package);
}

// Repeats both checks, because the package lay on disk while the question was open. A file that is
// no longer a package is left and named in the message; one whose signature fails is deleted.
// CleanUp has run by now, so the failure callback holds its own reference to the checker.
void imUpdateChecker::install(const FolderItem& package)
{
    const auto failure = imStrings::imUpdateOpenFailed().replace("{path}", package.NativePath());
    if (!isInstallerPackage(package))
        return imFail(failure);
    // It may have been replaced since it was checked.
    if (!isSigned(package)) {
        removeWithSignature(package);
        return imFail(imStrings::imUpdateNotSigned());
    }
    im::imMessageBox(arbStrings::The_application_must_be());
    // The window goes on while the desktop looks for the installer, and the program quits once it has opened.
    desktop::openAside(
        package, [self = refTo(this), failure] { self->imFail(failure); }, [] { App().quitUnattended(); });
}

void imUpdateChecker::closeProgress()
{
    if (const auto window = std::exchange(m_progress, nullptr))
        window->Close();
}

void imUpdateChecker::imFail(const QString& message)
{
    im::logError("[Update] " + message);
    // Comes before the note, so that the progress window is gone and the transfer ended while the
    // note stands open.
    CleanUp();
    showNote("ERROR", "OK", message);
}
