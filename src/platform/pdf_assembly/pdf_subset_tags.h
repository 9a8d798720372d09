// The tags that mark the embedded fonts of a file as subsets, in the drawings and in a file that another writer made.
#pragma once

#include <qpdf/QPDF.hh>

#include <string>

namespace pdf_internal {

// The fonts of the drawings' pages, found by their resources: the rest of the file is not read for them. Their text
// maps are mended as well (pdf_text_maps.h).
void tagSubsets(QPDF& drawings);

// The file with its embedded font subsets tagged, written aside and renamed, so that a failure leaves the file as it
// was.
void tagFontSubsetsOf(const std::string& path);

} // namespace pdf_internal
