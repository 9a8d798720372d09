/*
 * Moves whole files into text and back, either as plain Base64 or compressed with bzip2 first.
 * Both directions share their ends: contentOf and encoded for storing, decoded and restore for
 * writing. Failures become an empty text or false, with a log entry or a message on the way, so
 * callers need no exception handling.
 */
#include "core/util/stored_files.h"

#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "platform/base/exception.h"
#include "platform/base/files/compression.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/formats/encoding.h"

namespace im {
namespace {

QByteArray contentOf(const FolderItem& file, const QString& failureMessage)
{
    try {
        return file ? file.readAll() : QByteArray();
    } catch (const IOException&) {
        // Goes through msgMain because this may run on a worker thread. The empty result looks the
        // same to the caller as an empty file.
        msgMain(failureMessage);
        return {};
    }
}

QString encoded(const QByteArray& bytes)
{
    return QString::fromLatin1(encoding::toBase64(bytes));
}

// Line breaks are passed over. Any other stray character means that the text is damaged.
std::optional<QByteArray> decoded(const QString& stored)
{
    QByteArray base64 = stored.toLatin1();
    // The strict decoding below would reject line breaks, so they have to go first.
    base64.removeIf([](char character) { return character == '\r' || character == '\n'; });
    const auto result = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    return result ? std::optional(*result) : std::nullopt;
}

bool restore(const std::optional<QByteArray>& content, const FolderItem& file, const QString& source)
{
    // No content means that decoding or decompressing failed; the target has not been touched yet.
    if (!content) {
        logError(source + " the stored file is damaged: " + file.Name());
        return false;
    }
    try {
        file.writeAll(*content);
        return true;
    } catch (const IOException&) {
        if (file.Parent().IsWriteable()) {
            msgMain(arbStrings::ERROR_failed_to_create());
            logError(source + " ERROR - failed to create the output file");
        } else {
            logError(source + " File Open Error: IOException");
        }
        return false;
    }
}

} // namespace

QString GetStringFromFolderItem(const FolderItem& file)
{
    return encoded(contentOf(file, arbStrings::IOException_Something_w()));
}

bool GetFolderitemFromString(const QString& stored, const FolderItem& file)
{
    // The order matters: a missing file or an empty text gives false before anything is decoded,
    // logged or written.
    return file && !stored.isEmpty() && restore(decoded(stored), file, "[im.GetFolderitemFromString]");
}

// A library that cannot be loaded, where the installation is damaged, fails as the file or text would: nothing is
// stored or written, and the log says why.
QString GetFolderItemAsCompressedString(const FolderItem& file)
{
    const QByteArray content = contentOf(file, arbStrings::Something_went_wrong_whe());
    // Compressing nothing would still give a bzip2 header, so an empty or unreadable file leaves
    // here to be stored as an empty text.
    if (content.isEmpty())
        return {};
    try {
        return encoded(bzip2::compress(content));
    } catch (const RuntimeException& error) {
        logError("[im.GetFolderItemAsCompressedString] " + error.Message);
        return {};
    }
}

bool SaveCompressedStringAsFolderItem(const QString& stored, const FolderItem& file, QString* unusableLibrary)
{
    if (!file || stored.isEmpty())
        return false;
    const auto stream = decoded(stored);
    std::optional<QByteArray> content;
    try {
        // Damaged Base64 and a damaged stream both end as an empty optional, which restore
        // reports. An exception is kept apart from them below.
        content = stream ? bzip2::decompress(*stream) : std::nullopt;
    } catch (const RuntimeException& error) {
        logError("[im.SaveCompressedStringAsFolderItem] " + error.Message);
        // Set only here, so a caller can tell this failure from the others by whether its string
        // has changed.
        if (unusableLibrary)
            *unusableLibrary = error.Message;
        return false;
    }
    return restore(content, file, "[im.SaveCompressedStringAsFolderItem]");
}

} // namespace im
