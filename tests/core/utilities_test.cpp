/*
 * Exercises the text catalogue, the conversions, the date and file helpers, the stored forms of
 * files and passwords, and the message box built from flags, by comparing what they give for
 * chosen input with fixed values. Test files are made through inHome and fileWith below the folder
 * that support::inHome names. Language, default locale, time zone and the key file's environment
 * variable belong to the whole process, so a test that changes one of them holds a ScopeExit that
 * resets it even when an assertion ends the test early. The cipher tests swap or remove the key
 * file between calls and rely on the next call reading it afresh.
 */
#include "core/texts/texts.h"
#include "core/texts/translations.h"
#include "core/util/im.h"
#include "platform/base/formats/colors.h"
#include "platform/base/formats/dates.h"
#include "platform/base/formats/json.h"
#include "platform/base/guard.h"
#include "platform/ui/accessibility/accessibility.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "support/base/mapped_libraries.h"
#include "support/base/paths.h"
#include "support/driver.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

FolderItem inHome(const QString& path)
{
    return FolderItem(support::inHome(path));
}

FolderItem fileWith(const QString& path, const QByteArray& content)
{
    // The parent comes first, so a test can name a nested path such as temp/deep/er/file without
    // preparing its folders.
    inHome(path).Parent().CreateFolder();
    inHome(path).writeAll(content);
    return inHome(path);
}

// Central European time, summer time included, until the result goes.
auto inCentralEuropeanTime()
{
    // The rule is written out in full, so no time zone database is needed: one hour ahead of UTC,
    // two from the last Sunday of March at 02:00 until the last Sunday of October at 03:00. The C
    // library takes the new value up only with tzset.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    // The caller must keep the result in a named variable; a discarded one would end the zone in
    // the same statement.
    return ScopeExit([] {
        qunsetenv("TZ");
        tzset();
    });
}

// A text, and what it reads as strictly and leniently; empty where it is refused.
struct DateReading {
    const char* text;
    const char* strict;
    const char* lenient;
};

void expectReadAs(std::initializer_list<DateReading> cases)
{
    // The flag of imControlDateFromSQL selects the lenient reading. Writing the result back as
    // text shows both that a date was accepted and which moment it was taken for; the source text
    // is printed on failure to tell the cases apart.
    for (const auto& [text, strict, lenient] : cases) {
        EXPECT_EQ(dates::sqlDateTime(im::imControlDateFromSQL(text, false)), strict) << text;
        EXPECT_EQ(dates::sqlDateTime(im::imControlDateFromSQL(text, true)), lenient) << text;
    }
}

} // namespace

TEST(Texts, ComeFromTheFirstAvailableLanguageExceptThoseThatAreStored)
{
    // Loading no folder and no languages brings the built-in English back for the tests that
    // follow in this process.
    const ScopeExit backToEnglish([] { translations::load({}, {}); });
    // The key of the preferences text ends in an ellipsis although its function's name does not.
    // The entry for imDBSQLiteDatabase is there to be ignored: that text is stored, and a
    // translated one would no longer match what was stored in another language.
    fileWith("texts/de.json",
             R"({"arbStrings.Cancel": "Abbrechen", "arbStrings.ARB_Menu_Preferences…": "Einstellungen…",
                                  "imStrings.imDBSQLiteDatabase": "Datei"})");

    // Nothing exists for it-CH, so the search goes on to de-CH, which de.json serves without a
    // file for the region. A text that this file lacks, such as ARB_Cancel4, keeps its English
    // default and is not looked for in a further language.
    translations::load(support::inHome("texts"), {"it-CH", "de-CH", "en"});
    EXPECT_EQ(arbStrings::Cancel(), "Abbrechen");
    EXPECT_EQ(arbStrings::ARB_Menu_Preferences(), "Einstellungen…");
    EXPECT_EQ(arbStrings::ARB_Cancel4(), "Cancel");
    EXPECT_EQ(imStrings::imDBSQLiteDatabase(), "SQLiteDatabase");

    // English counts as available without a file of its own, so en-GB ends the search before de is
    // reached.
    translations::load(support::inHome("texts"), {"en-GB", "de"});
    EXPECT_EQ(arbStrings::Cancel(), "Cancel");

    // These are the catalogues in the program's resources. A region falls back to its language,
    // de-AT to German, and ja, for which there is no catalogue, ends at English.
    for (const auto& [code, name] : {std::pair("de-AT", "DEUTSCH"), {"fr", "FRANÇAIS"}, {"ja", "ENGLISH"}}) {
        translations::load(SpecialFolder::Resources().Child("Languages").NativePath(), {code});
        EXPECT_EQ(imStrings::xLateCurrentLanguage(), name);
    }
}

