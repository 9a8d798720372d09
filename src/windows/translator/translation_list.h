// The stored form of a screen field's translations: the JSON text of its column `JSON`, a list of entries such as
//
//     [{"Record":"Translation","Language":"DEUTSCH","Caption":"Ort","HelpTag":"Wo"},
//      {"Record":"Translation","Language":"FRANÇAIS","Caption":"Lieu"}]
//
// An entry holds one language's texts, and only those that are not empty. The running screens read it through
// imDB::imJSONValue; the translator reads and writes it here. "Record" and "Language" are compared ignoring case, with
// Unicode case folding, so that a stored "français" is the entry of "FRANÇAIS".
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace translator {

// The five texts of a screen field that are translated, in the order in which an entry holds them.
enum class Text { Caption, CueText, FieldNames, DefaultValue, HelpTag };
inline constexpr int kTextCount = 5;
inline constexpr std::array<Text, kTextCount> kTexts = {Text::Caption, Text::CueText, Text::FieldNames,
                                                        Text::DefaultValue, Text::HelpTag};
// The member of an entry, which is also the column of `screen_fields` that holds the English text.
QString memberName(Text text);

// Indexed by Text.
struct Texts {
    std::array<QString, kTextCount> values;

    QString& operator[](Text text) { return values[size_t(text)]; }
    const QString& operator[](Text text) const { return values[size_t(text)]; }
    // Exact: a change of letter case is a change.
    bool operator==(const Texts&) const = default;
};

// A stored list that cannot be read: not JSON, or not a list. The message says what is wrong, for the user.
struct UnreadableList {
    QString message;
};

// The texts of the first entry of that language; nullopt when there is none (an empty text has none). Throws
// UnreadableList. Elements of the list that are no objects, and members that are no texts, are passed over.
std::optional<Texts> entryOf(const QString& json, const QString& language);

// A list of that one entry, compactly written.
QString listOf(const QString& language, const Texts& texts);

// The list with every entry of that language replaced by one of these texts, in its place, or with the entry added at
// the end if there was none. Everything else, entries of other languages and kinds and elements that are no entries,
// is carried along unchanged and in order. An empty text gives listOf(). Throws UnreadableList, and then nothing is
// to be written.
QString merged(const QString& json, const QString& language, const Texts& texts);

} // namespace translator
