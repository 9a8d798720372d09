// What the program takes for granted in the layout of a new database.
#include "layout_file.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QProcess>

namespace {

using namespace testing;

struct Module {
    QString word, code, table, listBox;
    int page;
};

const Module kModules[] = {
    {"address", "adr", "addresses", "ListboxAddresses", 3},
    {"event", "evt", "events", "ListboxEvents", 4},
    {"info", "inf", "infos", "ListboxInfos", 5},
    {"item", "itm", "items", "ListboxItems", 7},
    {"finance", "fin", "finances", "ListboxFinances", 9},
    {"location", "loc", "locations", "ListboxLocations", 11},
};

struct Screen {
    QString modul, table, namePart, window, root;
    int page;
    QRect area;
    QStringList requiredColumns;
};

QString linkTable(const Module& a, const Module& b)
{
    return "link_" + std::min(&a, &b)->code + "_" + std::max(&a, &b)->code;
}

std::vector<Screen> screens()
{
    std::vector<Screen> result;
    for (const Module& module : kModules) {
        result.push_back({module.word,
                          module.table,
                          "_" + module.code + "_",
                          "WindowMain",
                          "imDataBox1",
                          module.page,
                          QRect(0, 20, 790, 420),
                          {"Linkbox"}});
    }
    result[0].requiredColumns << "LastName"
                              << "FirstName"
                              << "EmailAddress"
                              << "Label";
    result[1].requiredColumns << "Title";

    int page = 0;
    for (const Module& a : kModules) {
        for (const Module* b = &a; b != std::end(kModules); ++b, ++page) {
            const QString id = "id_" + a.code;
            result.push_back({linkTable(a, *b), linkTable(a, *b), QString::asprintf("_lnk_p%02d_", page), "WindowLink",
                              "WindowLink", page, QRect(0, 60, 500, 430),
                              b == &a ? QStringList{id + "_from", id + "_to"} : QStringList{id, "id_" + b->code}});
        }
    }
    return result;
}

TEST_F(DefaultLayout, IsTheSameFileEachTimeItIsBuilt)
{
    const auto build = [] {
        const FolderItem file(support::inHome("layout.rsd"));
        EXPECT_EQ(QProcess::execute("python3", {"-B", support::inSources("tools/layout/build_layout.py"),
                                                support::inSources("resources/layout"), file.NativePath()}),
                  0);
        return file.readAll();
    };
    EXPECT_TRUE(build() == build());
}

TEST_F(DefaultLayout, HasTheTablesOfALayoutFileAndNoNulls)
{
    const std::pair<QString, int> tables[] = {
        {"screen_fields", 53},    {"scripts", 12},      {"scriptmenu", 13}, {"listcolumns", 14},
        {"list_columnwidths", 7}, {"applescripts", 10}, {"templates", 10},  {"customproperties", 9},
    };
    for (const auto& [table, columnCount] : tables) {
        EXPECT_THAT(texts("SELECT name FROM pragma_table_info(?)", {table}), SizeIs(columnCount));
        for (const LayoutRow& row : select("SELECT * FROM " + table))
            ASSERT_THAT(row.values.values(), Each(Property(&QVariant::isValid, true))) << table.toStdString();
    }
    EXPECT_THAT(texts("SELECT PropertyName FROM customproperties WHERE PropertyType = 'Text'"),
                IsSupersetOf({"cLetterTemplate", "PayPalEmail", "cAddress", "cCompanyName", "cBIC"}));
}

TEST_F(DefaultLayout, NoFieldBreaksARule)
{
    const auto twice = [](const QString& sameness) {
        return "EXISTS (SELECT 1 FROM screen_fields o WHERE o.id <> f.id AND " + sameness + ")";
    };
    const QString parent = "SELECT 1 FROM screen_fields p WHERE p.ScreenFieldName = f.ParentName AND p.Modul = f.Modul";
    const QString faults[] = {
        "GUID = '' OR NOT datetime(LastUpdated) < datetime('now') OR LastUpdated IS NOT datetime(LastUpdated)",
        "ScreenFieldName GLOB '*[^A-Za-z0-9_]*' OR DBFieldName GLOB '*[^A-Za-z0-9_]*' OR DBFieldName GLOB '[0-9]*'",
        twice("lower(o.ScreenFieldName) = lower(f.ScreenFieldName)"),
        twice("o.Modul = f.Modul AND o.TabOrder = f.TabOrder"),
        twice("o.Modul = f.Modul AND f.DBFieldName <> '' AND lower(o.DBFieldName) = lower(f.DBFieldName)"),
        // Lists find a value by its field's caption, and deliver four columns under fixed captions.
        twice("o.Modul = f.Modul AND '' NOT IN (o.DBFieldName, f.DBFieldName) AND lower(o.Caption) = lower(f.Caption)"),
        "DBFieldName <> '' AND (Caption = '' OR lower(Caption) = 'id' OR (lower(Caption) IN ('created', 'updated', "
        "'editor', 'linkbox')) <> (DBFieldName IN ('DateCreated', 'DateUpdated', 'LastEditedBy', 'Linkbox')))",
        "(DBFieldName = '') <> (DBFieldType = '') OR (DBFieldName = '') <> (DBTableName = '')",
        // Records are also inserted blank, and a unique column costs a table its indexes.
        "IsNotNull OR IsUnique OR DBFieldType = 'double' AND DefaultValue <> ''",
        "IsIndexed AND DBFieldType = 'text' AND Length NOT BETWEEN 1 AND 768",
        "IsListField <> (ListColumnIdx >= 0) OR SortType NOT IN ('text', 'number', 'date')",
        "ControlType = 'date' AND NOT Bool2",
        "ControlType = 'panelbox' AND ParentName <> 'imDataBox1'",
        "ParentName NOT IN ('imDataBox1', 'WindowLink') AND NOT EXISTS (" + parent +
            " AND (p.ControlType = 'groupbox' AND f.ControlType <> 'groupbox' AND p.PagePanelIdx = f.PagePanelIdx OR "
            "p.ControlType = 'panelbox' AND f.PagePanelIdx BETWEEN 0 AND "
            "length(p.FieldNames) - length(replace(p.FieldNames, '*', ''))))",
        "ControlType = 'radiobutton' AND ParentName NOT LIKE 'imGB%'",
        "DBFieldName GLOB 'id_*' AND (DBFieldType <> 'integer' OR Editable OR NOT IsIndexed)",
        "DBFieldName IN ('Linkbox', 'Label') AND NOT Editable",
        // What a server of the stricter kind takes as a column name.
        "length(DBFieldName) > CASE WHEN IsIndexed THEN 60 ELSE 64 END OR DBFieldName LIKE 'kp!_archive!_%' ESCAPE '!'",
        "DBFieldType NOT IN ('', 'text', 'integer', 'double', 'date', 'time', 'boolean', 'blob', 'timestamp')",
        "max(length(GUID), length(WindowName), length(ParentName), length(SortType), length(ControlType)) > 255",
    };
    for (const QString& fault : faults)
        EXPECT_THAT(fieldsWhere(fault), IsEmpty()) << fault.toStdString();
}

// A server that checks types takes no text in a number column, and dates only in one form.
TEST_F(DefaultLayout, EveryNumberFlagAndDateHasAValueOfItsType)
{
    for (const QString& table :
         texts("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'")) {
        const auto columns = select("SELECT name, lower(type) AS type FROM pragma_table_info(?) WHERE lower(type) IN "
                                    "('integer', 'boolean', 'timestamp')",
                                    {table});
        for (const LayoutRow& column : columns) {
            const QString name = column.text("name");
            const QString fault = column.text("type") == "timestamp" ? name + " IS NOT datetime(" + name + ")"
                                  : column.text("type") == "boolean" ? name + " NOT IN (0, 1)"
                                                                     : "typeof(" + name + ") <> 'integer'";
            EXPECT_THAT(
                texts("SELECT " + name + " FROM " + table + " WHERE " + name + " IS NOT NULL AND (" + fault + ")"),
                IsEmpty())
                << (table + "." + name).toStdString();
        }
    }
}

TEST_F(DefaultLayout, EachControlHasItsPrefixAndAColumnThatSuitsIt)
{
    const QMap<QString, std::pair<QString, QStringList>> controls = {
        {"text", {"imTF_", {"text", "integer", "timestamp", "time"}}},
        {"number", {"imTF_", {"double"}}},
        {"textarea", {"imTA_", {"text"}}},
        {"combobox", {"imCO_", {"text", "integer"}}},
        {"popup", {"imPO_", {"text"}}},
        {"checkbox", {"imCB_", {"boolean"}}},
        {"radiobutton", {"imRB_", {"boolean"}}},
        {"date", {"imDC_", {"date"}}},
        {"picture", {"imCV_", {"blob"}}},
        {"filebox", {"imFB_", {"text"}}},
        {"caption", {"imST_", {""}}},
        {"scriptbutton", {"imSB_", {""}}},
        {"separator", {"imSE_", {""}}},
        {"groupbox", {"imGB_", {""}}},
        {"panelbox", {"imPanelBox", {""}}},
    };
    for (const LayoutRow& field : select("SELECT * FROM screen_fields")) {
        SCOPED_TRACE(field.name().toStdString());
        const auto [prefix, types] = controls.value(field.text("ControlType"));
        EXPECT_TRUE(field.name().startsWith(prefix));
        EXPECT_THAT(types, Contains(field.text("DBFieldType")));
    }
}

TEST_F(DefaultLayout, EveryScreenIsOnItsPageAndMakesItsTable)
{
    EXPECT_THAT(texts("SELECT DISTINCT Modul FROM screen_fields"), SizeIs(screens().size()));
    for (const Screen& screen : screens()) {
        SCOPED_TRACE(screen.modul.toStdString());
        EXPECT_THAT(
            fieldsWhere("Modul = ? AND (WindowName <> ? OR ParentName IN ('imDataBox1', 'WindowLink') AND "
                        "(ParentName <> ? OR PagePanelIdx <> ?) OR ControlType <> 'panelbox' AND "
                        "(substr(ScreenFieldName, 5, length(?5)) <> ?5 OR length(ScreenFieldName) = 4 + length(?5)))",
                        {screen.modul, screen.window, screen.root, screen.page, screen.namePart}),
            IsEmpty());
        EXPECT_THAT(fieldsWhere("Modul = ? AND ControlType <> 'caption' AND DBFieldName <> '' AND DBFieldType <> ''",
                                {screen.modul}),
                    Not(IsEmpty()));
        EXPECT_THAT(fieldsWhere("Modul = ? AND DBFieldName <> '' AND DBTableName <> CASE WHEN ControlType = 'combobox' "
                                "AND DBFieldType = 'integer' THEN 'code' || ? || lower(DBFieldName) ELSE ? END",
                                {screen.modul, screen.namePart, screen.table}),
                    IsEmpty());
        EXPECT_THAT(texts("SELECT DBFieldName FROM screen_fields WHERE Modul = ? AND SysRequired", {screen.modul}),
                    IsSupersetOf(screen.requiredColumns));
        EXPECT_THAT(fieldsWhere("Modul = ? AND ControlType = 'textarea'", {screen.modul}), Not(IsEmpty()));

        // Fails for a column that is named like a word of SQL.
        const QString columns =
            texts("SELECT DBFieldName FROM screen_fields WHERE Modul = ? AND DBFieldName <> ''", {screen.modul})
                .join(",");
        EXPECT_NO_THROW(select("CREATE TEMP TABLE " + screen.table + " (" + columns + ")"));
    }
    EXPECT_THAT(fieldsWhere("Modul = 'info' AND ControlType = 'filebox'"), SizeIs(1));
}

TEST_F(DefaultLayout, NothingOverlapsOrLeavesItsContainerInTheSmallestWindow)
{
    constexpr int kDragMargin = 7;
    constexpr int kTabBarHeight = 20;
    constexpr int kTitleHeight = 16;
    for (const Screen& screen : screens()) {
        const auto fields = select("SELECT * FROM screen_fields WHERE Modul = ?", {screen.modul});
        QMap<QString, QRect> areas = {{screen.root, screen.area}};
        for (const LayoutRow& field : fields) {
            const int top = field.text("ControlType") == "panelbox" ? kTabBarHeight : kTitleHeight;
            areas[field.name()] = QRect({}, field.rect().size()).adjusted(0, top, 0, 0);
        }

        for (const LayoutRow& field : fields) {
            SCOPED_TRACE(field.name().toStdString());
            const QRect room = areas.value(field.text("ParentName")) - (QMargins() + kDragMargin);
            EXPECT_TRUE(room.contains(field.rect()));
            EXPECT_GE(field.number("Width"), field.text("ControlType") == "caption" ? 20 : 50);
            for (const LayoutRow& other : fields) {
                if (&other != &field && other.text("ParentName") == field.text("ParentName") &&
                    other.number("PagePanelIdx") == field.number("PagePanelIdx")) {
                    EXPECT_FALSE(field.rect().intersects(other.rect())) << other.name().toStdString();
                }
            }
        }
    }
}

TEST_F(DefaultLayout, CaptionsFitTheirControls)
{
    int argc = 0;
    const QGuiApplication application(argc, nullptr);
    // The widest of the usual desktop fonts.
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    const QMap<QString, int> decoration = {{"caption", 0}, {"checkbox", 22}, {"radiobutton", 22}, {"scriptbutton", 16}};
    for (const LayoutRow& field : select("SELECT * FROM screen_fields")) {
        if (!decoration.contains(field.text("ControlType")))
            continue;
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(field.text("Caption")) + decoration[field.text("ControlType")],
                  field.number("Width"))
            << field.name().toStdString();
    }
}

