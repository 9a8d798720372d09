// Checked SQL date-time texts ("YYYY-MM-DD HH:MM:SS", local time) and the dates of files.
#pragma once

#include <QDateTime>
#include <QString>

class FolderItem;

namespace im {

// The date of a stored file as a full date-time text; empty stays empty. Throws UnsupportedFormatException.
QString imFileCalendarText(const QString& text);

// Invalid unless the text is a full date-time or, with `allowShortForms`, lacks only its seconds or its time.
QDateTime imControlDateFromSQL(const QString& text, bool allowShortForms);

// Now, for file names: "20250303_090500".
QString DateTimeString();

// `creation` chooses the creation date in place of the modification date. Invalid for a missing file.
QDateTime imFileDate(const FolderItem& item, bool creation);

// Both give an error number, 0 on success. Creation dates cannot be set on Linux: that succeeds and changes nothing.
int imFileSetDate(const FolderItem& item, const QDateTime& date, bool creation);
// An empty text gives 1; a malformed one throws as imFileCalendarText does.
int imFileSetDate(const FolderItem& item, const QString& date, bool creation);

} // namespace im
