/*
 * Loads a script from the database by its GUID, decides whether it may run, and runs it in an
 * engine of its own. The constructors set the properties for a field, a built-in event, a menu
 * entry or an edited script, and LoadSource() adds the stored code. The ways to run it end in
 * ExecuteSource(), which asks refusal(), notes the session's flags, runs the code and puts the
 * flags back after a failure. A failed run is handed on as text, except by RunNested(), which
 * throws so that the outer script fails too.
 */
#include "windows/script/script.h"

#include "controls/fields/field_control.h"
#include "controls/state/edit_state.h"
#include "core/app/main_windows.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/db/session/sql_text.h"
#include "core/db/session/stored_files.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/text.h"
#include "platform/basic/script_engine.h"
#include "platform/sql/quoting.h"
#include "platform/sql/row_set.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "windows/records/edit_mode.h"
#include "windows/script/compiler_messages.h"
#include "windows/script/manager_window/script_manager_window.h"
#include "windows/script/script_trust.h"
#include "windows/script/window_context.h"
#include "windows/shell/active_records.h"
#include "windows/shell/commands/actions.h"

namespace {

constexpr auto kMainWindow = "WindowMain";
constexpr auto kLinkWindow = "WindowLink";

struct BuiltInEvent {
    const char* name;
    // The key of the event's row in every database.
    const char* guid;
    const char* scriptName;
    const char* window;
    QString (*description)();
};

// The GUID is the key under which the event's script is stored; changing one here would cut the
// event off from it. The window decides the context of the run, which for the three Registration
// events is the link window.
constexpr BuiltInEvent kBuiltInEvents[] = {
    {"DataBoxInsert", "C05B0C75-E449-4752-AB16-65693A6A00A1", "Record insert in databox", kMainWindow,
     arbStrings::This_script_runs_after_c_2},
    {"DataBoxUpdate", "4A25A881-0947-45EF-B691-B81900C1ACEE", "Record update in databox", kMainWindow,
     arbStrings::This_script_runs_after_c_3},
    {"DataBoxDelete", "E8AC18FC-3956-42B8-AF94-86CF7FA5B10E", "Record delete from databox", kMainWindow,
     arbStrings::This_script_runs_after_c},
    {"RegistrationSave", "95550A45-7C95-4C42-A9FD-9AFABB4FEEAD", "Registration Save", kLinkWindow,
     arbStrings::This_script_runs_BEFORE_2},
    {"RegistrationEdit", "699835D7-DCA7-462E-8CC9-32829F495EDB", "Registration Start", kLinkWindow,
     arbStrings::This_script_runs_BEFORE},
    {"RegistrationDelete", "A4A8F0D3-059B-4B47-BA08-A5C378D60F66", "Registration Delete", kLinkWindow,
     arbStrings::This_script_runs_BEFORE_DELETE},
    {"ApplicationStartup", "05A6F7AB-42EF-478E-BB3F-E5755774EB85", "Application Startup", kMainWindow,
     arbStrings::This_script_runs_once_af},
};

imScriptProperties ownedBy(const QString& guid, const QString& name, const QString& type, const QString& window)
{
    imScriptProperties properties;
    properties.GUID = guid;
    properties.ControlName = name;
    properties.ControlType = type;
    properties.RunWindowName = window;
    return properties;
}

// For a known event the window comes from the table, and `windowName` counts only for an unknown
// one. That gets an empty GUID, for which LoadSource() reads nothing. For "DataBoxInsert" the
// control type becomes "databoxinsert".
imScriptProperties ofEvent(const QString& eventName, const QString& windowName)
{
    for (const BuiltInEvent& event : kBuiltInEvents) {
        if (text::same(eventName, event.name)) {
            auto properties = ownedBy(event.guid, event.name, QString(event.name).toLower(), event.window);
            properties.ScriptName = event.scriptName;
            properties.Description = event.description();
            return properties;
        }
    }
    return ownedBy({}, {}, {}, windowName);
}

// Serves as a mark too: FailureText() and onRuntimeError() recognise the failure of a nested
// script by this beginning.
QString failureHeading()
{
    return imStrings::imScriptError() + "\n";
}

// What a failed run must not leave behind: a veto that it has set on its way, or a wait cursor.
class SessionSnapshot {
public:
    // Has to be made before the script starts, as it notes the values of that moment. The pointers
    // lead to the session's own flags, so restore() writes straight into them.
    SessionSnapshot()
    {
        for (bool* flag : {&imDB::DataboxAbortInsert, &imDB::DataboxAbortUpdate, &imDB::DataboxAbortDelete,
                           &imDB::RegistrationAbortSave, &imDB::RegistrationAbortDelete})
            m_flags.emplace_back(flag, *flag);
    }