// The words that the assistive tools are told for an empty cell or row and for a folder's level are the catalogue's.
TEST(Texts, GiveTheAssistiveToolsTheirWordsInTheLanguageOfTheTexts)
{
    // The platform has words of its own that loading a catalogue does not change;
    // translatePlatformWords hands them over. The way back therefore takes both steps too, in this
    // order.
    const ScopeExit backToEnglish([] {
        translations::load({}, {});
        translatePlatformWords();
    });
    fileWith("texts/de.json",
             R"({"imStrings.imAccessibleBlank": "leer", "imStrings.imAccessibleLevel": "Ebene {level}"})");

    translations::load(support::inHome("texts"), {"de"});
    translatePlatformWords();
    // One catalogue entry serves the empty cell and the empty row.
    EXPECT_EQ(accessibility::texts().emptyCell, "leer");
    EXPECT_EQ(accessibility::texts().emptyRow, "leer");
    // Without a name the level stands alone, with no comma before it; with one, the name comes
    // first and {level} is filled in after it.
    EXPECT_EQ(accessibility::describedWithLevel("", 2), "Ebene 2");
    EXPECT_EQ(accessibility::describedWithLevel("Spring", 12), "Spring, Ebene 12");
}

// Blanks at the ends, tabs, line ends, typographic characters and placeholders are part of a text.
TEST(Texts, KeepEveryCharacterOfTheirEnglishDefaults)
{
    const std::pair<QString, QString> cases[] = {
        {arbStrings::Description_Amount_Date(), "Description\tAmount\tDate\tName\tStatus\tCategory\tRegistered\r"},
        {arbStrings::ARB_Menu_Cut(), "Cu&t"},
        {arbStrings::Do_you_want_to_import(), "Do you want to import"},
        {arbStrings::do_not_exist_in_the_data(), "do not exist in the database!"},
        {imStrings::imBoxButtonHelpTagAdd(), ""},
        {imStrings::imMySQLUIStep(), "MySQL: Step {step} of {total}: "},
        {imStrings::imDataBaseScreenFieldsCannotBeAltered(), "Table ‘screenfields’ cannot be altered!"},
        {imStrings::imFileBoxWarning(),
         "Changes to this file will not be saved in the database! \n\nIf you wish to save "
         "file changes to the database, \nthen start editing the record BEFORE opening "
         "one of its files.\n"},
        {imStrings::imLogEntriesSummary(), "Entries {first}–{last} of {total}; new: {count}"},
        {imStringsLogin::dlgFileOpenTitle(), "Select  a database file"},
    };
    for (const auto& [text, english] : cases)
        EXPECT_EQ(text, english);

    // The long help text is checked by its length and both ends instead of being repeated here.
    // The length counts UTF-16 units, so a single lost blank or line end shows.
    const QString help = arbStrings::Right_Click_onto_the();
    EXPECT_EQ(help.size(), 809);
    EXPECT_TRUE(help.startsWith("USER :\n1. Right-Click") && help.endsWith("etc\n\n"));
    EXPECT_EQ(arbStrings::Add_a_RegEx_searchpatter().size(), 231);
}

TEST(TextHelpers, JudgeAddressesAndTypedCharacters)
{
    // An address that a message sends to in one header passes, in To, Cc or Bcc alike.
    for (const QString valid :
         {"a.b-c@x.ch", "a_b+c@mail.x-y.museum", " a@x.ch ", "o'neil@example.org", "a@b\u00fccher.de"})
        EXPECT_TRUE(im::IsValidEmail(valid)) << valid.toStdString();
    // Besides malformed addresses, these are texts that would reach more than one recipient: a
    // line end that starts a Bcc header, and a comma or semicolon that separates two addresses. A
    // display name around the address is refused as well.
    for (const QString invalid : {"", "no-at-sign", "a@", "@x.ch", "a@@x.ch", "A <a@x.ch>", "a b@x.ch",
                                  "a@x.ch\nBcc: b@x.ch", "a@x.ch, b@x.ch", "a@x.ch;b@x.ch"})
        EXPECT_FALSE(im::IsValidEmail(invalid)) << invalid.toStdString();

    // Being a letter is not what decides: é passes, while ª and Ł below do not. Control characters
    // are judged one by one too, \b and \x1c being legal and \x1e not.
    for (const QChar legal : QString("_éZ7\b\x1c"))
        EXPECT_TRUE(im::isAnsiOrLegalCharacter(legal)) << int(legal.unicode());
    for (const QChar illegal : QString(" -.#\x1eªŁ"))
        EXPECT_FALSE(im::isAnsiOrLegalCharacter(illegal)) << int(illegal.unicode());
}

