/*
 * Checks two functions that work on a JSON list of translations held as text: merged writes the
 * texts of one language into the list and returns the new list, and entryOf reads them back. The
 * tests call both directly on literal strings, with no window or database. They share the texts
 * helper, which builds the set of texts that merged takes and entryOf returns. A list that cannot
 * be read makes both throw UnreadableList, while an empty one is simply a list without entries.
 */
#include "windows/translator/translation_list.h"

#include <gtest/gtest.h>

using translator::Text;
using translator::Texts;

namespace {

// Texts other than the caption and the help tag keep the value that Texts gives them by default.
Texts texts(const QString& caption, const QString& helpTag = {})
{
    Texts made;
    made[Text::Caption] = caption;
    made[Text::HelpTag] = helpTag;
    return made;
}

} // namespace

TEST(TranslationList, AMergeRewritesOnlyTheEntriesOfItsLanguageAndCarriesTheRest)
{
    // Both are spelled just as merged writes an entry, keys in this order and no spaces, so they
    // serve as stored input and as expected output.
    const QString german = R"({"Record":"Translation","Language":"DEUTSCH","Caption":"Ort"})";
    const QString french = R"({"Record":"Translation","Language":"FRANÇAIS","Caption":"Lieu"})";
    struct Case {
        const char* what;
        QString stored;
        QString language;
        Texts texts;
        QString expected;
    };
    // An empty text gets no key: texts("Ort", "Wo") yields Caption and HelpTag, texts("Stadt")
    // only Caption, and texts("") leaves Record and Language alone.
    const Case cases[] = {
        {"an empty list gets its first entry", "", "DEUTSCH", texts("Ort", "Wo"),
         R"([{"Record":"Translation","Language":"DEUTSCH","Caption":"Ort","HelpTag":"Wo"}])"},
        {"the entry keeps its place", "[" + german + "," + french + "]", "DEUTSCH", texts("Stadt"),
         "[" + QString(R"({"Record":"Translation","Language":"DEUTSCH","Caption":"Stadt"})") + "," + french + "]"},
        {"a new language comes last", "[" + german + "]", "FRANÇAIS", texts("Lieu"), "[" + german + "," + french + "]"},
        {"letter case is ignored, with Unicode folding",
         R"([{"record":"translation","language":"français","Caption":"x"}])", "FRANÇAIS", texts("Lieu"),
         "[" + french + "]"},
        {"cleared texts leave the entry with its language", "[" + german + "]", "DEUTSCH", texts(""),
         R"([{"Record":"Translation","Language":"DEUTSCH"}])"},
        {"two entries of a language both take the new texts", "[" + german + "," + german + "]", "DEUTSCH",
         texts("Stadt"),
         R"([{"Record":"Translation","Language":"DEUTSCH","Caption":"Stadt"},)"
         R"({"Record":"Translation","Language":"DEUTSCH","Caption":"Stadt"}])"},
        // Each entry is read afresh: one without a "Record" or "Language" of its own is no entry of the language.
        {"an entry without a kind is no translation", "[" + german + R"(,{"Language":"DEUTSCH","Caption":"Kept"}])",
         "DEUTSCH", texts("Stadt"),
         R"([{"Record":"Translation","Language":"DEUTSCH","Caption":"Stadt"},{"Language":"DEUTSCH","Caption":"Kept"}])"},
        {"an entry without a language is carried", "[" + german + R"(,{"Record":"Translation","Caption":"Kept"}])",
         "DEUTSCH", texts("Stadt"),
         R"([{"Record":"Translation","Language":"DEUTSCH","Caption":"Stadt"},{"Record":"Translation","Caption":"Kept"}])"},
        {"other kinds, odd languages and what is no entry stay as they are",
         R"([{"Record":"Note","Language":"DEUTSCH"},{"Record":"Translation","Language":"<b>DEU'TSCH\"</b>"},7,"x"])",
         "DEUTSCH", texts("Stadt"),
         R"([{"Record":"Note","Language":"DEUTSCH"},{"Record":"Translation","Language":"<b>DEU'TSCH\"</b>"},7,"x",)"
         R"({"Record":"Translation","Language":"DEUTSCH","Caption":"Stadt"}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The comparison is of whole strings, so key order, spacing and the position of carried
        // entries count too.
        EXPECT_EQ(translator::merged(c.stored, c.language, c.texts).toStdString(), c.expected.toStdString());
    }
}

TEST(TranslationList, TheFirstEntryOfTheLanguageIsReadAndTextsComeBackUnchanged)
{
    const Texts odd = texts(R"(Say "hi" \ it's Ärger 日本)", "x\ny");
    // The list starts as a null string, and the entry written under "DEUTSCH" is found as
    // "deutsch".
    EXPECT_EQ(translator::entryOf(translator::merged({}, "DEUTSCH", odd), "deutsch"), odd);

    // Two entries match the language, and the first wins here, although merged rewrites both such
    // entries.
    const QString list = R"([{"Record":"Translation","Caption":"no language"},)"
                         R"({"Record":"Translation","Language":"Deutsch","Caption":"first","HelpTag":7,"CueText":{}},)"
                         R"({"Record":"Translation","Language":"DEUTSCH","Caption":"second"}])";
    const auto entry = translator::entryOf(list, "DEUTSCH");
    ASSERT_TRUE(entry);
    EXPECT_EQ((*entry)[Text::Caption], "first");
    // The number 7 is read as its digits, whereas the object under CueText gives an empty text.
    EXPECT_EQ((*entry)[Text::HelpTag], "7");
    EXPECT_EQ((*entry)[Text::CueText], "");
    // No entry for the language is an ordinary result, not an error.
    EXPECT_FALSE(translator::entryOf(list, "FRANÇAIS"));
    EXPECT_FALSE(translator::entryOf("", "DEUTSCH"));
    EXPECT_FALSE(translator::entryOf("[]", "DEUTSCH"));
}

TEST(TranslationList, AListThatCannotBeReadIsRefusedWithAReason)
{
    // The last string is valid JSON, but an object where a list is needed.
    for (const QString stored : {"[{\"Record\":", "not json", R"({"Record":"Translation","Language":"DEUTSCH"})"}) {
        SCOPED_TRACE(stored.toStdString());
        try {
            translator::merged(stored, "DEUTSCH", texts("Stadt"));
            // Reached only if merged returns without throwing, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << "merged";
        } catch (const translator::UnreadableList& problem) {
            EXPECT_FALSE(problem.message.isEmpty());
        }
        EXPECT_THROW(translator::entryOf(stored, "DEUTSCH"), translator::UnreadableList);
    }
}
