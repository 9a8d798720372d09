// The scripts of the connected database, as the script manager loads, saves and deletes them. A script is found by its
// GUID alone; two scripts may share a name. Every operation tells the user about its own failure (after logging the
// database's message and the statement) and answers so that the caller knows that nothing was written.
#pragma once

#include "windows/script/script.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace scriptManager {

inline constexpr auto kNewScriptName = "New Script";
inline constexpr auto kNoControl = "none";
inline constexpr auto kMainWindowName = "WindowMain";
inline constexpr auto kLinkWindowName = "WindowLink";

// A fresh script that is stored nowhere yet: a new GUID, "New Script", control and type "none", run on the user's
// demand, in the link window's context while that window is shown and else in the main window's.
imScriptProperties newScript(bool linkWindowShown);
// "WindowMain" or "WindowLink" in their own spelling whatever the case given; anything else is empty.
QString normalisedWindowName(const QString& name);
// The script of an empty record, which stands for "start a new script".
bool isEmptyRecord(const imScriptProperties& script);

// A script that mentions a name, for the lists that show where a template, an AppleScript or a property is used.
struct ScriptMention {
    QString guid;
    QString scriptName;
};

enum class SaveResult {
    nothing, // no GUID, or neither code nor a stored row
    inserted,
    updated,
    deleted, // the code was emptied and the stored row removed
    failed,  // shown to the user; nothing was written
};

class ScriptRecords {
public:
    // The stored row of that GUID with every column, dates as "YYYY-MM-DD HH:MM:SS". Nothing if there is none, and
    // also after a failure, which is shown and sets `failed`.
    static std::optional<imScriptProperties> load(const QString& guid, bool* failed = nullptr);
    // Whether a row with that GUID is stored; nothing after a failure, which is shown.
    static std::optional<bool> exists(const QString& guid);

    // Stores what the form holds, taken exactly as the user typed it (a change of letter case is a change). The code
    // is trimmed at both ends. Insert or update is chosen by whether a row with the GUID is stored; an empty code
    // deletes a stored row without asking. LastEditedBy is the session's login. A script without GUID is not stored.
    static SaveResult save(const imScriptProperties& script);

    // The question before a deletion. False if the user cancels.
    static bool confirmDeletion();
    // Deletes the row of that GUID; false after a failure, which is shown. A missing row is no failure.
    static bool remove(const QString& guid);

    // Every stored script, ordered by name, once for each screen field that carries its GUID and once if none does:
    // the rows of the script-name box. Nothing after a failure, which is logged with a beep.
    static std::optional<std::vector<imScriptProperties>> list();
    // The rows of the control-type box: the empty text first, then each stored control type once, ordered.
    static std::optional<QStringList> controlTypeRows();
    // The first row of the list whose GUID is that one, in any letter case; -1 if there is none.
    static int indexOfGuid(const std::vector<imScriptProperties>& rows, const QString& guid);

    // The scripts whose code contains `text` anywhere, by the database's LIKE (so "%" and "_" in it are wildcards).
    // Nothing after a failure, which is logged as "[caller] ERROR : message, SQL : statement" and not shown.
    static std::optional<std::vector<ScriptMention>> mentioning(const QString& text, const QString& caller);
};

// The triggers that a control type offers, as the rows of the run-on pop-up: the row's index is its code (0 is
// "on user demand", always first). Any type that has no event of its own offers only that first row. Callers fill
// the pop-up anew from this for each script and each change of the type.
QStringList runOnTriggers(const QString& controlType);

} // namespace scriptManager
