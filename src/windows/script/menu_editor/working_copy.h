// The script menu editor's own copy of the table scriptmenu, in a memory database of its own. Every edit of the editor
// goes here at once; nothing reaches the connected database until save(), which writes, in one transaction, only the
// rows that changed since the copy was taken, so that the edits of other users to other rows stay as they are.
#pragma once

#include "controls/state/edit_state.h"
#include "platform/base/ref.h"
#include "windows/script/menu_editor/menu_item_tag.h"
#include "windows/script/script_menus.h"

#include <QStringList>

#include <map>
#include <optional>
#include <vector>

class RowSet;
class SQLiteDatabase;

// The rows that one place of script menus shows, and what a new row made there carries.
struct ScriptMenuScope {
    imUI::imBox box = imUI::imBox::dataBox;
    QString boxName = {};
    QString modul = {};
    QString listboxname = {};
    QString tableName = {};

    // Nothing for a box that carries no script menus.
    static std::optional<ScriptMenuScope> of(const ScriptMenuPlace& place);
    // The menu bars and toolbar menus may offer an entry in every module.
    bool offersAllModules() const;
    // The condition on the table scriptmenu, with its values, that selects the rows of this place.
    QString condition(QVariantList& values) const;
};

class ScriptMenuCopy {
public:
    // How the change of one column fails, in the words of the control that made it.
    struct ColumnEdit;

    explicit ScriptMenuCopy(ScriptMenuScope scope);
    ~ScriptMenuCopy();

    const ScriptMenuScope& scope() const { return m_scope; }

    // Makes the memory table and copies every stored row into it, with its id. A failure is logged and told, and
    // leaves the copy with what it holds.
    bool load();

    // The place's rows that the user's level lets him see, in their order.
    std::vector<imMenuItemTag> folders() const;
    std::vector<imMenuItemTag> entries(qint64 parentId) const;

    // A new folder or entry of the place, at level user, under a name made unique from the stem.
    imMenuItemTag add(bool isFolder, qint64 parentId, int menuIndex);
    // The stem itself, or followed by the lowest number that no row of the same module and list has.
    QString uniqueName(const QString& stem) const;

    // A row of the folders list or of the entries list; a failure is logged in the words of that list.
    void setName(const QString& guid, const QString& name, bool isFolder);
    void setDescription(const QString& guid, const QString& description);
    void setLevel(const QString& guid, imPermissions::level level);
    void setGlobal(const QString& guid, bool isGlobal);
    // A failure is also told, and the next row follows.
    void setIndex(const QString& guid, int index, bool isFolder);

    // The rows that a folder holds; 0 for an entry.
    qint64 childCount(const QString& guid) const;
    // Takes the row out of the copy; save() deletes it and its script from the database.
    void remove(const QString& guid);

    // Writes the new, changed and removed rows, the ids of new rows taken from the database, and then refreshes the
    // session's copy of the menus. The empty text on success; else what failed, and nothing of it is stored.
    QString save();
    // Whether a stored script has that GUID; false, logged, when that cannot be read.
    static bool imScriptExists(const QString& guid);

    // For the editor's table viewer: a statement on the copy.
    Ref<RowSet> select(const QString& sql) const;

private:
    // `loader` names the list being filled, for the log.
    std::vector<imMenuItemTag> rows(const QString& where, const QVariantList& values, const char* loader) const;
    // False after a failure, which is logged as `edit` says.
    bool update(const QString& guid, const ColumnEdit& edit, const QVariant& value);
    // `step` names what failed, for the message.
    void writeRow(const RowSet& row, std::map<qint64, qint64>& newIds, QString& step);
    // Deletes a removed row and its script, if it has one; `deletions` gains the lines that say so.
    static void deleteEntryWithScript(const QString& guid, QStringList& deletions);

    ScriptMenuScope m_scope;
    Ref<SQLiteDatabase> m_db;
    // The editable columns of the rows as they were copied, by GUID: what save() compares with.
    std::map<QString, QVariantList> m_stored;
    QStringList m_removed;
};
