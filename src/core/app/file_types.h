// The kinds of file that the program opens, saves or offers in its dialogs: its own three, and five of others that it
// reads. Its own are declared to the desktop in resources/desktop; the codes and identifiers are those by which other
// systems know the same files, and stay as they are for the files that are exchanged with them.
#pragma once

#include "platform/ui/dialogs/file_dialogs.h"

#include <array>

namespace FileTypes1 {

// A dialog's filter takes it as the FileType it is.
struct DocumentType : FileType {
    // Four characters each, or empty.
    QString MacType = {};
    QString MacCreator = {};
    QString MIMEType = {};
    // A kind that belongs to others and that the program only reads; its own three are not.
    bool Imported = false;
    // The one parent kind, after a comma and a blank.
    QString ConformsTo = ", public.data";
    // The program's identifier, a dot and the extension; only its own three have one.
    QString UTI = {};

    // The extensions as one text: each with its dot, separated by ";".
    QString ExtensionsText() const;
};

inline const DocumentType Jpeg = {{"image/jpeg", {"jfif", "jpe", "jpeg", "jpg"}}, "JPEG", "prvw", {}, true};
inline const DocumentType Png = {{"image/png", {"png"}}, "PNGf", "ogle", {}, true};
inline const DocumentType Rtf = {{"application/rtf", {"rtf", "doc"}}, "TEXT", "MSWD", {}, true};
// Layout files; it carries the creator code of the database file, though it is not the program's own kind.
inline const DocumentType Rsd = {{"database/rsd", {"rsd", "db"}}, "RSdb", "KLVP", {}, true};
inline const DocumentType KVAdb = {{"Kalvora Pro Database", {"kvadb"}}, "KLdb", "KLVP", {}, false, ", public.data",
                                   "com.quimbel.pro.kalvora.kvadb"};
inline const DocumentType AppleScript = {
    {"AppleScript", {"scpt", "applescript", "scptd", "app"}}, "SCPT", "SCPT", {}, true};
inline const DocumentType KVAdbscript = {{"Kalvora Pro Script", {"kvadbscript"}}, {}, {}, {}, false, ", public.data",
                                         "com.quimbel.pro.kalvora.kvadbscript"};
inline const DocumentType KVAdblink = {{"Kalvora Pro Database Link", {"kvadblink"}}, {}, {}, {}, false, ", public.data",
                                       "com.quimbel.pro.kalvora.kvadblink"};

// All eight, in the order in which they are listed.
inline const std::array<const DocumentType*, 8> pAllFileTypes = {&Jpeg,  &Png,         &Rtf,         &Rsd,
                                                                 &KVAdb, &AppleScript, &KVAdbscript, &KVAdblink};

inline QString DocumentType::ExtensionsText() const
{
    QStringList dotted;
    for (const QString& extension : Extensions)
        dotted << '.' + extension;
    return dotted.join(';');
}

} // namespace FileTypes1
