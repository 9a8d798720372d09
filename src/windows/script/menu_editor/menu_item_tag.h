// One row of the script menus: a folder, or an entry that runs the stored script of the same GUID. The rows of the
// menu editor's lists and the script items of the run-time menus carry one each; none is shared between them.
#pragma once

#include "core/db/session/permissions.h"

#include <QString>

class RowSet;

struct imMenuItemTag {
    // "DataBox", "MenuBarMain" and the other places of script menus.
    QString Boxname = {};
    QString Description = {};
    // The row's identity, and the GUID of its script.
    QString GUID_Script = {};
    qint64 id = 0;
    // Offered in every module of a menu bar or toolbar menu.
    bool IsGlobalMenu = false;
    bool IsMenuFolder = false;
    // The list or tree the entry was made for.
    QString ListboxName = {};
    QString MenuName = {};
    // The module word: "address", "event" ...
    QString Modul = {};
    // The id of the folder that holds the entry; 0 at the top.
    qint64 parentId = 0;
    // The level itself; rows store it as a number one lower.
    imPermissions::level PermissionLevel = imPermissions::level::none;
    QString TableName = {};

    // From a row of the table scriptmenu, wherever it is kept.
    static imMenuItemTag fromRow(const RowSet& row);
};
