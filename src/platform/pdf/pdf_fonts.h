// The fonts that PDF documents can use: the system's, those of added search folders, and the common names of
// the metric-compatible stand-ins ("Arial" for Liberation Sans and the like). Shared by the whole program.
#pragma once

#include <QFont>
#include <QString>

#include <optional>
#include <vector>

namespace pdf_fonts {

struct HostFont {
    QString family;
    QString postScriptName;
    // The family under which the toolkit knows the font.
    QString toolkitFamily;
    int weight = 400;
    bool italic = false;
};

// The system's fonts are read once; fonts of search folders join as they are added.
std::vector<HostFont> hostFonts();

// The number of font files in the folder, each made usable once.
int addSearchPath(const QString& folder, bool recursive);

// Families after the font's own that draw what it lacks, emoji and symbols among them, in outlines that a PDF file
// embeds and that its text map can name: left to itself the toolkit may take a font of colour pictures, which a PDF
// file does not hold, so that the character is neither drawn nor in the text. tools/setup installs them.
void addOutlineFallbacks(QFont& font);

// By family or PostScript name, case ignored, with the outline fallbacks. The style is as PdfDocument::SetFont takes
// it.
std::optional<QFont> find(const QString& name, int style, double size);

} // namespace pdf_fonts
