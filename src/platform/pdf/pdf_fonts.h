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

// By family or PostScript name, case ignored. The style is as PdfDocument::SetFont takes it.
std::optional<QFont> find(const QString& name, int style, double size);

} // namespace pdf_fonts
