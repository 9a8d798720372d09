// Small text utilities. The general ones are in platform/base/text.h.
#pragma once

#include <QString>

namespace im {

// They separate the cells and the rows in the one text that holds a list's contents.
inline const QString DelimiterField = QStringLiteral("{*FLD*}");
inline const QString DelimiterRecord = QStringLiteral("{*REC*}");

// The line break and the paragraph break of message texts: one and two carriage returns.
QString nl1();
QString nl2();

// The key by which texts are sorted in lists: lower case and without accents. Letters of other scripts
// stay, so that they still sort among themselves. Compare keys with <.
QString AsciiSort(const QString& text);

// Whether the first character may be typed into a user or property name; editing keys count.
bool isAnsiOrLegalCharacter(const QString& text);

// Whether the text, blanks around it aside, is one bare e-mail address, the check that a mail message makes of every
// address it sends to: the mail window takes a recipient into To, Cc or Bcc only when it passes.
bool IsValidEmail(const QString& address);

// Three random paragraphs of filler text.
QString imBlindText();

// A new GUID: 36 characters, upper case, no braces.
QString GetGUID();

// The type for an extension with its dot, in any case; "application/octet-stream" for an unknown one.
QString GetMimeType(const QString& extension);

} // namespace im
