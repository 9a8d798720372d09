#include "core/util/file_helpers.h"

#include "core/app/app.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/system/desktop.h"
#include "platform/ui/dialogs/file_dialogs.h"
#include "platform/ui/window/window.h"

#include <QUrl>

#include <cerrno>

namespace im {
namespace {

bool isRealFolder(const FolderItem& item)
{
    return item.IsFolder() && !item.IsAlias();
}

// Empty if the folder exists afterwards.
QString whyFolderCannotBeMade(const FolderItem& folder)
{
    if (folder.Exists())
        return folder.IsFolder() ? QString() : imStrings::imFolderPathIsFile();
    const FolderItem parent = folder.Parent();
    if (!parent)
        return imStrings::imFolderParentUnavailable();
    if (!parent.Exists())
        return imStrings::imFolderParentMissing();
    if (!parent.IsFolder())
        return imStrings::imFolderParentIsFile();
    const int error = imFileCreateFolder(folder);
    return folder.IsFolder() ? QString() : imStrings::imFolderCreateFailed().replace("{code}", QString::number(error));
}

} // namespace

int errorNumberOf(const std::function<void()>& operation)
{
    try {
        operation();
        return 0;
    } catch (const IOException& error) {
        return error.ErrorNumber != 0 ? int(error.ErrorNumber) : 1;
    }
}

int imFileRemove(const FolderItem& item)
{
    return errorNumberOf([&] { item.Remove(); });
}

int imFileCopy(const FolderItem& item, const FolderItem& destination)
{
    return errorNumberOf([&] { item.CopyTo(destination.IsFolder() ? destination.Child(item.Name()) : destination); });
}

int imFileCreateFolder(const FolderItem& folder)
{
    return errorNumberOf([&] { folder.CreateFolder(); });
}

namespace {

int openOrTell(const FolderItem& item, const QString& withoutProgram)
{
    if (!item.Exists())
        return ENOENT;
    // The window goes on while the desktop looks for a program, and the message comes from the event loop: shown while
    // the handler still ran, it would take the clicks and keys that waited, a quit among them. A launcher that still
    // runs after its moment runs the program that took the item, and ends as that program does, however it ends: that
    // is no missing program.
    desktop::openAside(
        item,
        [withoutProgram] {
            if (!App().imQuitHasBeenCalled)
                imMessageBox(withoutProgram);
        },
        [] {});
    return 0;
}

} // namespace

int imFileOpen(const FolderItem& item)
{
    return openOrTell(item, QString("No program was found to open this %1:").arg(item.IsFolder() ? "folder" : "file") +
                                nl2() + item.NativePath());
}

int imFileOpenSaved(const FolderItem& file)
{
    // Told at once: the program that opens the file may take seconds, or not come at all.
    if (file.Exists())
        if (const auto window = DesktopWindow::front())
            window->Announce(imStrings::imAnnounceFileSaved().replace("{path}", file.NativePath()));
    return openOrTell(file, imStrings::imFileSavedWhereNotOpened().replace("{path}", file.NativePath()));
}

int DeleteEntireFolder(const FolderItem& folder, bool continueOnError)
{
    if (!folder)
        return 0;
    const int error = isRealFolder(folder) ? EmptyEntireFolder(folder, continueOnError) : 0;
    return error != 0 ? error : imFileRemove(folder);
}

int EmptyEntireFolder(const FolderItem& folder, bool continueOnError)
{
    if (!folder.Exists())
        return 0;
    std::vector<FolderItem> children = folder.Children();
    std::ranges::stable_partition(children, std::not_fn(isRealFolder));

    int firstError = 0;
    for (const FolderItem& child : children) {
        const int error = DeleteEntireFolder(child, continueOnError);
        if (firstError == 0)
            firstError = error;
        if (firstError != 0 && !continueOnError)
            break;
    }
    return firstError;
}

FolderItem imFolderFromPath(const QString& path)
{
    return FolderItem(path.startsWith("file:") ? QUrl(path).toLocalFile() : path);
}

bool BinaryCopyFile(const FolderItem& source, const FolderItem& target)
{
    if (!source.Exists())
        return false;
    try {
        source.CopyTo(target);
        return true;
    } catch (const IOException& error) {
        logError("[im.BinaryCopyFile] " + error.Message);
        msgMain(arbStrings::ERROR_failed_to_create());
        return false;
    }
}

QString GetNewFileName(const FolderItem& folder, const QString& baseName, const QString& extension)
{
    QString name = baseName + extension;
    for (qint64 counter = 1; folder.Child(name).Exists(); ++counter)
        name = baseName + QString::number(counter) + extension;
    return name;
}

FolderItem GetPublicDocumentsFolder()
{
    return SpecialFolder::Documents();
}

FolderItem askForNewWorkbook(const QString& title, const QString& baseName)
{
    SaveFileDialog dialog;
    dialog.Title = title;
    dialog.PromptText = imStrings::imLinkedDataBoxExcelNewFilename();
    dialog.InitialFolder = GetPublicDocumentsFolder();
    dialog.SuggestedFileName = GetNewFileName(dialog.InitialFolder, baseName, ".xls");
    dialog.Filter = {{"Excel 97-2003", {"xls"}}};
    return dialog.ShowModal();
}

FolderItem imGetDataFolderItem()
{
    return SpecialFolder::ApplicationData().Child(KalvoraApp::kAppName);
}

FolderItem imGetDataFolderItem(const QString& name)
{
    // Not the identifier, which the database sets and another may carry too, but the folder that the login chose.
    if (!FolderItem::isValidName(imDB::DatabaseFolderName))
        return {};
    return imGetDataFolderItem().Child(imDB::DatabaseFolderName).Child(name);
}

bool imEnsureFolder(const FolderItem& folder, QString& message)
{
    const QString reason = folder ? whyFolderCannotBeMade(folder) : imStrings::imFolderPathUnavailable();
    message.clear();
    if (!reason.isEmpty())
        message = (folder ? folder.NativePath() : imStrings::imFolderNoPath()) + '\n' + reason;
    return reason.isEmpty();
}

} // namespace im
