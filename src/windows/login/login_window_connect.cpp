// The way from the filled-in forms to an open session, and back to the login window if that fails.
#include "windows/login/login_window.h"

#include "core/app/app.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/system/host.h"
#include "platform/ui/ui.h"
#include "windows/folders/progress.h"
#include "windows/login/connection_form.h"
#include "windows/login/credentials_form.h"
#include "windows/login/session/login_splash.h"
#include "windows/login/session/session_preparation.h"
#include "windows/login/session/session_start.h"

void WindowLoginClass::imDoDBConnect()
{
    // Every dialog of a login lets further clicks and keys arrive.
    if (App().imLoginInProgress)
        return;
    if (!imCONN->kind()) {
        im::imMessageBox(imStrings::imLoginDisabledType());
        return;
    }
    if (connectsAfterFilings())
        return;
    const auto alive = refTo(this);
    {
        const ScopedValue inProgress(App().imLoginInProgress, true);
        if (!login::endSession() || !imDoDBConnectCore())
            return;
        Close();
        login::greetUser();
    }
    App().imProcessPendingImports();
}

// A filing holds the writes of its database until it has committed, and the login writes the session's settings there
// first: it would wait for the filing as long as the window may wait, and the reads that follow would then fail. A
// login to that database waits for the filing, whose end the user sees in its window; another database is not held.
bool WindowLoginClass::connectsAfterFilings()
{
    if (m_connectAfterFilings.isPending())
        return true;
    const auto chosen = imCONN->kind() == imDB::isType::MySQL ? imMySQLSettings(true) : connectionProperties();
    if (!chosen || !imProgress::IsFilingUnderWayIn(*chosen)) {
        showWaitingForFilings(false);
        return false;
    }
    m_connectAfterFilings = callLater(100, this, [this] {
        if (!isClosed() && !App().imQuitHasBeenCalled)
            imDoDBConnect();
    });
    showWaitingForFilings(true);
    return true;
}

void WindowLoginClass::showWaitingForFilings(bool waiting)
{
    SetMouseCursor(waiting ? MouseCursor::Wait : MouseCursor::None);
    updateConnectButton();
}

bool WindowLoginClass::imDoDBConnectCore()
{
    Hide();
    try {
        const WaitCursor waiting;
        LoginSplash splash;
        imDB::DoSavePassword = imPW->CheckBoxSavePassword->Value();
        // The field shows the name that the login uses.
        const QString userName = imPW->imTF_UserName->Text().trimmed();
        imPW->imTF_UserName->SetText(userName.isEmpty() ? host::userName() : userName);
        // A MySQL server takes its fields without the blanks around them, its table prefix too.
        const bool isMySQL = imCONN->kind() == imDB::isType::MySQL;
        const auto properties = isMySQL ? imMySQLSettings(true) : connectionProperties();
        if (!properties)
            throw LoginFailure(imStrings::imLoginCheckMySQLSettings());
        login::openDatabase(properties, imCONN->prefix(isMySQL), splash);
        login::openWindows(splash);
        return true;
    } catch (const LoginFailure& failure) {
        returnAfterFailure();
        if (!failure.Message.isEmpty())
            im::imMessageBox(failure.Message);
        return false;
    } catch (...) {
        returnAfterFailure();
        throw;
    }
}

Ref<imDBProperties> WindowLoginClass::connectionProperties() const
{
    constexpr int kServerEncryption = 256;
    const QString userName = imPW->imTF_UserName->Text().trimmed();
    const auto properties = makeRef<imDBProperties>();
    properties->DatabaseType = *imCONN->kind();
    properties->DBTypeName = imCONN->imPM_DBType->SelectedRowText();
    properties->UserName = userName.isEmpty() ? host::userName() : userName;
    properties->Password = imPW->imTF_Password->Text();
    properties->Encryption = kServerEncryption;
    if (imCONN->isLocal()) {
        properties->DatabaseName = imCONN->imST_dbPathName->Text();
        properties->imDBFile = dbFile;
        properties->EncryptionKey = properties->Password.trimmed();
    } else {
        properties->DatabaseName = imCONN->imTF_DatabaseName->Text();
        properties->Host = imCONN->imTF_Host->Text();
        properties->Port = int(number::toInteger(imCONN->imTF_Port->Text()));
    }
    return properties;
}

// Nil when the form cannot make a connection to a MySQL server.
Ref<imDBProperties> WindowLoginClass::imMySQLSettings(bool requireDatabaseName) const
{
    constexpr int kDefaultPort = 3306;
    constexpr qsizetype kLongestPort = 5;
    constexpr int kLargestPort = 65535;
    const auto properties = makeRef<imDBProperties>();
    properties->DatabaseType = imDB::isType::MySQL;
    properties->DBTypeName = imStrings::imDBMySQLCommunityServer();
    properties->Host = imCONN->imTF_Host->Text().trimmed();
    properties->UserName = imPW->imTF_UserName->Text().trimmed();
    properties->Password = imPW->imTF_Password->Text();
    const QString port = imCONN->imTF_Port->Text().trimmed();
    if (port.size() > kLongestPort || (!port.isEmpty() && !text::isDigits(port)))
        return nullptr;
    properties->Port = port.isEmpty() ? kDefaultPort : port.toInt();
    if (properties->Host.isEmpty() || properties->UserName.isEmpty() || properties->Port < 1 ||
        properties->Port > kLargestPort)
        return nullptr;
    if (!requireDatabaseName)
        return properties;
    properties->DatabaseName = imCONN->imTF_DatabaseName->Text().trimmed();
    return properties->DatabaseName.isEmpty() ? nullptr : properties;
}

void WindowLoginClass::returnAfterFailure()
{
    login::abandonSession();
    if (!App().imQuitHasBeenCalled)
        Show();
}
