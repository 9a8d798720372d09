/*
 * Changes and queries the layout rows in the screen_fields table of imTempTables: it renames
 * containers, tells whether one still holds fields, and renumbers the list columns of a module. A
 * rename has to change two places alike, the rows and the live fields on the screen. It first
 * checks that the name is free and the definition unambiguous, then updates the rows under a
 * savepoint, then the live fields, and releases the savepoint last. If a step fails, both sides
 * are put back from the names noted beforehand. The other operations work on the rows alone.
 */
#include "windows/layout_editor/container_edits.h"

#include "controls/containers/panel_box.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/layout_tree.h"
#include "controls/screens/overlay.h"
#include "controls/screens/screen_window.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "windows/layout_editor/layout_history.h"

#include <optional>

namespace imScreenEditor {
namespace {

// SAVEPOINT, ROLLBACK TO and RELEASE must all use this same name. Unlike BEGIN, a savepoint may
// also be opened inside a running transaction.
const QString kRenameSavepoint = QStringLiteral("im_layout_rename");

// The query is bound: a name may hold any character. Nothing when it cannot be asked, which is logged.
std::optional<bool> hasChildren(const QString& containerName)
{
    // Looks for the parent's name alone, without screen or module, so a child on any screen
    // counts.
    const QString statement = "SELECT GUID FROM screen_fields WHERE ParentName=?";
    try {
        return !imDB::imTempTables->SelectValue(statement, {containerName}).IsNull();
    } catch (const DatabaseException& error) {
        im::logError("[imScreenEditor.PanelBoxIsEmpty] imTempTables.ErrorMessage: " + error.Message);
        im::logError("[imScreenEditor.PanelBoxIsEmpty] " + statement);
        return std::nullopt;
    }
}

bool isRenamable(const FieldControl& control)
{
    return dynamic_cast<const imPanelBox*>(&control) || dynamic_cast<const imGroupBox*>(&control) ||
           dynamic_cast<const imTabPanel*>(&control);
}

qsizetype countRows(const QString& statement, const QVariantList& values)
{
    return imDB::imTempTables->SelectSQL(statement, values)->RowCount();
}

// Whether another field of any screen bears the name, in any letter case: fields are found by name ignoring case.
bool nameInUse(const QString& name, const QString& ownGUID)
{
    // The field's own row is left out, so a rename that changes only the case of letters, such as
    // "Box" to "box", does not clash with itself.
    bool used = false;
    imDB::imTempTables->ForEachRow("SELECT ScreenFieldName FROM screen_fields WHERE GUID<>?", {ownGUID},
                                   [&](const RowSet& row) { used = used || text::same(row.StringAt(0), name); });
    return used;
}

// Why the rename must not be made; empty if it may.
QString renameProblem(const imUI::imField& container, const QString& newName)
{
    try {
        if (nameInUse(newName, container.GUID))
            return imStrings::imLayoutNameInUse();
        const auto own = imDB::imTempTables->SelectSQL(
            "SELECT GUID FROM screen_fields WHERE ScreenFieldName=? AND WindowName=? AND Modul=?",
            {container.ScreenFieldName, container.WindowName, container.imModul});
        // Children are tied to their container by its name, not by its GUID. If two rows shared
        // name, screen and module, the rename would take the children of both, so exactly one row
        // may match, and it must be this one.
        if (own->RowCount() != 1 || own->Column("GUID").StringValue() != container.GUID)
            return imStrings::imLayoutDefinitionAmbiguous();
        return LayoutTree().parentProblem(container);
    } catch (const DatabaseException& error) {
        // An empty text would mean that the rename may go ahead, so a failure without a message
        // gets a text of its own.
        return error.Message.isEmpty() ? imStrings::imLayoutDefinitionAmbiguous() : error.Message;
    }
}

// A live field with the two names it had before the rename. They are copies, which recover()
// writes back after the field itself has changed.
struct Renamed {
    Ref<imUI::imField> field;
    QString name;
    QString parentName;
};

// The container and the fields directly inside it, as they are on the screen.
std::vector<Renamed> liveFieldsOf(const imUI::imField& container)
{
    std::vector<Renamed> found;
    const auto window = ScreenWindow::named(container.WindowName);
    // Without an open window the list stays empty, and run() then refuses the rename for want of
    // the container's control.
    if (!window)
        return found;
    for (const auto& control : window->fields(container.imModul)) {
        const auto& field = control->FldProperties;
        if (!field || !field->ov)
            continue;
        if (field.get() == &container || field->ParentName == container.ScreenFieldName)
            found.push_back({field, field->ScreenFieldName, field->ParentName});
    }
    return found;
}

void syncNames(imUI::imField& field, const QString& name, const QString& parentName)
{
    field.imLayoutSetNameMetadata(name);
    field.imLayoutSetParentMetadata(parentName, field.PanelIndex);
}

// Carries out a single rename; make a new object for each. The flags record how far change() came,
// so that recover() undoes just what was done.
class Rename {
public:
    Rename(imUI::imField& container, const QString& newName)
        : m_container(container), m_old(container.ScreenFieldName), m_new(newName)
    {}

