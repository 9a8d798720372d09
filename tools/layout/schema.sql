-- The tables of a layout file. Rows are copied with SELECT *, so the order of the columns matters.

CREATE TABLE screen_fields (
    id integer NOT NULL PRIMARY KEY AUTOINCREMENT, GUID text UNIQUE, Priority integer DEFAULT 2,
    WindowName text DEFAULT 'WindowMain', LastUpdated timestamp, Modul text, DBTableName text, DBFieldName text,
    DBFieldType text, ScreenFieldName text, Caption text, ListColumnIdx integer, IsListField boolean DEFAULT 0,
    IsSearchField boolean DEFAULT 0, IsShortListText boolean DEFAULT 0, SortType text DEFAULT 'text',
    ControlType text DEFAULT 'text', Length integer, X integer DEFAULT 100, Y integer DEFAULT 100,
    Height integer DEFAULT 22, Width integer DEFAULT 120, Visible boolean DEFAULT 1, Editable boolean DEFAULT 1,
    LeftAlign integer DEFAULT 0, TabOrder integer, Format text, Mask text, FieldNames text, ReadOnly boolean DEFAULT 0,
    UseFocusRing boolean DEFAULT 1, HelpTag text, CueText text, AutoComplete boolean DEFAULT 0,
    ParentName text DEFAULT 'imDataBox1', NumberField boolean DEFAULT 0, PagePanelIdx integer,
    IsNotNull boolean DEFAULT 0, DefaultValue text, SysRequired boolean DEFAULT 0, IsIndexed boolean DEFAULT 0,
    HasScript boolean DEFAULT 0, IsUnique boolean DEFAULT 0, Text1 text, Text2 text, Text3 text, Value1 integer,
    Value2 integer, Value3 integer, Bool1 boolean DEFAULT 0, Bool2 boolean DEFAULT 0, Bool3 boolean DEFAULT 0, JSON text);

CREATE TABLE scripts (
    id integer NOT NULL PRIMARY KEY AUTOINCREMENT, GUID text, ScriptCode text, RunOn integer DEFAULT 0,
    Description text, WindowName text, ControlName text, ScriptName text, ControlType text, DateUpdated timestamp,
    DateCreated timestamp, LastEditedBy text DEFAULT 'system');

CREATE TABLE scriptmenu (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, BoxName text, ListBoxName text, TableName text,
    parentId integer, GUID text, Modul text, MenuName text, Description text, IsMenuFolder Boolean, MenuIndex integer,
    PermissionLevel Integer, IsGlobalMenu Boolean);

CREATE TABLE listcolumns (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, ListBoxName text, LinkTableName text, DB_GUID text, GUID text,
    Modul text, DBTableName text, DBFieldName text, DBFieldType text, Caption text, ControlType text, ColIndex integer,
    IsLink text, TableAlias text);

CREATE TABLE list_columnwidths (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, ListBoxName text, ColumnWidths text, ModulLinkFrom text,
    ModulLinkTo text, LinkTable text, DB_GUID text);

CREATE TABLE applescripts (
    id integer NOT NULL PRIMARY KEY AUTOINCREMENT, GUID text, ScriptName text unique, ScriptFile blob, Description text,
    FileCreated timestamp, FileModified timestamp, DateUpdated timestamp, DateCreated timestamp,
    LastEditedBy text DEFAULT 'system');

CREATE TABLE templates (
    id integer NOT NULL PRIMARY KEY AUTOINCREMENT, GUID text, DotName text unique, DotFile blob, Description text,
    FileCreated timestamp, FileModified timestamp, DateUpdated timestamp, DateCreated timestamp,
    LastEditedBy text DEFAULT 'system');

CREATE TABLE customproperties (
    id integer NOT NULL PRIMARY KEY AUTOINCREMENT, GUID text, PropertyName text unique, PropertyValue text,
    PropertyType text, PropertyDescription text, DateUpdated timestamp, DateCreated timestamp,
    LastEditedBy text DEFAULT 'system');