TEST(TextHelpers, SortAccentedLettersWithTheirBase)
{
    QStringList names = {"Zahn", "Öhler", "ott", "Oberst", "Émile"};
    // AsciiSort is the projection, so names are compared by the key it returns and keep their own
    // spelling. By plain character codes Émile and Öhler would follow Zahn, and ott would follow
    // it too for its small letter.
    std::ranges::sort(names, {}, im::AsciiSort);
    EXPECT_THAT(names, ElementsAre("Émile", "Oberst", "Öhler", "ott", "Zahn"));
}

TEST(TextHelpers, FindMimeTypesIgnoringCaseButNotTheDot)
{
    EXPECT_EQ(im::GetMimeType(".PDF"), "application/pdf");
    EXPECT_EQ(im::GetMimeType(".jpg"), "image/pjpeg");
    EXPECT_EQ(im::GetMimeType(".CSV"), "text/csv") << "a list exported to be mailed";
    // An extension without its dot, a dot alone and an unlisted extension all get the general type
    // for binary data, not an empty text.
    for (const char* unknown : {"pdf", ".", ".tab"})
        EXPECT_EQ(im::GetMimeType(unknown), "application/octet-stream");
}

TEST(Conversions, ReadListNumbersStrictlyByTheLocale)
{
    // A default-constructed QLocale is the current default, so this remembers what the loop below
    // replaces.
    const QLocale before;
    const ScopeExit restore([&] { QLocale::setDefault(before); });
    // An empty value means refused. In de_DE the point groups and the comma divides, so 1.234,5 is
    // 1234.5, while 12.34 fails because its group has two digits. Blanks alone count as 0. de_CH
    // takes the straight and the typographic apostrophe as group separator. The last text is 10 to
    // the power of -401, too small for a double, and is accepted as 0.
    const struct {
        const char* locale;
        QString text;
        std::optional<double> value;
    } cases[] = {
        {"de_DE", "1.234,5", 1234.5}, {"de_DE", " -12 ", -12},   {"de_DE", "  ", 0},
        {"de_DE", "12.34", {}},       {"de_DE", "1234.567", {}}, {"de_DE", ",5", {}},
        {"de_DE", "5,", {}},          {"de_DE", "1,2,3", {}},    {"de_DE", "1e5", {}},
        {"de_DE", "+-5", {}},         {"de_DE", "1'234", {}},    {"de_CH", "1'234.50", 1234.5},
        {"de_CH", "1’234", 1234},     {"en_US", "1.234,5", {}},  {"en_US", "0." + QString(400, '0') + '1', 0},
    };
    for (const auto& [locale, text, value] : cases) {
        QLocale::setDefault(QLocale(locale));
        EXPECT_EQ(im::listNumberIfValid(text), value) << text.toStdString();
    }

    // Builds a matcher for both the exception's type and a part of its message, so another
    // exception with the same words would fail the test.
    const auto refusal = [](const char* part) {
        return testing::ThrowsMessage<InvalidArgumentException>(HasSubstr(part));
    };
    // The message quotes the text as it was given, with its blanks at both ends.
    EXPECT_THAT([] { im::imListNumber(" 12a "); }, refusal("Invalid numeric value in the list:  12a "));
    // 400 nines exceed the largest double, about 1.8e308. Too large is an error with a message of
    // its own, whereas too small is rounded to 0 above.
    EXPECT_THAT([] { im::imListNumber(QString(400, '9')); }, refusal("out of range: 999"));
}

TEST(Conversions, WriteOpaqueAndTransparentColoursInTheirOwnForms)
{
    // The opaque form has the three channels followed by 00; the other puts the fourth value in
    // front, so rgb(255, 0, 0, 0x80) is &h80FF0000. Each form must also read back as the very same
    // colour.
    for (const auto& [color, text] :
         {std::pair(colors::rgb(0xE6, 0xE6, 0xE6), "&cE6E6E600"), {colors::rgb(255, 0, 0, 0x80), "&h80FF0000"}}) {
        EXPECT_EQ(im::imColorToString(color), text);
        EXPECT_EQ(im::imStringToColor(text), color);
    }
}

