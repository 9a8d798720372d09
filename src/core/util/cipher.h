// The installation key and the wrapping of passwords, link files and helper commands under it.
#pragma once

#include "platform/base/files/folder_item.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace im {

// The file named by KALVORA_KEY_FILE, else /etc/kalvora/key where that exists, else the user's own key file.
FolderItem keyFile();
// The text of that file, which is made at random on first use where it is the user's own or the environment's. Throws
// IOException, which names the file.
QString CryptoKey();

// Its own inverse. Not plain RC4: each output byte takes one more state byte, and the key counts by code points. Only
// the first form of wrapped values uses it, which is still read.
QByteArray RC4(QByteArray data, const QString& key);

// "kv2:" and, in Base64 lines, the value sealed with AES-256-GCM under a random nonce and a key derived from the
// installation key for the use that the suffix names.
QString wrap(const QString& value, const QByteArray& suffix);
// Reads both forms. Nothing if the text was not wrapped under this installation's key with that suffix, or has been
// changed since.
std::optional<QString> unwrap(const QString& wrapped, const QByteArray& suffix);
// Whether the text is of the present form, which an older one is turned into when it is next written.
bool isWrappedInThePresentForm(const QString& wrapped);

// The wrapping of stored passwords and link files.
QString pwEncrypt(const QString& value);
// Empty stays empty. Nothing if the text was wrapped under another key or is damaged: the caller then tells the user
// (foreignKeyMessage) and leaves the stored text alone.
std::optional<QString> pwTryDecrypt(const QString& wrapped);
// For readers to whom a password that cannot be unwrapped is as good as none.
QString pwDecrypt(const QString& wrapped);
// A password of the first form in the present one; any other text as it is, above all one that cannot be unwrapped.
QString pwRewrapped(const QString& wrapped);

// Says that `subject`, such as a file's path, cannot be read with this installation's key.
QString foreignKeyMessage(const QString& subject);

} // namespace im
