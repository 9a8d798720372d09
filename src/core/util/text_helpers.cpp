/*
 * Gathers small text functions that keep no state between calls, apart from the MIME table, which
 * is built on first use. The rest either compute their answer from the argument or pass it on to
 * the platform.
 */
#include "core/util/text_helpers.h"

#include "platform/base/formats/encoding.h"
#include "platform/base/text.h"
#include "platform/system/smtp.h"

#include <QRandomGenerator>

namespace im {
namespace {

constexpr const char* kFillerSentences[] = {"Lorem ipsum dolor sit amet, consectetur adipiscing elit.",
                                            "Praesent vitae justo vel libero posuere tincidunt.",
                                            "Integer commodo neque at lectus consequat, vitae tempor arcu luctus.",
                                            "Donec suscipit sapien in urna facilisis, sed finibus massa volutpat.",
                                            "Morbi interdum tellus eu lorem ultrices, ac malesuada velit cursus.",
                                            "Aliquam erat volutpat. Nulla facilisi.",
                                            "Vestibulum ante ipsum primis in faucibus orci luctus et ultrices.",
                                            "Sed consequat ligula a sapien dignissim, non interdum metus varius."};

struct MimeType {
    const char* type;
    // Separated by single spaces: a double one would enter an empty extension into the table.
    const char* extensions;
};

constexpr MimeType kMimeTypes[] = {
#include "core/util/mime_types.def"
};

QString fillerParagraph()
{
    constexpr int kSentenceCount = std::size(kFillerSentences);
    constexpr int kSentencesInParagraph = 5;
    // Only the start is random; the sentences follow in order and wrap round. From 6 the paragraph
    // takes 6, 7, 0, 1 and 2, and as five is less than eight, none comes twice.
    const int start = QRandomGenerator::global()->bounded(kSentenceCount);
    QStringList sentences;
    for (int n = 0; n < kSentencesInParagraph; ++n)
        sentences << kFillerSentences[(start + n) % kSentenceCount];
    return sentences.join(' ');
}

TextMap<QString> mimeTypesByExtension()
{
    TextMap<QString> table;
    for (const auto& [type, extensions] : kMimeTypes) {
        for (const QString& extension : QString(extensions).split(' '))
            table[extension] = type;
    }
    return table;
}

} // namespace

QString nl1()
{
    return QStringLiteral("\r");
}

QString nl2()
{
    return QStringLiteral("\r\r");
}

QString AsciiSort(const QString& text)
{
    QString key;
    key.reserve(text.size());
    // The decomposition splits an accented letter into its base letter and a combining mark, and
    // the loop drops the mark: "Élan" becomes "elan". Without it, accented letters would be single
    // characters and keep their accents.
    for (const QChar character : text.normalized(QString::NormalizationForm_KD).toLower()) {
        // This letter has no decomposition, so it is spelled out: "Straße" becomes "strasse".
        if (character == u'ß')
            key += u"ss";
        else if (!character.isMark())
            key += character;
    }
    return key;
}

bool isAnsiOrLegalCharacter(const QString& text)
{
    // Backspace, tab, the left and right arrow keys, delete.
    constexpr std::u32string_view kEditingKeys = U"\b\t\x1c\x1d\x7f";
    const char32_t code = text::asc(text);
    // Letters and digits count only within ASCII, and accented letters only from À to ÿ, so "Ž" is
    // refused although it is a letter.
    return (code < 128 && QChar::isLetterOrNumber(code)) || code == '_' || (code >= U'À' && code <= U'ÿ') ||
           kEditingKeys.find(code) != kEditingKeys.npos;
}

bool IsValidEmail(const QString& address)
{
    return MailMessage::isAddress(address);
}

QString imBlindText()
{
    // Each paragraph is drawn on its own, so two of them may be alike.
    return QStringList{fillerParagraph(), fillerParagraph(), fillerParagraph()}.join("\n\n");
}

QString GetGUID()
{
    return newGuid();
}

QString GetMimeType(const QString& extension)
{
    // Built once, on the first call; the language makes this initialisation safe across threads.
    static const TextMap<QString> table = mimeTypesByExtension();
    return lookup(table, extension, "application/octet-stream");
}

} // namespace im
