// What a save on the server does after the server dropped its session, as a restart does: the record window's saves,
// the registration window's, the script manager's and the tags' share it, so that what was typed and kept on screen
// while the server is away is stored by the next save once it is back.
#pragma once

#include <QString>

#include <optional>

class DatabaseException;

namespace serverSaves {

// "Save failed." with the reason, as every window tells a save that the database refused.
QString saveFailed(const QString& reason);
// `text` told of a save that failed with `error`, with what follows for the edit: a session that the server dropped is
// opened anew for the next save, or the user learns that the server does not answer yet.
QString failureOnTheServer(const DatabaseException& error, const QString& text);
// Opens a session that the server dropped and that could not be opened anew then; what the user is told where the
// server still does not answer, or where the session has ended, else nothing.
std::optional<QString> serverStillAway();

} // namespace serverSaves