class DefaultLists : public DefaultLayout {
protected:
    // Checks what every list has in common, and returns its columns.
    std::vector<LayoutRow> list(const Module& listed, const QString& link, const Module* source)
    {
        const auto columns =
            select("SELECT c.* FROM listcolumns c JOIN screen_fields f USING (GUID, Modul, DBTableName, "
                   "DBFieldName, DBFieldType, Caption, ControlType) "
                   "WHERE ListBoxName = ? AND LinkTableName = ? AND DB_GUID = '' ORDER BY ColIndex",
                   {listed.listBox, link});
        EXPECT_THAT(columns, Not(IsEmpty()));
        for (int index = 0; index < int(columns.size()); ++index)
            EXPECT_EQ(columns[index].number("ColIndex"), index);

        const QStringList widths = texts(
            "SELECT ColumnWidths FROM list_columnwidths WHERE ListBoxName = ? AND "
            "LinkTable = ? AND ModulLinkFrom = ? AND ModulLinkTo = ? AND DB_GUID = ''",
            {listed.listBox, source ? link : listed.table, source ? source->word : "", source ? listed.word : ""});
        EXPECT_THAT(widths, SizeIs(1));
        EXPECT_THAT(widths.value(0).split(','), AllOf(SizeIs(columns.size()), Contains("*")));
        return columns;
    }
};