    // Meant for a failed run; after a successful one the flags stay as the script left them, so
    // that its veto holds.
    void restore() const
    {
        for (const auto& [flag, value] : m_flags)
            *flag = value;
        Cursors::setApplicationCursor(m_cursor);
    }

private:
    std::vector<std::pair<bool*, bool>> m_flags;
    MouseCursor m_cursor = Cursors::applicationCursor();
};

// An engine for one run, which remembers the first thing that went wrong.
class SingleRun : public ScriptEngine {
public:
    // Keeps a reference, so the script object has to outlive the run.
    explicit SingleRun(const imScript& script) : m_script(script) {}

    // The first text wins: a later one, such as the general one that ExecuteSource() adds when the
    // engine returns false, is dropped.
    void fail(const QString& text)
    {
        if (failure.isEmpty())
            failure = text;
    }

    QString failure;
    bool isShownInEditor = false;

protected:
    // If MessageReported() answers true, the error counts as shown, and ExecuteSource() gives back
    // no text, so that the user is not told twice.
    bool onCompilerError(const ScriptLocation& location, qint64 number, const QVariantMap& details) override
    {
        const QString text = imScripting::ErrorCodeToString(number);
        fail(text + " (" + QString::number(location.Line) + ")");
        isShownInEditor = m_script.MessageReported({true, text, location, details});
        return !isShownInEditor;
    }

    // Does not call fail(), so a warning alone does not make the run a failure.
    void onCompilerWarning(const ScriptLocation& location, qint64 number, const QVariantMap& details) override
    {
        m_script.MessageReported({false, imScripting::WarningCodeToString(number), location, details});
    }

    // The failure of a nested script has told its own line already.
    void onRuntimeError(const RuntimeException& exception, int line) override
    {
        const bool isNested = exception.Message.startsWith(failureHeading());
        fail(imScript::FailureText(exception) + (line > 0 && !isNested ? placeOf(line) : QString()));
    }

private:
    QString placeOf(int line) const
    {
        const QString& name = m_script.properties().ScriptName;
        return "\nLine " + QString::number(line) + (name.isEmpty() ? QString() : QString(" of \"" + name + "\""));
    }

    const imScript& m_script;
};

// Does nothing when the shown page belongs to no module or is not its detail page; runInEditMode()
// notices that by asking for the edit mode afterwards.
void startEditingShownRecord()
{
    const int page = ActiveRecords::current->shownPage();
    if (const ModuleInfo* shown = moduleByPage(page); shown && shown->detailPage == page)
        imUI::imSwitchDataBoxToEditmode(shown->module);
}

} // namespace

imScript::imScript(imScriptProperties properties) : m_properties(std::move(properties)) {}

imScript::imScript() : imScript(ownedBy({}, {}, {}, kMainWindow)) {}

imScript::imScript(const FieldControl& field)
    : imScript(ownedBy(field.GUID, field.imName, field.controlType(), field.WindowName))
{}

imScript::imScript(const QString& eventName, const QString& windowName) : imScript(ofEvent(eventName, windowName))
{
    // Only a known event has a GUID here. Started by an event, a refused script stays silent;
    // started by the user, it gets a message.
    if (!m_properties.GUID.isEmpty())
        m_start = Start::byEvent;
}

imScript imScript::ofMenuEntry(const QString& guid, const QString& name)
{
    return imScript(ownedBy(guid, name, "scriptmenuitem", kMainWindow));
}

imScript imScript::ofEditedScript(const QString& scriptName)
{
    auto properties = ownedBy({}, {}, {}, kMainWindow);
    properties.ScriptName = scriptName;
    return imScript(std::move(properties));
}

// An exception without a message is told by its class and number, so that the heading does not
// stand alone.
QString imScript::FailureText(const RuntimeException& exception)
{
    const QString prefix = failureHeading();
    if (exception.Message.isEmpty())
        return prefix + exception.className() + " (" + QString::number(exception.ErrorNumber) + ")";
    // The failure of a nested script has the prefix already.
    return exception.Message.startsWith(prefix) ? exception.Message : prefix + exception.Message;
}

