// The order in which the user's language sorts words: a letter with an accent beside its base letter, case ignored,
// and the letters that a language places after Z (as Swedish does Å, Ä and Ö) where it places them. A C or POSIX locale
// sorts by the Unicode default order. Safe to use from any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <string_view>

namespace text {

class LanguageOrder {
public:
    // The order of the program's locale, made when first asked for.
    static const LanguageOrder& user();

    // `locale` as in "de_DE"; "C", "POSIX" and the empty name give the Unicode default order.
    explicit LanguageOrder(const QString& locale);
    ~LanguageOrder();
    LanguageOrder(const LanguageOrder&) = delete;
    LanguageOrder& operator=(const LanguageOrder&) = delete;

    // Negative, 0 or positive. Texts that differ only in case are equal.
    int compare(QStringView a, QStringView b) const;
    int compareUtf8(std::string_view a, std::string_view b) const;
    // Bytes whose plain order is the order of their texts, for sorting many texts by keys made once.
    QByteArray key(QStringView text) const;
    // Names the locale and the version of the rules: an index kept in this order holds as long as this is the same.
    QString identity() const;
    // The language whose rules these are, as in "sv"; "root" for the Unicode default order.
    QString language() const;
    // Whether the language orders some letters otherwise than the Unicode default order does.
    bool hasOwnRules() const;
    // The letters and letter groups that the language writes with, each in both cases.
    QStringList letters() const;

private:
    struct Collator;
    std::unique_ptr<Collator> m_collator;
    QString m_identity;
    QString m_language;
};

} // namespace text