TEST(Conversions, SearchJsonTwoLevelsDeep)
{
    const JSONItem document = JSONItem::parse(R"({"a": {"x": 1, "y": 2, "b": {"z": 3}}, "c": {"y": 4}, "x": 5})");
    // The top level is searched before any child, so x gives 5 although the x inside a comes
    // earlier in the text.
    EXPECT_EQ(im::ChildRecursive(document, "x").value().IntegerValue(), 5);
    // Among the children the first that has the name wins: a gives 2 before c could give 4.
    EXPECT_EQ(im::ChildRecursive(document, "y").value().IntegerValue(), 2);
    // z lies on the third level, inside b inside a, where the search no longer goes.
    EXPECT_FALSE(im::ChildRecursive(document, "z"));
    // An array is searched as well, and an element that is no object, such as 7, is passed over.
    EXPECT_EQ(im::ChildRecursive(JSONItem::parse(R"([7, {"x": 8}])"), "x").value().IntegerValue(), 8);
}

TEST(DateHelpers, AcceptOnlyRealDatesInTheFormsAllowed)
{
    // Strict reading wants two-digit parts and a time with seconds. Lenient reading fills in what
    // is left out, so 09:05 becomes 09:05:00 and a lone date midnight, but it moves no impossible
    // value: 30 February does not become 1 March, nor 24:00:00 the next day.
    expectReadAs({
        {"2024-02-29 23:59:59", "2024-02-29 23:59:59", "2024-02-29 23:59:59"},
        {"2024-03-01 09:05", "", "2024-03-01 09:05:00"},
        {"2024-03-01", "", "2024-03-01 00:00:00"},
        {"2024-3-1", "", "2024-03-01 00:00:00"},
        {"2024-02-30 00:00:00", "", ""},
        {"2024-03-01 24:00:00", "", ""},
        {"2024-03-01T09:05:00", "", ""},
        {"soon", "", ""},
    });
    // A calendar text may be a date alone, which means midnight, but a time without seconds
    // throws, although the lenient reading above completes it.
    EXPECT_EQ(im::imFileCalendarText("2024-03-01"), "2024-03-01 00:00:00");
    EXPECT_THROW(im::imFileCalendarText("2024-03-01 09:05"), UnsupportedFormatException);
}

TEST(DateHelpers, RefuseATimeThatTheSpringChangeSkips)
{
    const auto restore = inCentralEuropeanTime();
    // On 31 March 2024 clocks go from 02:00 straight to 03:00, so 02:30 never occurs and is
    // refused even leniently, not shifted by an hour. The seconds on either side of the gap,
    // 01:59:59 and 03:00:00, must still pass.
    expectReadAs({
        {"2024-03-31 02:30:00", "", ""},
        {"2024-03-31 02:30", "", ""},
        {"2024-03-31 01:59:59", "2024-03-31 01:59:59", "2024-03-31 01:59:59"},
        {"2024-03-31 03:00:00", "2024-03-31 03:00:00", "2024-03-31 03:00:00"},
        // The hour that autumn repeats exists.
        {"2024-10-27 02:30:00", "2024-10-27 02:30:00", "2024-10-27 02:30:00"},
        {"2024-03-31", "", "2024-03-31 00:00:00"},
    });
}

TEST(DateHelpers, SetFileDatesWithTheOffsetOfTheirOwnSeason)
{
    const auto restore = inCentralEuropeanTime();
    const FolderItem file = fileWith("letter.rtf", "x");
    // Noon is 11:00 UTC in January and 10:00 UTC in July. With both seasons checked, using today's
    // offset for every date would fail one of the two, whatever day the test runs on.
    for (const auto& [local, utcHour] : {std::pair("2023-01-15 12:00:00", 11), {"2023-07-15 12:00:00", 10}}) {
        EXPECT_EQ(im::imFileSetDate(file, QString(local), false), 0);
        EXPECT_EQ(im::imFileDate(file, false).toUTC().time().hour(), utcHour);
    }
    // Setting a date reports by number: 0 for success above, 1 here for an empty date.
    EXPECT_EQ(im::imFileSetDate(file, QString(), false), 1);
}

