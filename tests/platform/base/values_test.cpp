/*
 * Feeds the value helpers for text, numbers, dates, colours, bytes, GUIDs and JSON with inputs at
 * the edges of what they accept. The tests share nothing but three constant locales, so they can
 * run in any order. Many walk a table of input and expected result and stream the input into the
 * message, so that a failure names its row. Doubles are compared exactly, without a tolerance.
 */
#include "platform/base/exception.h"
#include "platform/base/files/compression.h"
#include "platform/base/formats/colors.h"
#include "platform/base/formats/dates.h"
#include "platform/base/formats/encoding.h"
#include "platform/base/formats/json.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/regex.h"
#include "platform/base/text.h"
#include "support/base/paths.h"

using namespace testing;

namespace {

const QLocale kEnglish("en_US");
const QLocale kGerman("de_DE");
const QLocale kSwiss("de_CH");

TEST(Text, IgnoresCaseAndCountsCharacters)
{
    EXPECT_TRUE(text::same("ÄRGER", "ärger"));
    EXPECT_EQ(lookup(TextMap<int>{{"Öl", 7}}, "öL"), 7);
    // The monkey takes two UTF-16 units, so a QString's own size would be 4 here; these functions
    // count it as one character.
    EXPECT_EQ(text::length("a🙈b"), 3);
    // Places count from zero: from 2 on, the b at 1 is passed over and the B at 3 matches, as case
    // is ignored.
    EXPECT_EQ(text::indexOf("🙈b🙈B", "b", 2), 3);
    EXPECT_EQ(text::middle("a🙈b", 1, 1), "🙈");
    EXPECT_EQ(text::right("a🙈b", 9), "a🙈b");
    EXPECT_EQ(text::left("abc", -1), "");
    // Inserted text is not searched again; otherwise replacing x by xx would never end.
    EXPECT_EQ(text::replaceAll("aXbx", "x", "xx"), "axxbxx");
    EXPECT_EQ(text::replaceAll("ab", "", "-"), "ab");
    EXPECT_TRUE(regexFinds("^m.ier", "Meier"));
    EXPECT_THROW(makeRegex("("), RegExException);
}

TEST(Text, FieldsCountFromOneAndMayBeEmpty)
{
    EXPECT_THAT(text::split("a}{}{c", "}{"), ElementsAre("a", "", "c"));
    EXPECT_THAT(text::split("", ","), IsEmpty());
    EXPECT_THAT(text::lines("a\r\nb\rc\n"), ElementsAre("a", "b", "c", ""));
    // Indexed by field number: 1 to 3 are the fields, while 0 and 4 lie outside and give an empty
    // text too, just as the empty field 2 does.
    const QStringList fields = {"", "a", "", "c", ""};
    for (int number = 0; number < fields.size(); ++number)
        EXPECT_EQ(text::nthField("a}{}{c", "}{", number), fields[number]) << number;
}

TEST(Numbers, ReadsTheLeadingNumber)
{
    // Integers are cut towards zero, so -7.9 gives -7, and one too large stops at the limit of
    // qint64. 9007199254740993 is 2^53 + 1, which a double cannot hold, so toInteger must not go
    // by way of val.
    const std::tuple<const char*, double, qint64> cases[] = {{" 12.5kg", 12.5, 12},
                                                             {"-7.9", -7.9, -7},
                                                             {"+3", 3, 3},
                                                             {"1e3", 1000, 1000},
                                                             {"12,5", 12, 12},
                                                             {".5", 0.5, 0},
                                                             {"&hFF", 255, 255},
                                                             {"", 0, 0},
                                                             {"infinity", 0, 0},
                                                             {"-nan", 0, 0},
                                                             {"9007199254740993", 9007199254740992.0, 9007199254740993},
                                                             {"1e30", 1e30, std::numeric_limits<qint64>::max()}};
    for (const auto& [text, value, integer] : cases) {
        EXPECT_EQ(number::val(text), value) << text;
        EXPECT_EQ(number::toInteger(text), integer) << text;
    }
}

TEST(Numbers, TypedTextIsANumberAsAWholeOrNotAtAll)
{
    // An empty optional means refused. German takes 12.5 with a decimal dot although the dot
    // groups thousands there, but English refuses 12,5 instead of reading 125 or, as val does, 12.
    const std::tuple<const char*, QLocale, std::optional<double>> cases[] = {
        {"1,234.5", kEnglish, 1234.5}, {"1.234,5", kGerman, 1234.5}, {"12.5", kGerman, 12.5},
        {"0.125", kGerman, 0.125},     {"1'234.5", kSwiss, 1234.5},  {" -3 ", kEnglish, -3},
        {"12,5", kEnglish, {}},        {"5--3", kEnglish, {}},       {"", kEnglish, {}},
        {"1e999", kEnglish, {}},       {"nan", kEnglish, {}},        {"1 OR 1", kEnglish, {}}};
    for (const auto& [text, locale, value] : cases)
        EXPECT_EQ(number::parseTyped(text, locale), value) << text;
}

TEST(Numbers, FollowsPatterns)
{
    // A minus shows only where the pattern has one, so -5 under # gives 5, and -0.001 loses it by
    // rounding to zero. The double nearest 1.005 lies just below it, yet rounds to 1.01, as its
    // decimal digits suggest. Semicolons part the forms for positive, negative and zero values.
    const std::tuple<double, const char*, const char*> cases[] = {{-1234567.891, "-#,###,###0.00", "-1,234,567.89"},
                                                                  {-5, "#", "5"},
                                                                  {0, "#", ""},
                                                                  {1.005, "0.00", "1.01"},
                                                                  {999.999, "#,##0.00", "1,000.00"},
                                                                  {7, "000", "007"},
                                                                  {0.5, "#.##", ".5"},
                                                                  {0.256, "0.0%", "25.6%"},
                                                                  {3, "+0", "+3"},
                                                                  {-0.001, "-0.00", "0.00"},
                                                                  {-2, "0;(0);nil", "(2)"},
                                                                  {0, "0;(0);nil", "nil"},
                                                                  {12345, "0.00e+00", "1.23e+04"},
                                                                  {4, "\\#0 kB", "#4 kB"}};
    for (const auto& [value, pattern, expected] : cases)
        EXPECT_EQ(number::format(value, pattern, kEnglish), expected) << pattern;
    EXPECT_EQ(number::format(-1234.5, "-#,##0.00", kGerman), "-1.234,50");
    EXPECT_EQ(number::str(1000000), "1000000");
    EXPECT_EQ(number::str(0.1 + 0.2), "0.30000000000000004");
}

TEST(Dates, ReadsOnlyRealDates)
{
    EXPECT_EQ(dates::sqlDateTime(dates::fromSql("1900-01-01")), "1900-01-01 00:00:00");
    EXPECT_EQ(dates::sqlDateTime(dates::fromSql("2024-02-29T23:59")), "2024-02-29 23:59:00");
    // A day that does not exist, a time out of range, another notation and text left over after
    // the date are refused, not corrected or cut off.
    for (const char* text : {"", "2023-02-29", "2024-01-01 24:61", "1.2.2024", "2024-01-01'--"})
        EXPECT_THROW(dates::fromSql(text), InvalidArgumentException) << text;
    EXPECT_EQ(dates::sqlDate({}), "");
    EXPECT_EQ(dates::shortDate(dates::fromSql("1965-03-04"), kGerman), "04.03.1965");
}

// Only a day past its month's end names that month: a real date names none, nor does a text without the form.
TEST(Dates, ADayPastItsMonthsEndNamesTheMonth)
{
    // The month comes back as its first day, and an invalid QDate means none. 2100 is no leap
    // year, so its 29 February names a month.
    const std::pair<const char*, QDate> cases[] = {
        {"2023-02-29", {2023, 2, 1}}, {"2100-02-29 10:00", {2100, 2, 1}},
        {"2024-04-31", {2024, 4, 1}}, {"2024-02-29", {}},
        {"2024-04-32", {}},           {"2024-13-01", {}},
        {"2024-00-10", {}},           {"2024-4-31", {}},
        {"31.04.2024", {}},
    };
    for (const auto& [text, month] : cases)
        EXPECT_EQ(dates::monthWithoutDay(text), month) << text;
    EXPECT_EQ(dates::monthAndYear({2023, 2, 1}, kGerman), "Februar 2023");
}

TEST(Colors, StoredAlphaIsInverted)
{
    // Stored alpha is 255 minus Qt's: 0xF0 is 240, which leaves 15, written 0F. It stands last
    // after &c but first after &h.
    const QColor color(0x11, 0x22, 0x33, 0xF0);
    EXPECT_EQ(colors::toLiteral(color), "&c1122330F");
    EXPECT_EQ(colors::toHex(color), "&h0F112233");
    EXPECT_EQ(colors::fromText("&c1122330F"), color);
    EXPECT_EQ(colors::fromText("&H0f112233"), color);
    EXPECT_EQ(colors::fromText("&cFF0000"), QColor(Qt::red));
    EXPECT_EQ(colors::fromText("&c12", Qt::blue), QColor(Qt::blue));
}

TEST(Bytes, SurviveCompressionAndEncoding)
{
    // The space after \xFF ends the hex escape; an e right behind it would be read as a further
    // digit.
    const QByteArray bytes = QByteArray(3'000'000, '\0') + "\xFF end";
    const QByteArray stream = bzip2::compress(bytes);
    EXPECT_TRUE(bzip2::decompress(encoding::fromBase64(encoding::toBase64(stream, 16))) == bytes);
    EXPECT_FALSE(bzip2::decompress(stream.chopped(5)));
    EXPECT_FALSE(bzip2::decompress("no stream"));
    EXPECT_FALSE(bzip2::decompress({}));
    EXPECT_EQ(encoding::toMacRoman("ü€ˇ🙈"), "\x9F\xDB\xFF?");
}

TEST(Guids, AreNewEachTimeInUpperCaseWithoutBraces)
{
    const QString guid = newGuid();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(guid).hasMatch())
        << guid.toStdString();
    EXPECT_NE(newGuid(), guid);
}

