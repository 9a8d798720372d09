#include "windows/script/window_context.h"

#include "controls/screens/screen_window.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/formats/json.h"
#include "windows/script/functions/pdf_engine.h"
#include "windows/script/functions/topics.h"
#include "windows/script/functions/web_connection.h"

namespace script {

WindowContext::WindowContext(Window window, const QString& ownerName) : m_window(window)
{
    bind("imNameOwner", [ownerName] { return ownerName; });
    for (const auto offerTopic :
         {offerSession, offerFields, offerRecords, offerSql, offerProperties, offerPrograms, offerLists, offerControls,
          offerDialogs, offerWorkbooks, offerPdf, offerJson, offerWeb, offerMail, offerFiles, offerOffice})
        offerTopic(*this);
}

WindowContext::~WindowContext() = default;

bool Call::isMain() const
{
    return context.isMain();
}

Ref<ScreenWindow> Call::window() const
{
    return isMain() ? ScreenWindow::main() : ScreenWindow::link();
}

QString Call::caller() const
{
    return QString(isMain() ? "imScriptWindowMain." : "imScriptWindowLink.") + function;
}

void Call::log(const QString& message) const
{
    im::logError("[" + caller() + "] " + message);
}

void Call::logDatabaseError(const QString& source, const QString& message, const QString& sql, SqlLabel label) const
{
    log(source + ".ErrorMessage: " + message);
    log((label == SqlLabel::caller ? caller() + " : " : QString("SQL: ")) + sql);
}

void Call::reportMissing(const QString& kind, const QString& name, const QString& heading) const
{
    log("NilObjectException! " + kind + " not found : " + name);
    im::imMessageBox(heading + " " + name + im::nl2() + "NilObjectException in : " + caller());
}

} // namespace script
