// Handing files and addresses to the user's desktop.
#pragma once

#include "platform/base/files/folder_item.h"

#include <QStringList>

#include <functional>

namespace desktop {

// None of these waits for the desktop, which takes seconds to find that no program opens the request, and waits for
// some programs to end: `failed` runs on the main thread when the desktop could not take the request, and `taken` once
// it has, which is decided within seconds; without `taken`, `failed` runs whenever the desktop gives up, however late.
// A request that is refused at once, as a missing item or a folder where the desktop has nothing for folders, calls
// `failed` in the same way.
void openAside(const FolderItem& item, std::function<void()> failed, std::function<void()> taken = {});
// Shows the item in the file manager, or else opens its folder; `failed` runs on the main thread, as soon as the call
// has returned, where the desktop has nothing that could do either, as one without a file manager. Once a program has
// taken the request, nothing more is reported.
void revealAside(const FolderItem& item, std::function<void()> failed = {});
// Only http, https, mailto and file addresses, of at most `kLongestAddress` characters once encoded.
void GotoURLAside(const QString& url, std::function<void()> failed);
// The system hands an address to the program that opens it as one argument, which may be 128 kB at most.
constexpr qsizetype kLongestAddress = 128 * 1024 - 1;
// Opens a new message with the file attached in the user's mail program.
void composeMailAside(const QString& subject, const FolderItem& attachment, std::function<void()> failed);

// Lets tests see what would be opened, and answer for the desktop. An empty function restores the real one.
void interceptOpening(std::function<bool(const QString& url)> opener);

} // namespace desktop