TEST_F(DefaultLists, EachModuleHasAListThatAgreesWithItsFieldsAndCanBeSearched)
{
    for (const Module& module : kModules) {
        SCOPED_TRACE(module.word.toStdString());
        // The list follows its list fields: no chosen columns stand above the order the layout editor sets.
        EXPECT_THAT(
            texts("SELECT GUID FROM listcolumns WHERE ListBoxName = ? AND LinkTableName = ''", {module.listBox}),
            IsEmpty());
        const QStringList indexes =
            texts("SELECT ListColumnIdx FROM screen_fields WHERE Modul = ? AND IsListField ORDER BY ListColumnIdx",
                  {module.word});
        ASSERT_THAT(indexes, Not(IsEmpty()));
        for (int index = 0; index < int(indexes.size()); ++index)
            EXPECT_EQ(indexes[index], QString::number(index));
        const QStringList widths = texts("SELECT ColumnWidths FROM list_columnwidths WHERE ListBoxName = ? AND "
                                         "LinkTable = ? AND ModulLinkFrom = '' AND DB_GUID = ''",
                                         {module.listBox, module.table});
        ASSERT_THAT(widths, SizeIs(1));
        EXPECT_THAT(widths.value(0).split(','), SizeIs(indexes.size()));
        EXPECT_THAT(fieldsWhere("Modul = ? AND IsSearchField", {module.word}), Not(IsEmpty()));
    }
}

