/*
 * Resets and copies formatting records by whole-struct assignment, saving the fields that must
 * survive and writing them back.
 */
#include "richtext/rtf/rtf_attributes.h"

void RTFStyleAttributes::reset()
{
    const qint64 level = scriptLevel;
    const qint64 skip = unicodeSkipCount;
    *this = RTFStyleAttributes();
    // A default-constructed record has a black background, so plain text needs white set here.
    backgroundColor = Qt::white;
    scriptLevel = level;
    unicodeSkipCount = skip;
}

void RTFStyleAttributes::setStyle(const RTFStyleAttributes& source)
{
    const qint64 level = scriptLevel;
    *this = source;
    scriptLevel = level;
}

void RTFParagraphAttributes::reset()
{
    const qint64 leader = Leader;
    *this = RTFParagraphAttributes();
    alignment = NotSet;
    Leader = leader;
}