TEST(Json, KeepsOrderAndNumberKinds)
{
    const QString text = R"({"z":1,"a":[2.0,9007199254740993,null,true],"m":{"ü":"\"\n"}})";
    EXPECT_EQ(JSONItem::parse(text).ToString(), text);
    EXPECT_EQ(JSONItem::parse(R"({"n":"3"})").Value("n").IntegerValue(), 3);
    // A lone number is no document here, and 100,000 open brackets must end in an exception rather
    // than in an exhausted stack.
    for (const QString& bad : {QString(), QString("{"), QString("3"), QString(100000, '[')})
        EXPECT_THROW(JSONItem::parse(bad), JSONException);
    EXPECT_EQ(JSONItem::parse("{\"a\":\"[{\\\"" + QString(300, '[') + "\"}").Value("a").StringValue().size(), 303)
        << "brackets in a text do not nest";
}

TEST(Json, ALargeObjectFindsEachNameAfterChanges)
{
    JSONItem item;
    for (int i = 0; i < 100; ++i)
        item.SetValue(QString("k%1").arg(i), i);
    item.SetValue("k50", -1);
    // Setting k10 again after its removal puts it last and brings the count back to 100; the names
    // that followed it must still be found.
    item.Remove("k10");
    item.SetValue("k10", 10);
    EXPECT_EQ(item.Count(), 100);
    EXPECT_EQ(item.Value("k50").IntegerValue(), -1);
    EXPECT_EQ(item.Value("k99").IntegerValue(), 99);
    EXPECT_EQ(item.Keys().last(), "k10");
    EXPECT_FALSE(item.HasKey("K1"));
}

TEST(Json, ItemsAreShared)
{
    JSONItem parent;
    JSONItem child;
    // The parent holds the same item as child, not a copy, so the later Add shows in it, while the
    // clone stays as it was.
    parent.SetValue("list", child);
    const JSONItem before = parent.clone();
    child.Add("x");
    EXPECT_EQ(parent.ToString(), R"({"list":["x"]})");
    EXPECT_EQ(before.ToString(), R"({"list":{}})");
    // The child already lies inside parent, so adding parent to it would close a ring that has no
    // end to write.
    EXPECT_THROW(child.Add(parent), JSONException);
    EXPECT_THROW(parent.Value("List"), KeyNotFoundException);
}

} // namespace
