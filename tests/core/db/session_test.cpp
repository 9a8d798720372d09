/*
 * Exercises the session layer of the database code through static members of imDB: table prefix,
 * permission levels, lost connections, search conditions, translated field texts, in-memory tables
 * and link files. Several tests first change shared state such as imDatabase, SUPRT or imDBProps
 * and then call a function that depends on it, so the assignments have to come first. Messages
 * meant for the user are read back with messages().
 */
#include "database_test.h"

#include "core/app/app.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/field_translations.h"
#include "core/db/session/memory_tables.h"
#include "core/db/session/sql_text.h"
#include "core/db/session/stored_files.h"
#include "core/db/sqlite/sqlite_backend.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/util/cipher.h"
#include "platform/base/formats/json.h"
#include "windows/program_windows.h"

using namespace testing;
using level = imPermissions::level;

namespace {

class Session : public DatabaseTest {};

struct BackendWithLevel : imDB_SQLITE {
    explicit BackendWithLevel(level granted) : granted(granted) {}
    level imPermissionLevel() override { return granted; }
    level granted;
};

TEST_F(Session, ThePrefixCannotChangeAStatement)
{
    // Each sample breaks an identifier in another way: blank, semicolon, dot, quote, leading
    // digit, trailing line break. The last one catches a pattern whose $ also matches just before
    // a final newline.
    for (const QString prefix : {"a b_", "x;DROP TABLE im_", "a.b_", "o'_", "1_", "im_\n"})
        EXPECT_THROW(imDB::SetPrefix(prefix), InvalidArgumentException) << prefix.toStdString();
    imDB::SetPrefix("Club2_");
    EXPECT_EQ(imDB::prefix(), "Club2_");
    imDB::SetPrefix("");
    EXPECT_EQ(imDB::prefix(), "im_");
}

TEST_F(Session, EachLevelMeetsItsMinimums)
{
    // The minimums none, admin, superuser, user, guest, dbadmin and an unknown one.
    const std::pair<level, const char*> cases[] = {
        {level::admin, "YYYYYY-"}, {level::superuser, "Y-YYY--"}, {level::user, "Y--YY--"},
        {level::guest, "Y---Y--"}, {level::dbadmin, "Y-YYYY-"},
    };
    // The letter at position n answers for minimum n. The numbers are no ranking: dbadmin,
    // "Y-YYYY-", fails minimum 1 (admin) although its own number 5 is higher, while admin meets
    // minimum 5. The unknown 6 is met by none of the levels.
    for (const auto& [granted, expected] : cases) {
        imDB::imDatabase = makeRef<BackendWithLevel>(granted);
        imDB::imPermit = makeRef<imPermissions>();
        QString met;
        for (int minimum = 0; minimum <= 6; ++minimum)
            met += imDB::imUserMeetsMinimumPermission(level(minimum)) ? "Y" : "-";
        EXPECT_EQ(met, expected);
        EXPECT_EQ(imPermissions::imGetIntegerFromlevel(granted), int(granted) - 1);
        EXPECT_EQ(imPermissions::imGetlevelFromInteger(int(granted) - 1), granted);
    }

    imDB::imDatabase = makeRef<BackendWithLevel>(level::none);
    EXPECT_FALSE(imPermissions().hasRights());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("No permissions for this database!")));
}

TEST_F(Session, ALostConnectionLeadsBackToTheLoginOnce)
{
    struct RecordingWindows : ProgramWindows {
        void createLogin() override { calls << "create login"; }
        void openLogin() override {}
        void showLogin() override { calls << "show login"; }
        bool closeMain() override
        {
            calls << "close main";
            return true;
        }
        QStringList calls;
    };
    resetApp(std::make_unique<RecordingWindows>());

    // The second call must find the session already ended: a repeated window call or message would
    // add an element to the lists below.
    imDB::imQuitIfNotConnected();
    imDB::imQuitIfNotConnected();

    EXPECT_THAT(dynamic_cast<RecordingWindows&>(App().windows()).calls,
                ElementsAre("create login", "show login", "close main"));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("connection to the server was lost")));
    EXPECT_FALSE(imDB::imDBProps->myDB->IsConnected());
    EXPECT_TRUE(App().GoToLoginWindow);
}

TEST_F(Session, AServerThatCannotBeFoundEndsTheSession)
{
    imDB::SUPRT->DBHost.clear();
    EXPECT_TRUE(imDB::imHasNetworkConnection()) << "a local file needs no server";

    imDB::imDatabase.reset();
    EXPECT_FALSE(imDB::imHasNetworkConnection());
    EXPECT_FALSE(imDB::imServerIsConnected);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("connection to the server was lost")));
}

TEST_F(Session, ASearchFindsTextsThatLookLikeSql)
{
    // All names are stored before the first search, so a condition whose quotes or operators were
    // taken as SQL could fail or return foreign rows; each search must yield just its own name.
    const QStringList names{"Smith and Sons", "select a=b|c", "x' OR '1'='1"};
    for (const QString& name : names)
        execute("INSERT INTO im_addresses (LastName) VALUES (?)", {name});
    for (const QString& name : names) {
        const QString condition = imDB::imDatabase->SearchPredicate("LastName", imDB::imDatabase->PrepareSearch(name));
        EXPECT_THAT(rows("SELECT LastName FROM im_addresses WHERE " + condition), ElementsAre(name));
    }
}

