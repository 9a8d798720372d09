// Emptying a designed screen.
#pragma once

#include <QString>

class ScreenWindow;

// Empties the fields of that screen, or of all if `modul` is empty, and disables all but the lists. No script runs.
void clearScreen(const ScreenWindow& window, const QString& modul = {});
