// Handing files and addresses to the user's desktop.
#pragma once

#include "platform/base/files/folder_item.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace desktop {

// Each answers whether the desktop took the request.
bool open(const FolderItem& item);
// The same without waiting for the desktop, which takes seconds to find that no program opens the item: `failed`
// runs on the main thread then.
void openAside(const FolderItem& item, std::function<void()> failed);
// Shows the item in the file manager, or else opens its folder.
bool reveal(const FolderItem& item);
// Only http, https, mailto and file addresses, of at most `kLongestAddress` characters once encoded.
bool GotoURL(const QString& url);
// The same without waiting for the desktop, which waits for some mail programs to end: `failed` runs on the main thread
// when it cannot take the address.
void GotoURLAside(const QString& url, std::function<void()> failed);
// The system hands an address to the program that opens it as one argument, which may be 128 kB at most.
constexpr qsizetype kLongestAddress = 128 * 1024 - 1;
// Opens a new message with the file attached in the user's mail program.
bool composeMail(const QString& subject, const FolderItem& attachment);

struct MailDraft {
    QString subject;
    QString body;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    // Those that do not exist are left out.
    std::vector<FolderItem> attachments;
};
// Opens a new message in the user's mail program, for the user to check and send.
bool composeMail(const MailDraft& draft);

// Lets tests see what would be opened, and answer for the desktop. An empty function restores the real one.
void interceptOpening(std::function<bool(const QString& url)> opener);

} // namespace desktop