TEST_F(Session, DatesSwitchesAndCodesAreSearchedInTheirOwnWay)
{
    // An empty expectation means that no extra condition is made. Dates lose blanks and percent
    // signs and become ISO, so " %29.02.2000 " gives 2000-02-29; 1900 was no leap year, and
    // 17.5.2024 lacks a two-digit month. A combobox needs the integer type and a table name
    // without blanks.
    const std::array<const char*, 5> cases[] = {
        {"date", "", "", "%2024-05-17%", "c Like '2024-05-17%'"},
        {"Date", "", "", " %29.02.2000 ", "c Like '2000-02-29%'"},
        {"date", "", "", "29.02.1900", ""},
        {"date", "", "", "0000-01-01", ""},
        {"date", "", "", "17.5.2024", ""},
        {"date", "", "", "2024-05-17 10:00", ""},
        {"checkbox", "", "", "%Yes%", "c=1"},
        {"radiobutton", "", "", "false", "c=0"},
        {"checkbox", "", "", "maybe", ""},
        {"combobox", "integer", "Levels", "%a%", "c IN (SELECT id FROM im_Levels WHERE Code Like '%a%')"},
        {"combobox", "integer", "a b", "%a%", ""},
        {"combobox", "text", "levels", "%a%", ""},
    };
    for (const auto& [control, type, table, search, expected] : cases)
        EXPECT_EQ(imDB::imSearchExtraPredicate("c", control, type, table, search), expected) << search;
}

TEST_F(Session, StoredDatesBecomeFullTexts)
{
    EXPECT_EQ(imDB::imFieldCalendarText(value("SELECT NULL")), "");
    EXPECT_EQ(imDB::imFieldCalendarText(value("SELECT '2024-05-17'")), "2024-05-17 00:00:00");
    EXPECT_THROW(imDB::imFieldCalendarText(value("SELECT '2024-02-30'")), InvalidArgumentException);
}

TEST_F(Session, AFieldsTextsComeInTheUsersLanguageOrTheBaseOne)
{
    // The Note record is passed over despite its language, and "english" matches regardless of
    // case, which leaves Town.
    const QString json = R"([{"Record":"Note","Language":"ENGLISH","Caption":"no"},
                             {"Record":"Translation","Language":"DEUTSCH","Caption":"Ort"},
                             {"Record":"Translation","Language":"english","Caption":"Town"}])";
    addField("address", "it's", "text", "JSON = '" + json + "'");
    EXPECT_EQ(imDB::imJSONValue(imDB::imJSONRetrieve("it's"), "caption", "base"), "Town");
    // HelpTag is absent from the matching record and gives an empty text; Language is present
    // there and still gives the base.
    EXPECT_EQ(imDB::imJSONValue(json, "HelpTag", "base"), "");
    EXPECT_EQ(imDB::imJSONValue(json, "Language", "base"), "base");
    for (const QString unusable : {"", "[]", "[{", "{}", "[1]", "null"})
        EXPECT_EQ(imDB::imJSONValue(unusable, "Caption", "base"), "base");
}

TEST_F(Session, MemoryHoldsTheMainListColumnsOfThisDatabaseAndItsMenus)
{
    const QString guid = imDB::imGlobalPrefs->DB_GUID;
    // Two of the four rows qualify: the third belongs to a link table, the fourth to another
    // database. They go in with index 2 before 1, so "a,b" also shows the sorting.
    imDB::SUPRT->SupportDB->ExecuteSQL("INSERT INTO listcolumns (DB_GUID, LinkTableName, ColIndex, Caption) VALUES "
                                       "(?, NULL, 2, 'b'), (?, '', 1, 'a'), (?, 'link_adr_evt', 0, 'x'), "
                                       "('other', '', 0, 'y')",
                                       {guid, guid, guid});
    execute("DELETE FROM im_scriptmenu");
    execute("INSERT INTO im_scriptmenu (id, MenuName) VALUES (40, 'Print')");
    const auto inMemory = [](const QString& sql) { return imDB::imTempTables->SelectValue(sql).StringValue(); };

    // The second run must replace the rows of the first, not add to them. In SQLite a NULL operand
    // makes || give NULL, which group_concat skips, so the results also show that a NULL link
    // table arrives as '' and a parentId that was not given as 0.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(imDB::imCopyListcolumnsToDBMemory());
        ASSERT_TRUE(imDB::imCreateTemporaryContextMenuTable());
        EXPECT_EQ(inMemory("SELECT group_concat(Caption || LinkTableName) FROM listcolumns"), "a,b");
        EXPECT_EQ(inMemory("SELECT group_concat(id || MenuName || parentId) FROM scriptmenu"), "40Print0");
    }

    execute("DROP TABLE im_scriptmenu");
    EXPECT_TRUE(imDB::imCreateTemporaryContextMenuTable());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Dynamic Context Menus are not available!")));
}

TEST_F(Session, ALinkFileHidesTheConnectionAndStaysInItsFolder)
{
    imDBProperties& properties = *imDB::imDBProps;
    properties.DatabaseName = "club";
    properties.Password = "pässword";
    const FolderItem first = properties.SaveAsLinkFile();
    EXPECT_EQ(first, imDB::databaseFolder().Child("club.kvadblink"));
    // A name in use is not overwritten; the second file gets a number.
    EXPECT_EQ(properties.SaveAsLinkFile().Name(), "club1.kvadblink");

    // The text is encrypted as a whole and the password once more inside it, hence the two
    // decryptions.
    const JSONItem link = JSONItem::parse(im::pwDecrypt(first.readText()));
    EXPECT_EQ(link.Count(), 12);
    EXPECT_EQ(link.Value("Prefix").StringValue(), "im_");
    EXPECT_EQ(im::pwDecrypt(link.Value("Password").StringValue()), "pässword");

    // Without a name, or with one that leads out of the folder, no link file comes back.
    for (const QString name : {"", "../club"}) {
        properties.DatabaseName = name;
        EXPECT_FALSE(properties.SaveAsLinkFile());
    }
}

} // namespace
