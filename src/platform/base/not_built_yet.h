// Stands where a feature will be that does not exist yet.
#pragma once

#include <QString>

#include <functional>

// Tells the user that the feature is missing. Always false, so that a command that returns it fails.
bool notBuiltYet(const QString& feature);

// How the user is told; the application sets it to a message box. Without one, the message is printed.
void setNotBuiltYetHandler(std::function<void(const QString& message)> handler);