// The code is cleared first, so that an empty GUID, a GUID without a row or a failed read leaves
// no earlier code to run. ControlName and RunWindowName stay as the owner gave them.
void imScript::LoadSource()
{
    m_properties.ScriptCode.clear();
    m_isProgramsOwn = false;
    if (m_properties.GUID.isEmpty())
        return;
    // The GUID is written into the statement as a literal: a server answers a bound value only after a round trip that
    // prepares the statement, and the script of a list is read so at every change of its selection.
    const auto row = imDB::imDatabase->SelectChecked("SELECT * FROM " + imDB::prefix() +
                                                     "scripts WHERE GUID = " + sql::quote(m_properties.GUID));
    if (row->AfterLastRow())
        return;
    // Of the row as read, whose code is what runs.
    const auto stored = [&row](const char* column) {
        return row->HasColumn(column) ? row->Column(column).StringValue() : QString();
    };
    m_isProgramsOwn = imDB::isProgramsOwnCode(
        imDB::scriptFingerprint(stored("GUID"), stored("ScriptCode"), stored("RunOn"), stored("ControlType"),
                                stored("WindowName"), stored("ControlName"), stored("ScriptName")));
    m_properties.RunOn = row->Column("RunOn").IntegerValue();
    m_properties.Description = row->Column("Description").StringValue();
    m_properties.ControlType = row->Column("ControlType").StringValue();
    m_properties.ScriptName = row->Column("ScriptName").StringValue();
    if (row->HasColumn("DateUpdated"))
        m_properties.DateUpdated = imDB::calendarTextOrEmpty(row->Column("DateUpdated"));
    if (row->HasColumn("LastEditedBy"))
        m_properties.LastEditedBy = row->Column("LastEditedBy").StringValue();
    m_properties.ScriptCode = row->Column("ScriptCode").StringValue();
}

// DatabaseException is caught first, since it is a RuntimeException too. After either failure the
// code is empty, and ImRunScript() does nothing.
void imScript::ImLoadScript()
{
    try {
        LoadSource();
    } catch (const DatabaseException& exception) {
        // No script has run: the end of a session whose server is lost tells the user why.
        if (!imDB::lostTheServer(exception))
            im::imMessageBox(FailureText(exception));
    } catch (const RuntimeException& exception) {
        im::imMessageBox(FailureText(exception));
    }
}

// No value means that the script may run, a text is the message for the user, and an empty text
// means refused without a word. m_isProgramsOwn was found for the code as loaded, so it counts
// only while `source` still equals that code.
std::optional<QString> imScript::refusal(const QString& source, const QString& ownerName) const
{
    if (m_isShipped || (m_isProgramsOwn && source == m_properties.ScriptCode) || scriptTrust::mayRunStoredScripts())
        return std::nullopt;
    QString name = m_properties.ScriptName.isEmpty() ? ownerName : m_properties.ScriptName;
    if (name.isEmpty())
        name = m_properties.ControlName;
    // Every save would log it again, burying the real errors; the first says what the rest would.
    if (!std::exchange(imDB::ScriptsOffLogged, true))
        im::logFinding("[imScript.Run] Not run, as the scripts of this database are switched off: \"" + name + "\" (" +
                       m_properties.GUID + "). The scripts skipped after it in this session are not logged.");
    return m_start == Start::byUser ? scriptTrust::offMessage(name) : QString();
}

// The result is empty after success, after a silent refusal and when the editor has shown the
// error. With precompileOnly nothing is run, so refusal() is not asked.
QString imScript::ExecuteSource(const QString& source, bool linkContext, const QString& ownerName, bool precompileOnly)
{
    if (!precompileOnly)
        if (const auto refused = refusal(source, ownerName))
            return *refused;
    const SessionSnapshot before;
    SingleRun run(*this);
    try {
        run.Context =
            makeRef<script::WindowContext>(linkContext ? script::Window::link : script::Window::main, ownerName);
        run.Source = source;
        if (!(precompileOnly ? run.Precompile() : run.Run()))
            run.fail(imStrings::imScriptError());
    } catch (const RuntimeException& exception) {
        run.fail(FailureText(exception));
    }
    if (!run.failure.isEmpty())
        before.restore();
    return run.isShownInEditor ? QString() : run.failure;
}

