// Formatted text into plain text, without a window: the text of the paragraphs, a CR between two of them and none
// after the last, tabs as tab characters. Formatting, styles, the page and link targets are left behind.
#pragma once

#include <QByteArray>
#include <QString>

namespace RichUtilities {

QString convertRTFToText(const QByteArray& rtf);
// Malformed XML throws the parser's error.
QString convertXMLToText(const QString& xml);

} // namespace RichUtilities