    bool run();

private:
    void change();
    void recover();

    imUI::imField& m_container;
    // A copy, because the container's own ScreenFieldName changes during the rename while the old
    // name is still needed.
    const QString m_old;
    const QString m_new;
    std::vector<Renamed> m_fields;
    QString m_reason;
    // True from SAVEPOINT until RELEASE has succeeded, so a failing RELEASE is rolled back too.
    bool m_savepointOpen = false;
    bool m_touched = false;
    // Starts as true, since a failure before the first change leaves nothing to undo; only an undo
    // that fails clears it.
    bool m_recovered = true;
};

bool Rename::run()
{
    if (const QString problem = renameProblem(m_container, m_new); !problem.isEmpty()) {
        im::imMessageBox(imStrings::imLayoutNameUnchanged().replace("{message}", problem));
        return false;
    }
    m_fields = liveFieldsOf(m_container);
    if (std::ranges::none_of(m_fields, [&](const Renamed& entry) { return entry.field.get() == &m_container; })) {
        im::imMessageBox(imStrings::imLayoutRuntimeControlMissing());
        return false;
    }

    // Made only after the checks, so a refused rename makes no step, and kept until run() returns,
    // so it spans the recovery as well.
    const HistoryStep step;
    try {
        change();
        imHistoryChanged();
        return true;
    } catch (const RuntimeException& error) {
        m_reason = error.Message;
    }
    recover();
    QString message = imStrings::imLayoutRenameFailed().replace("{message}", m_reason);
    if (!m_recovered)
        message += u'\n' + imStrings::imLayoutRecoveryIncomplete();
    im::imMessageBox(message);
    return false;
}

void Rename::change()
{
    const imUI::imField& container = m_container;
    const QVariantList scope = {container.WindowName, container.imModul};
    imDB::imTempTables->ExecuteSQL("SAVEPOINT " + kRenameSavepoint);
    m_savepointOpen = true;
    imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET ScreenFieldName=? WHERE GUID=? AND WindowName=? AND "
                                   "Modul=? AND ScreenFieldName=?",
                                   {m_new, container.GUID, scope[0], scope[1], m_old});
    imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET ParentName=? WHERE ParentName=? AND WindowName=? AND "
                                   "Modul=?",
                                   {m_new, m_old, scope[0], scope[1]});
    // An UPDATE that matches no row raises no error, so the result is counted: the container must
    // bear the new name exactly once, and no field of this screen and module may still name the
    // old parent.
    if (countRows("SELECT GUID FROM screen_fields WHERE GUID=? AND ScreenFieldName=? AND WindowName=? AND Modul=?",
                  {container.GUID, m_new, scope[0], scope[1]}) != 1 ||
        countRows("SELECT GUID FROM screen_fields WHERE ParentName=? AND WindowName=? AND Modul=?",
                  {m_old, scope[0], scope[1]}) != 0)
        throw RuntimeException();

    // Set before the loop, not after it, so that a failure halfway through also restores the
    // fields already renamed.
    m_touched = true;
    // The container gets the new name and keeps its parent; its children keep their names and get
    // the new parent. The savepoint is still open here, so the rows can be rolled back if a live
    // field fails.
    for (const Renamed& entry : m_fields) {
        if (entry.field.get() == &m_container)
            syncNames(*entry.field, m_new, entry.parentName);
        else
            syncNames(*entry.field, entry.name, m_new);
    }
    imDB::imTempTables->ExecuteSQL("RELEASE SAVEPOINT " + kRenameSavepoint);
    m_savepointOpen = false;
}

