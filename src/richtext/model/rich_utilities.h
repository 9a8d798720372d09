// The rich-text engine's shared functions: object ids, the text forms of Booleans and colours in its XML format, word
// boundaries, text measuring on one scratch drawing context, the clean-up of text before it enters a document, and
// the small value records of page size, margins and the Edit menu.
#pragma once

#include "richtext/model/rich_forward.h"

#include <QColor>
#include <QString>

class FolderItem;

namespace RichUtilities {

// Lengths in inches.
struct DisplayMargins {
    double top = 0, bottom = 0, left = 0, right = 0;
};
struct DocumentMargins {
    double pageWidth = 0, pageHeight = 0;
};
// Reserved: nothing sets or reads them.
struct PrintMarginOffset {
    double left = 0, right = 0, top = 0, bottom = 0;
};
// One cached measurement: `cacheKey` 0 is empty, otherwise the scale the value belongs to.
struct DoubleCache {
    float cacheKey = 0;
    double cacheValue = 0;
};

// 1 up to 2147483647, then 1 again; never 0. One counter for the whole program.
qint64 getNewID();
// The counter's state, for tests of its wrap.
void setLastID(qint64 id);

QString booleanToString(bool value);
// "true" in any letter case; anything else is false.
bool stringToBoolean(const QString& text);
// "R G B" in decimal; alpha is not written.
QString colorToString(const QColor& color);
// The default when the first blank-separated field is empty, otherwise an opaque colour of the leading numbers of
// fields 1 to 3 (a missing field is 0), each held to 0..255.
QColor stringToColor(const QString& text, const QColor& fallback);
// Numbers of the XML format: "." under any locale, and they read back exactly.
QString numberToString(double value);
double stringToNumber(const QString& text);

// Toggling the script that is on returns to 0; the other script goes straight across.
qint64 flipScriptLevel(qint64 level, bool subscript);
double getScaledLength(double length, double scale, double resolution);

// ASCII blanks, controls and punctuation except the apostrophe; digits, letters and all above 127 are word characters.
bool isWordDivider(const QString& character);
// Positions count characters from 1.
qint64 findEndOfWord(const QString& text, qint64 position, bool forward);

// Measuring on the scratch context. The run forms use the run's font, faces and spacing; widths are in pixels at the
// scale and keep their fractions, so that a line of many runs is as wide as the same text in one run.
// A size above 0 measures the run's font at that size instead of its own.
double getStringAscent(const RichStyleRun& run, double scale, double size = 0);
double getStringHeight(const RichStyleRun& run, double scale, double size = 0);
double getStringWidth(const RichStyleRun& run, qint64 first, qint64 last, double scale);
// The forms that tabs use: neither bold nor italic.
double getStringAscent(const QString& fontName, double size, double scale);
double getStringHeight(const QString& fontName, double size, double scale);
// The scratch context itself, for measurements of other kinds. Made on first use.
Graphics& scratchGraphics();

// Text ready for a document: line ends become CR, and every run of control characters other than tab and CR goes.
QString prepareText(const QString& text);

// The text after the last "."; empty without one.
QString getSuffix(const QString& name);
QString ExtractExtension(const FolderItem* file);
// The extension is one of txt, text, rtf, html and htm, in any letter case.
bool isTextfile(const FolderItem* file);
// True only when the whole file was read; then, and only then, `text` holds it.
bool readTextFile(const FolderItem* file, QString& text);

// In ticks of 1/60 s.
qint64 getDoubleClickTime();
void getMacSystemVersion(qint64& major, qint64& minor, qint64& patch);
// Sets up the scratch context; further calls do nothing.
void initialize();

} // namespace RichUtilities