TEST(FileHelpers, EmptyAFolderWithoutFollowingLinks)
{
    // This file lies outside temp and can be reached from there only through the link made below,
    // so it survives only if the link itself is removed and not what it points to.
    const FolderItem precious = fileWith("elsewhere/precious", "x");
    fileWith("temp/deep/er/file", "x");
    precious.Parent().createAliasAt(inHome("temp/deep/link"));
    // Its target is never created. A check for existence that follows links would overlook such a
    // link and leave the folder not empty.
    inHome("nowhere").createAliasAt(inHome("temp/dangling"));

    // Removing a single item must refuse a folder that has content, with a code other than 0;
    // emptying is left to EmptyEntireFolder, which keeps the folder itself.
    EXPECT_NE(im::imFileRemove(inHome("temp")), 0);
    EXPECT_EQ(im::EmptyEntireFolder(inHome("temp")), 0);
    EXPECT_TRUE(inHome("temp").IsFolder());
    EXPECT_TRUE(inHome("temp").Children().empty());
    EXPECT_TRUE(precious.Exists());
}

TEST(FileHelpers, FindFreeNamesAndExplainFoldersThatCannotBeMade)
{
    fileWith("Export1.txt", "x");
    // The plain name is tried before any number, so it is free although Export1.txt exists. Once
    // it is taken as well, counting passes over 1 and gives Export2.txt.
    EXPECT_EQ(im::GetNewFileName(inHome("."), "Export", ".txt"), "Export.txt");
    fileWith("Export.txt", "x");
    EXPECT_EQ(im::GetNewFileName(inHome("."), "Export", ".txt"), "Export2.txt");

    // The message starts with other words to show that success clears it.
    QString message = "stale";
    EXPECT_TRUE(im::imEnsureFolder(inHome("new"), message));
    EXPECT_EQ(message, "");
    // Each reason belongs to one obstacle: the path itself is a file, its parent is a file, or its
    // parent is missing. Only the last part of a path is ever made, so missing/a fails. The first
    // two cases need the Export.txt written above.
    for (const auto& [path, reason] : {std::pair("Export.txt", "A file exists at the folder path."),
                                       {"Export.txt/a", "The parent path is not a folder."},
                                       {"missing/a", "The parent folder does not exist."}}) {
        EXPECT_FALSE(im::imEnsureFolder(inHome(path), message));
        EXPECT_EQ(message, support::inHome(path) + '\n' + reason);
    }
}

TEST(StoredFiles, ComeBackWholeHoweverWellTheyCompress)
{
    // Three million zero bytes compress to very little, so the size of the compressed text says
    // nothing about the room that unpacking needs. The zeros would also cut a C string short, and
    // the byte 0xFF is not valid UTF-8, so the content has to be handled as bytes throughout.
    const QByteArray content = QByteArray(3'000'000, '\0') + "\xff end";
    const FolderItem original = fileWith("original", content);

    EXPECT_TRUE(im::SaveCompressedStringAsFolderItem(im::GetFolderItemAsCompressedString(original), inHome("a")));
    EXPECT_TRUE(im::GetFolderitemFromString(im::GetStringFromFolderItem(original), inHome("b")));
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of content.
    EXPECT_TRUE(inHome("a").readAll() == content);
    EXPECT_TRUE(inHome("b").readAll() == content);
    // An empty file gives an empty text, the same as one that could not be compressed, so the text
    // alone does not tell the two apart.
    EXPECT_EQ(im::GetFolderItemAsCompressedString(fileWith("empty", "")), "");
}

TEST(StoredFiles, LeaveTheTargetAloneWhenTheTextIsDamaged)
{
    const QString good = im::GetFolderItemAsCompressedString(fileWith("original", "Dear participant"));
    const FolderItem target = fileWith("target", "before");
    // No text at all and a text that has lost its end are both refused, although the beginning of
    // the latter is sound.
    for (const QString& damaged : {QString(), good.chopped(8), QString("bm90IGJ6aXAy")})
        EXPECT_FALSE(im::SaveCompressedStringAsFolderItem(damaged, target));
    EXPECT_FALSE(im::GetFolderitemFromString("not * base64", target));
    // The target still holds its old content after every refusal, which rules out writing to it
    // piece by piece while unpacking.
    EXPECT_EQ(target.readAll(), "before");
    // A missing folder makes the call return false; it is neither created nor reported by an
    // exception.
    EXPECT_FALSE(im::SaveCompressedStringAsFolderItem(good, inHome("no folder/target")));
}

