#include "core/log/masking.h"

#include "core/texts/texts.h"

#include <algorithm>
#include <initializer_list>

namespace imLog {
namespace {

using Words = std::initializer_list<QStringView>;

constexpr qsizetype kLongestMessage = 16384;

constexpr Words kSecretWords = {u"password",        u"passwort",       u"passwd",  u"pwd=",       u"pwd:",
                                u"token",           u"authorization",  u"bearer ", u"licensekey", u"license key",
                                u"lizenzschlüssel", u"private key",    u"secret",  u"api_key",    u"apikey",
                                u"identified by",   u"identified with"};
constexpr Words kStatementLabels = {u"sql :", u"sql:"};
constexpr Words kStatementVerbs = {u"select", u"insert", u"update", u"delete", u"replace", u"create",
                                   u"alter",  u"drop",   u"pragma", u"attach", u"grant"};

// Unlike QString::toLower this keeps every position, so what is found in the result can be cut out of the original.
QString lowerCased(QString text)
{
    // Letters are looked up one by one only beyond ASCII, which keeps a megabyte statement cheap.
    for (QChar& character : text) {
        const char16_t code = character.unicode();
        if (code >= 0x80)
            character = character.toLower();
        else if (code >= 'A' && code <= 'Z')
            character = QChar(code + ('a' - 'A'));
    }
    return text;
}

bool containsAny(QStringView text, Words words)
{
    return std::ranges::any_of(words, [&](QStringView word) { return text.contains(word); });
}

bool beginsWithAny(QStringView text, Words words)
{
    return std::ranges::any_of(words, [&](QStringView word) { return text.startsWith(word); });
}

// Tells a statement from prose with the same verb: it is written in capitals, or it opens a clause of the message.
bool opensStatement(QStringView message, qsizetype position, qsizetype verbLength)
{
    const qsizetype end = position + verbLength;
    if (end == message.size() || !message[end].isSpace() || (position > 0 && message[position - 1].isLetter()))
        return false;
    if (message[end - 1].isUpper())
        return true;
    while (position > 0 && message[position - 1] == ' ')
        --position;
    return position == 0 || QStringView(u",:;=(]\r\n\t").contains(message[position - 1]);
}

// The message's length when it holds no statement.
qsizetype statementStart(QStringView message, QStringView lower)
{
    qsizetype start = message.size();
    for (const QStringView label : kStatementLabels) {
        if (const qsizetype found = lower.first(start).indexOf(label); found >= 0)
            start = found;
    }
    for (const QStringView verb : kStatementVerbs) {
        const QStringView before = lower.first(start);
        qsizetype found = before.indexOf(verb);
        while (found >= 0 && !opensStatement(message, found, verb.size()))
            found = before.indexOf(verb, found + 1);
        if (found >= 0)
            start = found;
    }
    return start;
}

// Only a doubled mark stands for itself; a backslash is an ordinary character.
qsizetype closingQuote(QStringView text, qsizetype opening)
{
    const QChar mark = text[opening];
    qsizetype found = text.indexOf(mark, opening + 1);
    while (found >= 0 && found + 1 < text.size() && text[found + 1] == mark)
        found = text.indexOf(mark, found + 2);
    return found;
}

enum class Wording { Prose, Statement };

// Scanned by hand: a regular expression gives up on a huge literal and would let it through.
void appendMasked(QString& result, QStringView text, Wording wording)
{
    const QString maskedValue = imStrings::imLogMaskedValue();
    for (qsizetype at = 0; at < text.size() && result.size() <= kLongestMessage; ++at) {
        const QChar character = text[at];
        result += character;
        const bool isApostrophe = wording == Wording::Prose && at > 0 && text[at - 1].isLetter();
        if ((character != '\'' && character != '"') || isApostrophe)
            continue;
        if (const qsizetype closing = closingQuote(text, at); closing >= 0) {
            result += maskedValue + character;
            at = closing;
        }
    }
}

// The words before the statement are masked apart from it: the apostrophe of "Couldn't" must not pair with the mark
// that opens the first literal.
QString withLiteralsMasked(const QString& message, QStringView lower)
{
    const qsizetype start = statementStart(message, lower);
    if (start == message.size())
        return message;
    QString result;
    appendMasked(result, QStringView(message).first(start), Wording::Prose);
    appendMasked(result, QStringView(message).sliced(start), Wording::Statement);
    return result;
}

QString shortened(const QString& message)
{
    if (message.size() <= kLongestMessage)
        return message;
    const bool cutsPair = message[kLongestMessage - 1].isHighSurrogate();
    return message.first(kLongestMessage - (cutsPair ? 1 : 0)) + ' ' + imStrings::imLogTruncated();
}

} // namespace

QString Sanitize(const QString& message)
{
    try {
        const QString lower = lowerCased(message);
        if (containsAny(lower, kSecretWords))
            return imStrings::imLogSensitiveOmitted();
        return shortened(withLiteralsMasked(message, lower));
    } catch (const std::bad_alloc&) {
        return imStrings::imLogPrivacyOmitted();
    }
}

QString CategoryFor(const QString& message)
{
    const QString lower = lowerCased(message);
    if (containsAny(lower, {u"[scannerimport]", u"filebox", u"importfile"}))
        return "Dateiimport";
    if (containsAny(lower, kStatementLabels) ||
        beginsWithAny(QStringView(lower).trimmed(), {u"select ", u"update ", u"insert ", u"delete ", u"create "}))
        return "SQL";
    if (containsAny(lower, {u"login", u"anmeldung"}))
        return "Anmeldung";
    if (lower.contains(u"script"))
        return "Skripte";
    if (containsAny(lower, {u"imdb", u"database", u"mysql"}))
        return "Datenbank";
    return "Anwendung";
}

} // namespace imLog
