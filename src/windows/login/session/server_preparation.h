// The steps of a login on a database server before the session takes it over: the server is reached, an empty
// database is given the program's tables once the user agrees, and the backend checks the schema.
#pragma once

#include "platform/base/ref.h"

#include <QString>

class LoginSplash;
class imDB_MySQL;
class imDBProperties;

namespace login {

// A session on the database that `properties` names, ready for the login, with the settings' myDB its connection.
// Throws LoginFailure, with the backend's message or none if the user declined, and then holds nothing. `madeTables`
// tells whether the database was empty and got the program's tables now.
Ref<imDB_MySQL> prepareServerSession(const Ref<imDBProperties>& properties, const QString& prefix, LoginSplash& splash,
                                     bool& madeTables);

} // namespace login