void Rename::recover()
{
    if (std::exchange(m_savepointOpen, false)) {
        try {
            imDB::imTempTables->ExecuteSQL("ROLLBACK TO SAVEPOINT " + kRenameSavepoint);
            // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE is what ends
            // it.
            imDB::imTempTables->ExecuteSQL("RELEASE SAVEPOINT " + kRenameSavepoint);
        } catch (const DatabaseException&) {
            m_recovered = false;
        }
    }
    // Tried even when the rollback has failed: rows and live fields are restored independently of
    // each other.
    if (m_touched) {
        try {
            for (const Renamed& entry : m_fields)
                syncNames(*entry.field, entry.name, entry.parentName);
        } catch (const RuntimeException&) {
            m_recovered = false;
        }
    }
    if (!m_recovered)
        imHistoryFailed();
}

} // namespace

bool PanelBoxIsEmpty(const imContainerOverlay& overlay)
{
    const auto box = overlay.childControl.lock().as<imPanelBox>();
    if (!overlay.Parent() || !box || !box->Parent() || box->imName.isEmpty())
        return false;
    // A box that cannot be asked about counts as not empty, unannounced.
    const auto holdsFields = hasChildren(box->imName);
    // An empty optional passes this test, being unequal to true, and then gives false, being
    // unequal to false as well. Only a definite "no children" returns true.
    if (holdsFields != true)
        return holdsFields == false;
    im::imMessageBox(box->imName + " : " + arbStrings::Panelbox_is_not_empty() + "\n\n" +
                     arbStrings::You_must_remove_all_cont_2());
    return false;
}

// Asks the same by name and without a message. An empty name or a failed query counts as not
// empty.
bool PanelBoxIsEmpty(const QString& containerName)
{
    return !containerName.isEmpty() && hasChildren(containerName) == false;
}

bool imLayoutRenameContainer(imUI::imField& container, const QString& newName)
{
    const auto control = container.obj.lock();
    if (imHistoryBusy() || !control || !isRenamable(*control))
        return false;
    if (container.GUID.isEmpty() || newName.trimmed().isEmpty() ||
        text::isOneOf(newName, {kMainRootName, kLinkRootName}))
        return false;
    // Nothing to do is a success, with no history step. The comparison is exact, so a change in
    // the case of letters goes on to the rename.
    if (newName == container.ScreenFieldName)
        return true;
    return Rename(container, newName).run();
}

bool imUpdateListFieldColumnIndexes(int moduleValue)
{
    const ModuleInfo* module = moduleByValue(moduleValue);
    if (!module)
        return false;
    const auto fail = [](const DatabaseException& error, const QString& statement) {
        im::logError("[imScreenEditor.imUpdateListFieldColumnIndexes] imTempTables.ErrorMessage: " + error.Message);
        im::logError("[imScreenEditor.imUpdateListFieldColumnIndexes] SQL : " + statement);
        return false;
    };
    // The old indexes serve only as the sort order: 3, 7 and 12 become 0, 1 and 2.
    const QString select =
        "SELECT GUID FROM screen_fields WHERE Modul LIKE ? AND IsListField = '1' ORDER BY ListColumnIdx ASC";
    Ref<RowSet> rows;
    try {
        rows = imDB::imTempTables->SelectSQL(select, {module->word});
    } catch (const DatabaseException& error) {
        return fail(error, select);
    }
    const QString update = "UPDATE screen_fields SET ListColumnIdx=? WHERE GUID=?";
    qint64 index = -1;
    for (const RowSet& row : *rows) {
        // Counted before the GUID is looked at, so a row without one still takes up a number: with
        // the second of three rows lacking it, the others get 0 and 2.
        ++index;
        const QString guid = row.StringAt(0);
        if (guid.isEmpty())
            continue;
        try {
            imDB::imTempTables->ExecuteSQL(update, {index, guid});
        } catch (const DatabaseException& error) {
            return fail(error, update);
        }
        imCommitLayoutMemory();
    }
    return true;
}

bool imUpdateListFieldColumnIndexes(imModul module)
{
    return imUpdateListFieldColumnIndexes(int(module));
}

} // namespace imScreenEditor
