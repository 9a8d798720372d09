// Plain-text rules of the script editor: what a paste leaves of the clipboard, which keys a number field takes, and the
// script file, which carries the code of one script and nothing else.
#pragma once

#include <QString>

class FolderItem;

namespace scriptManager {

// The pasted text as it goes into the code: line ends become CR, and outside string literals and comments no-break
// spaces become blanks while invisible and control characters (but tabs) are dropped. `before` is the code in front
// of the insertion point, which decides whether the paste starts inside a literal or a comment.
QString imCleanScriptPaste(const QString& pasted, const QString& before);

// The keys that a Double value field takes: digits, "-", "+", ".", backspace, delete, tab, left and right arrows.
bool imIsDigit(const QString& key);

inline constexpr auto kScriptFileExtension = "kvadbscript";

// Nothing to export: blank code.
bool hasContentsToExport(const QString& code);
// Writes the code exactly as given, UTF-8 without byte order mark; the file is replaced only by a complete one. False
// after a failure, which is shown.
bool writeScriptFile(const FolderItem& file, const QString& code);

} // namespace scriptManager
