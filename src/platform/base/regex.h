// Regular expressions as the program expects them: searching anywhere and ignoring case.
#pragma once

#include <QRegularExpression>

// Throws RegExException for a bad pattern.
QRegularExpression makeRegex(const QString& pattern, Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive);

bool regexFinds(const QString& pattern, const QString& text, Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive);
