/*
 * Takes a file from outside the program and offers it first to an open mail, then, unless the user
 * is layouting, to the attachment box of a record or link. The file is checked before any window
 * is touched, so one that cannot be stored starts no edit. After that an edit is started if none
 * is running, the box is looked up on the window's selected page, and the box itself stores the
 * file. The result tells the caller whether the user still has to be informed, so true also covers
 * refusals that a message has already explained.
 */
#include "controls/fields/file_import.h"

#include "controls/fields/container_fields.h"
#include "controls/fields/file_box.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "core/db/session/file_store.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/hook.h"
#include "platform/base/text.h"

namespace imUI {
namespace {

void log(const QString& step)
{
    im::logError("[ScannerImport] " + step);
}

bool refuse(const QString& reason)
{
    log(reason);
    return false;
}

QString describe(const RuntimeException& error)
{
    return error.className() + ": " + error.Message + "\n" + error.Stack().join(u'\n');
}

// The one with the focus, else the first; also one on a tab that is not shown.
Ref<imFilebox> fileboxOnPage(const ScreenWindow& window, int page)
{
    Ref<imFilebox> chosen;
    for (const auto& box : window.fieldsOf<imFilebox>())
        if (window.pageOf(*box) == page && (!chosen || box->HasFocus()))
            chosen = box;
    return chosen;
}

// Only the main window's lookup tells the log why it found nothing.
Ref<imFilebox> fileboxOnCurrentPage(const ScreenWindow& window)
{
    if (!window.isMain())
        return fileboxOnPage(window, window.screenRoot()->SelectedPanelIndex());
    const QString source = "[imUI.imGetFileboxFromCurrentDataboxPanel] ";
    try {
        const int page = window.screenRoot()->SelectedPanelIndex();
        if (auto box = fileboxOnPage(window, page))
            return box;
        im::logError(source + "No filebox on main panel " + QString::number(page) + ".");
    } catch (const RuntimeException& error) {
        im::logError(source + "Filebox lookup failed: " + describe(error));
    }
    return nullptr;
}

using MailTarget = Hook<"imUI::mailAttachmentTarget", bool(const FolderItem&)>;

MailTarget& mailTarget()
{
    return hooks::stored<MailTarget>();
}

Ref<imFilebox> targetFilebox()
{
    const bool toLink = isEditingLink() || ScreenWindow::main()->imWindowLinkIsVisible;
    const auto window = toLink ? ScreenWindow::link() : ScreenWindow::main();
    if (!window->isBeingEdited())
        window->startEditingForImport();
    // Asked again after the attempt, so that a start that did not lead to an edit gives no box and
    // the import is refused.
    return window->isBeingEdited() ? fileboxOnCurrentPage(*window) : nullptr;
}

bool attachToRecord(const FolderItem& file)
{
    const auto box = targetFilebox();
    if (!box)
        return refuse("No target filebox");
    log(QString("Target=%1, window=%2, parent=%3, panel=%4, visible=%5")
            .arg(box->imName, box->WindowName, box->ParentName, QString::number(box->PanelIndex()),
                 text::fromBool(box->Visible())));
    // imFileImportedSaveToDB() shows no reason when it turns a file away, so success is read from
    // the rows: 3 before and 4 after is true, 3 and 3 is false.
    const int rowsBefore = box->RowCount();
    box->imFileImportedSaveToDB(file);
    log(QString("Target rows before=%1, after=%2").arg(rowsBefore).arg(box->RowCount()));
    return box->RowCount() > rowsBefore;
}

} // namespace

bool imImportFile(const FolderItem& file)
{
    log("imImportFile entered");
    if (!ScreenWindow::main())
        return refuse("No main window");
    if (!file)
        return refuse("No source item");
    log("Source=" + file.NativePath());
    if (!file.Exists())
        return refuse("Source no longer exists");
    if (!file.IsReadable())
        return refuse("Source IsReadable=False");
    // The mail comes before the layouting check, so a file can be attached to it even then. While
    // no target is set, or it answers false, the import goes on.
    if (const auto& toMail = mailTarget(); toMail && toMail(file)) {
        log("Target is mail attachment window");
        return true;
    }
    if (isLayouting()) {
        im::imMessageBox(arbStrings::Please_stop_layouting_be());
        // True although nothing was attached: the message has told the user, and false would make
        // the caller report it again.
        return true;
    }
    // Known before any record is opened for it.
    try {
        attachments::checkStorable(file);
    } catch (const IOException& error) {
        log("Source refused: " + error.Message);
        im::imMessageBox(arbStrings::Failed_to_save_file() + im::nl2() + file.Name() + ": " + error.Message);
        return true;
    }
    try {
        return attachToRecord(file);
    } catch (const RuntimeException& error) {
        return refuse("imImportFile failed: " + describe(error));
    }
}

void setMailAttachmentTarget(std::function<bool(const FolderItem&)> target)
{
    mailTarget() = std::move(target);
}

} // namespace imUI
