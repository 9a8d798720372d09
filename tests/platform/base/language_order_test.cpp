#include "platform/base/language_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// The texts sorted by each of the three ways to compare, which must agree.
std::vector<QStringList> sortedEachWay(const text::LanguageOrder& order, QStringList texts)
{
    QStringList byCompare = texts, byUtf8 = texts, byKey = texts;
    std::ranges::stable_sort(byCompare, [&](const QString& a, const QString& b) { return order.compare(a, b) < 0; });
    std::ranges::stable_sort(byUtf8, [&](const QString& a, const QString& b) {
        return order.compareUtf8(a.toUtf8().toStdString(), b.toUtf8().toStdString()) < 0;
    });
    std::ranges::stable_sort(byKey, [&](const QString& a, const QString& b) { return order.key(a) < order.key(b); });
    return {byCompare, byUtf8, byKey};
}

} // namespace

TEST(LanguageOrder, PutsAccentedLettersBesideTheirBaseAndIgnoresCase)
{
    const QStringList names{"Zbinden", "Öztürk",    "dell'Acqua", "Ångström", "Ó Súilleabháin",
                            "Oberli",  "Ščerbakov", "Aebi",       "schmid",   "Dubois"};
    const QStringList rootOrder{"Aebi",   "Ångström", "dell'Acqua", "Dubois", "Ó Súilleabháin",
                                "Oberli", "Öztürk",   "Ščerbakov",  "schmid", "Zbinden"};
    for (const char* locale : {"C", "POSIX", "", "C.UTF-8", "en_US.UTF-8", "de_DE"}) {
        const text::LanguageOrder order(locale);
        for (const QStringList& sorted : sortedEachWay(order, names))
            EXPECT_EQ(sorted, rootOrder) << locale;
    }
    const text::LanguageOrder root("C");
    EXPECT_EQ(root.compare(u"MÜLLER", u"müller"), 0);
    EXPECT_LT(root.compare(u"Muller", u"Müller"), 0);
    EXPECT_EQ(root.key(u"MÜLLER"), root.key(u"müller"));
    EXPECT_LT(root.compare(u"", u"a"), 0);
    // Malformed text is compared as bytes and does not fail.
    EXPECT_NE(root.compareUtf8("\xff", "a"), 0);
}

TEST(LanguageOrder, FollowsTheLanguagesOwnLetters)
{
    // Swedish puts Å and Ö after Z; a language that is not known falls back to the default order.
    const QStringList names{"Öberg", "Zander", "Åkesson", "Andersson"};
    EXPECT_EQ(sortedEachWay(text::LanguageOrder("sv_SE"), names)[0],
              QStringList({"Andersson", "Zander", "Åkesson", "Öberg"}));
    EXPECT_EQ(sortedEachWay(text::LanguageOrder("de_DE"), names)[0],
              QStringList({"Åkesson", "Andersson", "Öberg", "Zander"}));
    EXPECT_NE(text::LanguageOrder("sv_SE").identity(), text::LanguageOrder("C").identity());
    EXPECT_EQ(text::LanguageOrder("C.UTF-8").identity(), text::LanguageOrder("POSIX").identity());
}

// The reader of a long list makes keys on its own thread while the window compares with the same order: threads that
// make keys and compare at once get what one thread alone gets.
TEST(LanguageOrder, GivesTheSameAnswersOnManyThreadsAtOnce)
{
    const text::LanguageOrder order("hu_HU");
    const QStringList syllables{"cs", "Cz", "ccs", "dzs", "gy", "Ly", "ny", "sz", "ty", "zs", "ö", "Ő", "ü", "é", "a"};
    QStringList texts;
    for (int i = 0; i < 6000; ++i)
        texts << syllables[i % 15] + syllables[i * 7 % 15] + syllables[i * 11 % 15] + QString::number(i % 13);
    std::vector<QByteArray> keys;
    std::vector<int> comparisons;
    for (int i = 0; i < texts.size(); ++i) {
        keys.push_back(order.key(texts[i]));
        comparisons.push_back(order.compare(texts[i], texts[(i + 1) % texts.size()]));
    }
    std::vector<int> mismatches(4);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 5; ++round)
                for (int i = 0; i < texts.size(); ++i)
                    mismatches[size_t(thread)] +=
                        int(order.key(texts[i]) != keys[size_t(i)]) +
                        int(order.compare(texts[i], texts[(i + 1) % texts.size()]) != comparisons[size_t(i)]);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}