TEST_F(DefaultLists, EveryPairOfModulesHasAListOfLinkedRecords)
{
    for (const Module& source : kModules) {
        for (const Module& listed : kModules) {
            SCOPED_TRACE((source.word + " to " + listed.word).toStdString());
            const QString link = linkTable(source, listed);
            for (const LayoutRow& column : list(listed, link, &source)) {
                const QStringList origin = {column.text("DBTableName"), column.text("TableAlias"),
                                            column.text("IsLink")};
                EXPECT_THAT(origin, AnyOf(ElementsAre(listed.table, listed.code, "To"), ElementsAre(link, "lnk", "")));
            }
        }
    }
}

TEST_F(DefaultLayout, ScriptsHaveAnOwnerAndNameOnlyWhatExists)
{
    EXPECT_THAT(texts("SELECT GUID || ' ' || ControlType FROM scripts"),
                IsSupersetOf({"C05B0C75-E449-4752-AB16-65693A6A00A1 databoxinsert",
                              "4A25A881-0947-45EF-B691-B81900C1ACEE databoxupdate"}));
    EXPECT_THAT(texts("SELECT MenuName FROM scriptmenu WHERE GUID NOT IN (SELECT GUID FROM scripts)"), IsEmpty());
    EXPECT_THAT(fieldsWhere("ControlType = 'scriptbutton' AND GUID NOT IN (SELECT GUID FROM scripts)"), IsEmpty());

    const QString faults[] = {
        "SELECT ScriptName FROM scripts WHERE ScriptCode = '' OR RunOn NOT BETWEEN 0 AND 2 OR "
        "WindowName NOT IN ('WindowMain', 'WindowLink')",
        // A field's script bears the field's GUID, name and kind.
        "SELECT ScriptName FROM scripts s JOIN screen_fields f USING (GUID) WHERE s.ControlName <> f.ScreenFieldName "
        "OR s.ControlType <> f.ControlType OR s.WindowName <> f.WindowName",
        "SELECT ScriptName FROM scripts WHERE GUID NOT IN (SELECT GUID FROM screen_fields) AND ControlType NOT IN "
        "('scriptmenuitem', 'none', 'databoxinsert', 'databoxupdate', 'databoxdelete', 'registrationedit', "
        "'registrationsave', 'registrationdelete', 'applicationstartup')",
        "SELECT MenuName FROM scriptmenu WHERE BoxName NOT IN ('DataBox', 'LinkedDataBox', 'LinkBox', 'TreeViewBox1', "
        "'TreeViewBox2', 'MenuBarMain', 'MenuBarLink', 'ToolBarMainPrint', 'ToolBarMainScripts') OR "
        "PermissionLevel NOT BETWEEN 0 AND 4 OR parentId <> 0 AND parentId NOT IN (SELECT id FROM scriptmenu WHERE "
        "IsMenuFolder) OR Modul NOT IN (SELECT Modul FROM screen_fields WHERE WindowName = 'WindowMain') OR "
        "TableName NOT IN (SELECT DBTableName FROM screen_fields WHERE Modul = scriptmenu.Modul) OR "
        "ListBoxName NOT IN (SELECT ListBoxName FROM list_columnwidths WHERE LinkTable = scriptmenu.TableName)",
        "SELECT PropertyName FROM customproperties WHERE PropertyType NOT IN ('Text', 'Integer', 'Double', 'Boolean')",
        "SELECT DotName FROM templates WHERE DotName GLOB '*[/:\\\\]*' UNION "
        "SELECT ScriptName FROM applescripts WHERE ScriptName GLOB '*[/:\\\\]*'",
    };
    for (const QString& fault : faults)
        EXPECT_THAT(texts(fault), IsEmpty()) << fault.toStdString();

    QStringList known = texts("SELECT GUID FROM scripts");
    EXPECT_EQ(known.removeDuplicates(), 0);
    known << fieldsWhere("WindowName = 'WindowMain'");
    const QRegularExpression reference(R"re("(im[A-Z]{2}_\w+|[0-9A-F-]{36})")re");
    for (const QString& code : texts("SELECT ScriptCode FROM scripts")) {
        EXPECT_TRUE(code.contains('\r') && !code.contains('\n'));
        for (const auto& match : reference.globalMatch(code))
            EXPECT_TRUE(known.contains(match.captured(1))) << match.captured(1).toStdString();
    }
}

} // namespace
