// The steps of a login that lie between the connection form and the windows of the session.
#pragma once

#include "platform/base/exception.h"
#include "platform/base/ref.h"

class LoginSplash;
class imDBProperties;

// Ends a login. The message is for the user, and empty if the user knows already.
DECLARE_EXCEPTION(LoginFailure);

namespace login {

// Connects, and makes the database, its folders and the session's memory ready for the windows. Only then does the
// connection become the last one of the personal settings. Throws LoginFailure.
void openDatabase(const Ref<imDBProperties>& properties, const QString& prefix, LoginSplash& splash);

// Its two main steps, which neither bring up the splash window nor save the personal settings.
void connect(const imDBProperties& properties, const QString& prefix);
// A database whose tables the login has just made was made here, and its scripts run.
void prepareSession(LoginSplash& splash, bool madeTables = false);

} // namespace login
