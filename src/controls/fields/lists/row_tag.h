// What a row of the program's lists stands for: a record, a link with its two records, or a screen field offered as a
// column. Stored with `list.SetRowTagAt(row, makeRef<imRowTag>(...))` and read with `list.rowTag<imRowTag>(row)`.
#pragma once

#include "core/modules.h"

#include <QString>

struct imRowTag {
    // The id of the record or of the link, or the GUID of the screen field.
    QString ID = {};
    // The record's Linkbox text or the field's caption; "TABLE" on a row that groups fields.
    QString LinkText = {};
    // Only on the rows of a module's own list and on groups. Links are told apart by their tables.
    imModul Modul = imModul::address;

    // Links. ID_TO is the listed record, ID_FROM the one on the other side. Tables are named without the prefix.
    QString ID_FROM = {};
    QString ID_TO = {};
    QString DBTableNameFrom = {};
    QString DBTableNameTo = {};

    // Of a link: its table, in both. Of a field: its table and its column Modul.
    QString DBTableName = {};
    QString ModulName = {};

    // Fields. Text is the column's name; IsLink is "From", "To", or empty for the link's own fields.
    QString Text = {};
    QString ControlType = {};
    QString DBFieldType = {};
    QString IsLink = {};
    // LinkKind::index, on the group of a link's own fields.
    int ModulLink = 0;
};
