// The tables of a server database: the system tables as fixed definitions, the record tables from the stored layout.
// Creation only adds what is missing; a table that exists is never changed here.
#include "core/db/mysql/mysql_backend.h"

#include "core/texts/texts.h"
#include "platform/sql/mysql_database.h"

namespace {

// Creates the tables, all of them through SchemaTable, which leaves an existing one alone. The
// record tables come from rows of screen_fields: LayoutFields selects them, ColumnSpec turns each
// into a column definition, and LayoutTable joins these. The system tables have fixed column lists
// instead. screen_fields must therefore be created by imCreateScreenFieldsTable_AndGetNumRecs and
// filled before imCreateTables runs. Failures are recorded through Fail or the connection's error
// state and come back as false, -1, an empty text or no value, depending on the method.
constexpr qint64 kFoundByBackend = -1;
// Used for an indexed text field whose layout gives no length of at least 1.
constexpr qint64 kDefaultTextLength = 255;
// In utf8mb4 a character takes up to four bytes, so 768 characters come to 3072 bytes, the most
// InnoDB puts in an index key with its default row format. ColumnSpec refuses longer indexed texts
// instead of cutting them.
constexpr qint64 kLongestIndexedText = 768;

// Both texts go into CREATE TABLE as they stand; the definition may hold any SQL allowed after a
// column name.
struct Column {
    const char* name;
    const char* definition;
};

using Columns = std::initializer_list<Column>;

const char* const kKey = "BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY";
// MySQL cannot index a LONGTEXT as a whole, so a column declared UNIQUE in these lists has to be a
// VARCHAR.
const char* const kText = "LONGTEXT";

// Four columns that the stored files, scripts, templates and custom properties share at their end.
#define KALVORA_STAMPS                                                                                                 \
    {"DateUpdated", "DATETIME"}, {"DateCreated", "DATETIME"},                                                          \
    {                                                                                                                  \
        "LastEditedBy", "VARCHAR(255) DEFAULT 'system'"                                                                \
    }

// Each row describes one field on a screen and, if it names a database field, the column behind
// it. LayoutFields and ColumnSpec read these columns by name, and the default rows are inserted by
// the names in the template file, so renaming or dropping one breaks both.
const Columns kScreenFields = {
    {"id", kKey},
    {"GUID", "VARCHAR(255) UNIQUE"},
    {"Priority", "BIGINT DEFAULT 2"},
    {"WindowName", "VARCHAR(255) DEFAULT 'WindowMain'"},
    {"LastUpdated", "DATETIME"},
    {"Modul", kText},
    {"DBTableName", kText},
    {"DBFieldName", kText},
    {"DBFieldType", kText},
    {"ScreenFieldName", kText},
    {"Caption", kText},
    {"ListColumnIdx", "BIGINT"},
    {"IsListField", "boolean DEFAULT 0"},
    {"IsSearchField", "boolean DEFAULT 0"},
    {"IsShortListText", "boolean DEFAULT 0"},
    {"SortType", "VARCHAR(255) DEFAULT 'text'"},
    {"ControlType", "VARCHAR(255) DEFAULT 'text'"},
    {"Length", "BIGINT"},
    {"X", "BIGINT DEFAULT 100"},
    {"Y", "BIGINT DEFAULT 100"},
    {"Height", "BIGINT DEFAULT 22"},
    {"Width", "BIGINT DEFAULT 120"},
    {"Visible", "boolean DEFAULT 1"},
    {"Editable", "boolean DEFAULT 1"},
    {"LeftAlign", "BIGINT DEFAULT 0"},
    {"TabOrder", "BIGINT"},
    {"Format", kText},
    {"Mask", kText},
    {"FieldNames", kText},
    {"ReadOnly", "boolean DEFAULT 0"},
    {"UseFocusRing", "boolean DEFAULT 1"},
    {"HelpTag", kText},
    {"CueText", kText},
    {"AutoComplete", "boolean DEFAULT 0"},
    {"ParentName", "VARCHAR(255) DEFAULT 'imDataBox1'"},
    {"NumberField", "boolean DEFAULT 0"},
    {"PagePanelIdx", "BIGINT"},
    {"IsNotNull", "boolean default 0"},
    {"DefaultValue", kText},
    {"SysRequired", "boolean default 0"},
    {"IsIndexed", "boolean default 0"},
    {"HasScript", "boolean default 0"},
    {"IsUnique", "boolean default 0"},
    {"Text1", kText},
    {"Text2", kText},
    {"Text3", kText},
    {"Value1", "BIGINT"},
    {"Value2", "BIGINT"},
    {"Value3", "BIGINT"},
    {"Bool1", "boolean default 0"},
    {"Bool2", "boolean default 0"},
    {"Bool3", "boolean default 0"},
    {"JSON", kText},
};

// CreateInitialSchema fills the four columns after id from the columns of the same names in
// screen_fields.
const Columns kFieldRegister = {
    {"id", kKey},     {"GUID", "VARCHAR(255) UNIQUE"}, {"LastUpdated", "DATETIME"},
    {"Modul", kText}, {"DBFieldName", kText},
};

// The unique year allows one counter row per year; invoices and orders share the shape but count
// in separate tables.
const Columns kCounter = {{"id", kKey}, {"year", "VARCHAR(255) UNIQUE"}, {"counter", "BIGINT"}};

// GUID is not unique here: imCreateIndexes adds that index, and the insert trigger fills a missing
// value.
const Columns kStoredFile = {
    {"id", kKey},           {"GUID", "VARCHAR(255)"},    {"FileName", "VARCHAR(255)"}, {"File", "LONGBLOB"},
    {"Description", kText}, {"FileCreated", "DATETIME"}, {"FileModified", "DATETIME"}, KALVORA_STAMPS,
};

// An initializer_list does not own its elements. Entries such as kCounter share the array of the
// constant, which works because that lives as long as the program; a list built inside a function
// would not.
struct SystemTable {
    const char* name;
    Columns columns;
};

// screen_fields and db_fields are missing here because CreateInitialSchema creates them earlier.
// Names are without prefix. Adding a column changes new databases only, since existing tables are
// skipped.
const SystemTable kSystemTables[] = {
    {"files_pending", {{"id", kKey}, {"GUID", "VARCHAR(255) UNIQUE"}, {"Run", kText}}},
    {"globalsettings", {{"id", kKey}, {"keyname", "VARCHAR(255) UNIQUE"}, {"setting", kText}}},
    {"invoicecounter", kCounter},
    {"ordercounter", kCounter},
    {"isrpayment",
     {{"id", kKey},
      {"ISR_Record", "VARCHAR(255) UNIQUE"},
      {"isrReferenceNumber", kText},
      {"TransactionCode", kText},
      {"ISR_CustomerNo", kText},
      {"InternalRefNo", kText},
      {"id_from", "BIGINT"},
      {"id_to", "BIGINT"},
      {"Amount", "double"},
      {"TransactionID", kText},
      {"DatePayment", "date"},
      {"DateProcessed", "date"},
      {"DateCredited", "date"},
      {"MicrofilmNo", kText},
      {"RejectionCode", kText},
      {"Reserved", kText},
      {"Fees", "double"},
      {"DateCreated", "datetime default CURRENT_TIMESTAMP"}}},
    {"listcolumns",
     {{"id", kKey},
      {"ListBoxName", kText},
      {"LinkTableName", kText},
      {"DB_GUID", kText},
      {"GUID", "VARCHAR(255)"},
      {"Modul", kText},
      {"DBTableName", kText},
      {"DBFieldName", kText},
      {"DBFieldType", kText},
      {"Caption", kText},
      {"ControlType", kText},
      {"ColIndex", "BIGINT"},
      {"IsLink", kText},
      {"TableAlias", kText}}},
    {"list_columnwidths",
     {{"id", kKey},
      {"ListBoxName", kText},
      {"ColumnWidths", kText},
      {"ModulLinkFrom", kText},
      {"ModulLinkTo", kText},
      {"LinkTable", kText},
      {"DB_GUID", kText}}},
    {"scriptmenu",
     {{"id", kKey},
      {"BoxName", kText},
      {"ListBoxName", kText},
      {"TableName", kText},
      {"parentId", "BIGINT"},
      {"GUID", "VARCHAR(255)"},
      {"Modul", kText},
      {"MenuName", kText},
      {"Description", kText},
      {"IsMenuFolder", "Boolean"},
      {"MenuIndex", "BIGINT"},
      {"PermissionLevel", "BIGINT"},
      {"IsGlobalMenu", "Boolean"}}},
    {"internetorders",
     {{"id", kKey},
      {"client_ip", kText},
      {"session_id", kText},
      {"order_id", "VARCHAR(255) UNIQUE"},
      {"description", kText},
      {"amount", "double"},
      {"order_date", "DATETIME"},
      {"currency", kText},
      {"company", kText},
      {"gender", kText},
      {"lastname", kText},
      {"firstname", kText},
      {"street", kText},
      {"zip", kText},
      {"city", kText},
      {"country", kText},
      {"email", kText},
      {"lang_id", kText},
      {"status", kText},
      {"category", kText},
      {"note", kText},
      {"print_confirm", kText},
      {"saferpay_confirm_id", kText},
      {"registered_date", "DATETIME"},
      {"registered_by", kText},
      {"registered", "boolean DEFAULT 0"},
      {"item_count", "BIGINT DEFAULT 1"},
      {"unit_price", "double"},
      {"cart_json", kText}}},
    {"scripts",
     {{"id", kKey},
      {"GUID", "VARCHAR(255)"},
      {"ScriptCode", kText},
      {"RunOn", "BIGINT DEFAULT 0"},
      {"WindowName", kText},
      {"ControlName", kText},
      {"ScriptName", kText},
      {"Description", kText},
      {"ControlType", kText},
      KALVORA_STAMPS}},
    {"applescripts",
     {{"id", kKey},
      {"GUID", "VARCHAR(255)"},
      {"ScriptName", "VARCHAR(255) unique"},
      {"ScriptFile", "LONGBLOB"},
      {"Description", kText},
      {"FileCreated", "DATETIME"},
      {"FileModified", "DATETIME"},
      KALVORA_STAMPS}},
    {"templates",
     {{"id", kKey},
      {"GUID", "VARCHAR(255)"},
      {"DotName", "VARCHAR(255) unique"},
      {"DotFile", "LONGBLOB"},
      {"Description", kText},
      {"FileCreated", "DATETIME"},
      {"FileModified", "DATETIME"},
      KALVORA_STAMPS}},
    {"customproperties",
     {{"id", kKey},
      {"GUID", "VARCHAR(255)"},
      {"PropertyName", "VARCHAR(255) unique"},
      {"PropertyValue", kText},
      {"PropertyType", kText},
      {"PropertyDescription", kText},
      KALVORA_STAMPS}},
    {"files", kStoredFile},
    {"modul_info", {{"id", kKey}, {"Modul", kText}}},
};

#undef KALVORA_STAMPS

const char* const kFolderColumns = "id BIGINT AUTO_INCREMENT PRIMARY KEY, keyword LONGTEXT, lang_id BIGINT, "
                                   "parent_id BIGINT DEFAULT 0, depth BIGINT";
// All lookup tables have this one shape; only their names come from the layout.
const char* const kLookupColumns =
    "id BIGINT AUTO_INCREMENT PRIMARY KEY, code_id BIGINT, lang_id BIGINT, Code LONGTEXT, "
    "Description LONGTEXT, Amount DOUBLE, DateUpdated DATETIME, DateCreated DATETIME, "
    "LastEditedBy VARCHAR(255) DEFAULT 'system'";
// LayoutFields leaves out layout rows with these three names, otherwise the columns would appear
// twice in the CREATE TABLE.
const char* const kRecordStamps =
    "DateUpdated DATETIME, DateCreated DATETIME, LastEditedBy VARCHAR(255) DEFAULT 'system'";
// Each code gives a keyword_ and a key_ table and names the owner column, as adr_id in key_adr.
const QStringList kModuleCodes = {"adr", "evt", "inf", "itm", "fin", "loc"};

// Two entries such as Modul and Caption become "`Modul` LONGTEXT , `Caption` LONGTEXT". The
// backticks allow column names that are also SQL words.
QString columnList(Columns columns)
{
    QStringList items;
    for (const Column& column : columns)
        items << QString("`%1` %2").arg(column.name, column.definition);
    return items.join(" , ");
}

// Defaults that are SQL's own keywords; any other default is a text that the server converts.
const TextSet kDefaultKeywords = {"TRUE", "FALSE", "CURRENT_TIME", "CURRENT_DATE", "CURRENT_TIMESTAMP"};

// Several spellings in the layout lead to one column type of the server.
struct BaseType {
    std::initializer_list<const char*> words;
    const char* type;
};

// A word may stand in one row only, because ColumnSpec searches to the end and a later match would
// win. Every whole number becomes BIGINT, and every text starts as LONGTEXT.
const BaseType kBaseTypes[] = {
    {{"integer", "int", "bigint"}, "BIGINT"},
    {{"boolean"}, "BOOLEAN"},
    {{"double", "real"}, "DOUBLE"},
    {{"date"}, "DATE"},
    {{"time"}, "TIME"},
    {{"timestamp", "datetime"}, "DATETIME"},
    {{"blob"}, "LONGBLOB"},
    {{"text", "varchar", "char", "longtext"}, "LONGTEXT"},
};

} // namespace

