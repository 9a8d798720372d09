// What the table screen_fields stores of one screen field, and the one mapping between its columns and these members.
// imUI::imField derives from it and adds the live control.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class DatabaseRow;
class RowSet;

// Members are named as their columns, except where a comment names the column.
struct ScreenFieldRecord {
    qint64 id = 0;
    QString GUID;
    qint64 Priority = 0;
    QString LastUpdated; // "YYYY-MM-DD HH:MM:SS" or empty
    QString WindowName;
    QString imModul; // Modul
    QString DBTableName;
    QString DBFieldName;
    QString DBFieldType;
    QString ScreenFieldName;
    QString Caption;
    int ListColumnIdx = 0;
    bool IsListField = false;
    bool IsShortListText = false;
    bool IsSearchField = false;
    QString ControlType;
    QString SortType;
    int LimitText = 0; // Length
    int x = 0;
    int y = 0;
    int Height = 0;
    int Width = 0;
    bool Visible = false;
    bool Enabled = false; // Editable
    int Alignment = 0;    // LeftAlign
    int TabIndex = 0;     // TabOrder
    QString Format;
    QString Mask;
    QString FieldNames;
    bool ReadOnly = false;
    bool UseFocusRing = false;
    QString HelpTag;
    QString CueText;
    bool AutoComplete = false;
    QString ParentName;
    bool IsNumberField = false; // NumberField
    int PanelIndex = 0;         // PagePanelIdx
    bool IsNotNull = false;
    QString DefaultValue;
    bool SysRequired = false;
    bool IsIndexed = false;
    bool HasScript = false;
    bool IsUnique = false;
    qint64 Value1 = 0;
    qint64 Value2 = 0;
    qint64 Value3 = 0;
    QString Text1;
    QString Text2;
    QString Text3;
    bool Bool1 = false;
    bool Bool2 = false;
    bool Bool3 = false;
    QString JSON;

    bool operator==(const ScreenFieldRecord&) const = default;

    // Takes all members from the current row of a "SELECT * FROM screen_fields".
    void readRow(const RowSet& row);
    // For AddRow. Without a positive id the database numbers the row.
    DatabaseRow toRow() const;
    static QStringList columnNames();
    // Sets the member of a column from typed text, and gives the value to store. Nothing, and no change, for a number
    // column and an empty text. A column without a member gives the text as it is.
    std::optional<QVariant> setColumn(const QString& name, const QString& typed);
    // The stored value of a column as the layout editor shows it: whole numbers in decimal, flags as "True" or "False",
    // texts as stored. Empty for a column without a member.
    QString columnText(const QString& name) const;

    // A text field that the user marked as "No Database Field".
    bool isTextWithoutColumn() const;
};
