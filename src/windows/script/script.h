// One stored script: that of a field, of a script menu entry or of a built-in event. It reads its row anew whenever it
// is asked to, runs the source against a new context of its window, and turns every failure into one text.
#pragma once

#include "platform/base/event.h"

#include <QString>

#include <optional>

class FieldControl;
class RuntimeException;
struct CompilerMessage;

// A script as the script manager shows it.
struct imScriptProperties {
    QString GUID;
    // The field, the menu entry or the built-in event that owns the script.
    QString ControlName;
    QString ControlType;
    QString ScriptName;
    QString Description;
    QString ScriptCode;
    // "WindowMain" or "WindowLink".
    QString RunWindowName;
    // 0 for "on user demand", otherwise a ScriptTrigger.
    qint64 RunOn = 0;
    QString DateUpdated;
    QString LastEditedBy;
};

class imScript {
public:
    // Who set a script off: a user who is told when it cannot run, or an event, after which nothing is shown.
    enum class Start { byUser, byEvent };

    // Stands for no stored script: for ExecuteSource and RunNested.
    imScript();
    explicit imScript(const FieldControl& field);
    // A built-in event: "DataBoxInsert", "DataBoxUpdate", "DataBoxDelete", "RegistrationSave", "RegistrationEdit",
    // "RegistrationDelete" or "ApplicationStartup". Each has its own window; `windowName` counts only for other names.
    imScript(const QString& eventName, const QString& windowName);
    static imScript ofMenuEntry(const QString& guid, const QString& name);
    // The code of the script manager's form, which runs as typed, not as stored: `scriptName` names it in what the user
    // is told of it.
    static imScript ofEditedScript(const QString& scriptName);
    // Every run goes through ExecuteSource, which lets no stored script run while the database's scripts are off
    // (script_trust.h), unless it is one of the program's own as it was loaded: a script set off by an event is then
    // skipped, which vetoes nothing, and one that a user started fails with a message saying where to switch them on.
    // Each such attempt is logged. A built-in event's script is set off by its event; any other by a user, unless told
    // otherwise.
    void setStart(Start start) { m_start = start; }

    // Shows a failure, and leaves the source empty then.
    void ImLoadScript();
    // Runs what was loaded and shows a failure. With `autoEdit`, a script of the main window first puts the record into
    // edit mode, does not run if that is refused, and cancels that edit if it fails.
    void ImRunScript(bool autoEdit);
    // Loads and runs. Gives the failure text, which vetoes the event, or nothing; shows nothing itself. Where the
    // script cannot be read, as while another program locks the file, the text is `unreadable` with its "{message}"
    // replaced by why: what the user asked for failed there, and no script ran. Without `unreadable` that failure is
    // thrown on, for the caller to tell.
    QString RunStoredScript(const std::optional<QString>& unreadable = "The database could not be read: {message}");
    // Gives the failure text, or nothing. A run that fails leaves the session's abort flags as it found them.
    QString ExecuteSource(const QString& source, bool linkContext, const QString& ownerName, bool precompileOnly);
    // Runs another stored script from within a script, and throws its failure text.
    void RunNested(const QString& guid, bool linkContext);
    // Opens the script manager on this script.
    void imEditScript();

    static QString FailureText(const RuntimeException& exception);
    // The letter script that ships with the program, for the main window's print menu. Shows a failure.
    static void RunLabelTemplate();

    const imScriptProperties& properties() const { return m_properties; }
    QString imControlType() const { return m_properties.ControlType; }
    QString imScriptCode() const { return m_properties.ScriptCode; }
    qint64 imRunOn() const { return m_properties.RunOn; }

    // For an editor that lists the compiler's errors and warnings (compiler_messages.h). It answers true if it shows
    // the message; ExecuteSource then looks for further errors and gives no failure text for them.
    Event<bool(const CompilerMessage& message)> MessageReported;

private:
    explicit imScript(imScriptProperties properties);

    void LoadSource();
    QString runInEditMode();
    // Nothing if `source` may run; else the failure text, which is empty for a script that an event set off.
    std::optional<QString> refusal(const QString& source, const QString& ownerName) const;

    imScriptProperties m_properties;
    Start m_start = Start::byUser;
    // The letters that come with the program are no database's.
    bool m_isShipped = false;
    // The stored row last loaded is one of the program's own, which run in any database, also while its scripts are
    // off (imDB::isProgramsOwnCode).
    bool m_isProgramsOwn = false;
};
