// Displays, text widths, the program's own fonts and the effect that accompanies a deletion.
#pragma once

#include <QString>

namespace im {

// The display whose available area holds the mouse pointer, else 0.
int GetCurrentScreenIndex();
// The display whose full area holds the point, else -1.
int imScreenFromXY(int x, int y);

// "System" and size 0 are the application's font.
double imStringWidth(const QString& text, const QString& fontName, double fontSize);

// For this process only. The name is that of a file in Resources/AppFonts; a missing one is passed over.
void imFontActivate(const QString& fileName);
// Hands the file to the toolkit ahead of its activation, without a word in the log, while the start waits for something
// else; imFontActivate then takes it and says what became of it, as it would have.
void imFontPrepare(const QString& fileName);
void imFontDeActivate(const QString& fileName);

// Plays a puff with a sound at a screen point, without waiting.
void poff(int x, int y);

} // namespace im
