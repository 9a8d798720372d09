// The state of the session, vetoes, other scripts, and the small helpers for building texts.
#include "core/db/session/session.h"

#include "controls/state/edit_state.h"
#include "core/app/main_windows.h"
#include "core/db/session/counters.h"
#include "core/util/text_helpers.h"
#include "platform/base/formats/dates.h"
#include "platform/base/text.h"
#include "windows/script/function_names.h"
#include "windows/script/functions/topics.h"
#include "windows/script/script.h"
#include "windows/shell/active_records.h"
#include "windows/shell/link_window_face.h"

namespace script {

namespace {

// Every call assigns the flag, so a script can also withdraw its veto.
void offerVeto(WindowContext& context, const char* name, bool& flag)
{
    context.bind(name, [&flag](qint64 value) { flag = value == 1; });
    context.bind(name, [&flag](const QString& value) { flag = text::isOneOf(value, {"TRUE", "YES"}); });
}

void offerEditor(WindowContext& context, const char* name, const char* event)
{
    context.bind(name, [event] {
        imScript script(event, {});
        if (ScreenWindow::named(script.properties().RunWindowName))
            script.imEditScript();
    });
}

void runScript(const Call& call, const QString& guid)
{
    imScript().RunNested(guid, !call.isMain());
}

QString endOfLine(const Call& call)
{
    return call.isMain() ? im::nl1() : QString("\n");
}

QString activeModule()
{
    const ActiveRecords& records = *ActiveRecords::current;
    return records.isOpen() ? moduleInfo(records.module()).table : QString();
}

void offerMainSession(WindowContext& context)
{
    offerVeto(context, "AbortInsert", imDB::DataboxAbortInsert);
    offerVeto(context, "AbortUpdate", imDB::DataboxAbortUpdate);
    offerVeto(context, "AbortDelete", imDB::DataboxAbortDelete);
    offerEditor(context, "EditInsertScript", "DataBoxInsert");
    offerEditor(context, "EditUpdateScript", "DataBoxUpdate");
    offerEditor(context, "EditDeleteScript", "DataBoxDelete");
    offerEditor(context, "EditStartupScript", "ApplicationStartup");
    context.bind("GetActiveModul", activeModule);
    context.bind("IsEditMode", []() -> qint64 { return imUI::imState->IsEditMode(); });
    context.bind("IsInsertMode", []() -> qint64 { return imUI::imState->IsInsertMode(); });
    context.bind("CountUDF", []() -> qint64 { return imScripting::UDF().size(); });
}

void offerLinkSession(WindowContext& context)
{
    offerVeto(context, "AbortSave", imDB::RegistrationAbortSave);
    offerVeto(context, "AbortDelete", imDB::RegistrationAbortDelete);
    context.bind("GetActiveLinking", [] { return Main::linkFace()->imLinkGetActiveModulName(); });
    context.bind("IsLinkMode", []() -> qint64 { return imUI::imState->IsLinkMode(); });
}

} // namespace

void offerSession(WindowContext& context)
{
    context.offer("RunScript", runScript);
    context.offer("EOL", endOfLine);
    context.bind("EndOfField", [] { return im::DelimiterField; });
    context.bind("EndOfRecord", [] { return im::DelimiterRecord; });
    context.bind("CreateGUID", im::GetGUID);
    context.bind("GetDateLocalized", [] { return dates::shortDate(dates::now()); });
    context.bind("GetInvoiceNumber", imDB::imGetInvoiceNumber);
    context.bind("GetInvoiceNumber",
                 [](const QString& prefix) -> QString { return prefix + imDB::imGetInvoiceNumber(); });
    offerEditor(context, "EditScriptRegistrationSave", "RegistrationSave");
    offerEditor(context, "EditScriptRegistrationEdit", "RegistrationEdit");
    offerEditor(context, "EditScriptRegistrationDelete", "RegistrationDelete");
    if (context.isMain())
        offerMainSession(context);
    else
        offerLinkSession(context);
}

} // namespace script