// Takes the name without prefix and the column list as finished SQL. True means the table is
// there, not that its columns match the list.
bool imDB_MySQL::SchemaTable(const QString& baseName, const QString& columns)
{
    const QString name = SchemaName(SchemaPrefix() + baseName);
    if (name.isEmpty())
        return Fail(kFoundByBackend, imStrings::imDBUITableNameInvalidDetail() + baseName);
    // The server checks the right to create before it looks whether the table is there, and only the admin group has
    // it: every other member's login passes here with tables that exist.
    const std::optional<bool> exists = TableExists(SchemaPrefix() + baseName);
    // No value means the lookup itself failed; TableExists has recorded the reason, so nothing is
    // added here.
    if (!exists)
        return false;
    if (*exists)
        return true;
    // IF NOT EXISTS still matters after the check, as another client may create the table in
    // between. InnoDB is named because the seeding relies on transactions.
    ExecuteSQL("CREATE TABLE IF NOT EXISTS " + name + " (" + columns +
               ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=" + dialect().collation());
    return !Error();
}

// Gives the layout rows that stand for real columns, in the order the columns are created. Rows
// whose ControlType, DBFieldType or DBFieldName is NULL drop out as well, since a comparison with
// NULL is not true. The staged variant reads im_layout_stage, which carries no prefix.
Ref<RowSet> imDB_MySQL::LayoutFields(const QString& moduleValue, bool staged)
{
    const QString table = staged ? QStringLiteral("im_layout_stage") : SchemaName(SchemaPrefix() + "screen_fields");
    return APIConnection().SelectSQL("SELECT * FROM " + table + " WHERE Modul=" + SchemaLiteral(moduleValue) +
                                     " AND ControlType <> 'caption' AND DBFieldType <> '' AND DBFieldName NOT IN "
                                     "('','id','LastEditedBy','DateUpdated','DateCreated') ORDER BY TabOrder,id");
}

// Returns everything that follows the column name, or an empty text after recording an error. A
// "varchar" field that is indexed and unique, with Length 80 and no default, gives "VARCHAR(80)
// UNIQUE". The column name serves only the error message.
QString imDB_MySQL::ColumnSpec(const RowSet& field, const QString& columnName)
{
    const QString type = field.Column("DBFieldType").StringValue().trimmed();
    const QString control = field.Column("ControlType").StringValue();
    // For these two controls a default in the layout is ignored.
    const bool noDefault =
        text::same(control, QStringLiteral("listbox")) || text::same(control, QStringLiteral("filebox"));
    const QString defaultValue = noDefault ? QString() : field.Column("DefaultValue").StringValue();
    // Unique counts as indexed, because UNIQUE creates an index and is bound by the same length
    // limit.
    const bool indexed = field.Column("IsIndexed").BooleanValue() || field.Column("IsUnique").BooleanValue();

    QString definition;
    for (const BaseType& base : kBaseTypes)
        for (const char* word : base.words)
            if (text::same(type, QString::fromLatin1(word)))
                definition = base.type;
    // An unknown type stops the creation rather than falling back to text.
    if (definition.isEmpty()) {
        Fail(kFoundByBackend, imStrings::imDBUIFieldTypeUnknown() + type);
        return {};
    }
    const bool isText = definition == u"LONGTEXT";
    // Only indexed texts get a fixed length: 0 becomes VARCHAR(255), 768 is accepted, 769 is
    // refused. Without an index the text stays LONGTEXT, whatever Length says.
    if (isText && indexed) {
        qint64 length = field.Column("Length").IntegerValue();
        if (length < 1)
            length = kDefaultTextLength;
        if (length > kLongestIndexedText) {
            Fail(kFoundByBackend, imStrings::imDBUIIndexTooLong() + columnName);
            return {};
        }
        definition = QString("VARCHAR(%1)").arg(length);
    }
    if (field.Column("IsNotNull").BooleanValue())
        definition += " NOT NULL";
    if (!defaultValue.isEmpty()) {
        // A date field with the default " current_date " gets DEFAULT (CURRENT_DATE); the brackets
        // make it an expression. For a text field the same word is kept as plain text, so a
        // default of "TRUE" is stored as those letters.
        const QString keyword = defaultValue.trimmed().toUpper();
        if (!isText && kDefaultKeywords.contains(keyword))
            definition += " DEFAULT (" + keyword + u')';
        else
            definition += " DEFAULT " + dialect().textDefault(defaultValue.toUtf8());
    }
    if (field.Column("IsUnique").BooleanValue())
        definition += " UNIQUE";
    return definition;
}

// Every field is checked before the table is created, so one bad field means no table rather than
// one with a column missing.
bool imDB_MySQL::LayoutTable(const QString& moduleValue)
{
    const auto fields = LayoutFields(moduleValue, false);
    // Without this a module lacking layout rows would get a table with only the id and the stamps.
    if (fields->RowCount() == 0)
        return Fail(kFoundByBackend, imStrings::imDBUIFieldsMissing() + moduleValue);
    QStringList items = {"id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY"};
    for (const RowSet& field : *fields) {
        const QString column = SchemaName(field.Column("DBFieldName").StringValue());
        if (column.isEmpty())
            return Fail(kFoundByBackend, imStrings::imDBUIFieldInvalid() + moduleValue);
        const QString definition = ColumnSpec(field, column);
        // ColumnSpec has already recorded the reason, which a second message would replace or
        // blur.
        if (definition.isEmpty())
            return false;
        items << column + u' ' + definition;
    }
    items << kRecordStamps;
    return SchemaTable(SchemaTarget(moduleValue), items.join(u','));
}

// Needs a filled screen_fields. Tables made before a failure remain, and a later run skips them
// and goes on with the rest.
bool imDB_MySQL::imCreateTables()
{
    if (!Ready())
        return false;
    try {
        for (const QString& module : SchemaModules())
            if (!LayoutTable(module))
                return false;
        for (const QString& code : kModuleCodes)
            if (!SchemaTable("keyword_" + code, kFolderColumns) ||
                !SchemaTable("key_" + code,
                             "id BIGINT AUTO_INCREMENT PRIMARY KEY, " + code + "_id BIGINT, key_id BIGINT"))
                return false;
        // Integer comboboxes name their lookup table in the layout. The six names listed, and the
        // empty one, are left out, so no table of the lookup shape is made for them.
        const auto lookups = APIConnection().SelectSQL(
            "SELECT DISTINCT DBTableName FROM " + SchemaName(SchemaPrefix() + "screen_fields") +
            " WHERE DBFieldType='integer' AND ControlType='combobox' AND DBTableName NOT IN "
            "('addresses','events','items','infos','locations','finances','')");
        for (const RowSet& row : *lookups)
            if (!SchemaTable(row.StringAt(0), kLookupColumns))
                return false;
    } catch (const DatabaseException& error) {
        return Fail(error.ErrorNumber, error.Message);
    }
    // Stands after the try because SchemaTable reports failures of its lookup and its creation
    // through its result.
    for (const SystemTable& table : kSystemTables)
        if (!SchemaTable(table.name, columnList(table.columns)))
            return false;
    return true;
}

// Returns the number of layout rows, 0 for a table just created, or -1 on failure. Callers must
// compare with 0, since -1 also counts as true.
qint64 imDB_MySQL::imCreateScreenFieldsTable_AndGetNumRecs()
{
    if (!SchemaTable("screen_fields", columnList(kScreenFields)))
        return -1;
    try {
        return APIConnection()
            .SelectValue("SELECT COUNT(*) FROM " + SchemaName(SchemaPrefix() + "screen_fields"))
            .IntegerValue();
    } catch (const DatabaseException& error) {
        Fail(error.ErrorNumber, error.Message);
        return -1;
    }
}

bool imDB_MySQL::imCreateTableDbFields()
{
    return SchemaTable("db_fields", columnList(kFieldRegister));
}

// Expects the full name, prefix included. There are three answers: there, not there, and unknown
// when the connection is not ready or the query fails. Testing the result itself as a condition
// only tells whether the question was answered.
std::optional<bool> imDB_MySQL::TableExists(const QString& name)
{
    if (!Ready())
        return std::nullopt;
    try {
        return APIConnection()
                   .SelectValue("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema=DATABASE() AND "
                                "table_name=" +
                                SchemaLiteral(name))
                   .IntegerValue() > 0;
    } catch (const DatabaseException& error) {
        Fail(error.ErrorNumber, error.Message);
        return std::nullopt;
    }
}

// db_fields stands for the whole schema here. A failed lookup also gives false, so the result
// alone does not prove that the table is missing.
bool imDB_MySQL::imCheckTableExisting()
{
    return TableExists(SchemaPrefix() + "db_fields").value_or(false);
}
