// The map from the glyphs of an embedded font subset to the text that they stand for (its ToUnicode), mended where the
// toolkit's falls short, so that the text of a file can be searched and copied as it was written.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

namespace pdf_internal {

// The toolkit maps each glyph to the first character of the basic plane that the font gives it. A ligature then reads
// as its presentation form ("ﬁ") or as a private code of the font's (U+F001), a blank may read as a tab, and a glyph
// of a character beyond the basic plane, as an emoji, reads as nothing. Here a ligature reads as its letters, a blank
// as a blank, and a glyph that reads as nothing as the character of the installed font whose glyph has its measures,
// where exactly one has them. A font that is not installed keeps its map but for the ligatures, and a map that cannot
// be read stays as it is.
void mendTextMap(QPDFObjectHandle font);

} // namespace pdf_internal
