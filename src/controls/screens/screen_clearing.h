// Emptying a designed screen.
#pragma once

#include <QString>

class ScreenWindow;

// The day that a date field that may be empty keeps behind its unticked box: today's, so that ticking it gives a useful
// start, or the one that it had, as where the screens of every module are cleared at once.
enum class DayOfAnEmptyDate { today, kept };

// Empties the fields of that screen, or of all if `modul` is empty, and disables all but the lists. No script runs.
void clearScreen(const ScreenWindow& window, const QString& modul = {},
                 DayOfAnEmptyDate emptyDay = DayOfAnEmptyDate::today);
