/*
 * Opens an ICU collator for a locale and takes comparisons and sort keys from it. The constructor
 * sets the strength before anything is compared, then asks the collator which locale its rules
 * came from; the name kept from that answer also chooses the alphabet that letters() reads from
 * ICU's locale data.
 */
#include "platform/base/language_order.h"

#include "platform/base/exception.h"

#include <QLocale>

#include <unicode/ucol.h>
#include <unicode/ulocdata.h>
#include <unicode/uset.h>
#include <unicode/uversion.h>

namespace text {

// The collator's rules are read-only once it is set up, and ICU lets any number of threads compare with it at once.
struct LanguageOrder::Collator {
    UCollator* handle = nullptr;
    // Also runs when the constructor throws because the open failed: the handle is then null,
    // which ucol_close ignores.
    ~Collator() { ucol_close(handle); }
};

namespace {

QByteArray icuLocale(const QString& locale)
{
    // Cuts off the character set and the modifier: "sv_SE.UTF-8" and "sv_SE@euro" both become
    // "sv_SE".
    const QString name = locale.section(u'.', 0, 0).section(u'@', 0, 0);
    // ICU's root locale holds the Unicode default order.
    if (name.isEmpty() || name == u"C" || name == u"POSIX")
        return "root";
    return name.toLatin1();
}

} // namespace

const LanguageOrder& LanguageOrder::user()
{
    // Made once, so a later change of the default QLocale does not alter the order.
    static const LanguageOrder order(QLocale().name());
    return order;
}

LanguageOrder::LanguageOrder(const QString& locale) : m_collator(std::make_unique<Collator>())
{
    const QByteArray name = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    m_collator->handle = ucol_open(name.constData(), &status);
    // Only errors throw. For a locale without rules of its own ICU merely sets a warning and falls
    // back to a parent or the root.
    if (U_FAILURE(status))
        throw RuntimeException(QString("The sort order of %1 cannot be had: %2").arg(locale, u_errorName(status)));
    // Accents count after the letters, case not at all.
    ucol_setStrength(m_collator->handle, UCOL_SECONDARY);
    UVersionInfo version;
    ucol_getVersion(m_collator->handle, version);
    char versionText[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(version, versionText);
    status = U_ZERO_ERROR;
    const char* actual = ucol_getLocaleByType(m_collator->handle, ULOC_ACTUAL_LOCALE, &status);
    // The actual locale is the one that supplied the rules, perhaps a parent of the one asked for.
    // The identity takes it whole; the language then loses what follows the first underscore, as
    // "de_AT" becomes "de".
    m_language = U_SUCCESS(status) && actual ? QString(actual) : QString(name);
    m_identity = QString("%1 %2 secondary").arg(m_language, versionText);
    m_language = m_language.section(u'_', 0, 0);
    if (m_language.isEmpty())
        m_language = "root";
}

LanguageOrder::~LanguageOrder() = default;

int LanguageOrder::compare(QStringView a, QStringView b) const
{
    return int(ucol_strcoll(m_collator->handle, reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                            reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size())));
}

int LanguageOrder::compareUtf8(std::string_view a, std::string_view b) const
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        ucol_strcollUTF8(m_collator->handle, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &status);
    // Malformed text is compared as its bytes, as the engine's own order would.
    if (U_FAILURE(status))
        return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
    return int(result);
}

QByteArray LanguageOrder::key(QStringView text) const
{
    const auto* characters = reinterpret_cast<const UChar*>(text.utf16());
    // A first guess, 28 bytes for 10 characters. If it is too small, ICU returns the size it
    // needs, and the next round has room.
    QByteArray key(int(text.size()) * 2 + 8, Qt::Uninitialized);
    for (;;) {
        const int32_t size = ucol_getSortKey(m_collator->handle, characters, int32_t(text.size()),
                                             reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
        // The size counts the closing zero byte, which the key needs no more than a QByteArray does.
        if (size <= key.size()) {
            // ICU returns 0 when it can make no key, which gives an empty one.
            key.truncate(std::max(0, size - 1));
            return key;
        }
        key.resize(size);
    }
}

QString LanguageOrder::identity() const
{
    return m_identity;
}

QString LanguageOrder::language() const
{
    return m_language;
}

bool LanguageOrder::hasOwnRules() const
{
    int32_t length = 0;
    // Without an option ICU gives only the rules that differ from the root order, so their length
    // alone answers.
    ucol_getRules(m_collator->handle, &length);
    return length > 0;
}

QStringList LanguageOrder::letters() const
{
    QStringList texts;
    UErrorCode status = U_ZERO_ERROR;
    ULocaleData* data = ulocdata_open(m_language.toLatin1().constData(), &status);
    if (U_FAILURE(status))
        return texts;
    // With no set passed in, ICU makes a new one that the caller must close; it does not depend on
    // the locale data closed next.
    USet* set = ulocdata_getExemplarSet(data, nullptr, USET_ADD_CASE_MAPPINGS, ULOCDATA_ES_STANDARD, &status);
    ulocdata_close(data);
    if (U_FAILURE(status))
        return texts;
    for (int32_t item = 0, count = uset_getItemCount(set); item < count; ++item) {
        UChar32 first = 0;
        UChar32 last = 0;
        UChar buffer[64];
        status = U_ZERO_ERROR;
        const int32_t length = uset_getItem(set, item, &first, &last, buffer, int32_t(std::size(buffer)), &status);
        if (U_FAILURE(status))
            continue;
        // An item is either a string of several characters, with its length, or a range, with
        // length 0: a to z arrives as one item and becomes 26 texts.
        if (length > 0) {
            texts << QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
            continue;
        }
        for (UChar32 character = first; character <= last; ++character) {
            const char32_t code = char32_t(character);
            texts << QString::fromUcs4(&code, 1);
        }
    }
    uset_close(set);
    return texts;
}

} // namespace text
