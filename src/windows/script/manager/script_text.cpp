/*
 * Cleans pasted code, filters the keys of a number field and writes a script to a file. The paste
 * cleaner first brings all line ends to CR, then scans the code before the insertion point and the
 * paste as one text. It tracks whether it is in a literal, in a comment or at the start of a
 * statement, and outputs the pasted part alone.
 */
#include "windows/script/manager/script_text.h"

#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/exception.h"
#include "platform/base/files/folder_item.h"

#include <QStringView>

namespace scriptManager {

namespace {

constexpr char32_t kCR = '\r';

// CR LF, LF and CR, and with `separators` also the Unicode line and paragraph separators, each become one CR.
std::u32string withCRLines(const QString& text, bool separators)
{
    std::u32string lines;
    const auto characters = text.toUcs4();
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        // The CR of a CR LF pair is skipped and its LF then becomes the CR: "a", CR, LF, "b" gives
        // "a", CR, "b", while two CRs in a row remain two line ends.
        if (c == '\r' && i + 1 < characters.size() && characters[i + 1] == '\n')
            continue;
        const bool isBreak = c == '\r' || c == '\n' || (separators && (c == 0x2028 || c == 0x2029));
        lines += isBreak ? kCR : c;
    }
    return lines;
}

// What stands for a character outside literals and comments: a blank, nothing, or the character itself.
std::optional<char32_t> cleaned(char32_t c)
{
    switch (c) {
    case 0x00A0:
    case 0x202F: return U' ';
    case 0x00AD:
    case 0x200B:
    case 0x2060:
    case 0xFEFF:
    case 0xFFFC: return std::nullopt;
    default:
        // Line ends do not get here: the scanner handles CR before it calls this, and LF has
        // already become CR.
        if ((c < 32 && c != '\t') || c == 127)
            return std::nullopt;
        return c;
    }
}

char32_t lower(char32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

bool isBlank(char32_t c)
{
    return c == ' ' || c == '\t';
}

} // namespace

QString imCleanScriptPaste(const QString& pasted, const QString& before)
{
    // In the code already there, U+2028 and U+2029 are not taken as line ends, so they do not end
    // a comment or literal in the scan.
    const std::u32string context = withCRLines(before, false);
    const std::u32string all = context + withCRLines(pasted, true);
    const size_t pastedFrom = context.size();
    // Answers 0 past the end, so the checks of following characters need no bounds test.
    const auto at = [&](size_t i) { return i < all.size() ? all[i] : char32_t(0); };

    std::u32string output;
    const auto keep = [&](size_t i, char32_t c) {
        if (i >= pastedFrom)
            output += c;
    };
    bool statementStart = true;
    bool inComment = false;
    bool inString = false;
    for (size_t i = 0; i < all.size(); ++i) {
        const char32_t c = all[i];
        if (c == kCR) {
            statementStart = true;
            inComment = inString = false;
            keep(i, c);
        } else if (inComment) {
            keep(i, c);
        } else if (inString) {
            // A doubled quote is a quote inside the literal: "a""b" is one literal. Both are
            // consumed here, or the second would be taken for its end. keep tests each index, as
            // the pair may lie across the start of the paste.
            if (c == '"' && at(i + 1) == '"') {
                keep(i, c);
                keep(++i, c);
            } else {
                inString = c != '"';
                keep(i, c);
            }
        } else {
            const auto mapped = cleaned(c);
            if (mapped == U'"') {
                statementStart = false;
                inString = true;
            } else if (mapped == U'\'' || (mapped == U'/' && at(i + 1) == '/')) {
                inComment = true;
            } else if (statementStart && lower(c) == 'r' && lower(at(i + 1)) == 'e' && lower(at(i + 2)) == 'm') {
                // "rem" opens a comment only as a whole word at the start of a statement: "x = 1 :
                // Rem note" has one, "remark = 1" has none.
                const char32_t after = at(i + 3);
                if (i + 3 >= all.size() || isBlank(after) || after == kCR)
                    inComment = true;
                else
                    statementStart = false;
            } else if (mapped == U':') {
                statementStart = true;
            } else if (mapped && !isBlank(*mapped)) {
                statementStart = false;
            }
            if (mapped)
                keep(i, *mapped);
        }
    }
    return QString::fromUcs4(output.data(), qsizetype(output.size()));
}

bool imIsDigit(const QString& key)
{
    if (key.isEmpty())
        return false;
    // Only the first character is looked at, so "5x" passes as "5" does.
    const char32_t code = key.toUcs4().front();
    if (code >= '0' && code <= '9')
        return true;
    constexpr char32_t kBackspace = 8, kTab = 9, kLeft = 28, kRight = 29, kDelete = 127;
    for (const char32_t allowed : {kBackspace, kDelete, kTab, kLeft, kRight, U'-', U'+', U'.'})
        if (code == allowed)
            return true;
    return false;
}

bool hasContentsToExport(const QString& code)
{
    return !code.trimmed().isEmpty();
}

bool writeScriptFile(const FolderItem& file, const QString& code)
{
    try {
        file.writeAll(code.toUtf8());
        return true;
    } catch (const IOException& error) {
        im::logError("[WindowScriptClass.FileExport] " + error.Message);
        im::imMessageBox(arbStrings::ERROR_failed_to_create() + im::nl2() + error.Message);
        return false;
    }
}

} // namespace scriptManager