// Reads the code afresh at each call. If the database fails, `unreadable` decides: without it the
// exception goes on to the caller, with it that text comes back, {message} replaced by the error.
QString imScript::RunStoredScript(const std::optional<QString>& unreadable)
{
    if (imUI::isLayouting())
        return {};
    try {
        LoadSource();
    } catch (const DatabaseException& exception) {
        // No script has run, and mostly there is none: a locked database, or a session that the server dropped, fails
        // here first, on every save.
        if (!unreadable)
            throw;
        return QString(*unreadable).replace("{message}", exception.Message);
    } catch (const RuntimeException& exception) {
        return FailureText(exception);
    }
    if (m_properties.ScriptCode.isEmpty())
        return {};
    // On a copy: the script may close the window that owns this object.
    imScript copy(m_properties);
    // The constructor takes only the properties; without these two lines refusal() could decide
    // differently for the copy.
    copy.m_start = m_start;
    copy.m_isProgramsOwn = m_isProgramsOwn;
    return copy.ExecuteSource(m_properties.ScriptCode, text::same(m_properties.RunWindowName, kLinkWindow),
                              m_properties.ControlName, false);
}

// Runs the code loaded earlier, without reading the database again. If a record is already being
// edited, the script runs within that edit, which is not cancelled from here when the script
// fails.
void imScript::ImRunScript(bool autoEdit)
{
    if (imUI::isLayouting() || m_properties.ScriptCode.isEmpty())
        return;
    // Before the record is put into edit mode for it.
    if (const auto refused = refusal(m_properties.ScriptCode, m_properties.ControlName)) {
        if (!refused->isEmpty())
            im::imMessageBox(*refused);
        return;
    }
    // A save that waits for a filing stores its fields as they were at the press, which a script could still change.
    if (imMenuToolbarActions::imEditSaveWaits()) {
        im::imMessageBox(imStrings::imScriptWhileSaveWaits());
        return;
    }
    const bool isMain = text::same(m_properties.RunWindowName, kMainWindow);
    const QString failure = autoEdit && isMain && !imUI::isEditingRecord()
                                ? runInEditMode()
                                : ExecuteSource(m_properties.ScriptCode, !isMain, m_properties.ControlName, false);
    if (!failure.isEmpty())
        im::imMessageBox(failure);
}

QString imScript::runInEditMode()
{
    try {
        startEditingShownRecord();
        // Without the edit mode the script is not run, and the empty result means that no message
        // follows.
        if (!imUI::isEditingRecord())
            return {};
        const QString failure = ExecuteSource(m_properties.ScriptCode, false, m_properties.ControlName, false);
        // Cancels the edit started above; the script may have ended it itself, hence the test.
        if (!failure.isEmpty() && imUI::imState->IsEditMode())
            imMenuToolbarActions::imEditCancel();
        return failure;
    } catch (const RuntimeException& exception) {
        return FailureText(exception);
    }
}

// The language limits how deeply scripts may run each other.
void imScript::RunNested(const QString& guid, bool linkContext)
{
    m_properties.GUID = guid;
    // As an event, so that a refused nested script is passed over quietly and the outer one goes
    // on.
    m_start = Start::byEvent;
    LoadSource();
    if (m_properties.ScriptCode.trimmed().isEmpty())
        return;
    if (const QString failure = ExecuteSource(m_properties.ScriptCode, linkContext, {}, false); !failure.isEmpty())
        throw RuntimeException(failure);
}

void imScript::RunLabelTemplate()
{
    // Kept between calls, so the resource is read once; after a failed read it is still empty, and
    // the next call tries again.
    static QString source;
    try {
        if (source.isEmpty())
            source = SpecialFolder::Resources().Child("LabelTemplate.txt").readText();
    } catch (const IOException& exception) {
        im::imMessageBox(FailureText(exception));
        return;
    }
    imScript shipped;
    shipped.m_isShipped = true;
    if (const QString failure = shipped.ExecuteSource(source, false, {}, false); !failure.isEmpty())
        im::imMessageBox(failure);
}

// The window opens even if loading failed, then with empty code. It gets a copy of the properties
// in which a window other than the link window becomes the main one.
void imScript::imEditScript()
{
    ImLoadScript();
    imScriptProperties record = m_properties;
    record.RunWindowName = text::same(record.RunWindowName, kLinkWindow) ? kLinkWindow : kMainWindow;
    WindowScriptClass::open(record);
}