// In a process of its own, whose bzip2 library is a file that cannot be loaded, as a damaged installation leaves it: a
// file then gives no text, which nothing stores, and a stored text no file, as a file that cannot be read and a
// damaged text do, where the library's failure went up to the window that asked.
TEST(StoredFilesDeathTest, CompressNothingWithoutTheirLibrary)
{
    // In this style the child starts the program anew and runs this test from its beginning. A
    // plain fork would inherit the bzip2 library that earlier tests may have loaded, and the
    // broken one would never be tried.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const support::UnloadableLibrary bzip2("libbz2.so.1.0");
    // Expectations that fail inside the child would not reach the parent, so the child prints its
    // three results to stderr, where EXPECT_EXIT matches them.
    EXPECT_EXIT(
        {
            const FolderItem target = fileWith("target", "before");
            const bool noText = im::GetFolderItemAsCompressedString(fileWith("original", "Dear participant")).isEmpty();
            // "Dear participant", compressed.
            const bool restored = im::SaveCompressedStringAsFolderItem(
                "QlpoOTFBWSZTWT0aXYoAAACVgEAABAAqIVQAIAAxADAgA9IJdBthZLJeLuSKcKEgejS7FA==", target);
            std::fprintf(stderr, "no text: %d, restored: %d, target: %s\n", noText, restored,
                         target.readAll().constData());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "no text: 1, restored: 0, target: before");
}

// The second check also rests on the key being repeated to fill the schedule: one byte E9 and
// three of them set up the same state.
TEST(Cipher, IsTheVariantThatStoredValuesDependOn)
{
    // Worked out apart from this code. Plain RC4 would give bbf316e8d940af0ad3.
    EXPECT_EQ(im::RC4("Plaintext", "Key").toHex(), "88778b28115d074020");
    // U+01E9 and U+00E9 have the same low byte, and é is one key byte although it is two in UTF-8.
    EXPECT_EQ(im::RC4("Plaintext", "ǩ"), im::RC4("Plaintext", "ééé"));
}

TEST(Cipher, MakesOnePrivateKeyAndRecognisesValuesWrappedUnderAnother)
{
    // A long value is broken into lines, and neither those line ends nor the blanks at the value's
    // own ends may get lost on the way back. This first use also makes the key file whose
    // permissions are checked next.
    const QString wrapped = im::pwEncrypt(" pässwort that is longer than a line ");
    EXPECT_TRUE(wrapped.contains('\n'));
    EXPECT_EQ(im::pwDecrypt(wrapped), " pässwort that is longer than a line ");
    const auto ofOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_FALSE(QFile::permissions(im::keyFile().NativePath()) & ofOthers);

    // The next call makes a new key, under which the old value cannot be opened. pwTryDecrypt says
    // so with nullopt, and pwRewrapped returns the value untouched, so it can still be read if the
    // former key comes back.
    im::keyFile().Remove();
    EXPECT_EQ(im::pwTryDecrypt(wrapped), std::nullopt);
    EXPECT_EQ(im::pwRewrapped(wrapped), wrapped);
    EXPECT_EQ(im::pwTryDecrypt("AAAA"), std::nullopt);
    // A key file that exists but holds no key is an error. Replacing it silently would make all
    // values wrapped so far unreadable.
    im::keyFile().writeText("\n");
    EXPECT_THROW(im::CryptoKey(), IOException);
}

// A key file named in the environment is made on first use, folders and all, as private as the user's own.
TEST(Cipher, MakesTheKeyFileThatTheEnvironmentNames)
{
    const QString named = support::inHome("elsewhere/keys/key");
    qputenv("KALVORA_KEY_FILE", named.toUtf8());
    const ScopeExit unset([] { qunsetenv("KALVORA_KEY_FILE"); });

    const QString key = im::CryptoKey();
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(im::keyFile().NativePath(), named);
    // What remains after masking out the owner's and the current user's read and write rights must
    // be nothing; that excludes execute rights as well as those of group and others.
    EXPECT_EQ(QFile::permissions(named) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
              QFile::Permissions());
    EXPECT_EQ(im::CryptoKey(), key);
    EXPECT_EQ(im::pwDecrypt(im::pwEncrypt("geheim")), "geheim");
}

namespace {

// Wrapped by earlier versions under this key, in the first form: RC4, with the key in the enciphered text.
constexpr char kFirstFormKey[] = "Abcdef123456éghijklmno";
constexpr char kFirstFormGeheim[] = "LZzSOF3Sz5LMjtxQZ03rKvHU+EEbuqy0GNYnL9dFV6rrazMNXw==\n";
constexpr char kFirstFormLong[] = "aol5+UfM+Z/dnplZMF+sdqHCXYEOobH+FdU4LJRGULP1ITMRG+eAIAoEqrdFvETm4HLUOMfXZcyD\n"
                                  "rVz4wuwatWyd1nRFu0cWYrDHtPJ+6Ro=\n";

// Puts a known key in place of the present one. The folder may not exist yet when no key has been
// used before, and the line end written after the key is not part of it.
void useKey(const QString& key)
{
    im::keyFile().Parent().CreateFolder();
    im::keyFile().writeText(key + '\n');
}

QByteArray sealedBytes(const QString& wrapped)
{
    // Skips the four characters of kv2: and decodes the rest, so the text must be at least that
    // long. QByteArray::fromBase64 ignores line ends. The bytes are a nonce of 12, the cipher text
    // and a tag of 16.
    return QByteArray::fromBase64(wrapped.sliced(4).toLatin1());
}

} // namespace

TEST(Cipher, WrapsUnderANonceWithoutTheKeyAndRefusesAnyChange)
{
    useKey(kFirstFormKey);
    // The values cover none at all, blanks at the ends, characters of several bytes and more than
    // one line. Sizes count in UTF-8: "Grüße 🔑" has 12 bytes and so gives 40 sealed ones.
    for (const QString& value :
         {QString(), QString("geheim"), QString(" blanks at both ends "), QString("Grüße 🔑"), QString(300, 'x')}) {
        const QString wrapped = im::pwEncrypt(value);
        EXPECT_TRUE(wrapped.startsWith("kv2:")) << wrapped.toStdString();
        EXPECT_EQ(im::pwTryDecrypt(wrapped), value);
        // Nonce and tag, but no key and no trailer beside the value.
        EXPECT_EQ(sealedBytes(wrapped).size(), value.toUtf8().size() + 28);
        // The same value wrapped twice differs, as each wrapping draws a nonce of its own.
        EXPECT_NE(im::pwEncrypt(value), wrapped);
        // A value already in the present form comes back as it is and is not sealed again.
        EXPECT_EQ(im::pwRewrapped(wrapped), wrapped);
    }
    // Two values of one length: with one key stream for all, their cipher texts would differ as the values do.
    const QByteArray a = sealedBytes(im::pwEncrypt("/home/anna/a.kvadb")).sliced(12, 18);
    const QByteArray b = sealedBytes(im::pwEncrypt("/home/anna/b.kvadb")).sliced(12, 18);
    // With a shared key stream all 18 positions would agree. With separate ones each agrees by
    // chance once in 256, so about 0.07 are expected and a limit of 10 does not fail by accident.
    int sameDifference = 0;
    for (int i = 0; i < 18; ++i)
        sameDifference += (a[i] ^ b[i]) == ("/home/anna/a.kvadb"[i] ^ "/home/anna/b.kvadb"[i]);
    EXPECT_LT(sameDifference, 10);

    const QString wrapped = im::pwEncrypt("geheim");
    // Starts behind the prefix and stops two characters before the end. Six bytes of value and 28
    // more are 34, which Base64 writes as 46 digits and two padding signs; the last digit then has
    // four bits that mean nothing.
    for (qsizetype at = 4; at < wrapped.size() - 2; ++at) {
        QString changed = wrapped;
        // The replacement is always another valid digit, since decoding would merely skip a
        // character outside the alphabet.
        changed[at] = changed[at] == 'A' ? 'B' : 'A';
        if (sealedBytes(changed) == sealedBytes(wrapped))
            continue; // only bits that the last Base64 digit leaves unused
        EXPECT_EQ(im::pwTryDecrypt(changed), std::nullopt) << "at " << at;
    }
    EXPECT_EQ(im::pwTryDecrypt(wrapped.chopped(4)), std::nullopt);
    EXPECT_EQ(im::pwTryDecrypt("kv2:"), std::nullopt);
    // The second argument is bound into the sealed text, so a value wrapped for one use is refused
    // for another even under the same key.
    EXPECT_EQ(im::unwrap(im::wrap("RESTART", "#another-use"), "#kvp-end"), std::nullopt);
}

TEST(Cipher, ReadsTheFirstFormAndWritesItAnewInThePresentOne)
{
    useKey(kFirstFormKey);
    EXPECT_EQ(im::pwTryDecrypt(kFirstFormGeheim), "geheim");
    EXPECT_EQ(im::pwTryDecrypt(kFirstFormLong), " pässwort of the first form, longer than a line ");
    // Rewrapping opens the first form and seals the value in the present one, so its text has to
    // survive both.
    const QString rewrapped = im::pwRewrapped(kFirstFormLong);
    EXPECT_TRUE(rewrapped.startsWith("kv2:"));
    EXPECT_EQ(im::pwTryDecrypt(rewrapped), " pässwort of the first form, longer than a line ");
    // An empty stored text stays empty and is not turned into a sealed empty value.
    EXPECT_EQ(im::pwRewrapped(""), "");

    // Under another key neither form opens, and the first form is handed back unchanged, not
    // replaced by something made from a wrong decipherment.
    useKey("Zyxwvu654321üabcdefghi");
    EXPECT_EQ(im::pwTryDecrypt(kFirstFormGeheim), std::nullopt);
    EXPECT_EQ(im::pwTryDecrypt(rewrapped), std::nullopt);
    EXPECT_EQ(im::pwRewrapped(kFirstFormGeheim), kFirstFormGeheim);
}

TEST(FlagDialog, ChoosesButtonsAndDefaultFromTheFlags)
{
    // The default button is starred; Escape presses the one in brackets.
    const std::pair<qint64, const char*> cases[] = {
        {0, "OK*"},
        {768, "OK*"},
        {262, "OK"},
        {-1, "OK"},
        {2, "Retry Ignore Abort*"},
        {259, "Yes No [Cancel]*"},
        {515, "Yes No* [Cancel]"},
        {260, "Yes* No"},
        {820, "Yes No"},
        {305, "OK [Cancel]*"},
        {37, "Retry* [Cancel]"},
    };
    for (const auto& [flags, expected] : cases) {
        const MessageDialog dialog = im::imFlagMessageDialog("?", flags);
        QStringList buttons;
        // The order is fixed by role, so the expected texts also tell which caption went to which
        // of the three buttons.
        for (const auto& button : {dialog.ActionButton, dialog.AlternateActionButton, dialog.CancelButton}) {
            if (button.Visible)
                buttons << QString(button.Cancel ? "[%1]" : "%1").arg(button.Caption) + (button.Default ? "*" : "");
        }
        EXPECT_EQ(buttons.join(' '), expected) << flags;
    }

    // The first blank line divides message from explanation. A single \r is no blank line and
    // stays in the message, and the later one, written \r\n\r\n, stays in the explanation with its
    // line ends as they were.
    const MessageDialog dialog = im::imFlagMessageDialog("a\rb\n\nc\r\n\r\nd", im::kCautionIcon);
    EXPECT_EQ(dialog.Message, "a\rb");
    EXPECT_EQ(dialog.Explanation, "c\r\n\r\nd");
    EXPECT_EQ(dialog.IconType, MessageDialog::IconTypes::Caution);
}

TEST(FlagDialog, AnswersWithTheCodeOfTheButton)
{
    Driver driver;
    // The code goes with the caption and not with the position: under flags 2, Retry, Ignore and
    // Abort give 4, 5 and 3.
    const std::tuple<int, const char*, int> cases[] = {
        {2, "Retry", 4}, {2, "Ignore", 5}, {2, "Abort", 3}, {4, "Yes", 6}, {4, "No", 7}, {4, "", 2}, {1, "Cancel", 2}};
    for (const auto& [flags, button, code] : cases) {
        // The answer is arranged first, because imMessageBox returns only once the dialog has been
        // answered.
        driver.answer(button);
        EXPECT_EQ(im::imMessageBox("Go on?", flags), code) << button;
    }
    // Escape answers a question without a Cancel button as its close box does, whichever button is the default.
    for (const qint64 flags :
         {qint64(im::kYesNo), qint64(im::kYesNo + im::kNoDefault), qint64(im::kAbortRetryIgnore)}) {
        // A real key press is used here, since naming a button would bypass the handling of
        // Escape. The second set of flags makes No the default, which must not turn Escape into
        // No.
        driver.answerWindow([] { Driver::press(Qt::Key_Escape); });
        EXPECT_EQ(im::imMessageBox("Reset?", flags), im::kCancel) << flags;
    }
    driver.messages();
}
