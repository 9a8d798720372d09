// The one PDF document of the program, which any script run may start, continue and close.
#pragma once

#include "platform/base/files/folder_item.h"
#include "platform/pdf/pdf_document.h"

#include <memory>

class imDynaPDF : public PdfDocument {
public:
    // Errors and warnings are logged, and put to the user unless IgnoreWarnings is set.
    imDynaPDF();

    // The fonts that come with the program and those of the database's folder "templates".
    void imAddAppFontPath();

    bool FontIsAvailable = false;
    QString FontNameToCheck;
    bool IgnoreWarnings = false;
};

namespace imPDF {

// Replaced by each start, and kept after the document is closed; nil before the first start. Never destroyed, since
// the toolkit that draws the document is gone when the program's globals are.
extern std::shared_ptr<imDynaPDF>& vpdf;
// The file being written; set by a start that succeeds and kept after closing.
extern FolderItem pdfTempFile;

// Whether the engine finds an installed font of that name, family or PostScript. Throws NilObjectException before the
// first start.
bool fontAvailable(const QString& name);

} // namespace imPDF
