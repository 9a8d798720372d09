// The folders that a session works in. Where one cannot be made, these throw LoginFailure.
#pragma once

#include <QString>

namespace login {

// The program's data folder, and its folder among the user's documents, which a session can do without.
void imCreateDataFolders();
// The database's own folder with its five sub-folders, which App() then knows.
void imCreateApplicationDataFolders(const QString& identifier);
void imClearLoginFolders();

} // namespace login
