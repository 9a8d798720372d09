/*
 * Compiles patterns into checked QRegularExpression objects and tests texts against them,
 * compiling anew for each test.
 */
#include "platform/base/regex.h"

#include "platform/base/exception.h"

QRegularExpression makeRegex(const QString& pattern, Qt::CaseSensitivity sensitivity)
{
    QRegularExpression regex(pattern, sensitivity == Qt::CaseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                                         : QRegularExpression::NoPatternOption);
    // An invalid expression would merely match nothing, so it throws instead. The two-argument
    // arg() leaves a "%2" inside the pattern alone.
    if (!regex.isValid())
        throw RegExException(QString("Bad pattern \"%1\": %2").arg(pattern, regex.errorString()));
    return regex;
}

bool regexFinds(const QString& pattern, const QString& text, Qt::CaseSensitivity sensitivity)
{
    return makeRegex(pattern, sensitivity).match(text).hasMatch();
}
